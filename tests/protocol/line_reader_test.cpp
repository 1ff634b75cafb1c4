// The file line reader over real files: frames formed in place, the three
// line ends, the end of the data, refills at the mark and behind long lines,
// NUL removal and lines that do not fit.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "protocol/line_frame.h"
#include "protocol/line_reader.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

class LineReaderTest : public ProtocolFixture {
protected:
    // The frame the last call left at TxLine.
    static std::string CurrentFrame() {
        return std::string(reinterpret_cast<const char*>(App.TxLine),
                           static_cast<size_t>(App.TxLineLen));
    }

    // Reads frames until the data end (or the file cannot be read on, which
    // `endResult` then tells); checks every frame's shape on the way.
    static std::vector<std::string> AllFrames(HFILE file, int16_t* endResult = nullptr) {
        std::vector<std::string> frames;
        for (int guard = 0; guard < 100000; ++guard) {
            int16_t len = ReadFileLine(file);
            EXPECT_EQ(App.TxLineLen, len < 0 ? 0 : len);
            EXPECT_EQ(App.RetryCount, App.TxAttempts);
            if (endResult) {
                *endResult = len;
            }
            if (len == TX_CANNOT_READ && endResult) {
                EXPECT_GE(App.TxLine, App.TxBuffer);
                EXPECT_LE(App.TxLine + 4, App.TxBuffer + TX_BUFFER_SIZE);
                return frames;
            }
            if (len == 0) {
                // The end-of-file frame goes here: four bytes inside the buffer.
                EXPECT_GE(App.TxLine, App.TxBuffer);
                EXPECT_LE(App.TxLine + 4, App.TxBuffer + TX_BUFFER_SIZE);
                return frames;
            }
            EXPECT_GE(len, 2);
            EXPECT_GE(App.TxLine, App.TxBuffer);
            EXPECT_LE(App.TxLine + len, App.TxBuffer + TX_BUFFER_SIZE);
            frames.push_back(CurrentFrame());
        }
        ADD_FAILURE() << "the reader never found the end of the data";
        return frames;
    }

    // The data of the frames as the receiver writes them: each line with CR LF.
    static std::string AsReceived(const std::vector<std::string>& frames) {
        std::string out;
        for (const std::string& f : frames) {
            EXPECT_EQ(f, FrameOf(f.substr(0, f.size() - 2))) << "bad checksum in " << Hex(f);
            out += f.substr(0, f.size() - 1) + "\n";
        }
        return out;
    }

    // Lines of the given data lengths, each ending in CR LF, made of letters.
    static std::string Lines(const std::vector<int>& lengths) {
        std::string out;
        char letter = 'a';
        for (int len : lengths) {
            out += std::string(static_cast<size_t>(len), letter) + "\r\n";
            letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
        }
        return out;
    }

    static LONG FilePosition(HFILE file) { return _llseek(file, 0, 1); }
};

