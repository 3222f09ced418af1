// Bounds-checked little-endian reading of resource bytes (internal to the
// resource parsers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Reads little-endian 16- and 32-bit values and length-prefixed UTF-16 text from a byte range,
// advancing an offset that never passes the end. A read that would go past the end returns false
// instead; a failed U16 leaves the offset where it was.
class ResourceCursor {
public:
    // A null data pointer gives an empty range, so every read fails.
    ResourceCursor(const void* data, size_t size)
        : bytes_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

    bool U16(uint16_t& v) {
        if (size_ - at_ < 2)
            return false;
        v = static_cast<uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return true;
    }
    bool I16(int16_t& v) {
        uint16_t u = 0;
        if (!U16(u))
            return false;
        v = static_cast<int16_t>(u);
        return true;
    }
    bool U32(uint32_t& v) {
        uint16_t lo = 0, hi = 0;
        if (!U16(lo) || !U16(hi))
            return false;
        v = lo | (static_cast<uint32_t>(hi) << 16);
        return true;
    }
    // A 16-bit length, then that many UTF-16 units.
    bool Text(std::u16string& text) {
        uint16_t length = 0;
        // The length is checked against the units left, so the loop's reads cannot fail and go
        // unchecked. A failed check leaves the cursor past the length word.
        if (!U16(length) || (size_ - at_) / 2 < length)
            return false;
        text.resize(length);
        for (auto& c : text) {
            uint16_t unit = 0;
            U16(unit);
            c = static_cast<char16_t>(unit);
        }
        return true;
    }
    bool AtEnd() const { return at_ == size_; }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace platform
