// The communication error report: texts from the string table, the
// report's layout, and error words of several bits.
#include <cstring>
#include <string>

#include "protocol/comm_error_report.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

// Each test hands Report a context string id and an error word, then compares the whole edit pane
// with the expected text, so separators and line ends are checked along with the names.
class CommErrorReportTest : public ProtocolFixture {
protected:
    static std::string Report(UINT contextId, WORD errorWord) {
        // The pane is emptied first because PaneText returns all of its text; without this, a
        // loop's second case would also see the first report.
        SendMessage(App.hWndEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        // The error word travels inside the string id, OR-ed onto the base. EXPECT is used because
        // ASSERT cannot return from a function with a result.
        EXPECT_EQ(ReportCommError(contextId, static_cast<UINT>(IDS_COMMERRORBASE | errorWord)), 1);
        return PaneText();
    }
};

TEST_F(CommErrorReportTest, EveryErrorBitHasItsName) {
    struct Case {
        WORD bit;
        const char* name;
    };
    // The last row is a word with no bits set, which must read the same as CE_MODE.
    const Case cases[] = {
        {CE_RXOVER, "CE_RXOVER"}, {CE_OVERRUN, "CE_OVERRUN"}, {CE_RXPARITY, "CE_PARITY"},
        {CE_FRAME, "CE_FRAME"},   {CE_BREAK, "CE_BREAK"},     {CE_CTSTO, "CE_CTSTO"},
        {CE_DSRTO, "CE_DSRTO"},   {CE_RLSDTO, "CE_RLSDTO"},   {CE_TXFULL, "CE_TXFULL"},
        {CE_PTO, "CE_PTO"},       {CE_IOE, "CE_IOE"},         {CE_DNS, "CE_DNS"},
        {CE_OOP, "CE_OOP"},       {CE_MODE, "CE_MODE"},       {0, "CE_MODE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Report(IDS_COMMWRITEERROR, c.bit),
                  std::string("Comm Write Error : ") + c.name + "\r\n");
    }
}

TEST_F(CommErrorReportTest, ReadReportTakesTwoLinesWriteReportOne) {
    // The read text carries its own CR LF, so the separator and name start a second line.
    EXPECT_EQ(Report(IDS_COMMREADERROR, CE_OVERRUN), "Comm Read Error.\r\n : CE_OVERRUN\r\n");
    EXPECT_EQ(Report(IDS_COMMWRITEERROR, CE_TXFULL), "Comm Write Error : CE_TXFULL\r\n");
    EXPECT_EQ(Report(IDS_COMMREADERROR, CE_RXPARITY), "Comm Read Error.\r\n : CE_PARITY\r\n");
}

// A word of several bits, or with a bit the table has no name for, names
// every bit it holds.
TEST_F(CommErrorReportTest, SeveralBitsAreAllNamed) {
    struct Case {
        WORD word;
        const char* names;
    };
    // Names run from the lowest bit up: 0x0002 | 0x0008 gives CE_OVERRUN, then CE_FRAME. Unnamed
    // bits appear in hex, and CE_MODE is left out when another bit is set.
    const Case cases[] = {
        {CE_OVERRUN | CE_FRAME, "CE_OVERRUN | CE_FRAME"},
        {CE_RXPARITY | CE_FRAME | CE_BREAK, "CE_PARITY | CE_FRAME | CE_BREAK"},
        {0x2000, "0x2000"},
        {0x4000, "0x4000"},
        {CE_RXOVER | 0x2000 | 0x4000, "CE_RXOVER | 0x2000 | 0x4000"},
        {CE_IOE | CE_MODE, "CE_IOE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        EXPECT_EQ(Report(IDS_COMMREADERROR, c.word),
                  std::string("Comm Read Error.\r\n : ") + c.names + "\r\n");
    }
}

TEST_F(CommErrorReportTest, EveryBitAtOnceStillFitsScratch) {
    // Saved beforehand so that an overrun of Scratch reaching this pointer shows up as a change.
    WNDPROC behindScratch = App.lpfnOldEditProc;
    // 0x7FFF sets fifteen bits: thirteen named ones plus 0x2000 and 0x4000.
    std::string report = Report(IDS_COMMREADERROR, 0x7FFF);
    EXPECT_EQ(report,
              "Comm Read Error.\r\n : CE_RXOVER | CE_OVERRUN | CE_PARITY | CE_FRAME | CE_BREAK | "
              "CE_CTSTO | CE_DSRTO | CE_RLSDTO | CE_TXFULL | CE_PTO | CE_IOE | CE_DNS | CE_OOP | "
              "0x2000 | 0x4000\r\n");
    // Strictly less, which leaves room for the terminating NUL.
    EXPECT_LT(report.size(), sizeof App.Scratch);
    EXPECT_EQ(App.lpfnOldEditProc, behindScratch);
}

}  // namespace
