// The receiver's byte handling: ReceiveByte over an arbitrary byte stream,
// as ReceivePoll hands the bytes in, with the scripted serial peer taking
// the answers and a real file (or none) taking the lines. The first byte of
// the input picks the set-up:
//   bit 0  no file open (hRxFile -1)
//   bit 1  the file opened read-only, so every write fails
//   bit 2  TF_ECHO       bit 3  TF_LINECOUNT
//   bit 4  the port refuses the answers ("Transmit error")
// Invariants: RxCount stays inside RxLine, the state record around RxLine is
// untouched, every answer is ACK or NAK and they are the ones a plain model
// of the protocol gives, and the file holds exactly the lines the model
// accepted, each with its CR LF (cut at a NUL inside the line).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_state.h"
#include "platform/api/comm_api.h"
#include "platform/api/file_api.h"
#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/testing/platform_testing.h"
#include "protocol/line_frame.h"
#include "protocol/line_receiver.h"
#include "resources/resource_ids.h"
#include "tests/fakes/scripted_comm.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_temp_dir.h"
#include "tests/support/receiver_model.h"
#include "tests/support/whole_file.h"
#include "ui/main_window.h"
#include "ui/received_file.h"

namespace {

std::string g_path;

enum : uint8_t {
    kNoFile = 0x01,
    kReadOnlyFile = 0x02,
    kEcho = 0x04,
    kLineCount = 0x08,
    kRefuseAnswers = 0x10,
};

// The lines the receive holds: in the partial file until the end of the
// file has put it in g_path's place.
std::string FileBytes() {
    std::string part = g_path + RX_PART_SUFFIX;
    return ReadWholeFile(access(part.c_str(), F_OK) == 0 ? part : g_path);
}

std::string PaneText() {
    static char text[32000];
    GetWindowText(App.hWndEdit, text, sizeof text);
    return text;
}

void DrainMessages() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Opens the received file as the Receive command does: the partial file
// beside g_path.
void OpenFileForReceive(uint8_t setup) {
    App.hRxFile = -1;
    if (setup & kNoFile) {
        return;
    }
    std::snprintf(App.FilePath, sizeof App.FilePath, "%s", g_path.c_str());
    FUZZ_CHECK(OpenReceivedFile() == 1, "cannot create the partial file of %s", g_path.c_str());
    if (setup & kReadOnlyFile) {
        _lclose(App.hRxFile);
        OFSTRUCT ofs = {};
        App.hRxFile = OpenFile(App.RxPartPath, &ofs, OF_READ);
        FUZZ_CHECK(App.hRxFile != -1, "cannot open %s", App.RxPartPath);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    g_path = MakeFuzzTempDir("tavro-fuzz-receiver") + "/rx.txt";

    // The program as the Receive command leaves it: windows made (the pane
    // takes echoes and error texts), the port open on the scripted peer.
    App = AppState{};
    scripted_comm::Reset();
    platform::ResetPlatform();
    HINSTANCE instance = platform::RegisterInstance(&TavroResources);
    FUZZ_CHECK(InitWindows(instance, 0) == 1, "InitWindows failed");
    App.CommId = OpenComm("com1", 1024, 256);
    FUZZ_CHECK(App.CommId == 0, "OpenComm gave %d", App.CommId);
    App.fConnected = 1;
    std::snprintf(App.FileTitle, sizeof App.FileTitle, "rx.txt");
    DrainMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    uint8_t setup = data[0];
    scripted_comm::ClearWritten();
    scripted_comm::ClearCalls();
    scripted_comm::SetTransmitCharResult((setup & kRefuseAnswers) ? -1 : 0);
    OpenFileForReceive(setup);
    // A short pane keeps each run quick; a full one is the pane's own test.
    SetWindowText(App.hWndEdit, "");
    App.TransferFlags = TF_RECEIVE;
    App.TransferFlags |= (setup & kEcho) ? TF_ECHO : 0;
    App.TransferFlags |= (setup & kLineCount) ? TF_LINECOUNT : 0;
    App.RxCount = 0;
    App.RxSum = 0;
    App.LineCount = 0;
    const HWND mainWindow = App.hWndMain;
    const HWND paneWindow = App.hWndEdit;

    ReceiverModel model;
    model.fileOpen = App.hRxFile != -1;
    model.fileWritable = model.fileOpen && !(setup & kReadOnlyFile);
    // The pane is emptied now and then: every refused answer adds to one
    // long line, and the pane rescans that line on each append.
    size_t answersAtClear = 0;
    for (size_t i = 1; i < size; i++) {
        if (model.answers.size() - answersAtClear >= 16) {
            SetWindowText(App.hWndEdit, "");
            answersAtClear = model.answers.size();
        }
        int expected = model.Take(data[i]);
        int16_t result = ReceiveByte(data[i]);
        FUZZ_CHECK(App.RxCount >= 0 && App.RxCount < RX_LINE_SIZE, "RxCount %d after byte %zu",
                   App.RxCount, i);
        FUZZ_CHECK(result == expected, "result %d, expected %d at byte %zu", result, expected, i);
        FUZZ_CHECK(
            App.hWndMain == mainWindow && App.hWndEdit == paneWindow && App.TxLine == nullptr,
            "the fields around RxLine changed at byte %zu", i);
        FUZZ_CHECK(App.RxCount == 0 || App.RxSum == (model.sum & 0xFF),
                   "RxSum %u, expected %u at byte %zu", App.RxSum, model.sum & 0xFF, i);
        if (result == RX_END_OF_FILE) {
            FUZZ_CHECK(App.hRxFile == -1, "end of file left the file open");
            break;
        }
        if (result == RX_WRITE_FAILED) {
            break;  // the main loop ends the receive at a line it could not write
        }
    }

    const std::string& written = scripted_comm::Written();
    for (char answer : written) {
        FUZZ_CHECK(answer == CH_ACK || answer == CH_NAK, "answer byte 0x%02X",
                   static_cast<unsigned char>(answer));
    }
    if (setup & kRefuseAnswers) {
        FUZZ_CHECK(written.empty(), "%zu answers went out through a refusing port", written.size());
        std::string pane = PaneText();
        const std::string note = "Transmit error";
        FUZZ_CHECK(model.answers.size() == answersAtClear ||
                       (pane.size() >= note.size() &&
                        pane.compare(pane.size() - note.size(), note.size(), note) == 0),
                   "a refused answer was not reported; the pane ends \"%s\"",
                   pane.substr(pane.size() > 40 ? pane.size() - 40 : 0).c_str());
    } else {
        FUZZ_CHECK(written == model.answers, "%zu answers, expected %zu (or different ones)",
                   written.size(), model.answers.size());
    }
    if (setup & kLineCount) {
        FUZZ_CHECK(App.LineCount == model.goodLines, "LineCount %d, expected %d", App.LineCount,
                   model.goodLines);
    }

    if (App.hRxFile != -1) {
        _lclose(App.hRxFile);
        App.hRxFile = -1;
    }
    if (!(setup & kNoFile)) {
        std::string file = FileBytes();
        FUZZ_CHECK(file == model.file, "the file holds %zu bytes, expected %zu (or others)",
                   file.size(), model.file.size());
    }
    return 0;
}
