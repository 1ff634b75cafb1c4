// What the idle wait costs and how fast it wakes. Prints a table; it never
// passes or fails.
//
//   idle_bench [--seconds N] [--trials N]
//
// (a) CPU: the program's main loop (PeekMessage with PM_REMOVE, translate,
//     dispatch, again) with one top-level window and nothing queued, for N
//     seconds of wall time (default 10, the loop's wake time at the end):
//     CPU time from getrusage as a percentage of one core, and how many
//     looks per second the loop made.
// (b) Signal latency: another thread (with SIGINT blocked, so the signal
//     lands on the loop's thread as it would in the single-threaded program)
//     records CLOCK_MONOTONIC and sends SIGINT to the process; the window
//     procedure records when WM_CLOSE is taken. Min/median/max over the
//     trials (default 50).
// (c) Descriptor latency: another thread writes a byte to a pipe registered
//     with AddWaitFd; the handler records when it runs.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/clock_api.h"
#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"

namespace {

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double CpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Set by the window procedure / the pipe handler when the event is taken.
std::atomic<int64_t> g_takenNs{0};

LRESULT BenchWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE) {
        // Recorded, and the window kept for the next trial.
        g_takenNs.store(NowNs());
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void OnPipeReady(int fd, short /*revents*/, void* /*context*/) {
    g_takenNs.store(NowNs());
    char byte;
    ssize_t n = read(fd, &byte, 1);
    (void)n;
}

// One pass of the program's loop. Returns false on WM_QUIT.
bool LoopOnce() {
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return true;
}

// The loop sleeps on an empty queue until input, a signal or its wake time:
// this sets the wake time to `endNs`, rounded up to the next millisecond so
// the loop never wakes before it. False once `endNs` has passed.
bool WakeAt(int64_t endNs) {
    int64_t left = endNs - NowNs();
    if (left <= 0) {
        return false;
    }
    WakeAfter(static_cast<DWORD>((left + 999'999) / 1'000'000));
    return true;
}

// Runs the loop until g_takenNs is set or `limitNs` passes.
bool LoopUntilTaken(int64_t limitNs) {
    int64_t end = NowNs() + limitNs;
    bool taken = true;
    while (g_takenNs.load() == 0) {
        if (!WakeAt(end) || !LoopOnce()) {
            taken = false;
            break;
        }
    }
    CancelWake();
    return taken;
}

// Runs the loop for `ns` of wall time and returns how many looks it made.
uint64_t LoopFor(int64_t ns) {
    int64_t end = NowNs() + ns;
    uint64_t looks = 0;
    while (WakeAt(end) && LoopOnce()) {
        ++looks;
    }
    CancelWake();
    return looks;
}

void MeasureIdleCpu(double seconds) {
    // Let start-up messages pass first.
    LoopFor(100'000'000);
    double cpuStart = CpuSeconds();
    int64_t start = NowNs();
    uint64_t looks = LoopFor(static_cast<int64_t>(seconds * 1e9));
    double wall = static_cast<double>(NowNs() - start) / 1e9;
    double cpu = CpuSeconds() - cpuStart;
    std::printf("%-28s %10.1f %10.3f %10.2f %12.0f\n", "(a) idle main loop", wall, cpu,
                100.0 * cpu / wall, static_cast<double>(looks) / wall);
}

struct Stats {
    double min = 0;
    double median = 0;
    double max = 0;
    size_t count = 0;
};

Stats Summarize(std::vector<double> values) {
    Stats s;
    s.count = values.size();
    if (values.empty()) {
        return s;
    }
    std::sort(values.begin(), values.end());
    s.min = values.front();
    s.max = values.back();
    s.median = values[values.size() / 2];
    return s;
}

void PrintLatency(const char* name, const Stats& s, int trials) {
    std::printf("%-28s %8zu/%-4d %10.1f %10.1f %10.1f\n", name, s.count, trials, s.min, s.median,
                s.max);
}

// Waits a random 5 to 25 ms so the event falls at any point of a wait.
void RandomPause(std::mt19937& random) {
    std::uniform_int_distribution<int> pause(5000, 25000);
    std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
}

// Times `trials` events, each made by a second thread: it waits a random
// pause, takes the time and calls `fire`; the loop runs until a handler takes
// its time. The thread keeps SIGINT blocked, so a signal lands on the loop's
// thread as it would in the single-threaded program.
template <typename Fire>
Stats MeasureLatency(int trials, unsigned seed, Fire fire) {
    std::vector<double> latencies;
    std::mt19937 random(seed);
    for (int i = 0; i < trials; ++i) {
        g_takenNs.store(0);
        std::atomic<int64_t> sentNs{0};
        std::thread sender([&] {
            sigset_t block;
            sigemptyset(&block);
            sigaddset(&block, SIGINT);
            pthread_sigmask(SIG_BLOCK, &block, nullptr);
            RandomPause(random);
            sentNs.store(NowNs());
            fire();
        });
        bool taken = LoopUntilTaken(5'000'000'000);
        sender.join();
        if (taken) {
            latencies.push_back(static_cast<double>(g_takenNs.load() - sentNs.load()) / 1000.0);
        }
    }
    return Summarize(latencies);
}

Stats MeasureSignalLatency(int trials) {
    return MeasureLatency(trials, 1, [] { kill(getpid(), SIGINT); });
}

Stats MeasurePipeLatency(int trials) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    platform::AddWaitFd(fds[0], POLLIN, OnPipeReady, nullptr);
    Stats stats = MeasureLatency(trials, 2, [&] {
        ssize_t n = write(fds[1], "x", 1);
        (void)n;
    });
    platform::RemoveWaitFd(fds[0]);
    close(fds[0]);
    close(fds[1]);
    return stats;
}

void Usage() {
    std::fprintf(stderr, "usage: idle_bench [--seconds N] [--trials N]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    int trials = 50;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--seconds" || arg == "--trials") && i + 1 < argc) {
            char* end = nullptr;
            double value = std::strtod(argv[++i], &end);
            if (end == nullptr || *end != '\0' || value <= 0) {
                Usage();
            }
            if (arg == "--seconds") {
                seconds = value;
            } else {
                trials = static_cast<int>(value);
            }
        } else {
            Usage();
        }
    }

    platform::InstallSignalHandlers();
    WNDCLASS wc = {};
    wc.lpfnWndProc = BenchWndProc;
    wc.lpszClassName = "IDLEBENCH";
    if (!RegisterClass(&wc)) {
        std::fprintf(stderr, "idle_bench: cannot register the window class\n");
        return 1;
    }
    HWND hwnd = CreateWindow("IDLEBENCH", "idle bench", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0, 0,
                             0, nullptr);
    if (hwnd == 0) {
        std::fprintf(stderr, "idle_bench: cannot create the window\n");
        return 1;
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);

    std::printf("idle wait bound: %d ms\n\n", platform::kIdleWaitMs);
    std::printf("%-28s %10s %10s %10s %12s\n", "", "wall s", "cpu s", "% of core", "looks/s");
    MeasureIdleCpu(seconds);
    std::printf("\n%-28s %13s %10s %10s %10s\n", "latency (microseconds)", "taken", "min", "median",
                "max");
    PrintLatency("(b) SIGINT -> WM_CLOSE", MeasureSignalLatency(trials), trials);
    PrintLatency("(c) pipe byte -> handler", MeasurePipeLatency(trials), trials);
    return 0;
}
