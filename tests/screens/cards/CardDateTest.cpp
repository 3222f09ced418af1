// A date field on the card view, edited with the date picker: a safe that
// keeps dates as yyyy-mm-dd (format 3) shows them in the locale's pattern
// (the row, the card list, the band, a copied value) and stores what the
// user picks canonical; a format-2 safe stores the locale's text as
// before. Over the fake engine, which plays either format.
#include <gtest/gtest.h>

#include <string>

#include "model/Card.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/RecordReader.h"
#include "model/SafeDatabase.h"
#include "platform/controls/Clipboard.h"
#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "screens/cards/CardListScreen.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/CardViewScreen.h"
#include "tests/model/FakeArkDatabase.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/ListItem.h"

using namespace cards;

namespace {

void UseLocale(const char* tag) {
    platform::DeviceConfig config = platform::CurrentDevice();
    config.locale = tag;
    platform::SetCurrentDevice(config);
}

class CardDate : public ToolkitTest {
protected:
    ~CardDate() override {
        Forget();
        UseLocale("en-US");
        platform::Clock::Reset();
    }
    // Closes the screen and the safe; the next MakeSafe starts afresh.
    void Forget() {
        screen.reset();
        ResetCardScreenContext();
        folders.reset();
        safe.reset();
        store = FakeStore();
        card = nullptr;
    }

    // A safe of `format` with one card: a date field holding `value`, then
    // a text field.
    void MakeSafe(int format, const char16_t* value) {
        Forget();
        store.extended = true;
        store.format = format;
        safe = std::make_unique<SafeDatabase>([this] { return new FakeArkDatabase(store); });
        ASSERT_TRUE(safe->Create(u"Safe"));
        ASSERT_TRUE(safe->SetPassword(kFakePassword));
        folders = std::make_unique<FolderList>();
        folders->SetDatabase(safe.get());
        auto folder = std::make_unique<Folder>();
        folder->SetName(u"Travel");
        Folder* raw = folder.get();
        ASSERT_TRUE(folders->Add(std::move(folder)));
        auto card = std::make_unique<Card>();
        auto date = std::make_unique<Field>();
        date->Init(kFieldDate, u"Valid until", value);
        card->InsertField(std::move(date), 0);
        auto text = std::make_unique<Field>();
        text->Init(kFieldText, u"Number", u"X123");
        card->InsertField(std::move(text), 1);
        this->card = card.get();
        ASSERT_TRUE(raw->AddCard(std::move(card)));
        CardScreenContext context;
        context.folders = folders.get();
        SetCardScreenContext(context);
    }
    std::u16string StoredValue(size_t field) {
        RecordReader reader;
        EXPECT_TRUE(safe->ReadRecord(card->Id(), reader));
        Card back;
        EXPECT_TRUE(back.Load(reader, safe->Format()));
        return back.FieldAt(field) ? back.FieldAt(field)->Value() : u"(none)";
    }
    static bool Holds(const std::vector<std::u16string>& texts, const std::u16string& text) {
        for (const auto& t : texts)
            if (t.find(text) != std::u16string::npos)
                return true;
        return false;
    }
    void LaterKey(UINT vk, char16_t ch = 0) {
        Later([this, vk, ch] {
            Wm().InjectKey(vk, true, ch);
            Wm().InjectKey(vk, false, 0);
        });
    }
    void LaterType(const std::u16string& text) {
        for (char16_t c : text)
            LaterKey(c, c);
    }
    std::u16string RowValue(int row) {
        const ListItem* item = screen->List().Item(row);
        return item && item->SubText() ? item->SubText() : u"(none)";
    }
    void LaterDone() {
        Later([this] { PostMessage(screen->Window(), WM_COMMAND, kCmdDone, 0); });
    }
    void Run() {
        screen = std::make_unique<CardViewScreen>(card, false);
        screen->DoModal(parent, kScreenTemplate);
    }

