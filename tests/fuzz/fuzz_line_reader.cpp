// The file line reader over an arbitrary file: ReadFileLine called as the
// transmit step calls it, on a real file holding the input, until it reports
// the end of the data or that it cannot read on. The first byte picks how
// the rest becomes the file:
//   0        as it stands
//   1        the rest repeated to 512 * (second byte + 1) bytes, so
//            short inputs make long lines, all-NUL files, files of no line
//            end and files across many buffers
// Invariants: every frame lies inside TxBuffer, is its data, CR and the sum
// of data and CR, and the frames are exactly the lines a plain reading of
// the file gives (NULs dropped, data ended by SUB, CR LF, LF and CR each
// ending a line, a last line without an end sent too); a line longer than
// MAX_LINE_DATA stops the transmit as unreadable, never as a file sent
// whole; after the end TxLine leaves room for the end-of-file frame.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/api/file_api.h"
#include "protocol/line_frame.h"
#include "protocol/line_reader.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_temp_dir.h"

namespace {

std::string g_path;

constexpr size_t kRepeatUnit = 512;

std::string FileFrom(const uint8_t* data, size_t size) {
    if (size == 0) {
        return {};
    }
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] != 1 || rest.size() < 2) {
        return rest;
    }
    size_t total = kRepeatUnit * (static_cast<unsigned char>(rest[0]) + 1u);
    std::string pattern = rest.substr(1);
    std::string file;
    file.reserve(total);
    while (file.size() < total) {
        file += pattern;
    }
    file.resize(total);
    return file;
}

struct Expected {
    std::vector<std::string> lines;
    bool tooLong = false;  // the reading stops at a line that is too long
};

// A plain reading of the file, as a user would describe it.
Expected Lines(const std::string& file) {
    std::string data;
    for (char c : file) {
        if (c == CH_SUB) {
            break;
        }
        if (c != CH_NUL) {
            data += c;
        }
    }
    Expected expected;
    std::string line;
    for (size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        if (c != CH_CR && c != CH_LF) {
            line += c;
            continue;
        }
        if (c == CH_CR && i + 1 < data.size() && data[i + 1] == CH_LF) {
            ++i;
        }
        if (line.size() > MAX_LINE_DATA) {
            expected.tooLong = true;
            return expected;
        }
        expected.lines.push_back(line);
        line.clear();
    }
    if (line.size() > MAX_LINE_DATA) {
        expected.tooLong = true;
    } else if (!line.empty()) {
        expected.lines.push_back(line);
    }
    return expected;
}

bool InsideBuffer(const BYTE* p, size_t length) {
    return p >= App.TxBuffer && p + length <= App.TxBuffer + TX_BUFFER_SIZE;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    g_path = MakeFuzzTempDir("tavro-fuzz-line-reader") + "/tx.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file = FileFrom(data, size);
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        FUZZ_CHECK(out.good(), "cannot write %s", g_path.c_str());
    }
    Expected expected = Lines(file);

    // The transmit as the Send command starts it.
    App = AppState{};
    OFSTRUCT ofs = {};
    HFILE hFile = OpenFile(g_path.c_str(), &ofs, OF_READ);
    FUZZ_CHECK(hFile >= 0, "cannot open %s", g_path.c_str());
    App.TxPos = TX_BUFFER_SIZE;

    size_t frames = 0;
    int16_t result = 0;
    // Each call forms a line or ends: never more calls than lines, plus one.
    for (size_t call = 0; call <= expected.lines.size() + 1; ++call) {
        result = ReadFileLine(hFile);
        FUZZ_CHECK(App.TxPos >= 0 && App.TxPos <= TX_BUFFER_SIZE, "TxPos %d", App.TxPos);
        if (result <= 0) {
            break;
        }
        FUZZ_CHECK(result >= 2 && result == App.TxLineLen, "length %d, TxLineLen %d", result,
                   App.TxLineLen);
        FUZZ_CHECK(InsideBuffer(App.TxLine, static_cast<size_t>(result)),
                   "frame %zu of %d bytes at offset %td runs outside TxBuffer", frames, result,
                   App.TxLine - App.TxBuffer);
        std::string frame(reinterpret_cast<const char*>(App.TxLine), static_cast<size_t>(result));
        BYTE sum = 0;
        for (size_t i = 0; i + 1 < frame.size(); ++i) {
            sum = static_cast<BYTE>(sum + static_cast<BYTE>(frame[i]));
        }
        FUZZ_CHECK(frame[frame.size() - 2] == CH_CR, "frame %zu does not end in CR", frames);
        FUZZ_CHECK(static_cast<BYTE>(frame.back()) == sum, "frame %zu: sum 0x%02X, expected 0x%02X",
                   frames, static_cast<BYTE>(frame.back()), sum);
        FUZZ_CHECK(frames < expected.lines.size(), "frame %zu is one more than the %zu lines",
                   frames, expected.lines.size());
        FUZZ_CHECK(frame.substr(0, frame.size() - 2) == expected.lines[frames],
                   "frame %zu holds %zu data bytes, line %zu has %zu (or others)", frames,
                   frame.size() - 2, frames, expected.lines[frames].size());
        ++frames;
    }
    _lclose(hFile);

    FUZZ_CHECK(result <= 0, "the reader went on past every line");
    if (expected.tooLong) {
        FUZZ_CHECK(result == TX_CANNOT_READ, "a line too long ended as %d after %zu frames", result,
                   frames);
    } else {
        FUZZ_CHECK(result == 0, "the file ended as %d after %zu frames", result, frames);
    }
    FUZZ_CHECK(frames == expected.lines.size(), "%zu frames for %zu lines", frames,
               expected.lines.size());
    FUZZ_CHECK(App.TxLineLen == 0, "TxLineLen %d at the end", App.TxLineLen);
    FUZZ_CHECK(InsideBuffer(App.TxLine, 4), "no room for the end-of-file frame at offset %td",
               App.TxLine - App.TxBuffer);
    return 0;
}
