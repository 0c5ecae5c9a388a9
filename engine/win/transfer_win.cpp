// The parallel, resumable stream transfer.
#include "engine/win/transfer_win.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/streams.h"
#include "platform/handles.h"

namespace {

// Written at the start of the state file; a file that begins with anything else is never resumed.
constexpr char kStateMagic[8] = {'V', 'N', 'T', 'R', 'P', 'R', 'T', '1'};
// After the header comes one 8-byte count of written bytes per piece, at kStateHeader + index * 8.
constexpr size_t kStateHeader = 32;  // magic, size, piece size, identity hash
// Each worker holds two buffers of this size: one is read into while the other is written.
constexpr size_t kBufferSize = 256 << 10;
// A retry that moved this far counts as progress: its failures in a row start over.
constexpr uint64_t kProgressResetsFailures = 256 << 10;

// 64-bit FNV-1a of the stream's identity, stored in the state header so that another stream's
// state file does not match.
uint64_t Fnv1a(const std::string& text)
{
    uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
    return hash;
}

// Pieces small enough to spread over the connections, large enough that
// each request is worth its round trip.
uint64_t PieceSizeFor(uint64_t size)
{
    // A sixteenth of the stream, kept between 256 KiB and 8 MiB. 100 MiB gives 6.25 MiB pieces (16
    // of them), 1 MiB gives 256 KiB pieces (4), and 1 GiB gives 8 MiB pieces (128).
    const uint64_t piece = size / 16;
    return std::clamp<uint64_t>(piece, 256 << 10, 8 << 20);
}

bool WriteAt(HANDLE file, uint64_t offset, const void* data, DWORD size)
{
    // The OVERLAPPED offset places each write on its own, so no file pointer is shared between
    // calls; a short write counts as failure.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    return WriteFile(file, data, size, &written, &at) && written == size;
}

bool ReadAt(HANDLE file, uint64_t offset, void* data, DWORD size)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    return ReadFile(file, data, size, &read, &at) && read == size;
}

// Writes into a part file on a thread of its own, one buffer at a time, so
// that the next read from the network overlaps the copy of the last into the
// file; over one connection the two would otherwise take turns.
class PartWriter {
public:
    // Owns one serving thread. The file handle stays the caller's and must outlive the writer.
    explicit PartWriter(HANDLE file) : file_(file), thread_([this] { Serve(); }) {}
    ~PartWriter()
    {
        // Stop is set under the lock and the thread is then joined. A write that was already
        // started is still finished, because Serve leaves only when nothing is pending.
        AcquireSRWLockExclusive(&lock_);
        stop_ = true;
        ReleaseSRWLockExclusive(&lock_);
        WakeAllConditionVariable(&changed_);
        thread_.join();
    }
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;

    // Starts writing `size` bytes at `offset`; `data` stays untouched until Finish.
    void Start(uint64_t offset, const char* data, DWORD size)
    {
        // Only one write may be outstanding. The caller must call Finish before the next Start, or
        // the pending request would be overwritten.
        AcquireSRWLockExclusive(&lock_);
        offset_ = offset, data_ = data, size_ = size, pending_ = true;
        ReleaseSRWLockExclusive(&lock_);
        WakeAllConditionVariable(&changed_);
    }

