// The receive and transmit rings of the serial driver.
#include "platform/serial/comm_rings.h"

#include <algorithm>

#include "platform/serial/comm_termios.h"

namespace platform::comm {

void ReceiveRing::Reset(size_t capacity) {
    entries_.assign(capacity, 0);
    Clear();
}

void ReceiveRing::Clear() {
    head_ = 0;
    count_ = 0;
}

// The ring's index after `at`: a compare, not a division, for every entry.
size_t ReceiveRing::Next(size_t at) const {
    return at + 1 == entries_.size() ? 0 : at + 1;
}

// Takes the front entry off; a ring that empties starts again at its first
// entry, so the next pushes lie in one piece.
uint16_t ReceiveRing::PopFront() {
    uint16_t entry = entries_[head_];
    head_ = Next(head_);
    if (--count_ == 0) {
        head_ = 0;
    }
    return entry;
}

size_t ReceiveRing::Push(const uint16_t* entries, size_t n) {
    size_t taken = std::min(n, Free());
    if (taken == 0) {
        return 0;
    }
    size_t tail = (head_ + count_) % entries_.size();
    for (size_t i = 0; i < taken; ++i) {
        entries_[tail] = entries[i];
        tail = Next(tail);
    }
    count_ += taken;
    return taken;
}

size_t ReceiveRing::TakeData(uint8_t* out, size_t count) {
    size_t moved = 0;
    while (moved < count && count_ > 0 && !(entries_[head_] & kLineErrorEntry)) {
        out[moved++] = static_cast<uint8_t>(PopFront());
    }
    return moved;
}

size_t ReceiveRing::TakeErrors(size_t count, uint16_t* bits) {
    size_t dropped = 0;
    while (dropped < count && count_ > 0 && (entries_[head_] & kLineErrorEntry)) {
        *bits |= static_cast<uint16_t>(PopFront() & ~kLineErrorEntry);
        ++dropped;
    }
    return dropped;
}

void TransmitRing::Reset(size_t capacity) {
    bytes_.assign(capacity, 0);
    Clear();
}

void TransmitRing::Clear() {
    head_ = 0;
    count_ = 0;
}

size_t TransmitRing::Push(const uint8_t* bytes, size_t n) {
    size_t taken = std::min(n, Free());
    for (size_t i = 0; i < taken; ++i) {
        bytes_[(head_ + count_) % bytes_.size()] = bytes[i];
        ++count_;
    }
    return taken;
}

const uint8_t* TransmitRing::Front(size_t* length) const {
    *length = std::min(count_, bytes_.size() - head_);
    return bytes_.data() + head_;
}

void TransmitRing::Drop(size_t n) {
    n = std::min(n, count_);
    if (n == 0) {
        return;
    }
    head_ = (head_ + n) % bytes_.size();
    count_ -= n;
    if (count_ == 0) {
        head_ = 0;
    }
}

}  // namespace platform::comm
