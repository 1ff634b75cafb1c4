// BuildCommDCB on arbitrary text (the input up to its first NUL). It never
// crashes and answers 0 or nonzero. On 0 the five fields it reads are in
// their ranges and every other field of the record is as it was; on nonzero
// the record is left completely unchanged, padding included.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/api/comm_api.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// A valid record (com2:96,N,8,1) with a recognisable pattern everywhere
// else, so any stray write shows.
DCB StartRecord() {
    DCB dcb;
    std::memset(&dcb, 0xA5, sizeof dcb);
    dcb.Id = 1;
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    return dcb;
}

// The record with the five parsed fields set to those of `from`.
DCB WithParsedFields(DCB dcb, const DCB& from) {
    dcb.Id = from.Id;
    dcb.BaudRate = from.BaudRate;
    dcb.ByteSize = from.ByteSize;
    dcb.Parity = from.Parity;
    dcb.StopBits = from.StopBits;
    return dcb;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the text and its NUL: a read past the end is an overrun.
    std::vector<char> text(data, data + size);
    text.push_back('\0');

    const DCB before = StartRecord();
    DCB dcb = before;
    int16_t result = BuildCommDCB(text.data(), &dcb);

    if (result != 0) {
        FUZZ_CHECK(std::memcmp(&dcb, &before, sizeof dcb) == 0,
                   "result %d but the record changed for \"%s\"", result, text.data());
        return 0;
    }
    FUZZ_CHECK(dcb.Id <= 3, "Id %u for \"%s\"", dcb.Id, text.data());
    FUZZ_CHECK(dcb.ByteSize == 7 || dcb.ByteSize == 8, "ByteSize %u for \"%s\"", dcb.ByteSize,
               text.data());
    FUZZ_CHECK(dcb.Parity <= SPACEPARITY, "Parity %u for \"%s\"", dcb.Parity, text.data());
    FUZZ_CHECK(dcb.StopBits <= TWOSTOPBITS, "StopBits %u for \"%s\"", dcb.StopBits, text.data());
    FUZZ_CHECK(dcb.BaudRate != 0 && dcb.BaudRate <= 99999999u, "BaudRate %u for \"%s\"",
               static_cast<unsigned>(dcb.BaudRate), text.data());
    DCB expected = WithParsedFields(before, dcb);
    FUZZ_CHECK(std::memcmp(&dcb, &expected, sizeof dcb) == 0,
               "a field BuildCommDCB does not parse changed for \"%s\"", text.data());

    // Accepted text reads the same twice: the parse depends on the text
    // alone, not on what the record held (for fields the text names).
    DCB again = dcb;
    FUZZ_CHECK(BuildCommDCB(text.data(), &again) == 0, "second parse of \"%s\" failed",
               text.data());
    FUZZ_CHECK(std::memcmp(&again, &dcb, sizeof dcb) == 0, "second parse of \"%s\" differs",
               text.data());
    return 0;
}
