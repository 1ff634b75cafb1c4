// The received file: a locked partial file beside the target while lines
// arrive, put in the target's place when the end-of-file frame comes.
//
// The partial file is "<target>.part": beside the target, so the final
// rename stays in one directory and one file system; visible, so that a
// receive that did not complete leaves an obvious file the user can find
// under the name the error text gives; and with its own ending, so that it
// never passes for a finished file of the target's kind (a script taking
// *.txt does not pick it up).
#include "ui/received_file.h"

#include "app/app_state.h"
#include "app/bounded_text.h"
#include "platform/api/file_api.h"
#include "platform/api/window_api.h"
#include "ui/display_pane.h"

static_assert(sizeof App.RxTargetPath >= sizeof App.FilePath, "the target is a FilePath");
#define COMPLETE_ERROR_TEXT \
    "\r\n --- Error completing \"%s\": the lines are kept in \"%s\". ---\r\n\r\n"
#define KEPT_TEXT "\r\n --- The lines received so far are kept in \"%s\". ---\r\n\r\n"
// Both texts fit Scratch whole with the longest names they take (each %s
// gives way to a name).
static_assert(sizeof COMPLETE_ERROR_TEXT - 4 + sizeof App.FileTitle - 1 + sizeof App.RxPartPath -
                      1 <=
                  sizeof App.Scratch,
              "Scratch holds the completing error with both names");
static_assert(sizeof KEPT_TEXT - 2 + sizeof App.RxPartPath - 1 <= sizeof App.Scratch,
              "Scratch holds the kept-lines text with the partial file's path");
static_assert(sizeof App.RxPartPath >= sizeof App.RxTargetPath + sizeof RX_PART_SUFFIX - 1,
              "the target with the suffix fits");

// Whether the target may be written: absent, or a file that opens for
// writing. It is opened and closed again, never changed.
static int16_t TargetWritable() {
    if (OpenFile(App.RxTargetPath, &App.OpenFileStruct, OF_EXIST) == HFILE_ERROR) {
        return 1;
    }
    HFILE probe = OpenFile(App.RxTargetPath, &App.OpenFileStruct, OF_READWRITE);
    if (probe < 0) {
        return 0;
    }
    _lclose(probe);
    return 1;
}

int16_t OpenReceivedFile() {
    App.hRxFile = -1;
    App.RxPartPath[0] = '\0';
    // A symbolic link stays: the file it names is the one replaced, and
    // its partial file goes beside that file, in the same file system.
    if (!ResolveFileTarget(App.FilePath, App.RxTargetPath, sizeof App.RxTargetPath)) {
        return 0;
    }
    wsprintf(App.RxPartPath, "%s" RX_PART_SUFFIX, App.RxTargetPath);
    if (!TargetWritable()) {
        return 0;
    }
    // The lock keeps a second receiver out; the file is emptied only once
    // it is held, so a refused copy changes nothing.
    HFILE file = OpenFile(App.RxPartPath, &App.OpenFileStruct,
                          OF_CREATE | OF_SHARE_EXCLUSIVE | OF_CANCEL | OF_PROMPT);
    if (file < 0) {
        return 0;
    }
    App.hRxFile = file;
    return 1;
}

// Puts the partial file's lines into the target; 1 when they are there.
static int16_t PlaceReceivedLines() {
    if (!(App.TransferFlags & TF_APPEND)) {
        return ReplaceFile(App.RxTargetPath, App.RxPartPath) ? 1 : 0;
    }
    if (!AppendFile(App.RxTargetPath, App.RxPartPath)) {
        return 0;
    }
    // The lines are in the target now: a partial file left behind by a
    // failed removal is emptied by the next receive, and must not count as
    // a failure (a repeated end-of-file frame would append them twice).
    OpenFile(App.RxPartPath, &App.OpenFileStruct, OF_DELETE);
    return 1;
}

int16_t CompleteReceivedFile() {
    if (!PlaceReceivedLines()) {
        wsprintf(App.Scratch, COMPLETE_ERROR_TEXT, App.FileTitle, App.RxPartPath);
        AppendText(App.Scratch);
        return 0;
    }
    // Closed only now: the lock is held until the file is in place.
    _lclose(App.hRxFile);
    App.hRxFile = -1;
    return 1;
}

void ShowKeptPartialFile() {
    wsprintf(App.Scratch, KEPT_TEXT, App.RxPartPath);
    AppendText(App.Scratch);
}

// Whether the open partial file holds nothing; its position is kept.
static int16_t PartialFileEmpty() {
    LONG at = _llseek(App.hRxFile, 0, 1);
    LONG end = _llseek(App.hRxFile, 0, 2);
    _llseek(App.hRxFile, at, 0);
    return end == 0;
}

void DropEmptyPartialFile() {
    if (App.hRxFile == -1 || !PartialFileEmpty()) {
        return;
    }
    // Removed while the lock is held, so no other copy's file goes.
    OpenFile(App.RxPartPath, &App.OpenFileStruct, OF_DELETE);
    _lclose(App.hRxFile);
    App.hRxFile = -1;
}
