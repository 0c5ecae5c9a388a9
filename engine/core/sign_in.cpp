// The sign-in's polling decisions and messages.
#include "engine/core/sign_in.h"

#include <algorithm>

PollDecision DecidePoll(bool reached, QrState state, SignInProgress& progress)
{
    PollDecision decision;
    // A confirmation or expiry that arrives is acted on before the failure count and the time
    // limit, so a confirmation past the limit still signs in.
    if (reached && state == QrState::Confirmed) return {PollStep::SignedIn, 0};
    if (reached && state == QrState::Expired) return {PollStep::CodeExpired, 0};
    // A reached poll resets the count; a failed one adds to it whatever `state` holds.
    progress.failuresInRow = reached ? 0 : progress.failuresInRow + 1;
    // With kSignInMaxFailures at 5, the fifth failed poll in a row gives up.
    if (progress.failuresInRow >= kSignInMaxFailures) return {PollStep::GiveUp, 0};
    if (progress.elapsedMs >= kSignInLimitMs) return {PollStep::TimedOut, 0};
    // SayScanned is given once; scannedSaid turns later Scanned replies into plain Again.
    if (reached && state == QrState::Scanned && !progress.scannedSaid) {
        progress.scannedSaid = true;
        decision.step = PollStep::SayScanned;
    }
    // The wait is normally kSignInPollMs, cut to what remains before the limit: with 500 ms left
    // it is 500.
    decision.waitMs = static_cast<int>(std::min<int64_t>(kSignInPollMs, kSignInLimitMs - progress.elapsedMs));
    return decision;
}

Failure QrCodeExpiredFailure()
{
    // Exit code SignIn, and the console text names the command to run again.
    return Fail(ExitCode::SignIn, "二维码已失效：请重新运行 Cmd_Core.dll login", "the QR code expired");
}

Failure SessionExpiredFailure()
{
    return Fail(ExitCode::SignIn, "登录已失效（已过期或已在别处退出）：请重新运行 Cmd_Core.dll login 登录",
                "sign-in expired: run Cmd_Core.dll login again");
}

Failure SessionUnreadableFailure()
{
    return Fail(ExitCode::SignIn,
                "登录信息无法读取（可能是在另一台电脑或另一个 Windows 用户下保存的）：请重新运行 "
                "Cmd_Core.dll login 登录",
                "the saved sign-in cannot be read: run Cmd_Core.dll login again");
}
