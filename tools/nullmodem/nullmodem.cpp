// nullmodem: a virtual null-modem cable between two pseudo-terminals.
//
// Principles of operation:
// - Two ptys, sides A and B. Programs use the slave devices (their paths are
//   printed, or symlinks are made to them); the tool holds both masters and
//   copies bytes between them in one poll() loop. It keeps its own slave
//   descriptors open, so a program may close and reopen its end and the
//   cable stays.
// - Each direction has a buffer of its own. When the receiving program does
//   not read, the buffer fills and the tool stops reading from the sender:
//   the sender's writes then block (or return EAGAIN), as on a real line
//   with flow control.
// - Pacing: a direction passes bytes no faster than the sending side's
//   rate and frame (start bit, data bits, parity, stop bits) allow, as a
//   real line does: each byte is delivered one byte time after the line
//   became free for it, which is when the byte before it was delivered or,
//   on an idle line, when the byte arrived. Idle time is never saved up to
//   let a later burst through faster.
// - A receive FIFO (--fifo N), as a UART has: bytes that crossed the line
//   reach the far program N at a time, or once the line has been quiet for
//   four byte times with fewer waiting (a 16550's character timeout). With
//   the default of 1 every byte is handed over the moment it has crossed.
// - A latency timer (--latency MS), as a USB adapter has: a paced byte
//   reaches the far program MS milliseconds after its last bit has crossed,
//   in each direction, so a stop-and-wait exchange pays the turnaround twice
//   a frame.
// - Faults for tests: dropped, flipped and inserted bytes with given
//   probabilities, from a seeded generator per direction, so a run with the
//   same seed and the same bytes changes the same bytes.
// - Unplugging: closing one side's master hangs up that side's slave, as an
//   unplugged adapter does to the program using it (EIO, hangup), and its
//   link goes, as the device node of an adapter does. After a byte count or
//   on SIGUSR1 (side A) / SIGUSR2 (side B). The same signal on an unplugged
//   side plugs it back in: a new pty, its path printed again and its link
//   made again, so a program finds it under the link's name as it finds an
//   adapter plugged back in under its stable name.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kBufferSize = 4096;
// Clock readings that differ by less than this are taken as equal when
// pacing decides whether a byte's time has come, so rounding never leaves a
// byte waiting for a wait of no length.
constexpr double kPaceSlackSeconds = 1e-7;
// A cut waits at most this long for a program to read what came before it,
// looking every kCutPollSeconds.
constexpr double kCutGraceSeconds = 1.0;
constexpr double kCutPollSeconds = 0.005;
// Bytes written to a master reach the slave's input a moment later; a cut
// waits at least this long before it trusts an empty input queue.
constexpr double kCutSettleSeconds = 0.05;
// Byte times of quiet after which a part-filled receive FIFO is handed over.
constexpr double kFifoTimeoutBytes = 4;
constexpr long long kFifoMax = 256;
constexpr long long kLatencyMaxMs = 1000;

