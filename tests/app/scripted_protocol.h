// Scripted stand-ins for the transfer functions the main loop calls
// (ReadFileLine, SendLineWaitAck, ReceivePoll, and SendLine and ReceiveByte,
// so that none of the real protocol objects is linked). Each
// call takes the next entry of its script and records what it saw.
//
// A call whose script is empty is counted as unscripted, returns a neutral
// result (0, 0, -1) and posts WM_QUIT, so a loop that asks for more than the
// test planned still ends. Every call notes platform activity, as real work
// on a port would, so the message loop does not idle-wait between steps.
#pragma once

#include <string>
#include <vector>

#include "platform/api/win_types.h"

namespace scripted_protocol {

// Empties every script and record; the reader starts at the buffer's start.
void Reset();

// The next ReadFileLine forms the frame of `data` (data, CR, checksum) in
// TxBuffer behind the previous one, as the real reader does, and returns
// its length.
void ScriptLine(const std::string& data);
// The next ReadFileLine finds the end of the data: TxLine stays where the
// scan began, TxLineLen 0, result 0. `unfinished` is a last line without CR
// that lies there in the buffer, followed by the end mark.
void ScriptEndOfData(const std::string& unfinished = "");
// The next ReadFileLine finds that the file cannot be read on: result -1,
// TxLineLen 0.
void ScriptCannotRead();
// The next SendLineWaitAck returns `result` (1 acknowledged, 0 not).
void ScriptSend(int16_t result);
// The next ReceivePoll returns `result`. A 26 with closeFile closes hRxFile
// and sets it to -1, as the real receiver does before it returns 26.
void ScriptReceive(int16_t result, bool closeFile = true);
// The next SendLineWaitAck or ReceivePoll posts WM_QUIT before it returns,
// as a close that arrived during its wait ends the loop.
void QuitWhenCalled();

struct SendCall {
    std::string frame;  // the TxLineLen bytes at TxLine
    BYTE after;         // the byte behind them
    long offset;        // TxLine - TxBuffer (-1 when outside the buffer)
    WORD flags;         // TransferFlags during the call
};
const std::vector<SendCall>& Sends();

// Every stand-in call in order: "read", "send", "receive", "sendline",
// "receivebyte", "seconds".
const std::vector<std::string>& Calls();
// The handles ReadFileLine was given.
const std::vector<HFILE>& ReadHandles();
int Unscripted();

}  // namespace scripted_protocol
