#include "cli/BreachList.h"

#include <fcntl.h>
#include <nettle/sha1.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "cli/CliError.h"

namespace cli {

namespace {

// After this many interpolated steps a lookup halves the range instead:
// a file that is not uniform still ends in a bounded number of reads.
constexpr int kInterpolatedSteps = 8;

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

struct Line {
    Sha1Digest digest;
    uint64_t count = 0;
};

// "HASH:COUNT" with its line end taken off; nothing when malformed.
std::optional<Line> ParseLine(std::string_view text) {
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (text.size() < 42 || text.size() > 62 || text[40] != ':')
        return std::nullopt;
    Line line;
    for (size_t i = 0; i < 20; ++i) {
        const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        line.digest[i] = static_cast<uint8_t>(high << 4 | low);
    }
    for (size_t i = 41; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || line.count > (UINT64_MAX - 9) / 10)
            return std::nullopt;
        line.count = line.count * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return line;
}

// The digest's first 8 bytes as a fraction of the whole hash space.
long double Fraction(const Sha1Digest& digest) {
    uint64_t high = 0;
    for (size_t i = 0; i < 8; ++i)
        high = high << 8 | digest[i];
    return static_cast<long double>(high) / 18446744073709551616.0L;
}

}  // namespace

Sha1Digest Sha1Of(std::string_view text) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    Sha1Digest digest;
    sha1_digest(&context, digest.size(), digest.data());
    return digest;
}

BreachList::BreachList(const std::string& path) : path_(path) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        throw CliError(kExitUsage, "--hibp: " + path + " cannot be read as a file");
    }
    size_ = static_cast<uint64_t>(info.st_size);
}

BreachList::~BreachList() {
    if (fd_ >= 0)
        close(fd_);
}

uint64_t BreachList::Count(const Sha1Digest& digest) {
    // [low, high): whole lines, every one above the lines before low and
    // below the lines from high on. lowKey and highKey bound the hashes in it.
    uint64_t low = 0, high = size_;
    long double lowKey = 0, highKey = 1;
    const long double target = Fraction(digest);
    std::vector<char> block(kBlock);
    auto malformed = [&] {
        return CliError(kExitBadInput,
                        path_ + ": not a list of HASH:COUNT lines ordered by hash (at byte " +
                            std::to_string(low) + ")");
    };
    for (int step = 0; low < high; ++step) {
        uint64_t start = low;
        if (high - low > kBlock) {
            uint64_t guess = low + (high - low) / 2;
            if (step < kInterpolatedSteps && highKey > lowKey) {
                const long double at = (target - lowKey) / (highKey - lowKey);
                guess = low + static_cast<uint64_t>(std::clamp(at, 0.0L, 1.0L) *
                                                    static_cast<long double>(high - low));
            }
            start = std::clamp<uint64_t>(guess > kBlock / 2 ? guess - kBlock / 2 : 0, low,
                                         high - kBlock);
        }
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kBlock, high - start));
        ssize_t got = -1;
        do
            got = pread(fd_, block.data(), length, static_cast<off_t>(start));
        while (got < 0 && errno == EINTR);
        ++reads_;
        if (got != static_cast<ssize_t>(length))
            throw CliError(kExitBadInput, path_ + ": cannot be read");
        // The whole lines of the block: from the first line start (the
        // block's start when it is low) to the last line end (or high).
        const std::string_view text(block.data(), length);
        size_t first = 0;
        if (start > low) {
            first = text.find('\n');
            if (first == std::string_view::npos)
                throw malformed();
            ++first;
        }
        const bool toEnd = start + length == high;
        std::optional<Line> firstLine, lastLine;
        uint64_t firstAt = start + first, afterLast = firstAt;
        for (size_t at = first; at < length;) {
            size_t end = text.find('\n', at);
            if (end == std::string_view::npos) {
                if (!toEnd)
                    break;  // a line cut by the block's end
                end = length;
            }
            const std::optional<Line> line = ParseLine(text.substr(at, end - at));
            if (!line || (lastLine && line->digest < lastLine->digest))
                throw malformed();
            if (line->digest == digest)
                return line->count;
            if (!firstLine)
                firstLine = line;
            lastLine = line;
            at = end + 1;
            afterLast = start + std::min(at, length);
        }
        if (!firstLine)
            throw malformed();
        if (digest < firstLine->digest) {
            if (start == low)
                return 0;  // below the first line of the range
            high = firstAt;
            highKey = Fraction(firstLine->digest);
        } else if (digest > lastLine->digest) {
            if (afterLast >= high)
                return 0;
            low = afterLast;
            lowKey = Fraction(lastLine->digest);
        } else {
            return 0;  // between two lines of the block
        }
    }
    return 0;
}

}  // namespace cli