    FakeStore store;
    std::unique_ptr<SafeDatabase> safe;
    std::unique_ptr<FolderList> folders;
    Card* card = nullptr;
    std::unique_ptr<CardViewScreen> screen;
    std::vector<std::u16string> seen;
    std::vector<std::u16string> seenBefore;
    std::u16string rowBefore, rowAfter;  // the date row's value as listed
};

TEST_F(CardDate, ThePickedDateIsStoredAsTheSafesFormatKeepsIt) {
    const struct {
        const char* locale;
        int format;
        const char16_t* before;
        const char16_t* shownBefore;
        const char16_t* typed;  // in the picker's field order
        const char16_t* stored;
        const char16_t* shownAfter;
    } cases[] = {
        {"en-US", 3, u"2026-02-28", u"2/28/2026", u"12312030", u"2030-12-31", u"12/31/2030"},
        {"de-DE", 3, u"2028-01-15", u"15.01.2028", u"29022028", u"2028-02-29", u"29.02.2028"},
        {"fr-FR", 3, u"2026-03-01", u"01/03/2026", u"05041999", u"1999-04-05", u"05/04/1999"},
        // Not a canonical date: shown as it is; the picked date is stored canonical.
        {"es-ES", 3, u"el verano", u"el verano", u"07082031", u"2031-08-07", u"07/08/2031"},
        // A format-2 safe keeps the locale's text, as it always did.
        {"en-US", 2, u"2/28/2026", u"2/28/2026", u"12312030", u"12/31/2030", u"12/31/2030"},
        {"ru-RU", 2, u"28.02.2026", u"28.02.2026", u"01032027", u"01.03.2027", u"01.03.2027"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " format " + std::to_string(c.format));
        UseLocale(c.locale);
        MakeSafe(c.format, c.before);
        Later([this] {
            seenBefore = ScreenTexts();
            rowBefore = RowValue(0);
        });
        LaterKey(VK_RETURN);  // Enter on the date row: the picker
        LaterType(c.typed);
        LaterKey(VK_RETURN);
        Later([this] {
            seen = ScreenTexts();
            rowAfter = RowValue(0);
        });
        LaterDone();
        Run();
        EXPECT_EQ(rowBefore, c.shownBefore);
        EXPECT_EQ(rowAfter, c.shownAfter);
        EXPECT_TRUE(Holds(seenBefore, c.shownBefore)) << ::testing::PrintToString(seenBefore);
        EXPECT_EQ(card->FieldAt(0)->Value(), c.stored);
        EXPECT_EQ(StoredValue(0), c.stored);
        EXPECT_EQ(StoredValue(1), u"X123");
        EXPECT_TRUE(Holds(seen, c.shownAfter)) << ::testing::PrintToString(seen);
    }
}

TEST_F(CardDate, AnAddedDateFieldStartsOnTodayInTheSafesFormat) {
    platform::Clock::Reset();
    platform::Clock::UseVirtual(true);
    int64_t seconds = 0;
    ASSERT_TRUE(platform::ParseLocalTime("2028-02-29T10:00:00", &seconds));
    platform::Clock::SetLocalStart(seconds);
    const struct {
        int format;
        const char16_t* stored;
    } cases[] = {{3, u"2028-02-29"}, {2, u"29.02.2028"}};
    UseLocale("de-DE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        MakeSafe(c.format, u"");
        Later([this] { screen->List().SetSelection(1); });
        Later([this] { PostMessage(screen->Window(), WM_COMMAND, kCmdAddDate, 0); });
        LaterKey(VK_RETURN);  // keeps "New field", on to the date
        LaterKey(VK_RETURN);  // keeps today's date
        LaterDone();
        Run();
        ASSERT_EQ(card->FieldCount(), 3u);
        EXPECT_EQ(card->FieldAt(2)->Type(), kFieldDate);
        EXPECT_EQ(StoredValue(2), c.stored);
    }
}

TEST_F(CardDate, TheCardListAndACopiedValueShowTheDateAsTheRowDoes) {
    UseLocale("fr-FR");
    MakeSafe(3, u"2026-07-14");  // the date is the card's title
    CardListScreen list(folders->At(0));
    std::vector<std::u16string> listed;
    std::u16string copied;
    auto command = [this](int id) {
        Later([id] { PostMessage(GetActiveWindow(), WM_COMMAND, id, 0); });
    };
    Later([&] { listed = ScreenTexts(); });
    LaterKey(VK_RETURN);  // opens the card
    Later([&] { seen = ScreenTexts(); });
    command(kCmdCopy);  // the date row is selected
    Later([&] { platform::ClipboardText(&copied); });
    command(kCmdDone);  // the card view
    command(kCmdDone);  // the card list
    list.DoModal(parent, kScreenTemplate);
    EXPECT_TRUE(Holds(listed, u"14/07/2026")) << ::testing::PrintToString(listed);
    EXPECT_FALSE(Holds(listed, u"2026-07-14"));
    EXPECT_TRUE(Holds(seen, u"14/07/2026")) << ::testing::PrintToString(seen);  // the band
    EXPECT_EQ(copied, u"14/07/2026");
    EXPECT_EQ(StoredValue(0), u"2026-07-14");
}

}  // namespace
