// A scripted serial peer in place of the real driver, for the program's
// tests. It implements the port functions of platform/comm_api.h (all but
// BuildCommDCB, which is the platform's own text reader) over plain
// buffers: what the program writes is recorded, what the peer "sends" is
// queued for ReadComm, and every call is logged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/api/win_types.h"

namespace scripted_comm {

// Back to the start: no port open, nothing queued, no errors, no overrides.
void Reset();

// Bytes the peer sends: ReadComm hands them out, one per call of count 1.
void Feed(const std::string& bytes);
// Bytes queued but not yet read by the program.
size_t Pending();

// Everything the program put on the line, in order (WriteComm and
// TransmitCommChar alike).
const std::string& Written();
void ClearWritten();

// The peer's reaction to each WriteComm of the program: called with the
// bytes taken; may Feed() an answer. Cleared by Reset().
void OnWrite(std::function<void(const std::string& written)> reaction);
// The peer's reaction to each TransmitCommChar.
void OnTransmitChar(std::function<void(char ch)> reaction);

// The next OpenComm returns `result` instead of the port number (once).
void FailNextOpen(int16_t result);
// SetCommState returns `result` until changed (0 = accept).
void SetCommStateResult(int16_t result);
// WriteComm takes at most `limit` bytes per call (-1 = no limit).
void SetWriteLimit(int limit);
// TransmitCommChar returns `result` (0 = accepted; the byte is then written).
void SetTransmitCharResult(int16_t result);
// Error bits that GetCommError reports (once) and that make the next
// ReadComm with nothing better to do return -1.
void RaiseError(WORD ceBits);
// The next `count` ReadComm calls fail (return -1) with `ceBits` pending.
void FailReads(int count, WORD ceBits);
// The device hangs up as a vanished one does: CE_IOE pending (once), and
// from then on ReadComm (once what was fed is read), WriteComm and
// TransmitCommChar fail until the port is closed.
void HangUp();

// Called on every ReadComm that finds no byte (tests advance a driven clock
// here, so waits end without real time passing).
void OnIdleRead(std::function<void()> hook);

// State seen by the fake.
bool IsOpen();
int16_t OpenPort();          // port number open, -1 when none
const DCB& LastCommState();  // the record last given to SetCommState
std::string LastOpenName();  // name given to the last OpenComm

// One line per call, e.g. "OpenComm com2 1024 256", "FlushComm 1 0",
// "SetCommState", "CloseComm 1", "ReadComm", "WriteComm 4",
// "TransmitCommChar 06", "GetCommError". ReadComm finding nothing is not
// logged (the receiver polls), a ReadComm that returned a byte is.
const std::vector<std::string>& Calls();
void ClearCalls();
// The ports ShowCommDevice was asked to show, in order (-1: the open one's).
const std::vector<int16_t>& ShownDevices();

}  // namespace scripted_comm
