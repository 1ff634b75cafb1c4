/*
 * Simulates a serial port in memory: a test feeds bytes for ReadComm to hand out, and what
 * WriteComm and TransmitCommChar accept is gathered in one string. One state holds the open port,
 * both byte streams, the planned failures and the call log, so only one port can be open at a
 * time. Hooks run inside the driver calls and let a test answer a write or feed input during an
 * idle read. Errors gather in a bit set until GetCommError fetches them.
 */
#include "tests/fakes/scripted_comm.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/api/comm_api.h"
#include "platform/base/event_wait.h"
#include "platform/testing/platform_testing.h"

namespace scripted_comm {
namespace {

struct State {
    std::deque<char> incoming;
    std::string written;
    std::function<void(const std::string&)> onWrite;
    std::function<void(char)> onTransmitChar;
    std::function<void()> onIdleRead;
    int16_t nextOpenResult = 0;
    bool failNextOpen = false;
    int16_t commStateResult = 0;
    // Most bytes one WriteComm takes; a negative value means no limit.
    int writeLimit = -1;
    int16_t transmitCharResult = 0;
    WORD pendingError = 0;
    int failReads = 0;
    WORD failReadBits = 0;
    // Id of the open port, 0 to 3, or -1 when none is open. Reads, writes and flushes compare
    // their id with it.
    int16_t openPort = -1;
    bool hungUp = false;
    DCB lastState = {};
    std::string lastOpenName;
    std::vector<std::string> calls;
    std::vector<int16_t> shownDevices;
};

State& S() {
    static State state;
    return state;
}

void Log(const std::string& line) {
    S().calls.push_back(line);
}

std::string Hex(unsigned char c) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", c);
    return buf;
}

}  // namespace

void Reset() {
    S() = State{};
}
void Feed(const std::string& bytes) {
    S().incoming.insert(S().incoming.end(), bytes.begin(), bytes.end());
}
size_t Pending() {
    return S().incoming.size();
}
const std::string& Written() {
    return S().written;
}
void ClearWritten() {
    S().written.clear();
}
void HangUp() {
    S().hungUp = true;
    // The error bit is fetched once by GetCommError, while hungUp lasts until the port is closed
    // or the state is reset.
    S().pendingError |= CE_IOE;
}
void OnWrite(std::function<void(const std::string&)> reaction) {
    S().onWrite = std::move(reaction);
}
void OnTransmitChar(std::function<void(char)> reaction) {
    S().onTransmitChar = std::move(reaction);
}
void FailNextOpen(int16_t result) {
    S().failNextOpen = true;
    S().nextOpenResult = result;
}
void SetCommStateResult(int16_t result) {
    S().commStateResult = result;
}
void SetWriteLimit(int limit) {
    S().writeLimit = limit;
}
void SetTransmitCharResult(int16_t result) {
    S().transmitCharResult = result;
}
void RaiseError(WORD ceBits) {
    S().pendingError |= ceBits;
}
void FailReads(int count, WORD ceBits) {
    S().failReads = count;
    S().failReadBits = ceBits;
}
void OnIdleRead(std::function<void()> hook) {
    S().onIdleRead = std::move(hook);
}
bool IsOpen() {
    return S().openPort >= 0;
}
int16_t OpenPort() {
    return S().openPort;
}
const DCB& LastCommState() {
    return S().lastState;
}
std::string LastOpenName() {
    return S().lastOpenName;
}
const std::vector<std::string>& Calls() {
    return S().calls;
}
void ClearCalls() {
    S().calls.clear();
}
const std::vector<int16_t>& ShownDevices() {
    return S().shownDevices;
}

}  // namespace scripted_comm

using scripted_comm::Hex;
using scripted_comm::Log;
using scripted_comm::S;

int16_t OpenComm(LPCSTR name, UINT rxQueue, UINT txQueue) {
    Log(std::string("OpenComm ") + name + " " + std::to_string(rxQueue) + " " +
        std::to_string(txQueue));
    S().lastOpenName = name;
    // Works for one open only and comes before the name and port checks. The port stays closed
    // whatever result was planned.
    if (S().failNextOpen) {
        S().failNextOpen = false;
        return S().nextOpenResult;
    }
    if (S().openPort >= 0) {
        return IE_OPEN;
    }
    // The tests run left to right, so a bare "COM" stops at its end mark and name[4] is not read.
    // "com2" passes in either case and gives id 1; "COM5" and "COM10" are refused.
    if (strncasecmp(name, "com", 3) != 0 || name[3] < '1' || name[3] > '4' || name[4] != '\0') {
        return IE_BADID;
    }
    S().openPort = static_cast<int16_t>(name[3] - '1');
    return S().openPort;
}

int16_t CloseComm(int16_t id) {
    Log("CloseComm " + std::to_string(id));
    if (id != S().openPort) {
        return -1;
    }
    S().openPort = -1;
    S().hungUp = false;
    return 0;
}

