// The driver's two queues, apart from any device.
//
// The receive ring holds entries: a data byte (0..255) or a byte dropped for
// a line error (kLineErrorEntry | its CE_ bits), so the good bytes before a
// bad one are handed out first and the bad one is reported in its place.
// The transmit ring holds the bytes the kernel has not taken yet, oldest
// first. Both are sized once, when the port opens; nothing allocates after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::comm {

class ReceiveRing {
public:
    // Empties the ring and gives it room for `capacity` entries.
    void Reset(size_t capacity);
    void Clear();
    size_t Capacity() const { return entries_.size(); }
    size_t Count() const { return count_; }
    size_t Free() const { return entries_.size() - count_; }
    // Appends entries while there is room; returns how many were taken.
    size_t Push(const uint16_t* entries, size_t n);
    // Moves the data bytes at the front, up to the first error entry, into
    // out; returns how many.
    size_t TakeData(uint8_t* out, size_t count);
    // Drops the error entries at the front, up to the first data byte, and
    // ORs their CE_ bits into *bits; returns how many.
    size_t TakeErrors(size_t count, uint16_t* bits);

private:
    size_t Next(size_t at) const;
    uint16_t PopFront();

    std::vector<uint16_t> entries_;
    size_t head_ = 0;
    size_t count_ = 0;
};

class TransmitRing {
public:
    void Reset(size_t capacity);
    void Clear();
    size_t Capacity() const { return bytes_.size(); }
    size_t Count() const { return count_; }
    size_t Free() const { return bytes_.size() - count_; }
    // Appends as many of the n bytes as there is room for; returns how many.
    size_t Push(const uint8_t* bytes, size_t n);
    // The oldest queued bytes that lie in one piece (for one write()).
    const uint8_t* Front(size_t* length) const;
    // Forgets the n oldest bytes (the kernel took them).
    void Drop(size_t n);

private:
    std::vector<uint8_t> bytes_;
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace platform::comm
