// A limit on the size of the files this process writes, for a test's full
// disk: a write past it fails (SIGXFSZ is ignored meanwhile, so it does not
// kill the test). The old limit and handling come back when it goes. A child
// started meanwhile inherits the limit; with kChildDefault it gets SIGXFSZ's
// default action (the process killed), as a user's shell under ulimit -f
// gives it, so the child itself must keep the signal from killing it.
#pragma once

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
public:
    enum Signal { kIgnored, kChildDefault };
    explicit FileSizeLimit(rlim_t bytes, Signal handling = kIgnored) {
        if (getrlimit(RLIMIT_FSIZE, &old_) != 0) {
            return;
        }
        saved_ = true;
        oldHandler_ = signal(SIGXFSZ, handling == kIgnored ? SIG_IGN : SIG_DFL);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        if (saved_) {
            setrlimit(RLIMIT_FSIZE, &old_);
            signal(SIGXFSZ, oldHandler_);
        }
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
    bool saved_ = false;
    bool ok_ = false;
};
