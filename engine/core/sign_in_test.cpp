// Tests of the sign-in's polling decisions and its messages.
#include "engine/core/sign_in.h"

#include <gtest/gtest.h>

namespace {

struct Poll {
    bool reached;
    QrState state;
    int64_t elapsedMs;
    PollStep step;
    int waitMs;
};

TEST(DecidePoll, SequencesOfPolls)
{
    const auto W = QrState::Waiting, S = QrState::Scanned, E = QrState::Expired, C = QrState::Confirmed;
    const std::vector<std::vector<Poll>> sequences = {
        // Scanned once said, then confirmed.
        {{true, W, 2000, PollStep::Again, 2000},
         {true, S, 4000, PollStep::SayScanned, 2000},
         {true, S, 6000, PollStep::Again, 2000},
         {true, C, 8000, PollStep::SignedIn, 0}},
        {{true, W, 2000, PollStep::Again, 2000}, {true, E, 4000, PollStep::CodeExpired, 0}},
        // Failed polls in a row end it; one good reply starts the count again.
        {{false, W, 2000, PollStep::Again, 2000},
         {false, W, 4000, PollStep::Again, 2000},
         {false, W, 6000, PollStep::Again, 2000},
         {false, W, 8000, PollStep::Again, 2000},
         {true, W, 10000, PollStep::Again, 2000},
         {false, C, 12000, PollStep::Again, 2000},
         {false, W, 14000, PollStep::Again, 2000},
         {false, W, 16000, PollStep::Again, 2000},
         {false, W, 18000, PollStep::Again, 2000},
         {false, W, 20000, PollStep::GiveUp, 0}},
        // The time limit: the last wait is cut to it, then the site is asked no more.
        {{true, W, kSignInLimitMs - 500, PollStep::Again, 500},
         {true, S, kSignInLimitMs, PollStep::TimedOut, 0}},
        // A confirmation at the limit still counts.
        {{true, C, kSignInLimitMs + 3000, PollStep::SignedIn, 0}},
    };
    for (size_t s = 0; s < sequences.size(); ++s) {
        SignInProgress progress;
        for (size_t i = 0; i < sequences[s].size(); ++i) {
            const Poll& p = sequences[s][i];
            progress.elapsedMs = p.elapsedMs;
            const PollDecision d = DecidePoll(p.reached, p.state, progress);
            EXPECT_EQ(d.step, p.step) << "sequence " << s << " poll " << i;
            EXPECT_EQ(d.waitMs, p.waitMs) << "sequence " << s << " poll " << i;
        }
    }
}

TEST(DecidePoll, EndingsSayWhatToDo)
{
    for (const Failure& f : {QrCodeExpiredFailure(), SessionExpiredFailure(), SessionUnreadableFailure()}) {
        EXPECT_EQ(f.code, ExitCode::SignIn);
        EXPECT_NE(f.chinese.find("Cmd_Core.dll login"), std::string::npos) << f.chinese;
        EXPECT_FALSE(f.ascii.empty());
    }
}

}  // namespace
