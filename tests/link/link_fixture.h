// A fresh program for the tests of the command line and the connection:
// state record at its start values, scripted serial port, fresh window
// system with the main window and the pane created, and an empty settings
// directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "resources/resource_ids.h"
#include "tests/fakes/program_fixture.h"
#include "tests/fakes/scripted_comm.h"
#include "tests/fakes/scripted_frontend.h"
#include "ui/main_window.h"

// The parameters the settings choose for the port.
struct LineParameters {
    BYTE id;
    DWORD baudRate;
    BYTE byteSize;
    BYTE parity;
    BYTE stopBits;
};

inline void ExpectLineParameters(const DCB& dcb, const LineParameters& expected) {
    EXPECT_EQ(dcb.Id, expected.id);
    EXPECT_EQ(dcb.BaudRate, expected.baudRate);
    EXPECT_EQ(dcb.ByteSize, expected.byteSize);
    EXPECT_EQ(dcb.Parity, expected.parity);
    EXPECT_EQ(dcb.StopBits, expected.stopBits);
}

// The fixed line discipline every port is set with, each field with what it
// does on the line: no byte value is special, so frames pass unchanged.
inline void ExpectLineDiscipline(const DCB& dcb) {
    struct Field {
        const char* name;
        unsigned value;
        unsigned wanted;
        const char* effect;
    };
    const Field fields[] = {
        {"CtsTimeout", dcb.CtsTimeout, 1000, "waits up to 1000 ms for CTS"},
        {"DsrTimeout", dcb.DsrTimeout, 0, "does not wait for DSR"},
        {"fBinary", dcb.fBinary, 1, "every byte passes, no end-of-data character"},
        {"fRtsDisable", dcb.fRtsDisable, 0, "RTS raised when the port opens"},
        {"fParity", dcb.fParity, 1, "parity checked"},
        {"fOutxCtsFlow", dcb.fOutxCtsFlow, 1, "sending waits while CTS is off"},
        {"fOutxDsrFlow", dcb.fOutxDsrFlow, 0, "DSR does not hold sending"},
        {"fDtrDisable", dcb.fDtrDisable, 0, "DTR raised when the port opens"},
        {"fOutX", dcb.fOutX, 0, "no XON/XOFF when sending"},
        {"fInX", dcb.fInX, 0, "no XON/XOFF when receiving"},
        {"fNull", dcb.fNull, 0, "received NULs stay in the data"},
        {"fChEvt", dcb.fChEvt, 0, "no event character"},
        {"fDtrflow", dcb.fDtrflow, 0, "DTR not used for receive flow control"},
        {"fRtsflow", dcb.fRtsflow, 1, "RTS used for receive flow control"},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(f.value, f.wanted) << f.name << ": " << f.effect;
    }
}

class LinkFixture : public ProgramFixture {
protected:
    // Takes every waiting message off the queue without dispatching it and
    // returns the WM_COMMAND ones as (wParam, lParam), in order.
    static std::vector<std::pair<WORD, LPARAM>> DrainCommands() {
        std::vector<std::pair<WORD, LPARAM>> commands;
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_COMMAND) {
                commands.emplace_back(msg.wParam, msg.lParam);
            }
        }
        return commands;
    }

    // MF_CHECKED / MF_GRAYED / MF_DISABLED bits of a menu item.
    static int16_t ItemState(UINT id) {
        return GetMenuState(GetMenu(App.hWndMain), id, MF_BYCOMMAND);
    }

    ScriptedFrontEnd frontEnd_;
};