    // Waits for the write Start began; false with the system's error when it failed.
    bool Finish(DWORD& error)
    {
        // Waits until Serve clears pending_. If nothing was started, it returns at once with the
        // last result, which is true at first.
        AcquireSRWLockExclusive(&lock_);
        while (pending_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
        const bool written = written_;
        error = error_;
        ReleaseSRWLockExclusive(&lock_);
        return written;
    }

private:
    void Serve()
    {
        AcquireSRWLockExclusive(&lock_);
        for (;;) {
            while (!pending_ && !stop_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
            // pending_ is false here only when stop_ is set, so any pending write is always done
            // before the thread ends.
            if (!pending_) break;
            // The lock is not held during the write itself, so Finish can wait on the condition
            // variable in the meantime.
            ReleaseSRWLockExclusive(&lock_);
            const bool written = WriteAt(file_, offset_, data_, size_);
            const DWORD error = written ? 0 : GetLastError();
            AcquireSRWLockExclusive(&lock_);
            written_ = written, error_ = error, pending_ = false;
            WakeAllConditionVariable(&changed_);
        }
        ReleaseSRWLockExclusive(&lock_);
    }

    HANDLE file_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
    uint64_t offset_ = 0;
    const char* data_ = nullptr;
    DWORD size_ = 0;
    bool pending_ = false;  // a write was started and has not ended
    bool stop_ = false;
    bool written_ = true;
    DWORD error_ = 0;
    std::thread thread_;  // last: it starts once the fields above are ready
};

Handle OpenShared(const std::wstring& path, DWORD disposition)
{
    // Read and write sharing lets Prepare and every worker hold their own handles to the same
    // files at the same time.
    return Handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Both codes Windows uses for a full disk get the disk-full message; every other code is shown by
// number.
bool DiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

Failure DiskFailure(DWORD error)
{
    if (DiskFull(error)) return Fail(ExitCode::DiskOrJoin, "磁盘空间不足，下载中止", "disk full");
    return Fail(ExitCode::DiskOrJoin, "无法写入下载文件（错误 " + std::to_string(error) + "）",
                "cannot write the download (error " + std::to_string(error) + ")");
}

Failure ServersFailed(const std::string& detail)
{
    return Fail(ExitCode::Network, "视频服务器连接失败，已重试多次，请稍后再试",
                "video servers failed after every retry (" + detail + ")");
}

Failure ServersRefused()
{
    return Fail(ExitCode::SiteRefused, "视频服务器拒绝访问（HTTP 403），请稍后再试",
                "video servers refused the download (HTTP 403)");
}

// "bytes <from>-<to>/<size>" -> its three numbers.
bool ParseContentRange(const std::string& text, uint64_t& from, uint64_t& to, uint64_t& size)
{
    unsigned long long a = 0, b = 0, c = 0;
    char tail = 0;
    // Exactly three numbers are required. Trailing text fills %c and makes the count four, so
    // "bytes 0-0/1000" passes and "bytes 0-0/1000x" does not.
    if (std::sscanf(text.c_str(), "bytes %llu-%llu/%llu%c", &a, &b, &c, &tail) != 3) return false;
    from = a, to = b, size = c;
    // Also rejects a reversed range or one that reaches the size: "bytes 5-4/10" and "bytes
    // 0-10/10" both fail.
    return from <= to && to < size;
}

// Done means the piece is whole. Forbidden and TooMany are HTTP 403 and 429. Failed is any other
// network or reply problem. DiskError is a failed write to the part file or the state file.
enum class Outcome { Done, Forbidden, TooMany, Failed, DiskError };

}  // namespace

struct StreamTransfer::Piece {
    uint64_t start = 0;
    uint64_t length = 0;
    // Atomic because DoneBytes reads it without the lock while FetchPiece adds to it outside the
    // lock.
    std::atomic<uint64_t> done{0};
    // True while a worker owns the piece; it is set and cleared only under Shared::lock.
    bool taken = false;
    // Failed attempts in a row on this piece. A completed piece resets it, and so does any attempt
    // that wrote at least kProgressResetsFailures bytes.
    int failures = 0;
};

struct StreamTransfer::Shared {
    uint64_t size = 0;
    uint64_t pieceSize = 0;
    bool ranges = true;  // the servers answer range requests
    std::vector<Piece> pieces;
    Handle state;  // the state file, open while the transfer lives

    // Guards the fields below, as well as each piece's taken and failures.
    std::mutex lock;
    int allowed = 0;          // connections allowed now
    size_t urlIndex = 0;      // the address to try next
    size_t forbiddenRun = 0;  // 403 answers in a row
    // HTTP 429 answers over the whole transfer; this count is never reset, not even by a refresh.
    int backoffs = 0;
    // Set once every address has answered 403 in turn; Run then asks for fresh addresses.
    bool expired = false;
    Failure fatal;
    std::string lastError;

    bool WantsStop() const { return expired || fatal.failed(); }
};

// The addresses are put in OrderServers' order at once. The session is held by reference and must
// outlive the transfer.
StreamTransfer::StreamTransfer(const HttpSession& session, std::vector<std::string> urls, RefreshUrls refresh,
                               std::wstring partPath, std::wstring statePath, std::string identity,
                               TransferOptions options)
    : urls_(OrderServers(urls)),
      refresh_(std::move(refresh)),
      partPath_(std::move(partPath)),
      statePath_(std::move(statePath)),
      identity_(std::move(identity)),
      options_(options),
      session_(session),
      shared_(std::make_unique<Shared>())
{
}

StreamTransfer::~StreamTransfer() = default;

uint64_t StreamTransfer::Size() const { return shared_->size; }

// Sums each piece's written bytes. Before Prepare there are no pieces, so the sum is 0.
uint64_t StreamTransfer::DoneBytes() const
{
    uint64_t done = 0;
    for (const Piece& p : shared_->pieces) done += p.done;
    return done;
}

Failure StreamTransfer::Prepare()
{
    Shared& s = *shared_;
    if (urls_.empty()) return ServersFailed("no address");
    // The size: a one-byte range request, over the addresses in order.
    for (int refreshes = 0;; ++refreshes) {
        // 403 answers in this pass over the addresses.
        size_t forbidden = 0;
        std::string lastError = "no address";
        for (const std::string& url : urls_) {
            HttpRequest request;
            const std::wstring headers = SiteHeaders(url, nullptr) + L"Range: bytes=0-0\r\n";
            // An address that gives no reply is skipped, and its error is kept for the failure
            // text.
            if (!request.Send(session_, url, headers, options_.timeouts, lastError)) continue;
            uint64_t from = 0, to = 0;
            // A 206 that starts at byte 0 shows range support, and the size is the Content-Range
            // total.
            if (request.Status() == 206 &&
                ParseContentRange(request.Header(WINHTTP_QUERY_CONTENT_RANGE), from, to, s.size) &&
                from == 0) {
                // Reading the byte leaves the connection free for WinHTTP to
                // reuse for the pieces, sparing a new connection and handshake.
                char first = 0;
                std::string ignored;
                request.Read(&first, 1, ignored);
                s.ranges = true;
                break;
            }
            // A 200 with a length means the server ignores ranges, so the stream comes in one
            // request.
            if (request.Status() == 200 && request.ContentLength() > 0) {
                s.size = static_cast<uint64_t>(request.ContentLength());
                s.ranges = false;
                break;
            }
            if (request.Status() == 403) ++forbidden;
            lastError = "HTTP " + std::to_string(request.Status());
        }
        if (s.size > 0) break;
        // The addresses count as expired only when every one of them answered 403; any other mix
        // fails at once. If a refresh yields no addresses, no request is made and the failure text
        // is "no address".
        if (forbidden == 0 || forbidden < urls_.size()) return ServersFailed(lastError);
        // At most maxRefreshes fresh lists are fetched; the next pass in which every address
        // answers 403 fails as refused.
        if (refreshes >= options_.maxRefreshes) return ServersRefused();
        std::vector<std::string> fresh;
        if (Failure f = refresh_(fresh)) return f;
        urls_ = OrderServers(fresh);
    }

    // Without ranges the whole stream is a single piece.
    s.pieceSize = s.ranges ? PieceSizeFor(s.size) : s.size;
    // Rounds up: 1,000,000 bytes in 262,144-byte pieces gives 4 pieces, and the last one is
    // 213,568 bytes long.
    const size_t count = static_cast<size_t>((s.size + s.pieceSize - 1) / s.pieceSize);
    s.pieces = std::vector<Piece>(count);
    for (size_t i = 0; i < count; ++i) {
        s.pieces[i].start = i * s.pieceSize;
        s.pieces[i].length = std::min(s.pieceSize, s.size - s.pieces[i].start);
    }

    // An earlier run's state counts only when it is this very stream, piece for piece.
    char header[kStateHeader] = {};
    std::memcpy(header, kStateMagic, 8);
    // Size, piece size and identity hash fill the header's last 24 bytes; a change in any of them
    // starts the stream over.
    const uint64_t fields[3] = {s.size, s.pieceSize, Fnv1a(identity_)};
    std::memcpy(header + 8, fields, sizeof fields);

    Handle part = OpenShared(partPath_, OPEN_ALWAYS);
    s.state = OpenShared(statePath_, OPEN_ALWAYS);
    // OPEN_ALWAYS creates either file when it is missing.
    if (!part || !s.state) return DiskFailure(GetLastError());
    char old[kStateHeader] = {};
    std::vector<uint64_t> done(count, 0);
    LARGE_INTEGER partSize = {};
    // The earlier state is used only with ranges, a matching header, a complete per-piece table
    // and a known part size. A new, empty state file fails the first read.
    const bool resumable = s.ranges && ReadAt(s.state.Get(), 0, old, kStateHeader) &&
                           std::memcmp(old, header, kStateHeader) == 0 &&
                           ReadAt(s.state.Get(), kStateHeader, done.data(), static_cast<DWORD>(count * 8)) &&
                           GetFileSizeEx(part.Get(), &partSize);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t trusted = resumable ? done[i] : 0;
        // A piece claimed beyond what the file holds is fetched again.
        const bool inFile = s.pieces[i].start + trusted <= static_cast<uint64_t>(partSize.QuadPart);
        // A count beyond the piece's length is dropped too. For example, a piece at 262,144 that
        // claims 100,000 bytes in a 300,000-byte part file would end at 362,144, so it starts over
        // at 0.
        s.pieces[i].done = trusted <= s.pieces[i].length && inFile ? trusted : 0;
        done[i] = s.pieces[i].done;
    }
    // A fresh start empties the part file, so no bytes of another stream remain in it.
    if (!resumable) {
        SetFilePointer(part.Get(), 0, nullptr, FILE_BEGIN);
        SetEndOfFile(part.Get());
    }
    // The header and the table are written now, so the state file agrees with the part file before
    // any piece is fetched.
    if (!WriteAt(s.state.Get(), 0, header, kStateHeader) ||
        !WriteAt(s.state.Get(), kStateHeader, done.data(), static_cast<DWORD>(count * 8)))
        return DiskFailure(GetLastError());
    return {};
}

namespace {

struct Attempt {
    Outcome outcome = Outcome::Failed;
    // Bytes this attempt wrote to the part file; Run uses this to decide whether a failure still
    // counts as progress.
    uint64_t moved = 0;
    std::string error;
    DWORD diskError = 0;
};

}  // namespace

// One request for the rest of one piece, written into the part file as it
// arrives: each read goes into one of two buffers while `writer` writes the
// other. A byte counts as done (piece, progress, state file) once it is written.
static Attempt FetchPiece(const HttpSession& session, const std::string& url, StreamTransfer::Shared& s,
                          size_t index, PartWriter& writer, const HttpTimeouts& timeouts,
                          TransferProgress& progress, std::vector<char> (&buffers)[2])
{
    Attempt attempt;
    StreamTransfer::Piece& piece = s.pieces[index];
    // Resumes inside the piece: only the bytes not yet written are requested, up to the piece's
    // last byte.
    const uint64_t from = piece.start + piece.done;
    const uint64_t to = piece.start + piece.length - 1;

    std::wstring headers = SiteHeaders(url, nullptr);
    // Without ranges no Range header is sent, and the reply is then checked to be the whole
    // stream.
    if (s.ranges) headers += L"Range: bytes=" + std::to_wstring(from) + L"-" + std::to_wstring(to) + L"\r\n";
    HttpRequest request;
    if (!request.Send(session, url, headers, timeouts, attempt.error)) return attempt;
    const int status = request.Status();
    // These two are told apart from other failures because Run answers them differently.
    if (status == 403) return {Outcome::Forbidden, 0, "HTTP 403"};
    if (status == 429) return {Outcome::TooMany, 0, "HTTP 429"};
    // A range reply must cover exactly the bytes requested and name the same total. Anything else
    // is a failure, and nothing is written.
    if (s.ranges) {
        uint64_t gotFrom = 0, gotTo = 0, gotSize = 0;
        if (status != 206 ||
            !ParseContentRange(request.Header(WINHTTP_QUERY_CONTENT_RANGE), gotFrom, gotTo, gotSize) ||
            gotFrom != from || gotTo != to || gotSize != s.size)
            return {Outcome::Failed, 0, "HTTP " + std::to_string(status) + " to a range request"};
    } else if (status != 200 || request.ContentLength() != static_cast<int64_t>(s.size)) {
        return {Outcome::Failed, 0, "HTTP " + std::to_string(status)};
    }

    DWORD writing = 0;  // bytes of the write under way
    // Waits for the write under way and counts it; false on a disk error.
    const auto settle = [&] {
        if (writing == 0) return true;
        const DWORD written = writing;
        writing = 0;
        DWORD error = 0;
        if (!writer.Finish(error)) {
            attempt.outcome = Outcome::DiskError;
            attempt.diskError = error;
            return false;
        }
        attempt.moved += written;
        piece.done += written;
        progress.done += written;
        const uint64_t done = piece.done;
        // Only this piece's 8-byte entry is rewritten.
        if (!WriteAt(s.state.Get(), kStateHeader + index * 8, &done, sizeof done)) {
            attempt.outcome = Outcome::DiskError;
            attempt.diskError = GetLastError();
            return false;
        }
        return true;
    };

    uint64_t at = from;
    // The buffers alternate, so the read into one runs while the previous buffer is still being
    // written. Reusing a buffer is safe because the write from it was settled on the step before.
    for (int current = 0; at <= to; current ^= 1) {
        std::vector<char>& buffer = buffers[current];
        // Never more than the piece's remaining bytes, so nothing past `to` is read even if the
        // server sends more.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), to - at + 1));
        const int64_t n = request.Read(buffer.data(), want, attempt.error);
        // A read failure or an early end still settles the write under way, so its bytes are kept.
        // The outcome stays Failed unless that write hit a disk error.
        if (n <= 0) {
            if (n == 0) attempt.error = "connection closed early";
            settle();  // what was read before is kept
            return attempt;
        }
        // The earlier write must finish before the writer is handed the next one.
        if (!settle()) return attempt;
        writer.Start(at, buffer.data(), static_cast<DWORD>(n));
        writing = static_cast<DWORD>(n);
        at += n;
    }
    // The last write is waited for, and only then is the piece Done.
    if (settle()) attempt.outcome = Outcome::Done;
    return attempt;
}

Failure StreamTransfer::Run(TransferProgress& progress)
{
    Shared& s = *shared_;
    for (int refreshes = 0;;) {
        // Each start, and each restart after a refresh, begins with the configured number of
        // connections, at least one, and from the first address.
        s.allowed = std::max(1, options_.connections);
        s.urlIndex = 0;
        s.forbiddenRun = 0;
        s.expired = false;

        // Rounds of workers until every piece is whole or the transfer must stop;
        // a new round picks up pieces that workers sent away by a back-off left.
        for (;;) {
            // Ends when every piece is whole, or on a fatal failure, or when the addresses have
            // expired.
            const bool missing = std::any_of(s.pieces.begin(), s.pieces.end(),
                                             [](const Piece& p) { return p.done < p.length; });
            if (!missing || s.WantsStop()) break;
            const auto worker = [&](int number) {
                // Each worker has its own handle to the part file, its own two buffers and its own
                // writer thread.
                Handle file = OpenShared(partPath_, OPEN_EXISTING);
                if (!file) {
                    std::lock_guard<std::mutex> guard(s.lock);
                    if (!s.fatal.failed()) s.fatal = DiskFailure(GetLastError());
                    return;
                }
                std::vector<char> buffers[2] = {std::vector<char>(kBufferSize),
                                                std::vector<char>(kBufferSize)};
                PartWriter writer(file.Get());
                for (;;) {
                    size_t index = 0;
                    std::string url;
                    {
                        std::lock_guard<std::mutex> guard(s.lock);
                        // A worker whose number is at or above allowed leaves once allowed drops.
                        // Worker 0 always stays, since allowed never goes below 1.
                        if (s.WantsStop() || number >= s.allowed) return;
                        // Takes the first piece that is neither owned by a worker nor already
                        // whole.
                        const auto free = std::find_if(s.pieces.begin(), s.pieces.end(), [](const Piece& p) {
                            return !p.taken && p.done < p.length;
                        });
                        if (free == s.pieces.end()) return;
                        free->taken = true;
                        index = static_cast<size_t>(free - s.pieces.begin());
                        // urlIndex only grows, and the modulo walks round the list.
                        url = urls_[s.urlIndex % urls_.size()];
                    }
                    const Attempt attempt =
                        FetchPiece(session_, url, s, index, writer, options_.timeouts, progress, buffers);
                    DWORD backoffMs = 0;
                    {
                        std::lock_guard<std::mutex> guard(s.lock);
                        Piece& piece = s.pieces[index];
                        piece.taken = false;
                        // A long partial attempt clears the piece's failure count before this
                        // attempt's outcome is counted.
                        if (attempt.moved >= kProgressResetsFailures) piece.failures = 0;
                        // Only a failure on the address that is still current moves urlIndex, so
                        // several workers failing on one address move it just once.
                        const bool sameUrl = urls_[s.urlIndex % urls_.size()] == url;
                        switch (attempt.outcome) {
                            case Outcome::Done:
                                piece.failures = 0;
                                // A completed piece shows that the current addresses still work,
                                // so the run of 403 answers starts over.
                                s.forbiddenRun = 0;
                                break;
                            case Outcome::DiskError:
                                if (!s.fatal.failed()) s.fatal = DiskFailure(attempt.diskError);
                                break;
                            case Outcome::Forbidden:
                                // Some servers dislike many connections; all of them
                                // refusing means the addresses have expired.
                                s.allowed = 1;
                                if (sameUrl) {
                                    ++s.forbiddenRun;
                                    ++s.urlIndex;
                                }
                                // forbiddenRun counts addresses that answered 403 in turn. Once it
                                // reaches the list's size, every worker stops and Run refreshes
                                // the addresses.
                                if (s.forbiddenRun >= urls_.size()) s.expired = true;
                                break;
                            case Outcome::TooMany:
                                s.allowed = 1;
                                // Past maxBackoffs the transfer fails. Otherwise the worker sleeps
                                // 500 ms doubled for each back-off so far, capped at 8 s: 500,
                                // 1000, 2000, 4000, then 8000 ms.
                                if (++s.backoffs > options_.maxBackoffs)
                                    s.fatal = ServersFailed("too many requests (HTTP 429)");
                                backoffMs = 500u << std::min(s.backoffs - 1, 4);
                                break;
                            case Outcome::Failed:
                                s.lastError = attempt.error;
                                if (sameUrl) ++s.urlIndex;
                                // The transfer becomes fatal after maxAttemptsPerPiece failures in
                                // a row on one piece, and the first fatal failure recorded is the
                                // one kept.
                                if (++piece.failures >= options_.maxAttemptsPerPiece && !s.fatal.failed())
                                    s.fatal = ServersFailed(attempt.error);
                                break;
                        }
                    }
                    // The sleep happens outside the lock, so the other workers carry on.
                    if (backoffMs) Sleep(backoffMs);
                }
            };
            std::vector<std::jthread> workers;
            // There are never more workers than pieces. The vector's threads are joined when it
            // leaves scope, before missing pieces are checked again.
            const int count = std::min<int>(s.allowed, static_cast<int>(s.pieces.size()));
            for (int i = 0; i < count; ++i) workers.emplace_back(worker, i);
        }
        if (s.fatal.failed()) return s.fatal;
        // Neither fatal nor expired means every piece is whole.
        if (!s.expired) return {};
        // Pieces keep their written bytes across a refresh; only the addresses change.
        if (refreshes++ >= options_.maxRefreshes) return ServersRefused();
        std::vector<std::string> fresh;
        if (Failure f = refresh_(fresh)) return f;
        urls_ = OrderServers(fresh);
        if (urls_.empty()) return ServersFailed("no address");
    }
}