TEST_F(LineReaderTest, SmallFilesGiveTheirFrames) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {"two lines", "AB\r\nC\r\n", {"AB\r\x90", "C\r\x50"}},
        {"empty file", "", {}},
        {"empty line", "\r\n", {std::string("\r\r")}},
        {"LF ends a line", "AB\nC\n", {"AB\r\x90", "C\r\x50"}},
        {"CR alone ends a line",
         "one\rtwo\rthree\r",
         {FrameOf("one"), FrameOf("two"), FrameOf("three")}},
        {"mixed ends",
         "a\r\nb\nc\rd\r\n",
         {FrameOf("a"), FrameOf("b"), FrameOf("c"), FrameOf("d")}},
        {"LF CR is two ends", "a\n\rb\r\n", {FrameOf("a"), FrameOf(""), FrameOf("b")}},
        {"empty lines of each end",
         "\n\r\r\n\n",
         {FrameOf(""), FrameOf(""), FrameOf(""), FrameOf("")}},
        {"last line without an end", "AB\r\nCD", {"AB\r\x90", FrameOf("CD")}},
        {"only a line without an end", "x", {FrameOf("x")}},
        {"SUB ends the data",
         std::string("AB\x1A"
                     "CD\r\n"),
         {FrameOf("AB")}},
        {"SUB first",
         std::string("\x1A"
                     "CD\r\n"),
         {}},
        {"SUB after a line",
         std::string("AB\r\n\x1A"
                     "CD\r\n"),
         {"AB\r\x90"}},
        {"NUL inside a line", std::string("A\0B\r\n", 5), {"AB\r\x90"}},
        {"NULs between lines", std::string("AB\r\n\0\0C\r\n", 9), {"AB\r\x90", "C\r\x50"}},
        {"NUL between CR and LF", std::string("AB\r\0\nC\n", 8), {"AB\r\x90", "C\r\x50"}},
        {"CR without LF keeps the next byte", "AB\rXC\r\n", {"AB\r\x90", FrameOf("XC")}},
        {"data end with CR", "AB\r\nC\r", {"AB\r\x90", "C\r\x50"}},
        {"only a CR", "\r", {std::string("\r\r")}},
        {"only an LF", "\n", {std::string("\r\r")}},
        {"checksum 0", "\xF3\r\n", {std::string("\xF3\r\0", 3)}},
        {"8-bit bytes", "\xE9t\xE9\x9B\x1B[1m\n", {FrameOf("\xE9t\xE9\x9B\x1B[1m")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A previous transfer's lines fill the buffer: none of them may show.
        for (int i = 0; i + 4 <= TX_BUFFER_SIZE; i += 4) {
            std::memcpy(App.TxBuffer + i, "QQ\r\n", 4);
        }
        StartTransmit(c.file);
        std::vector<std::string> frames = AllFrames(App.hTxFile);
        ASSERT_EQ(frames.size(), c.frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(Hex(frames[i]), Hex(c.frames[i])) << "frame " << i;
        }
        _lclose(App.hTxFile);
        App.hTxFile = -1;
    }
}

// Frames lie where their lines stood, behind the two places of front room a
// refill leaves; a line with a shorter end than CR LF moves up into the
// places before it.
TEST_F(LineReaderTest, FramesLieInPlaceAndTheEndMarkFollows) {
    struct Step {
        int16_t length;
        int offset;  // of the frame in TxBuffer
        const char* frame;
    };
    const Step steps[] = {
        {4, 2, "41 42 0D 90"},
        {3, 5, "43 0D 50"},
        {3, 7, "44 0D 51"},
        {3, 8, "45 0D 52"},  // the last line, without an end, moves up two places
    };
    StartTransmit("AB\r\nC\nD\rE");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frame);
        EXPECT_EQ(ReadFileLine(App.hTxFile), step.length);
        EXPECT_EQ(App.TxLine, App.TxBuffer + step.offset);
        EXPECT_EQ(Hex(CurrentFrame()), step.frame);
    }
    EXPECT_EQ(ReadFileLine(App.hTxFile), 0);
    EXPECT_EQ(App.TxLine, App.TxBuffer + 11);
    EXPECT_EQ(App.TxBuffer[11], 0);
    EXPECT_EQ(App.TxPos, 11);
}

TEST_F(LineReaderTest, EmptyFileStoresTheEndMarkAtTheStart) {
    App.TxBuffer[2] = 'Z';
    StartTransmit("");
    EXPECT_EQ(ReadFileLine(App.hTxFile), 0);
    EXPECT_EQ(App.TxLine, App.TxBuffer + 2);
    EXPECT_EQ(App.TxBuffer[2], 0);
    EXPECT_EQ(App.TxLineLen, 0);
}

// The SUB ends the data where it stands: the line before it is the last
// line, and every later call stops on the SUB.
TEST_F(LineReaderTest, SubStopsTheScanOnIt) {
    StartTransmit(
        "AB\x1A"
        "CD\r\n");
    EXPECT_EQ(ReadFileLine(App.hTxFile), 4);
    EXPECT_EQ(CurrentFrame(), FrameOf("AB"));
    EXPECT_EQ(ReadFileLine(App.hTxFile), 0);
    EXPECT_EQ(App.TxLine, App.TxBuffer + 4);
    EXPECT_EQ(App.TxPos, 4);
    EXPECT_EQ(ReadFileLine(App.hTxFile), 0);
    EXPECT_EQ(App.TxPos, 4);
}

