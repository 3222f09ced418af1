// model_upgrade_bench: the upgrade of a safe of the earlier format against a
// password change (a re-key) of the same safe, interleaved round by round,
// both with the cheapest stretch. Each round copies the same old safe twice
// and times, in alternating order:
//   upgrade: open + the unlock that upgrades (check pass, new safe, switch)
//   re-key:  open + the unlock + ChangePassword
// Prints medians and the spread (10th and 90th percentile) in ms and the
// ratio of the medians. The program's next step, reading the folders and
// cards (LoadFolders), is timed apart after each: a cost the operation only
// put off would show there.
//
//   model_upgrade_bench [rounds] [cards]   (defaults 5 and 10000)
//
// The safes live in $ZAFORA_BENCH_DIR or the working directory.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchSafe.h"
#include "bench/arkstore/Series.h"
#include "platform/system/DevicePaths.h"
#include "resources/ProgramResources.h"

using bench::Clock;
using bench::Ms;
using bench::Series;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int cards = argc > 2 ? std::atoi(argv[2]) : 10000;
    const char* where = std::getenv("ZAFORA_BENCH_DIR");
    const std::string dir =
        std::string(where ? where : ".") + "/upgrade-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    platform::SetDeviceFolder(dir);
    setenv("ZAFORA_TIMEZONE", "Europe/Berlin", 0);
    RegisterZaforaResources();

    if (!bench::MakeSafe(u"\\Old", 2, cards, [](SafeDatabase&, Card&) {})) {
        std::fprintf(stderr, "cannot make the old safe in %s\n", dir.c_str());
        return 1;
    }
    Series upgrade{"upgrade"}, rekey{"re-key"};
    Series upgradeRead{"then read"}, rekeyRead{"then read"};
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool upgrading = (round + turn) % 2 == 0;
            // Leftovers of the last round's upgrade: its kept old files.
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                if (entry.path().filename().string().rfind("Work", 0) == 0)
                    std::filesystem::remove(entry.path());
            bench::CopySafe(dir, "Old", "Work");
            auto safe = bench::CheapSafe();
            safe->SetUpgradeAtUnlock(upgrading);
            const auto start = Clock::now();
            bool ok = safe->Open(u"\\Work") && safe->CheckPassword(bench::kPassword);
            ok = ok && (upgrading ? safe->Format() == 3
                                  : safe->ChangePassword(bench::kPassword, u"another password"));
            const double ms = Ms(start);
            if (!ok) {
                std::fprintf(stderr, "round %d: the %s failed\n", round,
                             upgrading ? "upgrade" : "re-key");
                return 1;
            }
            (upgrading ? upgrade : rekey).ms.push_back(ms);
            const auto read = Clock::now();
            FolderList folders;
            if (!safe->LoadFolders(folders)) {
                std::fprintf(stderr, "round %d: reading the safe failed\n", round);
                return 1;
            }
            (upgrading ? upgradeRead : rekeyRead).ms.push_back(Ms(read));
        }
    }
    std::printf("%d cards, %d rounds (ms: median [p10, p90])\n", cards, rounds);
    for (const Series* s : {&upgrade, &upgradeRead, &rekey, &rekeyRead})
        std::printf("  %-9s %8.1f [%8.1f, %8.1f]\n", s->name.c_str(), s->At(0.5), s->At(0.1),
                    s->At(0.9));
    std::printf("  upgrade / re-key = %.2f (goal <= 2.0)\n", upgrade.At(0.5) / rekey.At(0.5));
    std::filesystem::remove_all(dir);
    return 0;
}
