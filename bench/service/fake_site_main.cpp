// The fake video-info endpoint as a program of its own, for the service's load
// run: serves every id its derived picture on 127.0.0.1 until SIGINT or
// SIGTERM. Prints "port N" once it listens.
//   fake_view_site_server [port]     (default: a free port)
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "service/fake_view_site.h"

int main(int argc, char** argv)
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    FakeViewSite site(argc > 1 ? std::atoi(argv[1]) : 0);
    if (!site.Ok()) {
        std::fprintf(stderr, "fake_view_site_server: cannot listen\n");
        return 1;
    }
    std::printf("port %d\n", site.Port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
