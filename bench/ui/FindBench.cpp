// Find over 10,000 cards on a 480 x 640 screen: from a typed character's
// key message to the result list's rows set (painting, which waits for the
// typing to pause, excluded). The first character of a word searches every
// card (and the first one after an unlock makes the folded copy): reported
// apart from the characters after it, which narrow the results before.
// Also the card list of a folder of 1,000 cards opened, as before Find.
//
// Each word is typed into the real Find screen (a modeless copy of it);
// the medians and spread are counters of the benchmark lines.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/arkstore/Series.h"
#include "bench/ui/BenchDevice.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/FindIndex.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "platform/resources/DialogTemplate.h"
#include "platform/window/Dialog.h"
#include "screens/cards/CardListScreen.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/FindScreen.h"
#include "screens/shared/SharedObjects.h"
#include "ui/BaseWindow.h"

namespace {

constexpr int kCards = 10000;
constexpr int kFolders = 10;

const char16_t* const kWords[] = {
    u"maple",  u"harbor",  u"crème",  u"garden",  u"silver", u"Zürich", u"orbit", u"cobalt",
    u"lumen",  u"pepper",  u"forest", u"tundra",  u"velvet", u"quartz", u"amber", u"Ёлка",
    u"nimbus", u"piano",   u"rocket", u"saffron", u"meadow", u"canyon", u"ember", u"glacier",
    u"island", u"jasmine", u"kettle", u"lantern", u"mosaic", u"nectar", u"olive", u"prairie",
};
constexpr size_t kWordCount = std::size(kWords);

std::u16string Word(unsigned n) {
    return kWords[n % kWordCount];
}

// Ten folders of 1,000 cards: a title, a login, a password, an address and
// a note of a few words, different for every card.
std::unique_ptr<FolderList> MakeFolders() {
    auto folders = std::make_unique<FolderList>();
    unsigned seed = 1;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int f = 0; f < kFolders; ++f) {
        auto folder = std::make_unique<Folder>();
        folder->SetName((u"Folder " + Word(next())).c_str());
        for (int c = 0; c < kCards / kFolders; ++c) {
            auto card = std::make_unique<Card>();
            const std::u16string values[][2] = {
                {u"Name",
                 Word(next()) + u" " + Word(next()) + u" " + std::u16string(1, u'A' + c % 26)},
                {u"Login", Word(next()) + u"." + Word(next())},
                {u"Password", u"Zq" + Word(next()) + u"9!"},
                {u"URL", u"www." + Word(next()) + u".example"},
            };
            for (const auto& [name, value] : values) {
                auto field = std::make_unique<Field>();
                field->Init(kFieldText, name, value);
                card->InsertField(std::move(field), card->FieldCount());
            }
            card->SetNote((u"Kept with the " + Word(next()) + u" and the " + Word(next())).c_str());
            folder->AddCard(std::move(card));  // no safe: kept in memory only
        }
        folders->Add(std::move(folder));
    }
    return folders;
}

struct Screens {
    Screens() {
        bench::Device& device = bench::TheDevice();
        folders = MakeFolders();
        cards::CardScreenContext context;
        context.folders = folders.get();
        cards::SetCardScreenContext(context);
        platform::DialogTemplate dialog;
        platform::LoadDialogTemplate(nullptr, kScreenTemplate, dialog);
        find = std::make_unique<FindScreen>(0);
        CreateDialogIndirectParam(nullptr, &dialog, device.screen, BaseWindow::DialogProc,
                                  reinterpret_cast<LPARAM>(find.get()));
    }
    // Types `word` into Find, one key message per character, after emptying
    // the field; the time of each character in ms.
    std::vector<double> Type(const std::u16string& word) {
        SetWindowText(find->Editor(), u"");
        std::vector<double> ms;
        for (char16_t c : word) {
            const auto start = bench::Clock::now();
            SendMessage(find->Editor(), WM_CHAR, c, 0);
            ms.push_back(bench::Ms(start));
        }
        return ms;
    }
    std::unique_ptr<FolderList> folders;
    std::unique_ptr<FindScreen> find;
};

Screens& TheScreens() {
    static Screens screens;
    return screens;
}

void Report(benchmark::State& state, const bench::Series& series) {
    state.counters["median_ms"] = series.At(0.5);
    state.counters["p10_ms"] = series.At(0.1);
    state.counters["p90_ms"] = series.At(0.9);
    state.counters["max_ms"] = series.At(1.0);
    state.counters["samples"] = static_cast<double>(series.ms.size());
}

// 200 characters after the first of their word, and the firsts apart;
// the first word of all also makes the folded copy (reported on its own).
void BM_FindTyping(benchmark::State& state) {
    Screens& s = TheScreens();
    bench::Series first{"first", {}}, after{"after", {}}, copy{"copy", {}};
    for (auto _ : state) {
        first.ms.clear(), after.ms.clear(), copy.ms.clear();
        Shared().findIndex.reset();  // as after an unlock
        copy.ms.push_back(s.Type(u"m").front());
        unsigned n = 0;
        while (after.ms.size() < 200) {
            const std::vector<double> ms = s.Type(Word(n++ * 7 + 3));
            first.ms.push_back(ms.front());
            after.ms.insert(after.ms.end(), ms.begin() + 1, ms.end());
        }
        after.ms.resize(200);
    }
    Report(state, after);
    state.counters["first_median_ms"] = first.At(0.5);
    state.counters["first_max_ms"] = first.At(1.0);
    state.counters["first_after_unlock_ms"] = copy.ms.front();
    state.counters["results_of_m"] = static_cast<double>(s.find->Hits().size());
}
BENCHMARK(BM_FindTyping)->Iterations(3)->Unit(benchmark::kMillisecond);

// A folder of 1,000 cards opened: the card list made and filled.
void BM_OpenFolderOf1000(benchmark::State& state) {
    Screens& s = TheScreens();
    platform::DialogTemplate dialog;
    platform::LoadDialogTemplate(nullptr, kScreenTemplate, dialog);
    bench::Series open{"open", {}};
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        CardListScreen list(s.folders->At(0));
        HWND w = CreateDialogIndirectParam(nullptr, &dialog, bench::TheDevice().screen,
                                           BaseWindow::DialogProc, reinterpret_cast<LPARAM>(&list));
        open.ms.push_back(bench::Ms(start));
        DestroyWindow(w);
    }
    Report(state, open);
}
BENCHMARK(BM_OpenFolderOf1000)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