TEST_F(LineReaderTest, FirstCallReadsAFullBuffer) {
    std::string file = Lines(std::vector<int>(300, 98));  // 30000 bytes
    StartTransmit(file);
    EXPECT_EQ(ReadFileLine(App.hTxFile), 100);
    EXPECT_EQ(FilePosition(App.hTxFile), TX_BUFFER_SIZE - 2);
    EXPECT_EQ(std::memcmp(App.TxBuffer + 102, file.data() + 100, TX_BUFFER_SIZE - 102), 0);
}

// A call that begins below the mark reads nothing; one that begins on it
// moves the rest to the front (behind the front room) and reads behind it.
TEST_F(LineReaderTest, RefillsFromTheMarkOnNotBelowIt) {
    struct Case {
        int startOfLine;  // in the buffer, where file offset 0 lies at 2
        bool refills;
    };
    const Case cases[] = {{9727, false}, {9728, true}, {10000, true}, {10240, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("line starting at " + std::to_string(c.startOfLine));
        // Lines of 100 bytes to 9700, then one line that ends where the line
        // under test starts (each starts below the mark, so no refill happens
        // on the way), then lines of 8 data bytes.
        std::string file = Lines(std::vector<int>(97, 98));
        file += std::string(static_cast<size_t>(c.startOfLine - 2) - file.size() - 2, 'p') + "\r\n";
        ASSERT_EQ(static_cast<int>(file.size()) + 2, c.startOfLine);
        while (file.size() < 25000) {
            file += "12345678\r\n";
        }
        StartTransmit(file);
        int16_t len = ReadFileLine(App.hTxFile);
        while (len != 0 && App.TxPos < c.startOfLine) {
            len = ReadFileLine(App.hTxFile);
        }
        ASSERT_EQ(App.TxPos, c.startOfLine);
        const int firstRead = TX_BUFFER_SIZE - 2;
        ASSERT_EQ(FilePosition(App.hTxFile), firstRead);

        EXPECT_EQ(ReadFileLine(App.hTxFile), 10);
        EXPECT_EQ(CurrentFrame(), FrameOf("12345678"));
        if (c.refills) {
            int keep = TX_BUFFER_SIZE - c.startOfLine;
            EXPECT_EQ(App.TxLine, App.TxBuffer + 2);
            EXPECT_EQ(FilePosition(App.hTxFile), firstRead + (firstRead - keep));
            // Behind the kept bytes: the file from where the first read ended
            // (the first line's LF now holds its checksum).
            EXPECT_EQ(std::memcmp(App.TxBuffer + 2 + keep + 10, file.data() + firstRead + 10, 90),
                      0);
        } else {
            EXPECT_EQ(App.TxLine, App.TxBuffer + c.startOfLine);
            EXPECT_EQ(FilePosition(App.hTxFile), firstRead);
        }
        _lclose(App.hTxFile);
        App.hTxFile = -1;
    }
}

// Lines of 100 bytes, then one filler line, so that the next line starts at
// `at` in the buffer (file offset 0 lies at 2) with no refill on the way.
static std::string LeadTo(int at) {
    std::string lead;
    while (static_cast<int>(lead.size()) + 100 + 4 <= at - 2 && lead.size() + 100 <= 9700) {
        lead += std::string(98, 'x') + "\r\n";
    }
    if (static_cast<int>(lead.size()) < at - 2) {
        lead += std::string(static_cast<size_t>(at - 2) - lead.size() - 2, 'f') + "\r\n";
    }
    return lead;
}

// The longest line, with each line end, is formed wherever it starts: at the
// front, below the mark (it runs past the buffer's end, which is refilled
// behind it), on the mark and past it. One byte more cannot be sent.
TEST_F(LineReaderTest, LongestLineIsFormedWhereverItStarts) {
    struct End {
        const char* name;
        std::string bytes;
    };
    const End ends[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}, {"none", ""}};
    for (int at : {2, 4000, 9000, 9727, 9728, 10000, 10239}) {
        for (const End& end : ends) {
            SCOPED_TRACE("line at " + std::to_string(at) + ", end " + end.name);
            std::string lead = LeadTo(at);
            std::string longest(MAX_LINE_DATA, 'L');
            std::string tail = end.bytes.empty() ? "" : "tail\r\n";
            StartTransmit(lead + longest + end.bytes + tail);
            ExpectSameBytes(AsReceived(AllFrames(App.hTxFile)), lead + longest + "\r\n" + tail);
            _lclose(App.hTxFile);

            StartTransmit(lead + longest + "M" + end.bytes + tail);
            int16_t result = 0;
            std::vector<std::string> frames = AllFrames(App.hTxFile, &result);
            EXPECT_EQ(result, TX_CANNOT_READ);
            ExpectSameBytes(AsReceived(frames), lead);
            _lclose(App.hTxFile);
            App.hTxFile = -1;
        }
    }
}

