// The terminal tests' decoding of a whole byte string at once: what the key
// decoder gives for the bytes, with what it still holds at the end taken as
// typed (as when the escape delay runs out).
#pragma once

#include <string_view>
#include <vector>

#include "platform/frontend/terminal/key_decoder.h"

namespace terminal_test {

inline std::vector<platform::InputEvent> DecodeKeys(std::string_view bytes) {
    platform::KeyDecoder decoder;
    std::vector<platform::InputEvent> out;
    decoder.Feed(bytes, &out);
    decoder.Flush(&out);
    return out;
}

}  // namespace terminal_test
