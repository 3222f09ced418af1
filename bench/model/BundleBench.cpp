// model_bundle_bench [rounds] [cards]: writing the sync bundle of a safe of
// 10,000 cards as a sync writes it (sealed into a temporary file of the sync
// folder while it is made, flushed, renamed, the folder flushed) against
// writing the same number of bytes once with one flush, the rename and the
// folder's flush: what sealing and framing the payload add to the plain write
// a bundle cannot avoid. The two alternate step by step in $ZAFORA_BENCH_DIR
// (default: the working directory); medians and spread are printed. The
// seal alone (into memory) is timed apart, as is the key's stretch, made once
// per password, never per bundle, at the engine's default cost.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/arkstore/Series.h"
#include "bench/model/BenchImage.h"
#include "model/sync/Bundle.h"
#include "model/sync/BundleFolder.h"

namespace {

using benchimage::Numbered;

constexpr uint32_t kStretchPasses = 2;  // the engine's default cost
constexpr uint32_t kStretchMemoryKiB = 256 * 1024;

// Web logins of four fields and a note in folders of 100; every tenth card
// has a version of history.
merge::SafeImage Safe(int cards) {
    merge::SafeImage image;
    image.meta.lineage = Numbered(1, 9);
    const Stamp made = Stamp::FromMillis(1'800'000'000'000ull, 1);
    for (int c = 0; c < cards; ++c) {
        const uint32_t f = static_cast<uint32_t>(c / 100);
        if (c % 100 == 0) {
            merge::ImageFolder folder;
            folder.body.identity = Numbered(f, 1);
            folder.body.name = u"Folder " + std::u16string(1, static_cast<char16_t>(u'A' + f % 26));
            folder.body.nameStamp = made;
            image.folders[folder.body.identity] = folder;
        }
        merge::ImageCard card = benchimage::WebLogin(static_cast<uint32_t>(c), f, made,
                                                     u"value " + std::u16string(12, u'x'));
        card.body.note.value = u"a note of a few words";
        if (c % 10 == 0) {
            const FiledCard before{card.body, card.folder};
            card.body.fields[2].value = u"changed";
            card.body.fields[2].stamp = Stamp{made.clock + 1, 1};
            card.history.Add(*CloseVersion(before, FiledCard{card.body, card.folder},
                                           card.body.fields[2].stamp));
        }
        image.cards[card.body.identity] = std::move(card);
    }
    return image;
}

// bytes to temp in one write, flushed, renamed over target, the folder
// flushed.
bool WriteDurably(const std::vector<uint8_t>& bytes, const std::string& folder,
                  const std::string& name) {
    const std::string temp = folder + "/." + name + ".tmp", target = folder + "/" + name;
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
              fsync(fd) == 0;
    ok = close(fd) == 0 && ok && rename(temp.c_str(), target.c_str()) == 0;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && fsync(dir) == 0;
    if (dir >= 0)
        close(dir);
    return ok;
}

void Print(const bench::Series& s) {
    std::printf("%-34s median %8.1f ms  (p10 %8.1f, p90 %8.1f)\n", s.name.c_str(), s.At(0.5),
                s.At(0.1), s.At(0.9));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    const int cards = argc > 2 ? std::atoi(argv[2]) : 10'000;
    const char* dirEnv = std::getenv("ZAFORA_BENCH_DIR");
    const std::string folder =
        (std::filesystem::path(dirEnv ? dirEnv : ".") / "bundle_bench").string();
    std::filesystem::create_directories(folder);

    const merge::SafeImage image = Safe(cards);
    SyncKey key;
    if (rounds < 1 || !key.Generate())
        return 1;
    bundles::BundleHeader header;
    header.lineage = image.meta.lineage;
    header.replica = Numbered(7, 8);
    header.number = 1;
    header.writtenAt = 1'800'000'000'000ull;
    header.keyId = bundles::KeyIdOf(key);
    header.device = u"bench";

    bench::Series stretch{"key stretch (once per password)", {}};
    for (int i = 0; i < 3; ++i) {
        const auto start = bench::Clock::now();
        auto wrap = bundles::WrapKey(key, header.keyId, 0, u"a long enough master password",
                                     kStretchPasses, kStretchMemoryKiB);
        stretch.ms.push_back(bench::Ms(start));
        if (!wrap)
            return 1;
        header.wrap = *wrap;
    }

    const auto first = bundles::SealBundle(header, key, image);
    if (!first)
        return 1;
    const std::vector<uint8_t> plain(first->size(), 0x5A);
    safesync::DiskBundleFolder sync(folder);
    const std::string name = safesync::BundleName(header.replica);
    bench::Series bundle{"bundle written as a sync does", {}},
        seal{"the seal alone, in memory", {}}, raw{"same bytes: write + flush + rename", {}};
    for (int round = 0; round < rounds; ++round) {
        for (int step = 0; step < 2; ++step) {
            const auto start = bench::Clock::now();
            if ((round + step) % 2 == 0) {
                header.number = static_cast<uint64_t>(round) + 1;
                const bool written = sync.Write(
                    name,
                    [&](const safesync::BundleFolder::Sink& sink) {
                        return bundles::SealBundleTo(header, key, image, sink);
                    },
                    [] { return true; });
                bundle.ms.push_back(bench::Ms(start));
                if (!written)
                    return 1;
                const auto sealStart = bench::Clock::now();
                if (!bundles::SealBundle(header, key, image))
                    return 1;
                seal.ms.push_back(bench::Ms(sealStart));
            } else {
                if (!WriteDurably(plain, folder, "plain.bin"))
                    return 1;
                raw.ms.push_back(bench::Ms(start));
            }
        }
    }
    std::filesystem::remove_all(folder);

    std::printf("%d cards, a bundle of %.1f MiB; %d rounds\n", cards,
                static_cast<double>(first->size()) / (1 << 20), rounds);
    for (const bench::Series* s : {&bundle, &seal, &raw, &stretch})
        Print(*s);
    std::printf("bundle / plain write: %.2f (goal: at most 2)\n", bundle.At(0.5) / raw.At(0.5));
    return 0;
}
