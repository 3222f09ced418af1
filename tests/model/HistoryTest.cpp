// A card's history as the program writes it (editing sessions, moves,
// restores) and Recently deleted (restore, empty, expiry), over the fake
// engine in the current format.
#include <algorithm>
#include <string>
#include <vector>

#include "model/CardHistory.h"
#include "model/CardVersions.h"
#include "model/DeletionsRecord.h"
#include "model/RecentlyDeleted.h"
#include "tests/model/ModelFixture.h"

namespace {

constexpr uint64_t kMinute = 60 * 1000;
constexpr uint64_t kDay = 24 * 60 * kMinute;
constexpr uint64_t kStart = 1'800'000'000'000;  // 2027

class History : public ModelFixture {
protected:
    void SetUp() override {
        store.extended = true;
        fakeFormat = 3;
        ModelFixture::SetUp();
        ASSERT_EQ(safe->Format(), 3);
        UseClock();
    }

    // The device's clock, in UTC milliseconds, for every stamp from now on.
    void UseClock() {
        safe->Stamps().SetSource([this] { return now; });
    }
    void ReopenSafe() {
        Reopen();
        UseClock();
    }

    std::vector<uint32_t> RecordsOfKind(uint16_t kind) const {
        std::vector<uint32_t> ids;
        for (const auto& [id, record] : store.records)
            if (!record.deleted && record.kind == kind)
                ids.push_back(id);
        return ids;
    }

    CardHistory HistoryOf(const Card& card) {
        CardHistory history;
        EXPECT_TRUE(card.ReadHistory(history));
        return history;
    }

    // The values of the card as it was before versions[index].
    std::vector<std::u16string> ValuesBefore(const Card& card, size_t index) {
        const std::optional<FiledCard> old = RestoreVersion(card.Filed(), HistoryOf(card), index);
        EXPECT_TRUE(old.has_value());
        std::vector<std::u16string> values;
        if (old)
            for (const FieldState& field : old->body.fields)
                values.push_back(field.value);
        return values;
    }

    static std::vector<std::u16string> Values(const Card& card) {
        std::vector<std::u16string> values;
        for (size_t i = 0; i < card.FieldCount(); ++i)
            values.push_back(card.FieldAt(i)->Value());
        return values;
    }

    DeletionsRecord StoredDeletions() {
        DeletionsRecord deletions;
        const std::vector<uint32_t> ids = RecordsOfKind(SafeDatabase::kKindDeletions);
        EXPECT_EQ(ids.size(), 1u);
        if (ids.empty())
            return deletions;
        const auto& data = store.records.at(ids[0]).data;
        RecordReader reader(data.data(), data.size());
        EXPECT_TRUE(deletions.Read(reader));
        return deletions;
    }

    uint64_t now = kStart;
};

// Every save of one session rewrites one version: the card as the session
// found it. The session's version is in the safe after each save (a crash
// loses none), and the next session makes the next version.
TEST_F(History, ASessionIsOneVersionWrittenWithEverySave) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"a", u"b"});
    EXPECT_TRUE(RecordsOfKind(SafeDatabase::kKindHistory).empty()) << "no history yet";

    ASSERT_TRUE(card->FieldAt(0)->SetValue(u"x"));
    ASSERT_EQ(RecordsOfKind(SafeDatabase::kKindHistory).size(), 1u);
    EXPECT_EQ(store.records.at(RecordsOfKind(SafeDatabase::kKindHistory)[0]).parent, card->Id());
    now += kMinute;
    ASSERT_TRUE(card->FieldAt(1)->SetValue(u"y"));
    CardHistory history = HistoryOf(*card);
    ASSERT_EQ(history.versions.size(), 1u);
    EXPECT_EQ(history.versions[0].changes.size(), 2u);
    EXPECT_EQ(ValuesBefore(*card, 0), (std::vector<std::u16string>{u"a", u"b"}));

    card->EndSession();  // the user left the card
    ASSERT_TRUE(card->FieldAt(0)->SetValue(u"z"));
    history = HistoryOf(*card);
    ASSERT_EQ(history.versions.size(), 2u);
    EXPECT_EQ(ValuesBefore(*card, 0), (std::vector<std::u16string>{u"x", u"y"}));
    EXPECT_EQ(ValuesBefore(*card, 1), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(RecordsOfKind(SafeDatabase::kKindHistory).size(), 1u) << "one record per card";
}

