// Lookups in a list of breached password hashes: a synthetic sorted file of
// 1 GB (ZAFORA_BENCH_HIBP_MB sets another size) made in the temporary
// folder, then lookups of listed and unlisted hashes, cold (the file's pages
// dropped from the cache before each one) and warm. Reports the blocks read
// per lookup (mean and most: the goal is at most 4 on average and 40 at
// most) and the time per lookup (median and spread).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cli/BreachList.h"

namespace {

using cli::Sha1Digest;

// Sorted uniform digests written as HASH:COUNT lines until `bytes`; every
// 1000th digest is kept for the lookups.
std::vector<Sha1Digest> MakeList(const std::string& path, uint64_t bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    const uint64_t lines = bytes / 50;
    // Sorted uniform values as a real list has them (with its clusters and
    // gaps): the order statistics of uniform draws, made one after the other
    // as running sums of exponential spacings over their total, which a
    // first pass with the same seed works out.
    std::exponential_distribution<long double> spacing(1);
    std::mt19937_64 random(7);
    long double total = 0;
    for (uint64_t i = 0; i <= lines; ++i)
        total += spacing(random);
    random.seed(7);
    long double sum = 0;
    std::vector<Sha1Digest> kept;
    char line[64];
    for (uint64_t i = 0; i < lines; ++i) {
        sum += spacing(random);
        Sha1Digest d;
        const uint64_t high =
            static_cast<uint64_t>(std::min(sum / total, 0.9999999999L) * 18446744073709551616.0L);
        for (int b = 0; b < 8; ++b)
            d[b] = static_cast<uint8_t>(high >> (56 - 8 * b));
        const uint64_t low = i * 0x9E3779B97F4A7C15ull;
        for (int b = 8; b < 20; ++b)
            d[b] = static_cast<uint8_t>(low >> (8 * (b % 8)));
        int n = 0;
        for (uint8_t byte : d)
            n += std::snprintf(line + n, sizeof line - n, "%02X", byte);
        n += std::snprintf(line + n, sizeof line - n, ":%llu\r\n",
                           static_cast<unsigned long long>(i % 5000 + 1));
        std::fwrite(line, 1, static_cast<size_t>(n), file);
        if (i % 1000 == 0)
            kept.push_back(d);
    }
    std::fclose(file);
    return kept;
}

void DropCache(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

void Report(const char* name, std::vector<double>& micros, std::vector<uint64_t>& reads) {
    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (uint64_t r : reads)
        sum += static_cast<double>(r);
    const size_t n = micros.size();
    std::printf(
        "%-14s lookups %zu  reads mean %.2f most %llu  time median %.1f us, p10 %.1f, p90 %.1f\n",
        name, n, sum / static_cast<double>(n),
        static_cast<unsigned long long>(*std::max_element(reads.begin(), reads.end())),
        micros[n / 2], micros[n / 10], micros[n * 9 / 10]);
}

}  // namespace

int main() {
    const char* megabytes = std::getenv("ZAFORA_BENCH_HIBP_MB");
    const uint64_t bytes = (megabytes ? std::strtoull(megabytes, nullptr, 10) : 1024) << 20;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/zafora-hibp-bench.txt";
    std::printf("making %llu MB at %s\n", static_cast<unsigned long long>(bytes >> 20),
                path.c_str());
    const std::vector<Sha1Digest> listed = MakeList(path, bytes);
    std::mt19937 random(11);
    std::vector<Sha1Digest> absent(std::min<size_t>(listed.size(), 2000));
    for (Sha1Digest& d : absent)
        for (uint8_t& b : d)
            b = static_cast<uint8_t>(random());
    const size_t count = std::min<size_t>(listed.size(), 2000);
    for (const bool cold : {true, false}) {
        // Listed and unlisted lookups interleaved, one after the other.
        std::vector<double> micros[2];
        std::vector<uint64_t> reads[2];
        cli::BreachList list(path);
        for (size_t i = 0; i < count; ++i)
            for (int kind = 0; kind < 2; ++kind) {
                const Sha1Digest& d = kind == 0 ? listed[i * listed.size() / count] : absent[i];
                if (cold)
                    DropCache(path);
                const uint64_t before = list.Reads();
                const auto start = std::chrono::steady_clock::now();
                const uint64_t seen = list.Count(d);
                const auto end = std::chrono::steady_clock::now();
                if ((kind == 0) != (seen > 0))
                    std::printf("wrong answer at lookup %zu\n", i);
                micros[kind].push_back(
                    std::chrono::duration<double, std::micro>(end - start).count());
                reads[kind].push_back(list.Reads() - before);
            }
        Report(cold ? "cold listed" : "warm listed", micros[0], reads[0]);
        Report(cold ? "cold unlisted" : "warm unlisted", micros[1], reads[1]);
    }
    std::remove(path.c_str());
    return 0;
}
