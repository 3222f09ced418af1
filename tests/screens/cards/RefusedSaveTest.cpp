// A change the safe refuses: the user is told with the error message and
// the card stays as it was, in memory and in the safe.
#include <gtest/gtest.h>

#include "model/Card.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/RecordReader.h"
#include "model/SafeDatabase.h"
#include "screens/cards/CardScreenKit.h"
#include "tests/model/FakeArkDatabase.h"
#include "tests/screens/cards/CardScreenFixture.h"

namespace {

class RefusedSave : public ToolkitTest {
protected:
    RefusedSave() {
        safe = std::make_unique<SafeDatabase>([this] { return new FakeArkDatabase(store); });
        EXPECT_TRUE(safe->Create(u"Safe"));
        EXPECT_TRUE(safe->SetPassword(kFakePassword));
        folders.SetDatabase(safe.get());
        auto folder = std::make_unique<Folder>();
        folder->SetName(u"Bank");
        Folder* raw = folder.get();
        EXPECT_TRUE(folders.Add(std::move(folder)));
        auto card = std::make_unique<Card>();
        auto field = std::make_unique<Field>();
        field->Init(0, u"PIN", u"1234");
        card->InsertField(std::move(field), 0);
        this->card = card.get();
        EXPECT_TRUE(raw->AddCard(std::move(card)));
    }
    std::u16string StoredValue() {
        RecordReader reader;
        EXPECT_TRUE(safe->ReadRecord(card->Id(), reader));
        Card back;
        EXPECT_TRUE(back.Load(reader));
        return back.FieldAt(0)->Value();
    }
    FakeStore store;
    std::unique_ptr<SafeDatabase> safe;
    FolderList folders;
    Card* card = nullptr;
    std::vector<std::u16string> seen;
};

TEST_F(RefusedSave, TheCardStaysAsItWasAndTheUserIsTold) {
    store.failWrites = 1;
    Field* field = card->FieldAt(0);
    Later([this] { seen = ScreenTexts(); });
    Later([this] {
        Wm().InjectKey(VK_TSOFT1, true, 0);
        Wm().InjectKey(VK_TSOFT1, false, 0);
    });
    EXPECT_FALSE(cards::StoreCardChange(
        parent, card, [&] { field->SetValue(u"9999"); }, [&] { field->SetValue(u"1234"); }));
    bool told = false;
    for (const auto& t : seen)
        told = told || t.find(u"Error") != std::u16string::npos;
    EXPECT_TRUE(told) << ::testing::PrintToString(seen);
    EXPECT_EQ(field->Value(), u"1234");
    EXPECT_EQ(StoredValue(), u"1234");
    // Once the safe takes writes again the same change is stored.
    EXPECT_TRUE(cards::StoreCardChange(
        parent, card, [&] { field->SetValue(u"9999"); }, [&] { field->SetValue(u"1234"); }));
    EXPECT_EQ(StoredValue(), u"9999");
}

}  // namespace
