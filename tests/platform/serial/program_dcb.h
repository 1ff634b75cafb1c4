// The record the program builds for its port: 9600 8N1 and its fixed line
// discipline.
#pragma once

#include "platform/api/comm_api.h"

inline DCB ProgramDcb(BYTE id = 0) {
    DCB d{};
    d.Id = id;
    d.BaudRate = 9600;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.StopBits = ONESTOPBIT;
    d.CtsTimeout = 1000;
    d.fBinary = 1;
    d.fParity = 1;
    d.fOutxCtsFlow = 1;
    d.fRtsflow = 1;
    return d;
}