int16_t SetCommState(const DCB* dcb) {
    Log("SetCommState");
    // Recorded before the checks, so LastCommState also shows a state that was refused.
    S().lastState = *dcb;
    if (S().openPort < 0 || dcb->Id != S().openPort) {
        return IE_NOPEN;
    }
    return S().commStateResult;
}

int16_t ReadComm(int16_t id, void* buffer, int16_t count) {
    if (id != S().openPort || count <= 0) {
        return -1;
    }
    // Planned failures come before waiting input, which stays queued for the read after them. With
    // a count of 2, two reads return -1 and the third sees the bytes.
    if (S().failReads > 0) {
        --S().failReads;
        S().pendingError |= S().failReadBits;
        Log("ReadComm -1");
        platform::NoteActivity();  // as the real driver: the bad byte was handed out
        return -1;
    }
    // Bytes that came in before the hang-up are still handed out; reads fail only once the queue
    // is empty.
    if (S().incoming.empty() && S().hungUp) {
        platform::IdleWait(0);
        return -1;
    }
    if (S().incoming.empty()) {
        // The real driver sleeps here until input or the wake time; the
        // test's idle hook stands for that time, and the wait is counted
        // as the driver's is (a look at the queue right after it does not
        // sleep again).
        if (S().onIdleRead) {
            // Bytes the hook feeds are not returned by this read, which still gives 0; the next
            // one finds them.
            S().onIdleRead();
        }
        platform::IdleWait(0);
        return 0;
    }
    int16_t n = 0;
    auto* out = static_cast<char*>(buffer);
    // Takes what is there, up to count: with 5 bytes waiting and a count of 3, one read returns 3
    // and the next 2.
    while (n < count && !S().incoming.empty()) {
        out[n++] = S().incoming.front();
        S().incoming.pop_front();
    }
    Log("ReadComm " + std::to_string(n));
    // As the real driver does: bytes moved count as work, so the next empty
    // look at the queue does not wait.
    platform::NoteActivity();
    return n;
}

int16_t WriteComm(int16_t id, const void* buffer, int16_t count) {
    Log("WriteComm " + std::to_string(count));
    if (id != S().openPort || count < 0 || S().hungUp) {
        return -1;
    }
    int16_t taken = count;
    // With a limit of 4, a write of 10 bytes records and returns 4, and the caller has to send the
    // other 6 again. A limit of 0 takes nothing.
    if (S().writeLimit >= 0 && taken > S().writeLimit) {
        taken = static_cast<int16_t>(S().writeLimit);
    }
    std::string bytes(static_cast<const char*>(buffer), static_cast<size_t>(taken));
    S().written += bytes;
    if (taken > 0) {
        platform::NoteActivity();  // as the real driver: bytes moved are work
    }
    // Called last, with the accepted bytes only, so the reaction already finds them in Written and
    // can feed an answer for the next read. It also runs with an empty string when nothing was
    // taken.
    if (S().onWrite) {
        S().onWrite(bytes);
    }
    return taken;
}

int16_t TransmitCommChar(int16_t id, char ch) {
    Log("TransmitCommChar " + Hex(static_cast<unsigned char>(ch)));
    if (id != S().openPort || S().hungUp) {
        return -1;
    }
    // A planned failure lasts until it is set back to 0; meanwhile the character is neither
    // recorded nor passed to the hook.
    if (S().transmitCharResult != 0) {
        return S().transmitCharResult;
    }
    S().written += ch;
    if (S().onTransmitChar) {
        S().onTransmitChar(ch);
    }
    return 0;
}

int16_t FlushComm(int16_t id, int16_t queue) {
    Log("FlushComm " + std::to_string(id) + " " + std::to_string(queue));
    if (id != S().openPort) {
        return -1;
    }
    // Queue 1 is the receive side. Other values change nothing, since written bytes count as sent
    // at once.
    if (queue == 1) {
        S().incoming.clear();
    }
    return 0;
}

int16_t GetCommError(int16_t id, COMSTAT* stat) {
    Log("GetCommError");
    (void)id;
    // Fetching clears the bits, so each error is reported once, even when stat is null.
    WORD bits = S().pendingError;
    S().pendingError = 0;
    if (stat) {
        *stat = COMSTAT{};
        stat->cbInQue = static_cast<UINT>(S().incoming.size());
    }
    return static_cast<int16_t>(bits);
}

int16_t GetCommDevice(int16_t id, LPSTR buffer, int16_t size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    if (id < 0 || id > 3) {
        return 0;
    }
    std::string text = "COM" + std::to_string(id + 1) + " (/dev/ttyS" + std::to_string(id) + ")";
    // One byte is kept for the end mark. Id 0 gives "COM1 (/dev/ttyS0)", 17 characters; a size of
    // 5 cuts it to "COM1" and returns 4.
    size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int16_t>(length);
}

void ShowCommDevice(int16_t id) {
    S().shownDevices.push_back(id);
}