// Lines longer than a 256-byte receive buffer are formed; the peer decides.
TEST_F(LineReaderTest, LinesLongerThanTheReceiverTakesAreStillFormed) {
    std::string file = Lines({254, 400, 1000, MAX_LINE_DATA});
    StartTransmit(file);
    ExpectSameBytes(AsReceived(AllFrames(App.hTxFile)), file);
}

// Files of several buffers: the frames carry the file's lines without a gap
// or a doubled byte, and the NULs removed from full buffers leave nothing
// stale behind.
TEST_F(LineReaderTest, FilesOfSeveralBuffersArriveWhole) {
    std::mt19937 random(1234);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string file;
        std::string expected;
        std::uniform_int_distribution<int> length(0, round % 2 ? 300 : 60);
        std::uniform_int_distribution<int> byte(0x20, 0x7E);
        std::uniform_int_distribution<int> percent(0, 99);
        size_t size = 10240u * (1 + round % 4) + static_cast<size_t>(round) * 37;
        while (file.size() < size) {
            std::string line;
            for (int i = length(random); i > 0; --i) {
                line += static_cast<char>(byte(random));
            }
            expected += line + "\r\n";
            // Some rounds sprinkle NUL bytes that the reader drops.
            if (round >= 6) {
                std::string withNuls;
                for (char ch : line) {
                    if (percent(random) < 3) {
                        withNuls += '\0';
                    }
                    withNuls += ch;
                }
                line = withNuls;
            }
            file += line + "\r\n";
        }
        StartTransmit(file);
        ExpectSameBytes(AsReceived(AllFrames(App.hTxFile)), expected);
        _lclose(App.hTxFile);
        App.hTxFile = -1;
    }
}

// A full read that loses bytes to NUL removal: the emptied places at the
// buffer's end are neither sent nor carried into the next refill.
TEST_F(LineReaderTest, NulsInAFullBufferLeaveNoStaleBytes) {
    std::string file;
    std::string expected;
    while (file.size() < 9600) {
        file += std::string("ab\0cd\0ef", 8) + "\r\n";
        expected += "abcdef\r\n";
    }
    while (file.size() < 30000) {
        file += "0123456789\r\n";
        expected += "0123456789\r\n";
    }
    StartTransmit(file);
    ExpectSameBytes(AsReceived(AllFrames(App.hTxFile)), expected);
}

