// The receive and transmit rings of the serial driver.
#include "platform/serial/comm_rings.h"

#include <algorithm>

#include "platform/serial/comm_termios.h"

namespace platform::comm {

template <typename Entry>
void Ring<Entry>::Reset(size_t capacity) {
    entries_.assign(capacity, 0);
    Clear();
}

template <typename Entry>
void Ring<Entry>::Clear() {
    head_ = 0;
    count_ = 0;
}

// The ring's index after `at`: a compare, not a division, for every entry.
template <typename Entry>
size_t Ring<Entry>::Next(size_t at) const {
    return at + 1 == entries_.size() ? 0 : at + 1;
}

template <typename Entry>
size_t Ring<Entry>::Push(const Entry* entries, size_t n) {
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

template class Ring<uint16_t>;
template class Ring<uint8_t>;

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

const uint8_t* TransmitRing::Front(size_t* length) const {
    *length = std::min(count_, entries_.size() - head_);
    return entries_.data() + head_;
}

void TransmitRing::Drop(size_t n) {
    n = std::min(n, count_);
    if (n == 0) {
        return;
    }
    head_ = (head_ + n) % entries_.size();
    count_ -= n;
    if (count_ == 0) {
        head_ = 0;
    }
}

}  // namespace platform::comm