// What closes a version: leaving the card, five idle minutes, the lock.
TEST_F(History, AVersionClosesWhenIdleOrAtTheLock) {
    struct Case {
        const char* what;
        uint64_t gap;
        bool lock;
        size_t versions;
    } cases[] = {
        {"a change within five minutes", 4 * kMinute, false, 1},
        {"a change after five idle minutes", 5 * kMinute + 1, false, 2},
        {"the lock between two changes", kMinute, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder* folder = AddFolder(u"F");
        Card* card = AddCard(folder, {u"a"});
        ASSERT_TRUE(card->FieldAt(0)->SetValue(u"b"));
        now += c.gap;
        if (c.lock) {
            folders->Scrub();
            ASSERT_TRUE(safe->ReloadFolders(*folders));
            EXPECT_FALSE(card->InSession()) << "the lock wiped the session's starting point";
        }
        ASSERT_TRUE(card->FieldAt(0)->SetValue(u"c"));
        EXPECT_EQ(HistoryOf(*card).versions.size(), c.versions);
        ASSERT_TRUE(folders->RemoveAt(0));
    }
}

// Edits that cancel out leave no version; when that was the card's only
// one, its history record goes.
TEST_F(History, EditsThatCancelOutLeaveNoHistory) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"a"});
    ASSERT_TRUE(card->FieldAt(0)->SetValue(u"x"));
    ASSERT_EQ(RecordsOfKind(SafeDatabase::kKindHistory).size(), 1u);
    ASSERT_TRUE(card->FieldAt(0)->SetValue(u"a"));
    EXPECT_TRUE(RecordsOfKind(SafeDatabase::kKindHistory).empty());
    EXPECT_EQ(card->HistoryId(), 0u);
}

// The history is found again after a reopen, a new session adds to it, and
// the cap keeps the ten newest versions.
TEST_F(History, HistoryIsLoadedWithItsCardAndCapped) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"v0"});
    ASSERT_TRUE(card->FieldAt(0)->SetValue(u"v1"));
    ReopenSafe();
    card = folders->At(0)->CardAt(0);
    EXPECT_NE(card->HistoryId(), 0u);
    EXPECT_EQ(safe->Damage().unshownRecords, 0) << "history is not damage";
    for (int i = 2; i <= 13; ++i) {
        now += 10 * kMinute;
        ASSERT_TRUE(card->FieldAt(0)->SetValue((u"v" + std::u16string(1, u'0' + i % 10)).c_str()));
    }
    const CardHistory history = HistoryOf(*card);
    ASSERT_EQ(history.versions.size(), CardHistory::kDefaultCap);
    EXPECT_EQ(ValuesBefore(*card, 0)[0], u"v2");  // 13 % 10 = 3 now, 12 % 10 = 2 before
    EXPECT_EQ(ValuesBefore(*card, 9)[0], u"v3");  // the version that made "v4"
}

