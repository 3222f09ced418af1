// The card view over a sample card: editing values (stored at once), names
// (an empty one refused), added fields, deleting fields, the note, copying
// a value and its removal from the clipboard.
#include <gtest/gtest.h>

#include "model/Card.h"
#include "platform/controls/Clipboard.h"
#include "platform/system/Clock.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/CardViewScreen.h"
#include "screens/cards/CopiedValue.h"
#include "screens/cards/DateValue.h"
#include "shell/ActivityWatch.h"
#include "tests/screens/cards/CardScreenFixture.h"

using namespace cards;

namespace {

class CardView : public CardScreenTest {
protected:
    Card* FirstSample() { return FolderNamed(u"Samples")->CardAt(0); }
    Card* ReopenedFirstSample() {
        Reopen();
        return FirstSample();
    }
    INT_PTR Run(Card* card) {
        screen = std::make_unique<CardViewScreen>(card, false);
        return screen->DoModal(parent, kScreenTemplate);
    }
    void LaterSelect(int row) {
        Later([this, row] { screen->List().SetSelection(row); });
    }
    std::unique_ptr<CardViewScreen> screen;
};

TEST_F(CardView, EditedValueIsInTheSafeAfterReopening) {
    Card* card = FirstSample();
    const size_t fields = card->FieldCount();
    LaterKey(VK_RETURN);  // Enter on the list: edit the selected value
    LaterType(u"-2");
    LaterKey(VK_RETURN);
    LaterCommand(kCmdDone);
    const std::u16string before = card->FieldAt(0)->Value();
    EXPECT_EQ(Run(card), kCmdDone);
    EXPECT_EQ(card->FieldAt(0)->Value(), before + u"-2");
    card = ReopenedFirstSample();
    // The title changed, so the card may sort elsewhere; find it.
    Folder* samples = FolderNamed(u"Samples");
    bool found = false;
    for (size_t i = 0; i < samples->CardCount(); ++i)
        found = found || samples->CardAt(i)->FieldAt(0)->Value() == before + u"-2";
    EXPECT_TRUE(found);
    EXPECT_EQ(card->FieldCount(), fields);
}

TEST_F(CardView, AnEmptyFieldNameIsRefusedAndTheEditorStaysOpen) {
    Card* card = FirstSample();
    const std::u16string name = card->FieldAt(0)->Name();
    bool editorAfterRefusal = false;
    LaterCommand(kCmdRenameField);
    Later([this] { SendMessage(screen->List().Editor(), WM_SETTEXT, 0, (LPARAM)u""); });
    LaterKey(VK_RETURN);
    LaterLook();          // the error message
    LaterKey(VK_TSOFT1);  // closes it
    Later([&] { editorAfterRefusal = screen->List().Editor() != nullptr; });
    LaterType(u"PIN");
    LaterKey(VK_RETURN);
    LaterCommand(kCmdDone);
    Run(card);
    EXPECT_TRUE(Seen(u"Error"));
    EXPECT_TRUE(editorAfterRefusal);
    EXPECT_EQ(ReopenedFirstSample()->FieldAt(0)->Name(), u"PIN");
    (void)name;
}

TEST_F(CardView, AddedFieldsTakeTheirPlaceAndCancelWhileNamingRemovesThem) {
    Card* card = FirstSample();
    const size_t fields = card->FieldCount();
    platform::Clock::Reset();
    platform::Clock::UseVirtual(true);
    int64_t seconds = 0;
    ASSERT_TRUE(platform::ParseLocalTime("2026-12-12T10:00:00", &seconds));
    platform::Clock::SetLocalStart(seconds);
    // A text field after row 0: Enter keeps the name and moves to the value.
    LaterCommand(kCmdAddText);
    LaterType(u"Floor");
    LaterKey(VK_RETURN);
    LaterType(u"3");
    LaterKey(VK_RETURN);
    // A number field, cancelled while naming: gone again.
    LaterCommand(kCmdAddNumber);
    LaterCommand(IDCANCEL);
    // A date field with the note row selected goes just above the note.
    Later([this] { screen->List().SetSelection(screen->List().Count() - 1); });
    LaterCommand(kCmdAddDate);
    LaterKey(VK_RETURN);  // keeps "New field", on to the date
    LaterKey(VK_RETURN);  // keeps today's date
    LaterCommand(kCmdDone);
    Run(card);
    ASSERT_EQ(card->FieldCount(), fields + 2);
    EXPECT_EQ(card->FieldAt(1)->Name(), u"Floor");
    EXPECT_EQ(card->FieldAt(1)->Value(), u"3");
    EXPECT_EQ(card->FieldAt(fields + 1)->Type(), 3);
    // Stored as the safe's format keeps dates; shown in the locale's order.
    EXPECT_EQ(card->FieldAt(fields + 1)->Value(), u"2026-12-12");
    card = ReopenedFirstSample();
    EXPECT_EQ(card->FieldCount(), fields + 2);
}

TEST_F(CardView, TheOnlyFieldCannotBeDeletedOthersCan) {
    Card* card = FirstSample();
    ASSERT_GE(card->FieldCount(), 2u);
    const std::u16string second = card->FieldAt(1)->Name();
    LaterCommand(kCmdDeleteField);  // row 0, with a question
    LaterKey(VK_TSOFT1);
    LaterCommand(kCmdDone);
    Run(card);
    EXPECT_EQ(card->FieldAt(0)->Name(), second);
    while (card->FieldCount() > 1)
        card->RemoveField(1);
    LaterCommand(kCmdDeleteField);
    LaterLook();
    LaterKey(VK_TSOFT1);
    LaterCommand(kCmdDone);
    Run(card);
    EXPECT_TRUE(Seen(u"at least")) << ::testing::PrintToString(seen);
    EXPECT_EQ(card->FieldCount(), 1u);
    EXPECT_EQ(ReopenedFirstSample()->FieldCount(), 1u);
}

TEST_F(CardView, CancelInTheNoteEditorKeepsTheNoteDoneStoresIt) {
    Card* card = FirstSample();
    const std::u16string note = card->Note();
    Later([this] { screen->List().SetSelection(screen->List().Count() - 1); });
    LaterCommand(kCmdEditField);
    LaterType(u"xyz");
    LaterCommand(IDCANCEL);
    LaterCommand(kCmdEditField);
    LaterType(u"abc");
    LaterCommand(IDOK);
    LaterCommand(kCmdDone);
    Run(card);
    EXPECT_EQ(card->Note(), note + u"abc");
    EXPECT_EQ(ReopenedFirstSample()->Note(), note + u"abc");
}

TEST_F(CardView, ACopiedValueLeavesTheClipboardAfterThirtySeconds) {
    Card* card = FirstSample();
    std::u16string copied, after29, after31;
    LaterCommand(kCmdCopy);
    Later([&] { platform::ClipboardText(&copied); });
    Later([&] { platform::Clock::Advance(29000); });
    Later([&] { platform::ClipboardText(&after29); });
    Later([&] { platform::Clock::Advance(2000); });
    Later([] {});
    Later([&] {
        after31 = u"none";
        platform::ClipboardText(&after31);
    });
    LaterCommand(kCmdDone);
    Run(card);
    EXPECT_EQ(copied, card->FieldAt(0)->Value());
    EXPECT_EQ(after29, copied);
    EXPECT_EQ(after31, u"none");
}

// While another program is in front (the screens hidden) the value stays:
// that is where the user pastes it.
TEST_F(CardView, ACopiedValueStaysWhileTheScreensAreHidden) {
    std::u16string copied, hidden;
    LaterCommand(kCmdCopy);
    Later([&] { platform::ClipboardText(&copied); });
    Later([] { contentVisible = false; });
    Later([] { platform::Clock::Advance(5000); });
    Later([] {});
    Later([&] {
        platform::ClipboardText(&hidden);
        contentVisible = true;
    });
    LaterCommand(kCmdDone);
    Run(FirstSample());
    EXPECT_FALSE(copied.empty());
    EXPECT_EQ(hidden, copied);
    ForgetCopiedValue();
}

// The editor's Cut and Copy (menu commands in edit mode) put the value on
// the clipboard for 30 seconds too.
TEST_F(CardView, AnEditorsCutAndCopyLeaveTheClipboardAfterThirtySeconds) {
    WatchCopiedValues();  // as the program's start does
    for (int command : {kCmdCopy, kCmdCut}) {
        SCOPED_TRACE(command);
        Card* card = FirstSample();
        const std::u16string value = card->FieldAt(0)->Value();
        std::u16string copied, after31;
        LaterKey(VK_RETURN);  // edit the selected value
        Later([this] { SendMessage(screen->List().Editor(), EM_SETSEL, 0, -1); });
        LaterCommand(command);
        Later([&] { platform::ClipboardText(&copied); });
        Later([] { platform::Clock::Advance(kCopiedValueLifeMs + 1000); });
        Later([] {});
        Later([&] {
            after31 = u"none";
            platform::ClipboardText(&after31);
        });
        LaterKey(VK_TBACK);
        LaterCommand(kCmdDone);
        Run(card);
        EXPECT_EQ(copied, value);
        EXPECT_EQ(after31, u"none");
    }
}

}  // namespace