// The reader counts the NUL bytes it drops from the file's data, across
// refills, but not those after the SUB that ends the data.
TEST_F(LineReaderTest, DroppedNulsAreCounted) {
    std::string manyBuffers;
    for (int i = 0; i < 4000; ++i) {
        manyBuffers += std::string("line\0\r\n", 7);
    }
    struct Case {
        const char* name;
        std::string file;
        int32_t dropped;
    };
    const Case cases[] = {
        {"none", "ab\r\ncd\r\n", 0},
        {"one inside a line", std::string("a\0b\r\n", 5), 1},
        {"a line of NULs only", std::string("\0\0\0\r\nx\r\n", 8), 3},
        {"NULs after the SUB", std::string("a\0\r\n\x1a\0\0\r\n", 9), 1},
        {"one a line over several buffers", manyBuffers, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartTransmit(c.file);
        App.TxNulsDropped = 0;
        App.fTxDataEnded = 0;
        AllFrames(App.hTxFile);
        EXPECT_EQ(App.TxNulsDropped, c.dropped);
        _lclose(App.hTxFile);
        App.hTxFile = -1;
    }
}

// Data that end with a CR past the refill mark: the checksum overwrites the
// end mark, and the refill that follows must not carry the stale bytes
// behind it over as data.
TEST_F(LineReaderTest, DataEndingWithCrPastTheMarkEndThere) {
    for (int i = 0; i + 4 <= TX_BUFFER_SIZE; i += 4) {
        std::memcpy(App.TxBuffer + i, "QQ\r\n", 4);
    }
    std::string file = Lines(std::vector<int>(98, 98)) + "C\r";
    StartTransmit(file);
    std::vector<std::string> frames = AllFrames(App.hTxFile);
    ASSERT_EQ(frames.size(), 99u);
    EXPECT_EQ(frames.back(), FrameOf("C"));
    ExpectSameBytes(AsReceived(frames), file + "\n");
}

TEST_F(LineReaderTest, FailedReadCannotReadOn) {
    for (int i = 0; i + 4 <= TX_BUFFER_SIZE; i += 4) {
        std::memcpy(App.TxBuffer + i, "QQ\r\n", 4);
    }
    App.TxPos = TX_BUFFER_SIZE;
    EXPECT_EQ(ReadFileLine(-1), TX_CANNOT_READ);
    EXPECT_EQ(App.TxLineLen, 0);
    EXPECT_EQ(App.TxLine, App.TxBuffer + 2);
    EXPECT_EQ(App.TxBuffer[2], 0);
}

// A read that fails at a refill: nothing stale goes out, and the reader says
// it cannot read on rather than that the data have ended.
TEST_F(LineReaderTest, FailedRefillCannotReadOn) {
    std::string file = Lines(std::vector<int>(400, 48));  // lines of 50 bytes
    StartTransmit(file);
    std::vector<std::string> frames;
    do {
        ASSERT_NE(ReadFileLine(App.hTxFile), 0);
        frames.push_back(CurrentFrame());
    } while (App.TxPos < TX_REFILL_MARK);
    EXPECT_GT(App.TxPos, 0);
    EXPECT_EQ(ReadFileLine(-1), TX_CANNOT_READ);
    EXPECT_EQ(App.TxLineLen, 0);
    EXPECT_EQ(App.TxLine, App.TxBuffer + 2);
    ExpectSameBytes(AsReceived(frames), file.substr(0, frames.size() * 50));
}

// A line longer than MAX_LINE_DATA is not scanned or patched beyond the
// buffer: the lines before it go out, then the reader says it cannot read
// on (the transmit fails rather than report a file cut short as sent).
TEST_F(LineReaderTest, LineThatDoesNotFitCannotBeReadOn) {
    struct Case {
        const char* name;
        std::string file;
        size_t framesBefore;
    };
    std::string lead = Lines(std::vector<int>(97, 98));  // 9700 bytes
    const Case cases[] = {
        {"one line longer than the buffer", std::string(12000, 'x') + "\r\n", 0},
        {"CR on the buffer's last byte", std::string(10237, 'x') + "\r\n" + "ok\r\n", 0},
        {"one byte too many from 9700", lead + std::string(MAX_LINE_DATA + 1, 'y') + "\r\nok\r\n",
         97},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char presetBefore[sizeof App.PresetPath];
        std::strcpy(App.PresetPath, "guard");
        std::memcpy(presetBefore, App.PresetPath, sizeof presetBefore);
        StartTransmit(c.file);
        int16_t end = 0;
        std::vector<std::string> frames = AllFrames(App.hTxFile, &end);
        EXPECT_EQ(end, TX_CANNOT_READ);
        EXPECT_EQ(frames.size(), c.framesBefore);
        EXPECT_LE(App.TxPos, TX_BUFFER_SIZE);
        EXPECT_EQ(std::memcmp(App.PresetPath, presetBefore, sizeof presetBefore), 0);
        _lclose(App.hTxFile);
        App.hTxFile = -1;
    }
}

}  // namespace