// A move is a version of the card, and restoring the version before it
// files the card back in its folder: same object, one record.
TEST_F(History, AMoveIsAVersionAndARestoreMovesBack) {
    Folder* bank = AddFolder(u"Bank");
    Folder* web = AddFolder(u"Web");
    Card* card = AddCard(bank, {u"pin"});
    ASSERT_TRUE(folders->MoveCard(web, card));
    card = web->CardAt(0);
    CardHistory history = HistoryOf(*card);
    ASSERT_EQ(history.versions.size(), 1u);
    ASSERT_EQ(history.versions[0].changes.size(), 1u);
    EXPECT_EQ(history.versions[0].changes[0].what, ChangeKind::kFolder);
    EXPECT_EQ(history.versions[0].changes[0].folder, bank->GetIdentity());

    ASSERT_TRUE(RestoreCardVersion(*folders, *card, 0));
    ASSERT_EQ(bank->CardCount(), 1u);
    EXPECT_EQ(bank->CardAt(0), card);
    EXPECT_EQ(web->CardCount(), 0u);
    EXPECT_EQ(store.records.at(card->Id()).parent, bank->Id());
    EXPECT_EQ(HistoryOf(*card).versions.size(), 2u) << "the move back is a version too";
}

// Restoring makes an old version the newest, and the replaced state a
// version: restoring that one brings the edit back. Nothing is lost.
TEST_F(History, RestoringLosesNothing) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"old PIN", u"name"});
    ASSERT_TRUE(card->FieldAt(0)->SetValue(u"new PIN"));
    card->EndSession();
    ASSERT_TRUE(card->RemoveField(1));
    card->EndSession();

    ASSERT_TRUE(RestoreCardVersion(*folders, *card, 1));  // before the PIN changed
    EXPECT_EQ(Values(*card), (std::vector<std::u16string>{u"old PIN", u"name"}));
    EXPECT_EQ(HistoryOf(*card).versions.size(), 3u);
    ReopenSafe();
    card = folders->At(0)->CardAt(0);
    EXPECT_EQ(Values(*card), (std::vector<std::u16string>{u"old PIN", u"name"}));
    const CardBody body = card->ToBody();
    EXPECT_GT(body.fields[0].stamp, body.note.stamp) << "the restore is stamped anew";

    ASSERT_TRUE(RestoreCardVersion(*folders, *card, 0));  // the state the restore replaced
    EXPECT_EQ(Values(*card), (std::vector<std::u16string>{u"new PIN"}));
    EXPECT_EQ(HistoryOf(*card).versions.size(), 4u);
}

// A refused restore leaves the card and its history as they were; a
// version that does not exist restores nothing.
TEST_F(History, ARefusedRestoreChangesNothing) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"a"});
    ASSERT_TRUE(card->FieldAt(0)->SetValue(u"b"));
    const auto before = store.records;
    EXPECT_FALSE(RestoreCardVersion(*folders, *card, 1));
    store.failWrites = 1;
    EXPECT_FALSE(RestoreCardVersion(*folders, *card, 0));
    EXPECT_EQ(Values(*card), (std::vector<std::u16string>{u"b"}));
    EXPECT_EQ(store.records.size(), before.size());
    for (const auto& [id, record] : before)
        EXPECT_EQ(store.records.at(id).data, record.data) << id;
}

// When the history record cannot be added (the index is full) the card is
// saved all the same: the user's change counts more than its version.
TEST_F(History, AChangeIsSavedWhenItsHistoryCannotBe) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"a"});
    store.failAdds = 1;
    ASSERT_TRUE(card->FieldAt(0)->SetValue(u"b"));
    EXPECT_EQ(card->HistoryId(), 0u);
    ReopenSafe();
    EXPECT_EQ(folders->At(0)->CardAt(0)->FieldAt(0)->Value(), u"b");
}

class Deleted : public History {
protected:
    RecentlyDeleted Listed() {
        RecentlyDeleted list;
        EXPECT_TRUE(list.Load(*safe));
        return list;
    }
    const Card* FindCard(const std::u16string& title) const {
        for (size_t f = 0; f < folders->Count(); ++f)
            for (size_t c = 0; c < folders->At(f)->CardCount(); ++c)
                if (folders->At(f)->CardAt(c)->Title() == title)
                    return folders->At(f)->CardAt(c);
        return nullptr;
    }
};

