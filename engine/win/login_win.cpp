// Signing in with the site's mobile app (a QR code in the console, polled
// until the phone confirms) and signing out (the saved sign-in deleted).
#include <windows.h>

#include <ctime>

#include "engine/core/qr_text.h"
#include "engine/core/sign_in.h"
#include "engine/core/site.h"
#include "engine/win/http_win.h"
#include "engine/win/run_win.h"
#include "engine/win/session_win.h"
#include "engine/win/wide.h"

namespace {

// The clock handed to Site, in whole seconds since the Unix epoch.
int64_t UnixNow() { return static_cast<int64_t>(std::time(nullptr)); }

// Polls until the code is confirmed, expires or the polling gives up; on
// success `poll` and `setCookies` are the confirming reply's.
Failure WaitForConfirmation(Site& site, const QrTicket& ticket, Console& console, QrPoll& poll,
                            std::vector<std::string>& setCookies)
{
    // Elapsed time is measured from here, after the code is already on screen, so DecidePoll's
    // limit covers the user's whole wait.
    const ULONGLONG shown = GetTickCount64();
    SignInProgress progress;
    Failure lastFailure;
    // The first wait is the fixed interval; every later one is whatever DecidePoll returns.
    int waitMs = kSignInPollMs;
    for (;;) {
        // Sleeping before each poll, the first one included, gives the user time to scan before
        // the site is asked.
        Sleep(static_cast<DWORD>(waitMs));
        const Failure failure = site.PollQrSignIn(ticket.key, poll, setCookies);
        // A failed poll does not end the loop by itself; it is kept so that GiveUp can report the
        // latest one.
        if (failure) lastFailure = failure;
        progress.elapsedMs = static_cast<int64_t>(GetTickCount64() - shown);
        // A failed poll is passed as not ok, and DecidePoll alone chooses between retrying,
        // waiting longer and giving up.
        const PollDecision decision = DecidePoll(!failure, poll.state, progress);
        switch (decision.step) {
            case PollStep::SignedIn:
                return {};
            case PollStep::CodeExpired:
            case PollStep::TimedOut:
                return QrCodeExpiredFailure();
            case PollStep::GiveUp:
                return lastFailure;
            case PollStep::SayScanned:
                console.Line("已扫码，请在手机上确认登录……");
                break;
            case PollStep::Again:
                break;
        }
        waitMs = decision.waitMs;
    }
}

}  // namespace

Failure RunLogin(Console& console)
{
    HttpSession http;
    std::string error;
    if (!http.Open(error)) return NetworkFailure(error);
    // The sign-in requests carry no cookies (an empty jar), and Deadline{} sets no time limit,
    // since the wait is the user's.
    CookieJar none;
    SiteClient client(http, none, Deadline{});
    Site site(client, none, UnixNow);

    QrTicket ticket;
    if (Failure f = site.StartQrSignIn(ticket)) return f;
    // Probed at a line's start: whether this console draws block characters
    // one cell wide or two.
    console.Line("请用哔哩哔哩手机客户端扫描下面的二维码登录（登录后可下载 1080P 等清晰度）：");
    // A console that reports two cells for the full block gets full-width blocks; any other answer
    // gets half blocks.
    const QrCells cells = console.CellsOf(L'\u2588') == 2 ? QrCells::FullWidthBlocks : QrCells::HalfBlocks;
    const QrText code = DrawQrCode(ticket.url, cells);
    // No lines means there is no code to show, so the run stops before any polling.
    if (code.lines.empty())
        return Fail(ExitCode::SignIn, "无法生成登录二维码", "cannot draw the sign-in QR code");
    console.Picture(code.lines, code.columns);
    console.Line("二维码约 3 分钟内有效，正在等待扫码……");

    QrPoll poll;
    std::vector<std::string> setCookies;
    if (Failure f = WaitForConfirmation(site, ticket, console, poll, setCookies)) return f;
    // The session is built from the confirming reply's Set-Cookie values and its URL.
    Session session;
    if (!SessionFromSignIn(setCookies, poll.url, session))
        return Fail(ExitCode::SignIn, "网站确认了登录，但没有给出登录信息，请重新运行 Cmd_Core.dll login",
                    "the sign-in reply carries no session cookies");

    // Kept only once the site shows it accepts the new cookies.
    CookieJar signedIn;
    // The new session goes into a fresh jar and a second Site, so GetAccount is asked with exactly
    // these cookies and nothing else.
    AddSessionToJar(session, signedIn);
    SiteClient checkClient(http, signedIn, Deadline{});
    Site check(checkClient, signedIn, UnixNow);
    Account account;
    if (Failure f = check.GetAccount(account)) return f;
    if (!account.signedIn)
        return Fail(ExitCode::SignIn, "网站没有接受这次登录，请重新运行 Cmd_Core.dll login",
                    "the site does not accept the new session");
    // Saved only after the account check passes, so a session the site refuses never replaces the
    // one on disk.
    if (!SaveSession(session, error))
        return Fail(ExitCode::SignIn, "无法保存登录信息：" + error, "cannot save the session: " + error);

    // The account name is appended only when the site gave one.
    console.Line("登录成功" + (account.name.empty() ? std::string() : "：" + account.name));
    console.Line("登录信息已加密保存在 " + Utf8(SessionFilePath()) + "，只有当前 Windows 用户能读取。");
    console.Line("退出登录：Cmd_Core.dll logout");
    return {};
}

ExitCode RunLogout(Console& console)
{
    // Removed and NotThere both count as success; only Failed falls through to the message and the
    // disk-or-join code.
    switch (RemoveSession()) {
        case SessionRemoval::Removed:
            console.Line("已退出登录：保存的登录信息已删除。");
            return ExitCode::Success;
        case SessionRemoval::NotThere:
            console.Line("尚未登录：没有保存的登录信息。");
            return ExitCode::Success;
        case SessionRemoval::Failed:
            break;
    }
    console.Line("无法删除登录信息文件 " + Utf8(SessionFilePath()) + "，请手动删除。");
    return ExitCode::DiskOrJoin;
}
