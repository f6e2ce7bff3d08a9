#include "app/QuitSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace vr360 {
namespace {

std::atomic<int> gSignal{0};
int gWakeFd = -1;
struct sigaction gOldInt {};
struct sigaction gOldTerm {};

void OnQuitSignal(int signal) {
    if (gSignal.exchange(signal) != 0) {
        // The second signal: no more waiting.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gWakeFd, &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(void (*wake)()) : mWake(wake) {
    gSignal.store(0);
    if (::pipe2(mPipe, O_CLOEXEC) != 0) return;
    gWakeFd = mPipe[1];
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Calls under way go on as if no signal had come (a file being written is not cut short by
    // EINTR); a frame stuck in one is the watchdog's.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &gOldInt);
    sigaction(SIGTERM, &action, &gOldTerm);
    mWatchdog = std::thread([this] { Watch(); });
}

QuitSignals::~QuitSignals() {
    if (mPipe[1] < 0) return;
    sigaction(SIGINT, &gOldInt, nullptr);
    sigaction(SIGTERM, &gOldTerm, nullptr);
    ::close(mPipe[1]);  // wakes the watchdog with the end of the pipe
    mWatchdog.join();
    ::close(mPipe[0]);
    gWakeFd = -1;
}

bool QuitSignals::Requested() const { return gSignal.load() != 0; }

void QuitSignals::Watch() {
    char byte = 0;
    // A byte: a signal came. The end of the pipe: the app is closing by itself.
    if (::read(mPipe[0], &byte, 1) != 1) return;
    if (mWake) mWake();
    pollfd closed{mPipe[0], POLLIN, 0};
    if (::poll(&closed, 1, static_cast<int>(kGrace.count())) > 0) return;  // closed in time
    const int signal = gSignal.load();
    std::fprintf(stderr, "vr360: ended by signal %d: the frame under way did not end within %lld ms\n", signal,
                 static_cast<long long>(kGrace.count()));
    ::signal(signal, SIG_DFL);
    ::kill(::getpid(), signal);
}

}  // namespace vr360
