/*
 * Tests how the folder list loads from and writes to the safe through the fixture's fake store.
 * Most tests build folders and cards with AddFolder and AddCard, then call Reopen and check what a
 * fresh load from the stored records gives. The tests cover several behaviours: cards sorted by
 * title, unreadable records left out and untouched, cascading removal, names cut and sorted, the
 * safe's own name order, and card moves that must fail without leaving partial changes.
 */
#include <gmock/gmock.h>

#include "model/TemplateList.h"
#include "tests/model/ModelFixture.h"

namespace {

class Folders : public ModelFixture {};

TEST_F(Folders, EmptySafeLoadsAsEmptyList) {
    Reopen();
    EXPECT_EQ(folders->Count(), 0u);
    // Asking past the end of the list gives null rather than failing, even on an empty list.
    EXPECT_EQ(folders->At(0), nullptr);
}

TEST_F(Folders, LoadFoldersNeedsAnOpenSafe) {
    // The factory hands back no engine, so the safe never opens; loading and the password check
    // must both report failure.
    SafeDatabase closed([] { return nullptr; });
    FolderList list;
    EXPECT_FALSE(closed.LoadFolders(list));
    EXPECT_FALSE(closed.CheckPassword(kFakePassword));
}

TEST_F(Folders, CardsAreLoadedIntoTheirFoldersSortedByTitle) {
    Folder* a = AddFolder(u"A");
    Folder* b = AddFolder(u"B");
    AddCard(a, {u"pear"});
    // The first value is empty, and the test expects this card's title to be Apple, the first of
    // A's three cards after the reload.
    AddCard(a, {u"", u"Apple"});
    AddCard(b, {u"zebra"});
    AddCard(a, {u"banana"});
    // The ids are taken before Reopen because the folders are looked up again by id in the
    // reloaded list.
    const uint32_t aId = a->Id(), bId = b->Id();
    Reopen();
    ASSERT_EQ(folders->Count(), 2u);
    Folder* fa = folders->FindById(aId);
    ASSERT_NE(fa, nullptr);
    ASSERT_EQ(fa->CardCount(), 3u);
    EXPECT_EQ(fa->CardAt(0)->Title(), u"Apple");
    EXPECT_EQ(fa->CardAt(1)->Title(), u"banana");
    EXPECT_EQ(fa->CardAt(2)->Title(), u"pear");
    EXPECT_EQ(folders->FindById(bId)->CardCount(), 1u);
}

TEST_F(Folders, UnloadableRecordsAreLeftOutAndStayInTheSafe) {
    Folder* home = AddFolder(u"Home");
    AddCard(home, {u"good"});
    uint32_t orphan = 0, damaged = 0, badFolder = 0;
    RecordWriter card;
    card.WriteU16(1);
    card.WriteU16(0);
    // Parent 424242 matches no folder, so this card record has nowhere to load into.
    ASSERT_TRUE(safe->AddRecord(card.Data(), card.Length(), 424242, 0, orphan));
    const uint8_t broken[] = {1, 0, 5, 0};  // five fields announced, none there
    ASSERT_TRUE(safe->AddRecord(broken, sizeof broken, home->Id(), 0, damaged));
    const uint8_t brokenFolder[] = {0, 0, 9};
    // A third record too short to read; its id is collected with the others to check after the
    // load.
    ASSERT_TRUE(safe->AddRecord(brokenFolder, sizeof brokenFolder, 0, 1, badFolder));
    // A copy of every stored record before the reload, so the left-out records can be compared
    // byte for byte afterwards.
    const auto before = store.records;

    Reopen();
    ASSERT_EQ(folders->Count(), 1u);
    EXPECT_EQ(folders->At(0)->CardCount(), 1u);
    // Loading changed nothing in the safe, the left-out records included.
    for (uint32_t id : {orphan, damaged, badFolder}) {
        // at() throws if the record was erased, so the test also fails if loading removed it.
        EXPECT_FALSE(store.records.at(id).deleted);
        EXPECT_EQ(store.records.at(id).data, before.at(id).data);
    }
}

TEST_F(Folders, CardOfADeletedFolderIsNotLoadedButKeptInTheSafe) {
    Folder* gone = AddFolder(u"Gone");
    Card* card = AddCard(gone, {u"kept"});
    const uint32_t cardId = card->Id();
    // Only the folder's record is deleted; the card record under it is left alone.
    ASSERT_TRUE(safe->DeleteRecord(gone->Id(), false));
    Reopen();
    EXPECT_EQ(folders->Count(), 0u);
    EXPECT_FALSE(store.records.at(cardId).deleted);
}

TEST_F(Folders, RemovingAFolderDeletesItsCardsToo) {
    Folder* keep = AddFolder(u"Keep");
    Folder* drop = AddFolder(u"Drop");
    AddCard(keep, {u"k"});
    AddCard(drop, {u"d1"});
    AddCard(drop, {u"d2"});
    // Index 2 is past the two folders, so nothing is removed.
    EXPECT_FALSE(folders->RemoveAt(2));
    ASSERT_TRUE(folders->RemoveAt(1));
    // Of the five records (two folders, three cards), only Keep and its one card stay live.
    EXPECT_EQ(LiveRecords(), 2u);
    Reopen();
    ASSERT_EQ(folders->Count(), 1u);
    EXPECT_EQ(folders->At(0)->Name(), u"Keep");
    EXPECT_EQ(folders->At(0)->CardCount(), 1u);
}

TEST_F(Folders, RemoveCardOfAnotherFolderChangesNothing) {
    Folder* a = AddFolder(u"A");
    Folder* b = AddFolder(u"B");
    Card* inB = AddCard(b, {u"b"});
    AddCard(a, {u"a"});
    // inB belongs to B, so A's RemoveCard leaves both folders and all four records as they were.
    a->RemoveCard(inB);
    EXPECT_EQ(a->CardCount(), 1u);
    EXPECT_EQ(b->CardCount(), 1u);
    EXPECT_EQ(LiveRecords(), 4u);
    // Removing by index deletes the card's record as well, so four live records become three.
    a->RemoveCardAt(0);
    EXPECT_EQ(a->CardCount(), 0u);
    EXPECT_EQ(LiveRecords(), 3u);
}

TEST_F(Folders, LongNamesAreCutTo254Characters) {
    Folder* f = AddFolder(std::u16string(300, u'n').c_str());
    EXPECT_EQ(f->Name(), std::u16string(254, u'n'));
    Reopen();
    EXPECT_EQ(folders->At(0)->Name(), std::u16string(254, u'n'));
}

TEST_F(Folders, SortIgnoresLetterCase) {
    AddFolder(u"beta");
    AddFolder(u"Alpha");
    AddFolder(u"\u0416ук");  // Cyrillic upper case sorts after Latin
    AddFolder(u"ALPHA");
    AddFolder(u"Gamma");
    folders->Sort();
    EXPECT_EQ(CompareNoCase(folders->At(0)->Name(), u"alpha"), 0);
    EXPECT_EQ(CompareNoCase(folders->At(1)->Name(), u"alpha"), 0);
    EXPECT_EQ(folders->At(2)->Name(), u"beta");
    EXPECT_EQ(folders->At(3)->Name(), u"Gamma");
    EXPECT_EQ(CompareNoCase(u"\u0416УК", u"\u0436ук"), 0);
    EXPECT_EQ(CompareNoCase(u"\u00C9t\u00C9", u"\u00E9t\u00E9"), 0);
}

// The order handed to the safe (here: by length, then reversed) sorts the
// folders, the cards loaded and templates; equal names keep their order.
TEST_F(Folders, SortingFollowsTheSafesNameOrder) {
    // Shorter names sort first, and equal lengths compare reversed: for "a" and "b", b.compare(a)
    // is positive, so "b" comes first, giving b, a, bb, ccc.
    const NameOrder byLength = [](std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return b.compare(a);
    };
    Folder* a = AddFolder(u"ccc");
    AddFolder(u"a");
    AddFolder(u"bb");
    AddFolder(u"b");
    AddCard(a, {u"yy"});
    AddCard(a, {u"x"});
    AddCard(a, {u"zzz"});
    const uint32_t aId = a->Id();
    Reopen();
    safe->SetNameOrder(byLength);
    // The order is set after Reopen, so the folders are loaded again into a new list for the load
    // to sort the cards by it: x, yy, zzz.
    ASSERT_TRUE(safe->LoadFolders(*(folders = std::make_unique<FolderList>())));
    folders->Sort();
    std::vector<std::u16string> names;
    for (size_t i = 0; i < folders->Count(); ++i)
        names.push_back(folders->At(i)->Name());
    EXPECT_THAT(names, testing::ElementsAre(u"b", u"a", u"bb", u"ccc"));
    Folder* loaded = folders->FindById(aId);
    ASSERT_EQ(loaded->CardCount(), 3u);
    EXPECT_EQ(loaded->CardAt(0)->Title(), u"x");
    EXPECT_EQ(loaded->CardAt(2)->Title(), u"zzz");

    TemplateList templates;
    for (const char16_t* name : {u"long", u"mid", u"s", u"MID"}) {
        auto entry = std::make_unique<CardTemplate>();
        entry->SetDisplayName(name);
        templates.Push(std::move(entry));
    }
    // By length, s comes first and long comes last; between mid and MID, "MID".compare("mid") is
    // negative, so mid goes ahead.
    templates.Sort(safe->Order());
    EXPECT_EQ(templates.At(0)->DisplayName(), u"s");
    EXPECT_EQ(templates.At(1)->DisplayName(), u"mid");
    EXPECT_EQ(templates.At(3)->DisplayName(), u"long");
    // Without an order: case-insensitively, equal names in their old order.
    templates.Sort({});
    // The previous sort left mid ahead of MID, and compared without case they are equal, so they
    // keep that order.
    EXPECT_EQ(templates.At(0)->DisplayName(), u"long");
    EXPECT_EQ(templates.At(1)->DisplayName(), u"mid");
    EXPECT_EQ(templates.At(2)->DisplayName(), u"MID");
}

TEST_F(Folders, MoveCardStoresTheCardUnderTheTargetAndDeletesTheOldRecord) {
    Folder* from = AddFolder(u"From");
    Folder* to = AddFolder(u"To");
    Card* card = AddCard(from, {u"moving", u"along"});
    card->SetNote(u"with a note");
    const uint32_t oldId = card->Id();

    // The card is stored again under the target, so the moved card has a new id and the target's
    // folder id and keeps its note.
    ASSERT_TRUE(folders->MoveCard(to, card));
    EXPECT_EQ(from->CardCount(), 0u);
    ASSERT_EQ(to->CardCount(), 1u);
    Card* moved = to->CardAt(0);
    EXPECT_NE(moved->Id(), oldId);
    EXPECT_EQ(moved->FolderId(), to->Id());
    EXPECT_EQ(moved->Note(), u"with a note");
    EXPECT_TRUE(store.records.at(oldId).deleted);
    EXPECT_EQ(store.records.at(oldId).parent, to->Id());
    EXPECT_EQ(store.records.at(moved->Id()).parent, to->Id());

    Reopen();
    // The reloaded list is not sorted, so the target folder is picked by name.
    Folder* target = folders->At(0)->Name() == u"To" ? folders->At(0) : folders->At(1);
    ASSERT_EQ(target->CardCount(), 1u);
    EXPECT_EQ(target->CardAt(0)->FieldAt(1)->Value(), u"along");
}

TEST_F(Folders, MoveCardThatCannotBeStoredLeavesTheCardWhereItWas) {
    Folder* from = AddFolder(u"From");
    Folder* to = AddFolder(u"To");
    Card* card = AddCard(from, {u"stay"});
    const uint32_t id = card->Id();
    const size_t records = LiveRecords();

    // The fake store refuses the next add; MoveCard must then leave the same object, id and live
    // record in the source folder.
    store.failAdds = 1;
    EXPECT_FALSE(folders->MoveCard(to, card));
    EXPECT_EQ(to->CardCount(), 0u);
    ASSERT_EQ(from->CardCount(), 1u);
    EXPECT_EQ(from->CardAt(0), card);
    EXPECT_EQ(card->Id(), id);
    EXPECT_EQ(LiveRecords(), records);
    EXPECT_FALSE(store.records.at(id).deleted);
}

TEST_F(Folders, MoveCardWithoutItsFolderInTheListFails) {
    Folder* to = AddFolder(u"To");
    Card loose;
    // Folder 999 is not in the list, so MoveCard has no source folder to take the card from.
    loose.SetFolderId(999);
    EXPECT_FALSE(folders->MoveCard(to, &loose));
}

}  // namespace
