/*
 * Plays the reader, sender and receiver from queues that a test fills beforehand, working on the
 * same App fields as the loop under test. A scripted read lays a frame into TxBuffer and points
 * TxLine at it; a later send copies whatever TxLine and TxLineLen describe at that moment, so the
 * record shows what the loop really passed on. Queues, records and the reader's position share one
 * state, which Reset replaces whole, so scripts must be filled after it.
 */
#include "tests/app/scripted_protocol.h"

#include <deque>

#include "app/app_state.h"
#include "platform/api/file_api.h"
#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"
#include "protocol/line_frame.h"
#include "protocol/line_reader.h"
#include "protocol/line_receiver.h"
#include "protocol/line_sender.h"

namespace scripted_protocol {
namespace {

// One planned read. cannotRead is looked at first, then line; with neither set, data is the
// unfinished tail at the end.
struct ReadEntry {
    bool line;
    std::string data;
    bool cannotRead = false;
};

struct ReceiveEntry {
    int16_t result;
    bool closeFile;
};

struct State {
    std::deque<ReadEntry> reads;
    std::deque<int16_t> sends;
    std::deque<ReceiveEntry> receives;
    std::vector<SendCall> sendCalls;
    std::vector<std::string> calls;
    std::vector<HFILE> readHandles;
    int unscripted = 0;
    // Offset in TxBuffer where the next read starts. Only a complete line moves it on.
    long readerPos = 0;
    bool quitWhenCalled = false;
};

State& S() {
    static State state;
    return state;
}

void Note(const char* call) {
    S().calls.push_back(call);
    platform::NoteActivity();
}

void Unplanned() {
    ++S().unscripted;
    PostQuitMessage(0);
}

// A close that came while the call waited: the loop ends once the call has
// returned.
void QuitIfAsked() {
    // Cleared before posting, so one request ends one loop. A call with an empty script returns
    // before it gets here and leaves the request standing.
    if (S().quitWhenCalled) {
        S().quitWhenCalled = false;
        PostQuitMessage(0);
    }
}

}  // namespace

void Reset() {
    S() = State{};
}
void ScriptLine(const std::string& data) {
    S().reads.push_back({true, data});
}
void ScriptEndOfData(const std::string& unfinished) {
    S().reads.push_back({false, unfinished});
}
void ScriptCannotRead() {
    S().reads.push_back({false, "", true});
}
void ScriptSend(int16_t result) {
    S().sends.push_back(result);
}
void ScriptReceive(int16_t result, bool closeFile) {
    S().receives.push_back({result, closeFile});
}
void QuitWhenCalled() {
    S().quitWhenCalled = true;
}
const std::vector<SendCall>& Sends() {
    return S().sendCalls;
}
const std::vector<std::string>& Calls() {
    return S().calls;
}
const std::vector<HFILE>& ReadHandles() {
    return S().readHandles;
}
int Unscripted() {
    return S().unscripted;
}

}  // namespace scripted_protocol

using scripted_protocol::S;

int16_t ReadFileLine(HFILE hFile) {
    scripted_protocol::Note("read");
    S().readHandles.push_back(hFile);
    App.RetryCount = 1;
    App.TxLine = App.TxBuffer + S().readerPos;
    // Set before the first way out, so an ended, failed or unplanned read leaves no length from
    // the line before.
    App.TxLineLen = 0;
    if (S().reads.empty()) {
        scripted_protocol::Unplanned();
        return 0;
    }
    scripted_protocol::ReadEntry entry = S().reads.front();
    S().reads.pop_front();
    size_t n = 0;
    if (entry.cannotRead) {
        return -1;
    }
    if (!entry.line) {
        for (char c : entry.data) {
            App.TxLine[n++] = static_cast<BYTE>(c);
        }
        App.TxLine[n] = CH_NUL;
        return 0;
    }
    BYTE sum = 0;
    for (char c : entry.data) {
        App.TxLine[n++] = static_cast<BYTE>(c);
        sum = static_cast<BYTE>(sum + static_cast<BYTE>(c));
    }
    App.TxLine[n++] = CH_CR;
    // The CR counts in the sum, the sum byte itself does not: "AB" gives 41 + 42 + 0D = 90 hex, a
    // frame of 4 bytes.
    sum = static_cast<BYTE>(sum + CH_CR);
    App.TxLine[n++] = sum;
    App.TxLineLen = static_cast<int16_t>(n);
    S().readerPos += static_cast<long>(n);
    return App.TxLineLen;
}

int16_t SendLineWaitAck() {
    scripted_protocol::Note("send");
    scripted_protocol::SendCall call;
    // Strictly less, because the byte behind the frame is read too and must still lie in the
    // buffer.
    bool inside = App.TxLine != nullptr && App.TxLine >= App.TxBuffer &&
                  App.TxLine + App.TxLineLen < App.TxBuffer + TX_BUFFER_SIZE;
    call.offset = inside ? static_cast<long>(App.TxLine - App.TxBuffer) : -1;
    if (inside) {
        call.frame.assign(reinterpret_cast<const char*>(App.TxLine),
                          static_cast<size_t>(App.TxLineLen));
        call.after = App.TxLine[App.TxLineLen];
    } else {
        call.after = 0xFF;
    }
    call.flags = App.TransferFlags;
    S().sendCalls.push_back(call);
    // Counted down even when no result is scripted. After a read has set it to 1, the first send
    // brings it to 0.
    --App.RetryCount;
    if (S().sends.empty()) {
        scripted_protocol::Unplanned();
        return 0;
    }
    int16_t result = S().sends.front();
    S().sends.pop_front();
    scripted_protocol::QuitIfAsked();
    return result;
}

int16_t SendLine() {
    scripted_protocol::Note("sendline");
    return 0;
}

int16_t ReceivePoll() {
    scripted_protocol::Note("receive");
    if (S().receives.empty()) {
        scripted_protocol::Unplanned();
        return RX_MESSAGE_WAITING;
    }
    scripted_protocol::ReceiveEntry entry = S().receives.front();
    S().receives.pop_front();
    scripted_protocol::QuitIfAsked();
    // The -1 marks the handle as closed, so a second end of file does not close it again.
    if (entry.result == RX_END_OF_FILE && entry.closeFile && App.hRxFile != -1) {
        _lclose(App.hRxFile);
        App.hRxFile = -1;
    }
    return entry.result;
}

int16_t ReceiveByte(BYTE) {
    scripted_protocol::Note("receivebyte");
    return 1;
}
