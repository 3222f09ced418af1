/*
 * Appends little-endian fields to a heap buffer. When Reserve finds too little room, Grow replaces
 * the buffer with a larger one, and every buffer given up is wiped, as is the last one at
 * destruction. Each write reserves its whole size before it touches the buffer, so a failed write
 * leaves Length() as it was. Consume moves the unsent tail to the front for a writer whose bytes
 * are passed on as they are made.
 */
#include "model/RecordWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "secure/Wipe.h"

namespace {
constexpr size_t kGrowStep = 512;
constexpr uint8_t kAlignmentByte = 0xAB;
}  // namespace

RecordWriter::~RecordWriter() {
    if (data_)
        secure::Wipe(data_.get(), capacity_);
}

RecordWriter& RecordWriter::operator=(RecordWriter&& other) noexcept {
    if (this != &other) {
        // The buffer being replaced is wiped before it is freed, and the moved-from writer is left
        // with length and capacity 0.
        if (data_)
            secure::Wipe(data_.get(), capacity_);
        data_ = std::move(other.data_);
        length_ = other.length_;
        capacity_ = other.capacity_;
        other.length_ = other.capacity_ = 0;
    }
    return *this;
}

bool RecordWriter::Grow(size_t more) {
    if (more > SIZE_MAX / 2 - length_)
        return false;
    // Doubling: a large body (a long note, a sync bundle's payload) costs
    // O(n) copies, not O(n^2).
    const size_t needed = length_ + more;
    // Rounds up to a multiple of 512 and at least doubles the capacity. With capacity 512 and 500
    // bytes written, asking for 20 more gives max(1024, 1024) = 1024.
    const size_t rounded = (needed + kGrowStep - 1) / kGrowStep * kGrowStep;
    const size_t capacity = std::max(rounded, 2 * capacity_);
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
    if (!grown)
        return false;
    if (data_) {
        if (length_ != 0)
            std::memcpy(grown.get(), data_.get(), length_);
        secure::Wipe(data_.get(), capacity_);
    }
    data_ = std::move(grown);
    capacity_ = capacity;
    return true;
}

void RecordWriter::Consume(size_t count) {
    count = std::min(count, length_);
    if (count == 0)
        return;
    // The dropped bytes are wiped before the move and the vacated tail after it, so no copy of
    // them is left in the buffer.
    secure::Wipe(data_.get(), count);
    if (count < length_)
        std::memmove(data_.get(), data_.get() + count, length_ - count);
    length_ -= count;
    secure::Wipe(data_.get() + length_, count);
}

void RecordWriter::PutUnits(const char16_t* units, size_t count) {
    uint8_t* at = data_.get() + length_;
    if constexpr (std::endian::native == std::endian::little) {
        if (count != 0)
            std::memcpy(at, units, 2 * count);
    } else {
        for (size_t i = 0; i < count; ++i) {
            at[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
            at[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
        }
    }
    length_ += 2 * count;
}

bool RecordWriter::WriteText(std::u16string_view text) {
    if (text.size() > 0xFFFF || !Reserve(2 + 2 * text.size()))
        return false;
    PutLittle(static_cast<uint16_t>(text.size()));
    PutUnits(text.data(), text.size());
    return true;
}

bool RecordWriter::WriteBytes(const void* data, size_t count) {
    if (!Reserve(count))
        return false;
    if (count != 0)
        std::memcpy(data_.get() + length_, data, count);
    length_ += count;
    return true;
}

bool RecordWriter::WriteString(std::u16string_view text) {
    size_t count = text.size() < kMaxString ? text.size() : kMaxString;
    // Never keep half of a surrogate pair at the cut.
    if (count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
        --count;
    // An even length_ puts the count byte at an even offset, so the characters would start at an
    // odd one. At length 4 the count goes at 4, 0xAB at 5 and the characters from 6.
    const bool align = count > 0 && (length_ & 1) == 0;
    if (!Reserve(1 + (align ? 1 : 0) + 2 * count))
        return false;
    PutLittle(static_cast<uint8_t>(count));
    if (align)
        PutLittle(kAlignmentByte);
    PutUnits(text.data(), count);
    return true;
}
