// Builds one record body in the layout of model/FORMAT.md. The writer owns
// its growing buffer; Data() stays valid until the next write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class RecordWriter {
public:
    // Strings longer than this are written as their first kMaxString units.
    static constexpr size_t kMaxString = 255;

    RecordWriter() = default;
    // Wipes the buffer (it may have held secrets).
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    RecordWriter(RecordWriter&& other) noexcept
        : data_(std::move(other.data_)), length_(other.length_), capacity_(other.capacity_) {
        other.length_ = other.capacity_ = 0;
    }
    RecordWriter& operator=(RecordWriter&& other) noexcept;

    // Every write returns false (and writes nothing) when memory runs out.
    bool WriteU16(uint16_t value) { return PutLittle(value); }
    bool WriteByte(uint8_t value) { return PutLittle(value); }
    bool WriteU32(uint32_t value) { return PutLittle(value); }
    bool WriteU64(uint64_t value) { return PutLittle(value); }
    // Format 3 text: a uint16 count, then the units; false (nothing written)
    // for a text longer than 65535 units, which no caller may cut silently.
    bool WriteText(std::u16string_view text);
    bool WriteBytes(const void* data, size_t count);
    // Count byte, 0xAB when the characters would start at an odd offset, then
    // the characters little-endian; an empty string is the single byte 0.
    bool WriteString(std::u16string_view text);

    // Overwrites the four bytes at `at` (written already) with value: a
    // length known only once what it counts is written.
    void PatchU32(size_t at, uint32_t value) {
        for (size_t i = 0; i < 4; ++i)
            data_[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    // Drops the first count bytes (wiped), keeping the rest: for a writer
    // whose bytes are handed on as they are made.
    void Consume(size_t count);

    // Empties the writer for the next record, keeping its buffer. The old
    // bytes stay in it until overwritten: a caller that wrote secrets wipes
    // Data() for Length() bytes first.
    void Clear() { length_ = 0; }

    const uint8_t* Data() const { return data_.get(); }
    size_t Length() const { return length_; }

    // Room for more bytes ahead of writing them (false when memory runs
    // out); the bytes written so far move along, and the buffer they leave is
    // wiped.
    bool Reserve(size_t more) { return capacity_ - length_ >= more || Grow(more); }

private:
    bool Grow(size_t more);
    // The units little-endian; the room is reserved already.
    void PutUnits(const char16_t* units, size_t count);

    // Every write is a few bytes: inline, with one check for room.
    template <typename T>
    bool PutLittle(T value) {
        if (!Reserve(sizeof(T)))
            return false;
        uint8_t* at = data_.get() + length_;
        for (size_t i = 0; i < sizeof(T); ++i)
            at[i] = static_cast<uint8_t>(value >> (8 * i));
        length_ += sizeof(T);
        return true;
    }

    std::unique_ptr<uint8_t[]> data_;
    size_t length_ = 0;
    size_t capacity_ = 0;
};