const char kUsage[] =
    "Usage: nullmodem [options]\n"
    "A virtual null-modem cable: creates two linked pseudo-terminals, sides A and B,\n"
    "and copies bytes between them until it is stopped.\n"
    "\n"
    "Once both sides are ready it prints their device paths on standard output:\n"
    "  A /dev/pts/N\n"
    "  B /dev/pts/M\n"
    "Point one program at each (for tavro: TAVRO_COM1=/dev/pts/N, or the\n"
    "settings file's [ports] section). Either program may close and reopen its\n"
    "side; the cable stays.\n"
    "\n"
    "Options:\n"
    "  --link-a PATH       also make PATH a symbolic link to side A's device\n"
    "  --link-b PATH       the same for side B (an existing symlink is replaced,\n"
    "                      any other existing file is refused)\n"
    "  --pace              pass each direction no faster than the sending side's\n"
    "                      settings allow (its rate; start, data, parity and stop\n"
    "                      bits per byte, e.g. 10 bits for 8N1), as a real line:\n"
    "                      a byte arrives one byte time after the one before it\n"
    "                      or, on an idle line, after it was written\n"
    "  --rate N            pace every direction at N bit/s whatever rate the sides\n"
    "                      set (their framing still counts); implies --pace\n"
    "  --fifo N            when paced, hand bytes to the receiving program N at a\n"
    "                      time, or once the line has been quiet for four byte\n"
    "                      times, as a UART's receive FIFO does (1 to 256,\n"
    "                      default 1: each byte as it crosses)\n"
    "  --latency MS        when paced, hand each byte over MS milliseconds after\n"
    "                      it has crossed, in each direction, as a USB adapter's\n"
    "                      latency timer does (0 to 1000, default 0)\n"
    "  --stats             on exit, print for each direction the bytes passed and\n"
    "                      when the first and the last passed (seconds of the\n"
    "                      monotonic clock), then the bytes read from the sending\n"
    "                      side and a hash of those read and of those passed:\n"
    "                      a2b bytes N first T last T read M hash H passed-hash H\n"
    "                      (without faults, N = M and the hashes agree once every\n"
    "                      byte has passed)\n"
    "  --drop P            drop a byte with probability P (0 to 1)\n"
    "  --flip P            flip one random bit of a byte with probability P\n"
    "  --insert P          insert a random byte before a byte with probability P\n"
    "  --seed N            seed of the fault generator (default 1)\n"
    "  --direction D       where faults apply: a2b, b2a or both (default both)\n"
    "  --hangup-after N    cut the cable after N bytes have passed (both\n"
    "                      directions counted together): nothing passes after\n"
    "                      them, and once the program on a side has read what\n"
    "                      came before the cut (at most 1 s later) that side's\n"
    "                      device hangs up, as an unplugged adapter does\n"
    "  --hangup-side S     which side --hangup-after unplugs: a, b or both\n"
    "                      (default both)\n"
    "  -h, --help          show this text\n"
    "\n"
    "Signals: SIGUSR1 unplugs side A, SIGUSR2 unplugs side B (its device hangs up\n"
    "and its link is removed); the same signal again plugs that side back in: a\n"
    "new device, printed again (\"A /dev/pts/K\"), its link made again.\n"
    "SIGINT, SIGTERM and SIGHUP end the cable (links removed, exit status 0).\n"
    "Exit status: 0 when ended by a signal, 1 on a system error, 2 on a usage error.\n";

struct Options {
    std::string linkA;
    std::string linkB;
    bool pace = false;
    long long rate = 0;  // a fixed pacing rate in bit/s, 0: each side's own
    long long fifo = 1;  // bytes a paced direction hands over at once
    double latency = 0;  // seconds a paced byte waits after it has crossed
    bool stats = false;
    double drop = 0;
    double flip = 0;
    double insert = 0;
    uint64_t seed = 1;
    bool faultsA2B = true;
    bool faultsB2A = true;
    long long hangupAfter = -1;
    bool hangupA = true;
    bool hangupB = true;
};

constexpr uint64_t kHashStart = 14695981039346656037ull;

uint64_t Hash(uint64_t h, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h = (h ^ bytes[i]) * 1099511628211ull;
    }
    return h;
}

struct Side {
    char name = 'A';
    int master = -1;
    int slave = -1;
    std::string path;
    std::string link;
    std::string wantedLink;  // --link-a / --link-b, made again when plugged back in
    bool plugged = true;
};

struct Direction {
    Side* from = nullptr;
    Side* to = nullptr;
    bool faults = false;
    std::mt19937_64 rng;
    std::vector<uint8_t> buffer;  // bytes read from `from`, not yet written to `to`
    size_t head = 0;              // first unwritten byte in buffer
    double lineFree = 0;          // pacing: when the line finished the last byte written
    long long passed = 0;         // bytes written to `to`
    long long read = 0;           // bytes read from `from` (before any fault)
    // FNV-1a hashes of the bytes read and of the bytes written, so a run can
    // tell that the cable changed nothing it was not asked to.
    uint64_t readHash = kHashStart;
    uint64_t passedHash = kHashStart;
    double firstPassed = 0;  // when the first and the last of them were written
    double lastPassed = 0;
};

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Uniform(std::mt19937_64& rng) {
    return static_cast<double>(rng() >> 11) * 0x1.0p-53;
}

bool ParseProbability(const char* text, double* out) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= 0 && v <= 1)) {
        return false;
    }
    *out = v;
    return true;
}

bool ParseCount(const char* text, long long* out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < 0) {
        return false;
    }
    *out = v;
    return true;
}

