// The QR sign-in's pace and its outcomes: how often and how long the engine
// polls the site, what it says meanwhile, and the failures that end it or a
// run whose session the site no longer accepts.
#pragma once

#include <cstdint>

#include "engine/core/api.h"
#include "engine/core/outcome.h"

// The site's codes live about three minutes; a little longer than that, the
// engine stops asking whatever the site says. Polls go out every two seconds,
// as the site's own page does.
inline constexpr int kSignInPollMs = 2000;
inline constexpr int64_t kSignInLimitMs = 185000;
// Polls in a row without a usable reply before the sign-in gives up.
inline constexpr int kSignInMaxFailures = 5;

enum class PollStep {
    Again,       // wait, then poll again
    SayScanned,  // tell the user to confirm on the phone, then as Again
    SignedIn,    // the reply carries the session
    CodeExpired,
    TimedOut,
    GiveUp,  // too many polls in a row failed
};

struct SignInProgress {
    int64_t elapsedMs = 0;  // since the code was shown
    int failuresInRow = 0;
    bool scannedSaid = false;
};

struct PollDecision {
    PollStep step = PollStep::Again;
    int waitMs = 0;  // before the next poll (Again, SayScanned)
};

// After one poll: `reached` is false when it gave no usable reply (then
// `state` is not looked at). Updates `progress`.
PollDecision DecidePoll(bool reached, QrState state, SignInProgress& progress);

// Exit code 6, with the message the user needs.
Failure QrCodeExpiredFailure();
Failure SessionExpiredFailure();
Failure SessionUnreadableFailure();