// Deleted cards and folders are listed newest first, a folder with the
// cards deleted with it; a card deleted before its folder is its own entry.
TEST_F(Deleted, TheListNamesWhatWasDeletedAndWhere) {
    Folder* bank = AddFolder(u"Bank");
    Folder* web = AddFolder(u"Web");
    AddCard(bank, {u"Visa"});
    AddCard(web, {u"Mail"});
    AddCard(web, {u"Shop"});
    ASSERT_TRUE(bank->DeleteCardAt(0));
    now += kMinute;
    ASSERT_TRUE(web->DeleteCardAt(1));  // "Shop" (cards are not sorted here)
    now += kMinute;
    ASSERT_TRUE(folders->RemoveAt(1));

    const RecentlyDeleted list = Listed();
    ASSERT_EQ(list.Entries().size(), 3u);
    const DeletedEntry& folder = list.Entries()[0];
    EXPECT_TRUE(folder.isFolder);
    EXPECT_EQ(folder.name, u"Web");
    EXPECT_EQ(folder.cards.size(), 1u);
    EXPECT_EQ(list.Entries()[1].name, u"Shop");
    EXPECT_EQ(list.Entries()[1].place, u"Web");
    EXPECT_EQ(list.Entries()[2].name, u"Visa");
    EXPECT_EQ(list.Entries()[2].place, u"Bank");
}

// A card goes back into its folder with its identity and history; its
// folder stamp then orders after the deletion (a merge keeps it).
TEST_F(Deleted, ACardGoesBackIntoItsFolder) {
    Folder* bank = AddFolder(u"Bank");
    Card* card = AddCard(bank, {u"Visa"});
    ASSERT_TRUE(card->FieldAt(0)->SetValue(u"Visa Gold"));
    const Identity identity = card->GetIdentity();
    const uint32_t id = card->Id();
    ASSERT_TRUE(bank->DeleteCardAt(0));
    RecentlyDeleted list = Listed();
    const Stamp deletedAt = list.Entries()[0].deleted;

    ASSERT_EQ(list.Restore(*safe, *folders, 0, u"Restored"), RecentlyDeleted::Outcome::kRestored);
    EXPECT_TRUE(list.Entries().empty());
    ASSERT_EQ(bank->CardCount(), 1u);
    const Card* back = bank->CardAt(0);
    EXPECT_EQ(back->Id(), id);
    EXPECT_EQ(back->GetIdentity(), identity);
    EXPECT_FALSE(back->Deleted());
    EXPECT_GT(back->FolderStamp(), deletedAt);
    EXPECT_EQ(HistoryOf(*back).versions.size(), 1u);
    ReopenSafe();
    EXPECT_NE(FindCard(u"Visa Gold"), nullptr);
    EXPECT_EQ(safe->DeletedObjects(), 0);
}