// Returns 0 to run, 1 for --help, 2 for a usage error (reported).
int ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            return 1;
        }
        if (arg == "--pace") {
            o->pace = true;
            continue;
        }
        if (arg == "--stats") {
            o->stats = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "nullmodem: %s needs a value (see --help)\n", arg.c_str());
            return 2;
        }
        const char* value = argv[++i];
        bool ok = true;
        long long count = 0;
        if (arg == "--link-a") {
            o->linkA = value;
        } else if (arg == "--link-b") {
            o->linkB = value;
        } else if (arg == "--rate") {
            ok = ParseCount(value, &o->rate) && o->rate > 0;
            o->pace = true;
        } else if (arg == "--fifo") {
            ok = ParseCount(value, &o->fifo) && o->fifo >= 1 && o->fifo <= kFifoMax;
        } else if (arg == "--latency") {
            ok = ParseCount(value, &count) && count <= kLatencyMaxMs;
            o->latency = static_cast<double>(count) / 1000.0;
        } else if (arg == "--drop") {
            ok = ParseProbability(value, &o->drop);
        } else if (arg == "--flip") {
            ok = ParseProbability(value, &o->flip);
        } else if (arg == "--insert") {
            ok = ParseProbability(value, &o->insert);
        } else if (arg == "--seed") {
            ok = ParseCount(value, &count);
            o->seed = static_cast<uint64_t>(count);
        } else if (arg == "--direction") {
            std::string d = value;
            ok = d == "a2b" || d == "b2a" || d == "both";
            o->faultsA2B = d != "b2a";
            o->faultsB2A = d != "a2b";
        } else if (arg == "--hangup-after") {
            ok = ParseCount(value, &o->hangupAfter);
        } else if (arg == "--hangup-side") {
            std::string s = value;
            ok = s == "a" || s == "b" || s == "both";
            o->hangupA = s != "b";
            o->hangupB = s != "a";
        } else {
            std::fprintf(stderr, "nullmodem: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "nullmodem: bad value for %s: %s\n", arg.c_str(), value);
            return 2;
        }
    }
    return 0;
}

// Raw mode on a slave: what a program finds before it sets anything, so a
// plain `cat` sees the bytes unchanged and nothing is echoed back.
bool MakeRaw(int fd) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) {
        return false;
    }
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool OpenSide(Side* side) {
    side->master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (side->master < 0 || grantpt(side->master) != 0 || unlockpt(side->master) != 0) {
        return false;
    }
    char name[128];
    if (ptsname_r(side->master, name, sizeof name) != 0) {
        return false;
    }
    side->path = name;
    side->slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return side->slave >= 0 && MakeRaw(side->slave);
}

