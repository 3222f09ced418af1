// The offline list of breached passwords: one line per password, the SHA-1
// of its UTF-8 text in 40 hexadecimal digits, ':' and how often it was seen
// ("HASH:COUNT", lines ending in LF or CR LF), ordered by hash. The file is
// tens of gigabytes, so it is never read whole: SHA-1 values are uniform,
// so a hash tells where its line lies in the file, and each lookup seeks
// there (interpolation search over byte offsets), reading one block at a
// time until the block holds the place of the hash.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

using Sha1Digest = std::array<uint8_t, 20>;

// SHA-1 of text (nettle).
Sha1Digest Sha1Of(std::string_view text);

class BreachList {
public:
    // The block read at each step.
    static constexpr size_t kBlock = 4096;

    // Opens the file read-only; exit 64 naming it when it cannot be opened
    // or is no regular file.
    explicit BreachList(const std::string& path);
    ~BreachList();
    BreachList(const BreachList&) = delete;
    BreachList& operator=(const BreachList&) = delete;

    // How often the password of this digest was seen; 0 when it is not
    // listed. Exit 65 naming the file when a block read is not lines of
    // HASH:COUNT in order, or the file cannot be read.
    uint64_t Count(const Sha1Digest& digest);
    // Blocks read so far.
    uint64_t Reads() const { return reads_; }

private:
    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t reads_ = 0;
};

}  // namespace cli