// Where a card goes when its folder is gone: a live folder of the old name,
// else a new folder of that name (the fallback when the name is unknown).
TEST_F(Deleted, ACardWhoseFolderIsGoneGetsAFolderOfItsName) {
    struct Case {
        const char16_t* folder;
        bool sameNameFolder;    // a live folder took the name meanwhile
        bool folderRecordGone;  // deleted for good elsewhere
        const char16_t* homeAfter;
    } cases[] = {
        {u"Bank", false, false, u"Bank"},
        {u"Web", true, false, u"web"},
        {u"Shop", false, true, u"Restored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.folder, c.folder + std::char_traits<char16_t>::length(c.folder)));
        Folder* folder = AddFolder(c.folder);
        const uint32_t folderId = folder->Id();
        const std::u16string title = std::u16string(c.folder) + u" card";
        AddCard(folder, {title});
        ASSERT_TRUE(folder->DeleteCardAt(0));
        ASSERT_TRUE(folders->RemoveAt(folders->Count() - 1));
        if (c.folderRecordGone)
            store.records.at(folderId).deleted = true;
        Folder* same = nullptr;
        if (c.sameNameFolder)
            same = AddFolder(c.homeAfter);
        RecentlyDeleted list = Listed();
        const auto card = std::find_if(list.Entries().begin(), list.Entries().end(),
                                       [&](const DeletedEntry& e) { return e.name == title; });
        ASSERT_NE(card, list.Entries().end());
        const size_t count = folders->Count();
        ASSERT_EQ(list.Restore(*safe, *folders, static_cast<size_t>(card - list.Entries().begin()),
                               u"Restored"),
                  RecentlyDeleted::Outcome::kRestored);
        EXPECT_EQ(folders->Count(), count + (same ? 0 : 1));
        const Card* back = FindCard(title);
        ASSERT_NE(back, nullptr);
        const Folder* home = folders->FindById(back->FolderId());
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->Name(), c.homeAfter);
        if (same)
            EXPECT_EQ(home, same);
        EXPECT_EQ(store.records.at(back->Id()).parent, home->Id());
        EXPECT_FALSE(store.records.at(home->Id()).deleted);
    }
    ReopenSafe();
    EXPECT_EQ(safe->DeletedObjects(), 2) << "the two deleted folders";
    for (const char16_t* title : {u"Bank card", u"Web card", u"Shop card"})
        EXPECT_NE(FindCard(title), nullptr);
}

// A folder comes back with the cards deleted with it, all with their
// identities; a live folder of its name makes the user choose first.
TEST_F(Deleted, AFolderComesBackWithItsCards) {
    Folder* web = AddFolder(u"Web");
    AddCard(web, {u"Mail"});
    AddCard(web, {u"Shop"});
    const Identity identity = web->GetIdentity();
    ASSERT_TRUE(folders->RemoveAt(0));
    Folder* clash = AddFolder(u"WEB");
    RecentlyDeleted list = Listed();
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Restore(*safe, *folders, 0, u"Restored"), RecentlyDeleted::Outcome::kNameTaken);
    EXPECT_EQ(list.Entries().size(), 1u);
    ASSERT_TRUE(clash->SetName(u"Web (new)"));

    ASSERT_EQ(list.Restore(*safe, *folders, 0, u"Restored"), RecentlyDeleted::Outcome::kRestored);
    ReopenSafe();
    ASSERT_EQ(folders->Count(), 2u);
    const Folder* back = folders->At(0)->Name() == u"Web" ? folders->At(0) : folders->At(1);
    EXPECT_EQ(back->Name(), u"Web");
    EXPECT_EQ(back->GetIdentity(), identity);
    EXPECT_EQ(back->CardCount(), 2u);
    EXPECT_EQ(safe->DeletedObjects(), 0);
}