bool MakeLink(const std::string& target, const std::string& link) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "nullmodem: %s exists and is not a symbolic link\n", link.c_str());
        return false;
    }
    std::string temp = link + ".nullmodem-" + std::to_string(getpid());
    unlink(temp.c_str());
    if (symlink(target.c_str(), temp.c_str()) != 0 || rename(temp.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "nullmodem: cannot make %s: %s\n", link.c_str(), std::strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Removes a link if it still points at our device.
void RemoveLink(Side* side) {
    if (side->link.empty()) {
        return;
    }
    char target[256];
    ssize_t n = readlink(side->link.c_str(), target, sizeof target - 1);
    if (n > 0) {
        target[n] = '\0';
        if (side->path == target) {
            unlink(side->link.c_str());
        }
    }
    side->link.clear();
}

void Unplug(Side* side) {
    if (!side->plugged) {
        return;
    }
    side->plugged = false;
    RemoveLink(side);
    close(side->master);
    close(side->slave);
    side->master = -1;
    side->slave = -1;
}

// Plugs an unplugged side back in: a new pty (the old one is gone, as a
// device node is), its path printed as at the start, its link made again.
bool Plug(Side* side) {
    if (side->plugged) {
        return true;
    }
    if (!OpenSide(side)) {
        std::perror("nullmodem: cannot create a pseudo-terminal");
        return false;
    }
    if (!side->wantedLink.empty() && MakeLink(side->path, side->wantedLink)) {
        side->link = side->wantedLink;
    }
    side->plugged = true;
    std::printf("%c %s\n", side->name, side->path.c_str());
    std::fflush(stdout);
    return true;
}

// Seconds one byte takes on the line as the sending side has set it (at
// `fixedRate` bit/s instead of the side's rate when that is above 0); 0 when
// it has set no rate.
double ByteTime(const Side& side, long long fixedRate) {
    termios2 t{};
    if (side.slave < 0 || ioctl(side.slave, TCGETS2, &t) != 0) {
        return 0;
    }
    if (fixedRate > 0) {
        t.c_ospeed = static_cast<speed_t>(fixedRate);
    }
    if (t.c_ospeed == 0) {
        return 0;
    }
    int dataBits = 8;
    switch (t.c_cflag & CSIZE) {
        case CS5:
            dataBits = 5;
            break;
        case CS6:
            dataBits = 6;
            break;
        case CS7:
            dataBits = 7;
            break;
        default:
            break;
    }
    int bits = 1 + dataBits + ((t.c_cflag & PARENB) ? 1 : 0) + ((t.c_cflag & CSTOPB) ? 2 : 1);
    return static_cast<double>(bits) / static_cast<double>(t.c_ospeed);
}

// Reads what fits into the direction's buffer, applying its faults.
void ReadInto(Direction* d, const Options& o) {
    uint8_t chunk[kBufferSize];
    size_t pending = d->buffer.size() - d->head;
    if (pending >= kBufferSize / 2) {
        return;
    }
    ssize_t n = read(d->from->master, chunk, kBufferSize / 2);
    if (n <= 0) {
        return;
    }
    d->read += n;
    d->readHash = Hash(d->readHash, chunk, static_cast<size_t>(n));
    // Bytes that find the line idle start on it now; bytes that find others
    // still waiting follow them.
    if (pending == 0) {
        d->lineFree = std::max(d->lineFree, Now());
    }
    if (d->head > 0) {
        d->buffer.erase(d->buffer.begin(),
                        d->buffer.begin() + static_cast<std::ptrdiff_t>(d->head));
        d->head = 0;
    }
    for (ssize_t i = 0; i < n; ++i) {
        uint8_t b = chunk[i];
        if (d->faults) {
            // Three draws for every byte, whatever they decide, so the same
            // input always meets the same faults.
            double drop = Uniform(d->rng);
            double flip = Uniform(d->rng);
            double insert = Uniform(d->rng);
            uint64_t extra = d->rng();
            if (insert < o.insert) {
                d->buffer.push_back(static_cast<uint8_t>(extra >> 8));
            }
            if (drop < o.drop) {
                continue;
            }
            if (flip < o.flip) {
                b ^= static_cast<uint8_t>(1u << (extra % 8));
            }
        }
        d->buffer.push_back(b);
    }
}

// How many waiting bytes have finished crossing the line by now; *wait gets
// the seconds until the next one has when none has.
size_t PaceAllowance(const Direction& d, double byteTime, double now, double* wait) {
    if (byteTime <= 0) {
        return SIZE_MAX;
    }
    double elapsed = now - d.lineFree + kPaceSlackSeconds;
    if (elapsed < byteTime) {
        *wait = byteTime - elapsed + kPaceSlackSeconds;
        return 0;
    }
    return static_cast<size_t>(elapsed / byteTime);
}

// With a receive FIFO, the `crossed` bytes that have crossed by now are
// handed over `fifo` at a time, and the rest once the line behind the last
// of `pending` has been quiet for the FIFO's timeout; returns how many go
// now, and sets *wait to the seconds until the next hand-over when none.
// All on the line's own time: a cable that looks late (a busy machine)
// hands over what the FIFO would have, whole groups, never a group and a
// part of the next one.
size_t FifoRelease(const Direction& d, size_t crossed, size_t pending, long long fifo,
                   double byteTime, double now, double* wait) {
    size_t trigger = static_cast<size_t>(fifo);
    if (trigger <= 1 || byteTime <= 0) {
        return crossed;
    }
    double quiet = d.lineFree + (static_cast<double>(pending) + kFifoTimeoutBytes) * byteTime;
    if (crossed >= pending && now + kPaceSlackSeconds >= quiet) {
        return crossed;
    }
    if (crossed >= trigger) {
        return crossed / trigger * trigger;
    }
    double release =
        pending >= trigger ? d.lineFree + static_cast<double>(trigger) * byteTime : quiet;
    *wait = release - now + kPaceSlackSeconds;
    return 0;
}

struct Cable {
    Options options;
    Side a;
    Side b;
    Direction a2b;
    Direction b2a;
    long long passed = 0;  // bytes written to either side
    double cutSince = 0;   // when the hangup count was reached
};

// Bytes a side's program has not read yet.
int Unread(const Side& side) {
    int n = 0;
    if (side.slave < 0 || ioctl(side.slave, FIONREAD, &n) != 0) {
        return 0;
    }
    return n;
}

// Once the count has passed, nothing more is copied, and each side to be
// unplugged is unplugged as soon as its program has read what it was sent
// (or after kCutGraceSeconds), so it sees exactly the bytes before the cut.
// Returns the seconds to wait before looking again (0: nothing pending).
double CheckHangup(Cable* c) {
    const Options& o = c->options;
    if (o.hangupAfter < 0 || c->passed < o.hangupAfter) {
        return 0;
    }
    double now = Now();
    if (c->cutSince == 0) {
        c->cutSince = now;
    }
    bool late = now - c->cutSince > kCutGraceSeconds;
    bool waiting = false;
    for (auto [side, wanted] : {std::pair{&c->a, o.hangupA}, std::pair{&c->b, o.hangupB}}) {
        if (!wanted || !side->plugged) {
            continue;
        }
        if (late || (now - c->cutSince >= kCutSettleSeconds && Unread(*side) == 0)) {
            Unplug(side);
        } else {
            waiting = true;
        }
    }
    return waiting ? kCutPollSeconds : 0;
}

// Writes what pacing and the hangup count allow; returns seconds to wait
// before pacing lets the next byte go (0 when none is waiting for pacing).
double WriteFrom(Cable* c, Direction* d) {
    size_t pending = d->buffer.size() - d->head;
    if (pending == 0) {
        return 0;
    }
    bool cut = c->options.hangupAfter >= 0 && c->passed >= c->options.hangupAfter;
    if (!d->to->plugged || cut) {
        d->buffer.clear();  // the far end is gone: the bytes fall off the cable
        d->head = 0;
        return 0;
    }
    double wait = 0;
    double byteTime = c->options.pace ? ByteTime(*d->from, c->options.rate) : 0;
    // With a latency timer a byte is handed over that long after it
    // crossed: the line is looked at as it stood then.
    double now = Now() - (byteTime > 0 ? c->options.latency : 0);
    size_t n = std::min(pending, PaceAllowance(*d, byteTime, now, &wait));
    if (n > 0) {
        n = FifoRelease(*d, n, pending, c->options.fifo, byteTime, now, &wait);
    }
    if (c->options.hangupAfter >= 0) {
        n = std::min<size_t>(n, static_cast<size_t>(c->options.hangupAfter - c->passed));
    }
    if (n == 0) {
        return wait;
    }
    ssize_t w = write(d->to->master, d->buffer.data() + d->head, n);
    if (w <= 0) {
        return 0;
    }
    d->passedHash = Hash(d->passedHash, d->buffer.data() + d->head, static_cast<size_t>(w));
    d->head += static_cast<size_t>(w);
    if (d->head == d->buffer.size()) {
        d->buffer.clear();
        d->head = 0;
    }
    if (byteTime > 0) {
        d->lineFree += byteTime * static_cast<double>(w);
        // A receiver that takes fewer bytes than have crossed holds the
        // line, as flow control would: the rest start again from now.
        if (static_cast<size_t>(w) < n) {
            d->lineFree = std::max(d->lineFree, now);
        }
    }
    c->passed += w;
    double passedAt = Now();
    if (d->passed == 0) {
        d->firstPassed = passedAt;
    }
    d->passed += w;
    d->lastPassed = passedAt;
    return 0;
}

int Run(Cable* c, int signalFd) {
    for (;;) {
        double wait = CheckHangup(c);
        for (Direction* d : {&c->a2b, &c->b2a}) {
            double w = WriteFrom(c, d);
            if (w > 0 && (wait == 0 || w < wait)) {
                wait = w;
            }
        }
        pollfd fds[5];
        Direction* roles[5] = {};
        short kinds[5] = {};
        nfds_t count = 0;
        fds[count++] = {signalFd, POLLIN, 0};
        for (Direction* d : {&c->a2b, &c->b2a}) {
            size_t pending = d->buffer.size() - d->head;
            if (d->from->plugged && pending < kBufferSize / 2) {
                roles[count] = d;
                kinds[count] = POLLIN;
                fds[count++] = {d->from->master, POLLIN, 0};
            }
            if (pending > 0 && d->to->plugged) {
                roles[count] = d;
                kinds[count] = POLLOUT;
                fds[count++] = {d->to->master, POLLOUT, 0};
            }
        }
        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (wait > 0) {
            timeout.tv_sec = static_cast<time_t>(wait);
            timeout.tv_nsec = static_cast<long>((wait - std::floor(wait)) * 1e9);
            timeoutPtr = &timeout;
        }
        // A pacing wait must not be cut short by POLLOUT readiness.
        for (nfds_t i = 1; i < count; ++i) {
            if (kinds[i] == POLLOUT && wait > 0) {
                fds[i].events = 0;
            }
        }
        if (ppoll(fds, count, timeoutPtr, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("nullmodem: poll");
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            if (read(signalFd, &info, sizeof info) == sizeof info) {
                if (info.ssi_signo == SIGUSR1 || info.ssi_signo == SIGUSR2) {
                    Side* side = info.ssi_signo == SIGUSR1 ? &c->a : &c->b;
                    if (side->plugged) {
                        Unplug(side);
                    } else if (!Plug(side)) {
                        return 1;
                    }
                } else {
                    return 0;
                }
            }
            continue;  // descriptors may have closed
        }
        for (nfds_t i = 1; i < count; ++i) {
            if (kinds[i] == POLLIN && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                ReadInto(roles[i], c->options);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Cable cable;
    int parsed = ParseOptions(argc, argv, &cable.options);
    if (parsed == 1) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (parsed == 2) {
        return 2;
    }
    const Options& o = cable.options;

    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) {
        sigaddset(&signals, s);
    }
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("nullmodem: signalfd");
        return 1;
    }

    cable.a.name = 'A';
    cable.b.name = 'B';
    if (!OpenSide(&cable.a) || !OpenSide(&cable.b)) {
        std::perror("nullmodem: cannot create a pseudo-terminal");
        return 1;
    }
    if (!o.linkA.empty()) {
        if (!MakeLink(cable.a.path, o.linkA)) {
            return 1;
        }
        cable.a.link = cable.a.wantedLink = o.linkA;
    }
    if (!o.linkB.empty()) {
        if (!MakeLink(cable.b.path, o.linkB)) {
            RemoveLink(&cable.a);
            return 1;
        }
        cable.b.link = cable.b.wantedLink = o.linkB;
    }

    // Separate generators per direction: what happens to one direction's
    // bytes does not depend on how the two interleave.
    cable.a2b.from = &cable.a;
    cable.a2b.to = &cable.b;
    cable.a2b.faults = o.faultsA2B && (o.drop > 0 || o.flip > 0 || o.insert > 0);
    std::seed_seq a2bSeed{static_cast<uint32_t>(o.seed), static_cast<uint32_t>(o.seed >> 32), 1u};
    cable.a2b.rng.seed(a2bSeed);
    cable.b2a.from = &cable.b;
    cable.b2a.to = &cable.a;
    cable.b2a.faults = o.faultsB2A && (o.drop > 0 || o.flip > 0 || o.insert > 0);
    std::seed_seq b2aSeed{static_cast<uint32_t>(o.seed), static_cast<uint32_t>(o.seed >> 32), 2u};
    cable.b2a.rng.seed(b2aSeed);
    cable.a2b.buffer.reserve(kBufferSize * 2);
    cable.b2a.buffer.reserve(kBufferSize * 2);

    std::printf("A %s\nB %s\n", cable.a.path.c_str(), cable.b.path.c_str());
    std::fflush(stdout);

    int status = Run(&cable, signalFd);
    if (o.stats) {
        for (const auto& [name, d] : {std::pair{"a2b", &cable.a2b}, std::pair{"b2a", &cable.b2a}}) {
            std::printf(
                "%s bytes %lld first %.6f last %.6f read %lld hash %016llx passed-hash %016llx\n",
                name, d->passed, d->firstPassed, d->lastPassed, d->read,
                static_cast<unsigned long long>(d->readHash),
                static_cast<unsigned long long>(d->passedHash));
        }
        std::fflush(stdout);
    }
    RemoveLink(&cable.a);
    RemoveLink(&cable.b);
    return status;
}
