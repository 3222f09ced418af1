// merge_bench: two copies of a 10,000-card safe that each changed 1,000
// cards (500 of them on both: conflicts), merged in memory, beside parsing
// both copies' card and history records into the model. The two alternate
// round by round on the same machine; medians and spread are printed. Then
// the durable write of the result into a real safe (the engine over the
// tests' in-memory files, so that the counts depend on nothing but the
// code): one batch, its writes, flushes and renames counted.
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchImage.h"
#include "CountingFiles.h"
#include "Series.h"
#include "arkstore/records/ArkDatabase.h"
#include "model/FolderList.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"
#include "model/merge/ApplyImage.h"
#include "model/merge/Merge.h"

namespace {

using benchimage::Numbered;

constexpr int kCards = 10'000;
constexpr int kChanged = 1'000;
constexpr int kRounds = 21;

using Bytes = std::vector<uint8_t>;

merge::SafeImage Common() {
    merge::SafeImage image;
    image.meta.lineage = Numbered(1, 9);
    const Stamp made = Stamp::FromMillis(1'800'000'000'000ull);
    for (uint32_t f = 0; f < 20; ++f) {
        merge::ImageFolder folder;
        folder.body.identity = Numbered(f, 1);
        folder.body.name = u"Folder " + std::u16string(1, static_cast<char16_t>(u'A' + f));
        folder.body.nameStamp = made;
        image.folders[folder.body.identity] = folder;
    }
    for (uint32_t c = 0; c < kCards; ++c) {
        merge::ImageCard card =
            benchimage::WebLogin(c, c % 20, made, u"value of card " + std::u16string(8, u'x'));
        image.cards[card.body.identity] = std::move(card);
    }
    return image;
}

// Changes kChanged cards from `first` on, each in one version.
void Change(merge::SafeImage& image, uint32_t first, uint32_t replica) {
    for (uint32_t c = first; c < first + kChanged; ++c) {
        merge::ImageCard& card = image.cards.at(Numbered(c, 0));
        const FiledCard before{card.body, card.folder};
        const Stamp now = Stamp{(1'800'000'100'000ull << 16) + c, replica};
        card.body.fields[2].value = u"changed";
        card.body.fields[2].stamp = now;
        card.history.Add(*CloseVersion(before, FiledCard{card.body, card.folder}, now));
    }
}

std::vector<Bytes> Records(const merge::SafeImage& image) {
    std::vector<Bytes> records;
    for (const auto& [identity, card] : image.cards) {
        RecordWriter writer;
        card.body.Write(writer);
        records.emplace_back(writer.Data(), writer.Data() + writer.Length());
        if (card.history.versions.empty())
            continue;
        RecordWriter history;
        card.history.Write(history);
        records.emplace_back(history.Data(), history.Data() + history.Length());
    }
    return records;
}

// What loading does per record: read it into the model's plain data.
size_t Parse(const std::vector<Bytes>& records) {
    size_t fields = 0;
    for (const Bytes& bytes : records) {
        RecordReader reader(bytes.data(), bytes.size());
        CardBody body;
        if (body.Read(reader)) {
            fields += body.fields.size();
            continue;
        }
        RecordReader again(bytes.data(), bytes.size());
        CardHistory history;
        if (history.Read(again))
            fields += history.versions.size();
    }
    return fields;
}

constexpr const char16_t* kSafe = u"\\Safe";

// A safe on `files` at the cheapest stretch (the stretch is not what is
// measured), unlocked with its meta record loaded; null when it fails.
std::unique_ptr<SafeDatabase> Unlocked(benchio::CountingFiles& files, bool create) {
    auto safe = std::make_unique<SafeDatabase>([&files]() -> MArkDatabase* {
        auto* db = new ark::ArkDatabase(&files);
        db->SetKeyCost(1, 8);
        return db;
    });
    if (create && (!safe->Create(kSafe) || !safe->SetPassword(u"pw")))
        return nullptr;
    FolderList folders;
    if (!create && (!safe->Open(kSafe) || !safe->CheckPassword(u"pw")))
        return nullptr;
    if (!safe->LoadFolders(folders))
        return nullptr;
    return safe;
}

bool Apply(SafeDatabase& safe, const merge::SafeImage& before, const merge::SafeImage& after) {
    safe.BeginBatch();
    return merge::ApplyImage(safe, before, after) && safe.EndBatch();
}

// Writes ours into a new safe, merges theirs into it as the program does
// (load, merge, one batch) and prints what the batch wrote.
int DurableWrite(merge::SafeImage ours, merge::SafeImage theirs) {
    benchio::CountingFiles files;
    auto safe = Unlocked(files, true);
    merge::SafeImage empty;
    if (!safe || merge::LoadImage(*safe, empty) != merge::LoadResult::kLoaded)
        return 1;
    ours.meta.lineage = theirs.meta.lineage = empty.meta.lineage;
    ours.meta.syncKey = empty.meta.syncKey;
    if (!Apply(*safe, empty, ours))
        return 1;
    safe.reset();
    safe = Unlocked(files, false);
    merge::SafeImage loaded;
    if (!safe || merge::LoadImage(*safe, loaded) != merge::LoadResult::kLoaded)
        return 1;
    const merge::SafeImage merged = merge::Merge(loaded, theirs).image;
    files.Reset();
    const auto start = bench::Clock::now();
    if (!Apply(*safe, loaded, merged))
        return 1;
    std::printf("durable write of the result: %.1f ms (in memory files)\n", bench::Ms(start));
    files.Print("  one batch");
    return 0;
}

}  // namespace

int main() {
    const merge::SafeImage common = Common();
    merge::SafeImage ours = common, theirs = common;
    Change(ours, 0, 1);
    Change(theirs, kChanged / 2, 2);
    const std::vector<Bytes> ourRecords = Records(ours), theirRecords = Records(theirs);

    bench::Series parse{"parse both copies' records", {}}, merged{"merge in memory", {}};
    size_t sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate which goes first, so that neither always meets a warm cache.
        for (int step = 0; step < 2; ++step) {
            if ((round + step) % 2 == 0) {
                const auto start = bench::Clock::now();
                sink += Parse(ourRecords) + Parse(theirRecords);
                parse.ms.push_back(bench::Ms(start));
            } else {
                const auto start = bench::Clock::now();
                const merge::MergeResult result = merge::Merge(ours, theirs);
                merged.ms.push_back(bench::Ms(start));
                sink += result.report.lines.size();
            }
        }
    }
    std::printf("%d cards a copy, %d changed on each, %d on both; %d rounds\n", kCards, kChanged,
                kChanged / 2, kRounds);
    for (const bench::Series* series : {&parse, &merged})
        std::printf("%-28s median %8.1f ms  (p10 %8.1f, p90 %8.1f)\n", series->name.c_str(),
                    series->At(0.5), series->At(0.1), series->At(0.9));
    std::printf("merge / parse: %.2f (goal: at most 2)\n", merged.At(0.5) / parse.At(0.5));
    if (sink == 0)
        return 1;
    return DurableWrite(ours, theirs);
}
