#include "model/RecordWriter.h"

#include <cstring>
#include <new>

namespace {
constexpr size_t kGrowStep = 512;
constexpr uint8_t kAlignmentByte = 0xAB;
}  // namespace

bool RecordWriter::Reserve(size_t more) {
    const size_t needed = bytes_.size() + more;
    if (needed <= bytes_.capacity())
        return true;
    try {
        bytes_.reserve((needed + kGrowStep - 1) / kGrowStep * kGrowStep);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool RecordWriter::WriteU16(uint16_t value) {
    if (!Reserve(2))
        return false;
    bytes_.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    return true;
}

bool RecordWriter::WriteByte(uint8_t value) {
    if (!Reserve(1))
        return false;
    bytes_.push_back(value);
    return true;
}

bool RecordWriter::WriteU32(uint32_t value) {
    return Reserve(4) && WriteU16(static_cast<uint16_t>(value & 0xFFFF)) &&
           WriteU16(static_cast<uint16_t>(value >> 16));
}

bool RecordWriter::WriteU64(uint64_t value) {
    return Reserve(8) && WriteU32(static_cast<uint32_t>(value & 0xFFFFFFFFu)) &&
           WriteU32(static_cast<uint32_t>(value >> 32));
}

bool RecordWriter::WriteText(std::u16string_view text) {
    if (text.size() > 0xFFFF || !Reserve(2 + 2 * text.size()))
        return false;
    WriteU16(static_cast<uint16_t>(text.size()));
    for (char16_t c : text) {
        bytes_.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(c >> 8));
    }
    return true;
}

bool RecordWriter::WriteBytes(const void* data, size_t count) {
    if (!Reserve(count))
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
    return true;
}

bool RecordWriter::WriteString(std::u16string_view text) {
    size_t count = text.size() < kMaxString ? text.size() : kMaxString;
    // Never keep half of a surrogate pair at the cut.
    if (count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
        --count;
    const bool align = count > 0 && (bytes_.size() & 1) == 0;
    if (!Reserve(1 + (align ? 1 : 0) + 2 * count))
        return false;
    bytes_.push_back(static_cast<uint8_t>(count));
    if (align)
        bytes_.push_back(kAlignmentByte);
    for (size_t i = 0; i < count; ++i) {
        bytes_.push_back(static_cast<uint8_t>(text[i] & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(text[i] >> 8));
    }
    return true;
}
