// A fresh program for the protocol tests: state record at its start values,
// the scripted serial peer with its port open, a fresh window system with
// the main window and the pane, a driven clock, and a temporary directory
// for real files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app_state.h"
#include "platform/api/comm_api.h"
#include "platform/api/file_api.h"
#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"
#include "platform/frontend/frontend.h"
#include "resources/resource_ids.h"
#include "tests/fakes/driven_clock.h"
#include "tests/fakes/program_fixture.h"
#include "tests/fakes/scripted_comm.h"
#include "tests/support/line_frame.h"
#include "ui/main_window.h"
#include "ui/received_file.h"

class ProtocolFixture : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        App.CommId = OpenComm("com1", 1024, 256);
        ASSERT_EQ(App.CommId, 0);
        App.fConnected = 1;
        PumpMessages();

        // Time passes only while the program polls an empty port, so every
        // wait ends without real time going by. The activity note keeps the
        // window system from idling on each look at the queue.
        SetIdleStep(10);
        // A platform wait that does come (a look at the queue with nothing
        // done since the last) sleeps on the driven clock: to its bound or
        // the program's wake time, at once.
        clock_.SetWaitsAdvance(true);
        scripted_comm::ClearCalls();
        scripted_comm::ClearWritten();
    }

    void TearDown() override {
        if (App.hRxFile != -1) {
            _lclose(App.hRxFile);
        }
        if (App.hTxFile != -1) {
            _lclose(App.hTxFile);
        }
        ProgramFixture::TearDown();
    }

    // Every ReadComm that finds no byte moves the clocks on by ms.
    void SetIdleStep(DWORD ms) {
        scripted_comm::OnIdleRead([this, ms] {
            clock_.Advance(ms);
            platform::NoteActivity();
        });
    }

    std::string MakeFile(const std::string& name, const std::string& bytes) const {
        WriteFile(name, bytes);
        return PathOf(name);
    }

    static std::string FileBytes(const std::string& path) { return ReadWholeFile(path); }

    static HFILE OpenForReading(const std::string& path) {
        OFSTRUCT ofs = {};
        return OpenFile(path.c_str(), &ofs, OF_READ);
    }

    // Opens a file of `bytes` for transmitting as the Send command does:
    // buffer used up.
    void StartTransmit(const std::string& bytes) {
        App.hTxFile = OpenForReading(MakeFile("tx.txt", bytes));
        ASSERT_NE(App.hTxFile, -1);
        App.TxPos = TX_BUFFER_SIZE;
    }

    // Opens the received file (the partial file beside `name`) as the
    // Receive command does and starts the receive.
    void StartReceive(const std::string& name) {
        std::snprintf(App.FilePath, sizeof App.FilePath, "%s", PathOf(name).c_str());
        ASSERT_EQ(OpenReceivedFile(), 1);
        BeginReceiveState(name);
    }

    // The lines a receive into `name` holds: in its partial file while the
    // receive runs, in the file itself once it has completed.
    std::string HeldBytes(const std::string& name) const {
        std::string part = PathOf(name) + RX_PART_SUFFIX;
        if (std::filesystem::exists(part)) {
            return ReadWholeFile(part);
        }
        return ReadWholeFile(PathOf(name));
    }

    void BeginReceiveState(const std::string& title) {
        std::snprintf(App.FileTitle, sizeof App.FileTitle, "%s", title.c_str());
        App.TransferFlags |= TF_RECEIVE;
        App.RxCount = 0;
        App.RxSum = 0;
        App.LineCount = 0;
        App.LastRxTime = clock_.Ticks();
    }

    DrivenClock clock_;
};

// Bytes as written in the tests: "41 42 0D 90".
inline std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
        out += buf;
    }
    return out;
}

// Compares long byte strings, reporting the sizes and the first difference
// instead of both strings whole.
inline void ExpectSameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return;
    }
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    ADD_FAILURE() << "sizes " << actual.size() << " and " << expected.size()
                  << ", first difference at offset " << at << ": got ["
                  << Hex(actual.substr(at, 16)) << "], expected [" << Hex(expected.substr(at, 16))
                  << "]";
}
