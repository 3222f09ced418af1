// arkstore_unlock_bench: what a password costs. Interleaved, attempt by
// attempt, in one run: an unlock of a real database through libArkstore.so
// (open + right password), a wrong-password attempt, and one bare Argon2id
// stretch of the same cost through Crypt. Prints medians and the spread
// (10th and 90th percentile) in milliseconds, and the ratios of medians.
//
//   arkstore_unlock_bench [rounds] [records]   (defaults 15 and 1000)
//
// The database lives in $ARKSTORE_BENCH_DIR or the working directory.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Series.h"
#include "arkstore/Arkstore.h"
#include "arkstore/crypto/KeyWrap.h"
#include "crypt/Crypt.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Series;

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const int records = argc > 2 ? std::atoi(argv[2]) : 1000;
    const char* where = std::getenv("ARKSTORE_BENCH_DIR");
    // Adding the process id gives each run its own folder, which is removed again after the
    // rounds.
    const std::string dir =
        std::string(where ? where : ".") + "/unlock-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string base = dir + "/safe";
    // Each byte of base becomes one UTF-16 unit, so only single-byte characters keep their
    // meaning.
    const std::u16string path(base.begin(), base.end());
    constexpr uint32_t kType = 0x5A415246;
    const char16_t* password = u"a long enough master password";

    {
        std::unique_ptr<MArkDatabase> db(ArkCreateDatabase());
        if (db->Initialize() != 0 || db->Create(path.c_str(), kType, u"Bench", 1, 256) != 0 ||
            db->SetPassword(password) != 0) {
            std::fprintf(stderr, "cannot create %s\n", base.c_str());
            return 1;
        }
        db->BeginBatch();
        const std::string text(300, 'x');
        for (int i = 0; i < records; ++i) {
            uint32_t id = 0;
            db->AddRecord(0, text.data(), 300, &id, 0);
        }
        db->EndBatch();
    }

    Series unlock{"unlock (open + right password)", {}};
    Series wrong{"wrong password (open + check)", {}};
    Series stretch{"one Argon2id stretch, same cost", {}};
    std::vector<uint8_t> bytes;
    // This builds the password's UTF-16 little-endian bytes: 'a' (0x61) gives 0x61 then 0x00.
    for (const char16_t* c = password; *c; ++c) {
        bytes.push_back(static_cast<uint8_t>(*c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(*c >> 8));
    }
    // The salt's first three bytes are 1, 2 and 3 and the rest are zero; it does not come from the
    // database, and the stretch's cost alone is compared.
    const uint8_t salt[16] = {1, 2, 3};
    for (int round = 0; round < rounds; ++round) {
        // The time includes creating the engine, Initialize, Open, CheckPassword and the
        // destructor, because the scope ends before Ms is called.
        auto t = Clock::now();
        {
            std::unique_ptr<MArkDatabase> db(ArkCreateDatabase());
            if (db->Initialize() != 0 || db->Open(path.c_str(), kType) != 0 ||
                db->CheckPassword(password) != 1) {
                std::fprintf(stderr, "unlock failed\n");
                return 1;
            }
        }
        unlock.ms.push_back(Ms(t));

        uint8_t material[56];
        t = Clock::now();
        // Both cost arguments are the constants the engine builds with, so this stretch costs what
        // an unlock's does.
        CryptStretchPassword(bytes.data(), static_cast<int32_t>(bytes.size()), salt,
                             ark::kBuildPasses, ark::kBuildMemoryKiB, material);
        stretch.ms.push_back(Ms(t));

        t = Clock::now();
        {
            std::unique_ptr<MArkDatabase> db(ArkCreateDatabase());
            if (db->Initialize() != 0 || db->Open(path.c_str(), kType) != 0 ||
                db->CheckPassword(u"not the password") != 0) {
                std::fprintf(stderr, "wrong password accepted\n");
                return 1;
            }
        }
        wrong.ms.push_back(Ms(t));
    }
    std::filesystem::remove_all(dir);

    std::printf("%d rounds, %d records, Argon2id %u passes over %u MiB\n", rounds, records,
                ark::kBuildPasses, ark::kBuildMemoryKiB / 1024);
    std::printf("%-34s %10s %10s %10s\n", "", "median", "p10", "p90");
    for (const Series* s : {&unlock, &wrong, &stretch}) {
        std::printf("%-34s %10.1f %10.1f %10.1f\n", s->name.c_str(), s->At(0.5), s->At(0.1),
                    s->At(0.9));
    }
    // A ratio near 1 means the password stretch accounts for nearly all of the unlock's time.
    std::printf("unlock / stretch: %.2f, wrong password / stretch: %.2f\n",
                unlock.At(0.5) / stretch.At(0.5), wrong.At(0.5) / stretch.At(0.5));
    return 0;
}
