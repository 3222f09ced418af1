/*
 * Encodes and decodes the fixed-size replica record and reads and writes it as a file beside the
 * safe. Encode places each field at a fixed offset and ends with an 8-byte BLAKE2b checksum over
 * everything before it. Decode accepts only a matching magic, a version whose length agrees, and a
 * matching checksum. WriteReplicaFile replaces the file by way of a temporary copy. ReplicaForSafe
 * uses the file and the safe's save counter to decide whether to keep the stored identity or start
 * a new one.
 */
#include "model/ReplicaFile.h"

#include <sodium.h>

#include <cstring>

#include "platform/system/FileApi.h"

namespace {

constexpr uint8_t kMagic[4] = {'Z', 'R', 'E', 'P'};
constexpr uint16_t kVersion = 2;

void PutLittle(uint8_t* at, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLittle(const uint8_t* at, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value |= uint64_t{at[i]} << (8 * i);
    return value;
}

// Over every byte before the checksum, which ends the file.
bool Checksum(const uint8_t* data, size_t size, uint8_t (&out)[8]) {
    // sodium_init may be called more than once; a negative result or a failed hash returns false.
    return sodium_init() >= 0 &&
           crypto_generichash(out, sizeof out, data, size - 8, nullptr, 0) == 0;
}

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool Close() {
        const bool ok = CloseHandle(handle_) != FALSE;
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE handle_;
};

}  // namespace

std::array<uint8_t, ReplicaFile::kSize> ReplicaFile::Encode() const {
    std::array<uint8_t, kSize> bytes{};
    std::memcpy(bytes.data(), kMagic, 4);
    PutLittle(bytes.data() + 4, kVersion, 2);
    std::memcpy(bytes.data() + 6, replica.bytes.data(), 16);
    PutLittle(bytes.data() + 22, lastBundle, 8);
    PutLittle(bytes.data() + 30, saveCounter, 4);
    std::memcpy(bytes.data() + 34, bundleDigest.data(), 16);
    std::memcpy(bytes.data() + 50, keyId.data(), 16);
    PutLittle(bytes.data() + 66, keyClock, 8);
    uint8_t sum[8];
    // When hashing fails, the last eight bytes stay zero.
    if (Checksum(bytes.data(), kSize, sum))
        std::memcpy(bytes.data() + kSize - 8, sum, 8);
    return bytes;
}

std::optional<ReplicaFile> ReplicaFile::Decode(const uint8_t* data, size_t size) {
    uint8_t sum[8];
    // Six bytes are needed before the version can be read.
    if (!data || size < 6 || std::memcmp(data, kMagic, 4) != 0)
        return std::nullopt;
    const uint64_t version = GetLittle(data + 4, 2);
    // Version 1 has 34 field bytes followed by the checksum at 34..41, 42 bytes in all. Version 2
    // adds 40 bytes of digest, key id and clock, which moves the checksum to 74..81 and makes 82.
    if (!((version == 1 && size == kSizeVersion1) || (version == 2 && size == kSize)) ||
        !Checksum(data, size, sum) || std::memcmp(sum, data + size - 8, 8) != 0)
        return std::nullopt;
    ReplicaFile file;
    std::memcpy(file.replica.bytes.data(), data + 6, 16);
    file.lastBundle = GetLittle(data + 22, 8);
    file.saveCounter = static_cast<uint32_t>(GetLittle(data + 30, 4));
    // A version 1 file leaves bundleDigest and keyId all zero and keyClock 0.
    if (version == 2) {
        std::memcpy(file.bundleDigest.data(), data + 34, 16);
        std::memcpy(file.keyId.data(), data + 50, 16);
        file.keyClock = GetLittle(data + 66, 8);
    }
    return file;
}

std::u16string ReplicaFilePath(const std::u16string& path) {
    return path + u".rep";
}

std::optional<ReplicaFile> ReadReplicaFile(const std::u16string& file) {
    FileHandle handle(CreateFile(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // One byte more than the file may hold tells a longer file from a whole one.
    uint8_t bytes[ReplicaFile::kSize + 1];
    DWORD read = 0, total = 0;
    // Stops when the buffer is full, a read fails or a read returns no bytes. The total read so
    // far is what Decode judges, so a read cut short is treated like a short file.
    while (total < sizeof bytes &&
           ReadFile(handle.get(), bytes + total, sizeof bytes - total, &read, nullptr) && read > 0)
        total += read;
    return ReplicaFile::Decode(bytes, total);
}

bool WriteReplicaFile(const std::u16string& file, const ReplicaFile& replica) {
    const std::u16string temporary = file + u".tmp";
    const auto bytes = replica.Encode();
    bool written = false;
    {
        FileHandle handle(
            CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (handle.get() == INVALID_HANDLE_VALUE)
            return false;
        DWORD done = 0;
        // Close runs inside the condition so that a failed close counts as a failed write. It also
        // marks the handle closed, so the destructor does not close it a second time.
        written = WriteFile(handle.get(), bytes.data(), bytes.size(), &done, nullptr) &&
                  done == bytes.size() && FlushFileBuffers(handle.get()) && handle.Close();
    }
    // The handle's scope has ended here, so the temporary file is closed before it is renamed or
    // deleted.
    if (written && MoveFileEx(temporary.c_str(), file.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFile(temporary.c_str());
    return false;
}

ReplicaFile ReplicaForSafe(const std::u16string& path, uint32_t saveCounter, bool* renewed) {
    std::optional<ReplicaFile> file = ReadReplicaFile(ReplicaFilePath(path));
    // Equal counters keep the file; only a strictly lower save counter starts a new identity. The
    // new replica takes lastBundle 0 and a zero bundleDigest from the member defaults.
    const bool fresh = !file || saveCounter < file->saveCounter;
    if (renewed)
        *renewed = fresh;
    if (!fresh)
        return *file;
    ReplicaFile replica;
    replica.replica = Identity::Random();
    replica.saveCounter = saveCounter;
    // What the file knew of the sync key still holds for the key it names.
    if (file) {
        replica.keyId = file->keyId;
        replica.keyClock = file->keyClock;
    }
    return replica;
}