// Emptying deletes the records and their histories for good and keeps each
// identity with its deletion stamp in the one deletions record.
TEST_F(Deleted, EmptyingKeepsOnlyIdentitiesAndStamps) {
    Folder* bank = AddFolder(u"Bank");
    Folder* web = AddFolder(u"Web");
    Card* visa = AddCard(bank, {u"Visa"});
    ASSERT_TRUE(visa->FieldAt(0)->SetValue(u"Visa 2"));
    AddCard(web, {u"Mail"});
    const Identity visaIdentity = visa->GetIdentity();
    const Identity webIdentity = web->GetIdentity();
    const Identity mailIdentity = web->CardAt(0)->GetIdentity();
    ASSERT_TRUE(bank->DeleteCardAt(0));
    ASSERT_TRUE(folders->RemoveAt(1));
    const size_t live = LiveRecords();

    RecentlyDeleted list = Listed();
    ASSERT_TRUE(list.Empty(*safe));
    EXPECT_TRUE(list.Entries().empty());
    // Visa, its history, Web and Mail went; the deletions record came.
    EXPECT_EQ(LiveRecords(), live - 4 + 1);
    EXPECT_TRUE(RecordsOfKind(SafeDatabase::kKindHistory).empty());
    const DeletionsRecord deletions = StoredDeletions();
    ASSERT_EQ(deletions.deleted.size(), 3u);
    ASSERT_NE(deletions.Find(visaIdentity), nullptr);
    EXPECT_EQ(deletions.Find(visaIdentity)->kind, 0);
    ASSERT_NE(deletions.Find(webIdentity), nullptr);
    EXPECT_EQ(deletions.Find(webIdentity)->kind, 1);
    ASSERT_NE(deletions.Find(mailIdentity), nullptr);
    EXPECT_EQ(deletions.Find(mailIdentity)->stamp, deletions.Find(webIdentity)->stamp);

    // The next emptying adds to the same record.
    AddCard(bank, {u"Amex"});
    ASSERT_TRUE(bank->DeleteCardAt(0));
    list = Listed();
    ASSERT_TRUE(list.Empty(*safe));
    EXPECT_EQ(StoredDeletions().deleted.size(), 4u);
    ReopenSafe();
    EXPECT_EQ(safe->DeletedObjects(), 0);
    EXPECT_EQ(safe->Damage().unshownRecords, 0);
}

// A refused emptying removes nothing from the list.
TEST_F(Deleted, ARefusedEmptyingKeepsTheEntries) {
    Folder* bank = AddFolder(u"Bank");
    AddCard(bank, {u"Visa"});
    ASSERT_TRUE(bank->DeleteCardAt(0));
    RecentlyDeleted list = Listed();
    store.failDeletes = 1;
    EXPECT_FALSE(list.Empty(*safe));
    EXPECT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(Listed().Entries().size(), 1u);
}

// At the unlock: entries past 30 days are emptied, newer ones stay, the
// deletions record forgets entries past a year, and a history whose card
// record is gone is dropped.
TEST_F(Deleted, TheUnlockEmptiesWhatIsPastItsTime) {
    Folder* bank = AddFolder(u"Bank");
    Card* old = AddCard(bank, {u"old"});
    Card* recent = AddCard(bank, {u"recent"});
    const Identity oldIdentity = old->GetIdentity();
    const Identity recentIdentity = recent->GetIdentity();
    Card* orphaned = AddCard(bank, {u"orphaned"});
    ASSERT_TRUE(orphaned->FieldAt(0)->SetValue(u"orphaned 2"));
    const uint32_t orphanHistory = orphaned->HistoryId();
    ASSERT_NE(orphanHistory, 0u);
    store.records.at(orphaned->Id()).deleted = true;  // its card went some other way
    ASSERT_TRUE(bank->DeleteCardAt(0));               // "old", at kStart
    now += 20 * kDay;
    ASSERT_TRUE(bank->DeleteCardAt(0));  // "recent"

    now = kStart + 31 * kDay;
    ReopenSafe();
    ASSERT_TRUE(EmptyExpiredDeletions(*safe, now));
    RecentlyDeleted list = Listed();
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].name, u"recent");
    EXPECT_EQ(store.records.count(orphanHistory), 0u) << "deleted, its entry released";
    ASSERT_NE(StoredDeletions().Find(oldIdentity), nullptr);

    now = kStart + 51 * kDay;
    ReopenSafe();
    ASSERT_TRUE(EmptyExpiredDeletions(*safe, now));
    EXPECT_TRUE(Listed().Entries().empty());
    EXPECT_EQ(StoredDeletions().deleted.size(), 2u);

    now = kStart + 366 * kDay;
    ReopenSafe();
    ASSERT_TRUE(EmptyExpiredDeletions(*safe, now));
    const DeletionsRecord deletions = StoredDeletions();
    EXPECT_EQ(deletions.Find(oldIdentity), nullptr) << "a year old";
    EXPECT_NE(deletions.Find(recentIdentity), nullptr);
}

}  // namespace
