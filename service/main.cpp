// vantrel-cover-service: the cover-lookup web service the program asks for a
// video's cover picture. Runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/cover_server.h"
#include "service/cover_service.h"
#include "service/options.h"

namespace {

void WriteLine(const std::string& line)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "vantrel-cover-service: %s\n\n%s", parsed.error.c_str(), UsageText().c_str());
        return 2;
    }
    const ServiceOptions& options = parsed.options;

    // A peer that goes away mid-reply is an error return, not the end of the service.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM are taken by one thread of our own, so every other
    // thread (started below, inheriting the mask) runs undisturbed.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CoverService service(options);
    CoverServer server(options, service, WriteLine);
    if (!server.Bind()) {
        std::fprintf(stderr, "vantrel-cover-service: cannot listen on %s port %d\n",
                     options.listenAddress.c_str(), options.port);
        return 1;
    }
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        WriteLine("stopping on signal " + std::to_string(signal));
        server.Stop();
    });
    stopper.detach();
    WriteLine("listening on " + options.listenAddress + " port " + std::to_string(server.Port()) + ", site " +
              options.origin);
    if (server.Run()) return 0;
    std::fprintf(stderr, "vantrel-cover-service: accepting connections failed\n");
    return 1;
}
