// Fetching one stream file into a partial file: parallel range requests over
// the ordered server addresses, bounded retries, back-off to one connection
// after a 403 or 429, fresh addresses when they have expired, and resuming
// from what an earlier, interrupted run left.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/outcome.h"
#include "engine/win/http_win.h"

// Bytes done and to do over all streams of a download, for the progress line.
struct TransferProgress {
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
};

// Fresh addresses for the same stream, after the old ones were refused (403).
using RefreshUrls = std::function<Failure(std::vector<std::string>& urls)>;

struct TransferOptions {
    int connections = 4;
    HttpTimeouts timeouts{10000, 10000};  // receiveMs is the stall time-out: 10 s without data
    int maxRefreshes = 2;
    int maxAttemptsPerPiece = 6;  // failures in a row on one piece before giving up
    int maxBackoffs = 6;          // 429 answers before giving up
};

class StreamTransfer {
public:
    // `partPath` receives the stream; `statePath` records how much of each
    // piece is on disk. `identity` names the stream (video, part, quality,
    // codec): a state file of another stream is never resumed.
    StreamTransfer(const HttpSession& session, std::vector<std::string> urls, RefreshUrls refresh,
                   std::wstring partPath, std::wstring statePath, std::string identity,
                   TransferOptions options = {});
    ~StreamTransfer();
    StreamTransfer(const StreamTransfer&) = delete;
    StreamTransfer& operator=(const StreamTransfer&) = delete;

    // Learns the stream's size and takes over what an earlier run left.
    Failure Prepare();
    uint64_t Size() const;
    uint64_t DoneBytes() const;

    // Fetches what is missing; adds each byte to `progress.done`.
    Failure Run(TransferProgress& progress);

    struct Piece;
    struct Shared;

private:
    std::vector<std::string> urls_;
    RefreshUrls refresh_;
    std::wstring partPath_;
    std::wstring statePath_;
    std::string identity_;
    TransferOptions options_;
    const HttpSession& session_;
    std::unique_ptr<Shared> shared_;
};
