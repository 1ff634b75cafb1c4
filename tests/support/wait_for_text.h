// Waiting, in real time, for what another process or thread produces.
#pragma once

#include <stddef.h>

#include <chrono>
#include <functional>
#include <string>

// Asks `done` every `step` until it says yes or `timeout` passed (it is asked
// once more then); true when it said yes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step = std::chrono::milliseconds(10));

// Waits until the file at `path` holds `text`.
bool WaitForText(const std::string& path, const std::string& text,
                 std::chrono::milliseconds timeout);

// What is waiting on `fd`: waits up to `firstMs` for the first bytes, then
// reads on while more come within `thenMs`.
std::string ReadWaiting(int fd, int firstMs = 200, int thenMs = 20);

// Reads `fd` until `length` bytes came or `timeout` passed.
std::string ReadLength(int fd, size_t length, std::chrono::milliseconds timeout);
