/*
 * Copies a record body into a byte vector it owns and reads fields through a cursor, position_,
 * which a read moves only when it succeeds. Wider integers are built little-endian out of 16-bit
 * reads. Both string forms check the whole length before they store any character, so a record
 * that ends early leaves the cursor where it was.
 */
#include "model/RecordReader.h"

#include <cstring>

RecordReader::RecordReader(size_t size) : buffer_(size) {}

RecordReader::RecordReader(const void* data, size_t size) {
    Assign(data, size);
}

void RecordReader::Assign(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.assign(bytes, bytes + size);
    position_ = 0;
}

bool RecordReader::ReadU16(uint16_t& value) {
    if (Remaining() < 2)
        return false;
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    value = static_cast<uint16_t>(buffer_[position_] | (buffer_[position_ + 1] << 8));
    position_ += 2;
    return true;
}

bool RecordReader::ReadU8(uint8_t& value) {
    if (Remaining() < 1)
        return false;
    value = buffer_[position_++];
    return true;
}

bool RecordReader::ReadU32(uint32_t& value) {
    uint16_t low = 0, high = 0;
    if (Remaining() < 4)
        return false;
    // The check above proves both halves fit, so neither result needs testing; the bytes 01 00 02
    // 00 give 0x00020001.
    ReadU16(low);
    ReadU16(high);
    value = low | (uint32_t{high} << 16);
    return true;
}

bool RecordReader::ReadU64(uint64_t& value) {
    uint32_t low = 0, high = 0;
    if (Remaining() < 8)
        return false;
    ReadU32(low);
    ReadU32(high);
    value = low | (uint64_t{high} << 32);
    return true;
}

bool RecordReader::ReadText(std::u16string& text) {
    uint16_t count = 0;
    if (Remaining() < 2)
        return false;
    const size_t start = position_;
    ReadU16(count);
    // Dividing the remainder avoids overflow in 2 * count. With 5 bytes left after the count, a
    // count of 3 fails and the position goes back to before the count.
    if (Remaining() / 2 < count) {
        position_ = start;
        return false;
    }
    text.resize(count);
    for (char16_t& c : text) {
        c = static_cast<char16_t>(buffer_[position_] | (buffer_[position_ + 1] << 8));
        position_ += 2;
    }
    return true;
}

bool RecordReader::ReadString(std::u16string& text) {
    if (Remaining() < 1)
        return false;
    // The work uses a local offset, so every failure below leaves position_ untouched.
    size_t at = position_;
    const size_t count = buffer_[at++];
    // Parity is taken from the offset in this buffer. With the count byte at 4 the characters
    // would start at 5, so one byte is skipped and they start at 6; an empty string skips nothing.
    if (count > 0 && (at & 1) != 0)
        ++at;  // alignment byte
    if (at > buffer_.size() || (buffer_.size() - at) / 2 < count)
        return false;
    text.resize(count);
    for (size_t i = 0; i < count; ++i, at += 2)
        text[i] = static_cast<char16_t>(buffer_[at] | (buffer_[at + 1] << 8));
    position_ = at;
    return true;
}

bool RecordReader::ReadStringInto(char16_t (&buffer)[256]) {
    std::u16string text;
    if (!ReadString(text))
        return false;
    // A count byte never exceeds 255, so the text always fits.
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = u'\0';
    return true;
}

bool RecordReader::ReadBytes(void* destination, size_t count) {
    if (Remaining() < count)
        return false;
    if (count > 0)
        std::memcpy(destination, buffer_.data() + position_, count);
    position_ += count;
    return true;
}

bool RecordReader::SetPosition(size_t position) {
    if (position >= buffer_.size())
        return false;
    position_ = position;
    return true;
}
