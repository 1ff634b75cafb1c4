// The transfer's progress: counted per line, the file's size read from its
// descriptor and the reader's position from its handle, handed to the front-end.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/api/clock_api.h"
#include "platform/api/progress_api.h"
#include "platform/files/file_handles.h"
#include "platform/frontend/frontend.h"

namespace platform {

TrackedTransfer& CurrentTransfer() {
    static TrackedTransfer tracked;
    return tracked;
}

void EndTransferProgress(HFILE file) {
    TrackedTransfer& t = CurrentTransfer();
    if (!t.progress.active || t.file != file) {
        return;
    }
    t = TrackedTransfer{};
    CurrentFrontEnd().ProgressChanged(t.progress);
}

}  // namespace platform

void NoteTransferLine(HFILE file, LPCSTR name, BOOL transmit, DWORD fileBytes) {
    using namespace platform;
    // No system call here but the fstat of a transfer's first line: this
    // runs on every frame.
    int fd = FileDescriptor(file);
    if (fd < 0) {
        return;
    }
    TrackedTransfer& t = CurrentTransfer();
    DWORD now = GetTickCount();
    if (!t.progress.active || t.file != file) {
        t = TrackedTransfer{};
        t.file = file;
        t.startTick = now;
        t.progress.active = true;
        t.progress.transmit = transmit != 0;
        t.progress.name = name ? name : "";
        struct stat st;
        if (transmit && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            t.progress.total = static_cast<uint64_t>(st.st_size);
        }
    }
    TransferProgress& p = t.progress;
    ++p.lines;
    p.bytes += fileBytes;
    if (p.transmit && FilePosition(file) < p.bytes) {
        // The reader reads ahead of the lines sent: never count more than it
        // has read (a file with one-byte line ends takes less than counted).
        p.bytes = FilePosition(file);
    }
    p.elapsedMs = now - t.startTick;
    CurrentFrontEnd().ProgressChanged(p);
}
