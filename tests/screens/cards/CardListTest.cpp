// The card list and the empty-folder screen over the sample safe: opening,
// deleting the last card, moving, changing the icon, a new card.
#include <gtest/gtest.h>

#include "model/Card.h"
#include "screens/cards/CardListScreen.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/EmptyFolderScreen.h"
#include "tests/screens/cards/CardScreenFixture.h"
#include "ui/IconPack.h"

using namespace cards;

namespace {

using CardList = CardScreenTest;

TEST_F(CardList, ShowsTheFolderSortedAndOpensTheSelectedCard) {
    Folder* samples = FolderNamed(u"Samples");
    ASSERT_NE(samples, nullptr);
    CardListScreen screen(samples);
    LaterLook();
    std::vector<std::u16string> list;
    Later([&] { list = seen; });
    LaterKey(VK_RETURN);  // opens the first card
    LaterLook();
    LaterCommand(kCmdDone);  // the card view
    LaterCommand(kCmdDone);  // the card list
    EXPECT_EQ(screen.DoModal(parent, kScreenTemplate), kCmdDone);
    auto has = [](const std::vector<std::u16string>& texts, const std::u16string& t) {
        for (const auto& s : texts)
            if (s.find(t) != std::u16string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has(list, u"Samples"));
    EXPECT_TRUE(has(list, u"Gym locker"));
    EXPECT_TRUE(has(list, u"VISA"));
    EXPECT_TRUE(Seen(u"Gym locker")) << ::testing::PrintToString(seen);
    EXPECT_TRUE(Seen(u"Note")) << ::testing::PrintToString(seen);
    EXPECT_EQ(screen.folderEmptied, 0);
}

TEST_F(CardList, DeletingTheLastCardSwitchesToTheEmptyScreenAndANewCardBack) {
    Folder* samples = FolderNamed(u"Samples");
    while (samples->CardCount() > 1)
        samples->RemoveCardAt(0);
    // Card list: delete, confirm. Empty screen: new card, first type, a value, Done.
    LaterCommand(kCmdDelete);
    LaterKey(VK_TSOFT1);  // OK in the question
    LaterLook();
    std::vector<std::u16string> empty;
    Later([&] { empty = seen; });
    LaterCommand(kCmdNewCard);
    LaterCommand(IDOK);  // first card type
    LaterType(u"1234");
    LaterCommand(IDOK);      // commit the value
    LaterCommand(kCmdDone);  // leave the card view: the card joins the folder
    LaterLook();
    LaterCommand(kCmdDone);  // the card list again
    OpenFolderCards(parent, samples);
    bool noRecords = false;
    for (const auto& t : empty)
        noRecords = noRecords || t.find(u"folder is empty") != std::u16string::npos;
    EXPECT_TRUE(noRecords) << ::testing::PrintToString(empty);
    ASSERT_EQ(samples->CardCount(), 1u);
    EXPECT_EQ(samples->CardAt(0)->Title(), u"1234");
    Reopen();
    samples = FolderNamed(u"Samples");
    ASSERT_EQ(samples->CardCount(), 1u);
    EXPECT_EQ(samples->CardAt(0)->Title(), u"1234");
}

TEST_F(CardList, MovingACardPutsItInTheTargetOnly) {
    Folder* samples = FolderNamed(u"Samples");
    ASSERT_EQ(folders->At(0)->Name(), u"Business");
    const std::u16string title = samples->CardAt(0)->Title();
    CardListScreen screen(samples);
    LaterCommand(kCmdMove);
    LaterCommand(IDOK);  // the first folder, Business
    LaterCommand(kCmdDone);
    screen.DoModal(parent, kScreenTemplate);
    EXPECT_EQ(samples->CardCount(), 3u);
    Reopen();
    EXPECT_EQ(FolderNamed(u"Samples")->CardCount(), 3u);
    Folder* business = FolderNamed(u"Business");
    ASSERT_EQ(business->CardCount(), 1u);
    EXPECT_EQ(business->CardAt(0)->Title(), title);
}

TEST_F(CardList, BackOnTheFolderListMovesNothing) {
    Folder* samples = FolderNamed(u"Samples");
    CardListScreen screen(samples);
    LaterCommand(kCmdMove);
    Later([this] {
        Wm().InjectKey(VK_ESCAPE, true, 0);
        Wm().InjectKey(VK_ESCAPE, false, 0);
    });
    LaterCommand(kCmdDone);
    screen.DoModal(parent, kScreenTemplate);
    EXPECT_EQ(samples->CardCount(), 4u);
}

TEST_F(CardList, OneTapInTheIconPickerChoosesAndTheListShowsIt) {
    Folder* samples = FolderNamed(u"Samples");
    ASSERT_GT(CardIcons().Count(), 5);
    CardListScreen screen(samples);
    int iconShown = -1;
    LaterCommand(kCmdChangeIcon);
    LaterKey(VK_RIGHT);
    LaterKey(VK_RETURN);
    Later([&] { iconShown = screen.List().Item(0)->icon; });
    LaterCommand(kCmdDone);
    const int before = samples->CardAt(0)->Icon();
    const std::u16string title = samples->CardAt(0)->Title();
    screen.DoModal(parent, kScreenTemplate);
    EXPECT_EQ(samples->CardAt(0)->Icon(), before + 1);
    EXPECT_EQ(iconShown, before);  // 0-based in the list
    Reopen();
    EXPECT_EQ(FolderNamed(u"Samples")->CardAt(0)->Icon(), before + 1);
}

TEST_F(CardList, NewCardCancelledOnTheFirstEditLeavesTheFolderAlone) {
    Folder* samples = FolderNamed(u"Samples");
    CardListScreen screen(samples);
    LaterCommand(kCmdNewCard);
    LaterCommand(IDOK);
    LaterCommand(IDCANCEL);  // cancels the first value editor
    LaterCommand(kCmdDone);
    screen.DoModal(parent, kScreenTemplate);
    EXPECT_EQ(samples->CardCount(), 4u);
    Reopen();
    EXPECT_EQ(FolderNamed(u"Samples")->CardCount(), 4u);
}

TEST_F(CardList, ANewCardLeftEmptyWarnsAndCancelGoesBackToIt) {
    Folder* samples = FolderNamed(u"Samples");
    CardListScreen screen(samples);
    std::vector<std::u16string> warning;
    LaterCommand(kCmdNewCard);
    LaterCommand(IDOK);      // the first card type
    LaterCommand(IDOK);      // its first value stays empty
    LaterCommand(kCmdDone);  // every value empty: the warning
    LaterLook();
    Later([&] { warning = seen; });
    LaterKey(VK_TSOFT2);  // Cancel: back to the card
    LaterType(u"77");     // Enter edits the first value again
    LaterKey(VK_RETURN);
    LaterKey(VK_RETURN);
    LaterCommand(kCmdDone);
    LaterCommand(kCmdDone);
    screen.DoModal(parent, kScreenTemplate);
    bool warned = false;
    for (const auto& t : warning)
        warned = warned || t.find(u"All fields") != std::u16string::npos;
    EXPECT_TRUE(warned) << ::testing::PrintToString(warning);
    ASSERT_EQ(samples->CardCount(), 5u);
    Reopen();
    samples = FolderNamed(u"Samples");
    ASSERT_EQ(samples->CardCount(), 5u);
    bool found = false;
    for (size_t i = 0; i < samples->CardCount(); ++i)
        found = found || samples->CardAt(i)->Title() == u"77";
    EXPECT_TRUE(found);
    for (size_t i = 0; i < samples->CardCount(); ++i) {
        if (samples->CardAt(i)->Title() == u"77") {
            EXPECT_EQ(samples->CardAt(i)->FieldCount(), 1u);  // empty fields dropped
        }
    }
}

}  // namespace
