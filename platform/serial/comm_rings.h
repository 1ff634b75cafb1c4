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

// What both queues share: storage sized once, the oldest entry at head_ and
// count_ entries queued after it, wrapping at the end of the storage.
template <typename Entry>
class Ring {
public:
    // Empties the ring and gives it room for `capacity` entries.
    void Reset(size_t capacity);
    void Clear();
    size_t Capacity() const { return entries_.size(); }
    size_t Count() const { return count_; }
    size_t Free() const { return entries_.size() - count_; }
    // Appends as many of the n entries as there is room for; returns how many.
    size_t Push(const Entry* entries, size_t n);

protected:
    size_t Next(size_t at) const;

    std::vector<Entry> entries_;
    size_t head_ = 0;
    size_t count_ = 0;
};

// Both instances are built in comm_rings.cpp.
extern template class Ring<uint16_t>;
extern template class Ring<uint8_t>;

class ReceiveRing : public Ring<uint16_t> {
public:
    // Moves the data bytes at the front, up to the first error entry, into
    // out; returns how many.
    size_t TakeData(uint8_t* out, size_t count);
    // Drops the error entries at the front, up to the first data byte, and
    // ORs their CE_ bits into *bits; returns how many.
    size_t TakeErrors(size_t count, uint16_t* bits);

private:
    uint16_t PopFront();
};

class TransmitRing : public Ring<uint8_t> {
public:
    // The oldest queued bytes that lie in one piece (for one write()).
    const uint8_t* Front(size_t* length) const;
    // Forgets the n oldest bytes (the kernel took them).
    void Drop(size_t n);
};

}  // namespace platform::comm
