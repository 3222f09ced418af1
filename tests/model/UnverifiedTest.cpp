// A card record changed outside the program (its tag no longer verifies):
// the safe opens read-only with the card named, and the repair files it into
// the folder the caller names instead of passing it off as sound.
#include <filesystem>
#include <fstream>

#include "arkstore/Arkstore.h"
#include "model/CardHistory.h"
#include "model/RecordWriter.h"
#include "tests/model/ModelFixture.h"

namespace {

class Unverified : public ModelFixture {
protected:
    void SetUp() override {
        UseRealEngine();
        ModelFixture::SetUp();
        // Every unlock below pays the stretch.
        UseCheapestStretch();
        ASSERT_TRUE(safe->LoadFolders(*folders));
        Folder* bank = AddFolder(u"Bank");
        AddCard(bank, {u"Savings"});
        Folder* web = AddFolder(u"Web");
        // A card of many blocks, so that a byte far into the data file is its
        // content (not a block's link): data offset 3000 lies in its note.
        Card* forum = AddCard(web, {u"Forum"});
        ASSERT_TRUE(forum->SetNote(std::u16string(3000, u'x').c_str()));
        forumId = forum->Id();
        forumIdentity = forum->GetIdentity();
        AddCard(web, {u"Mail"});
        AddFolder(u"Checked");
        folders.reset();
        safe.reset();
        // File offset of data offset 3000: page 2 (1024 bytes: an 8-byte
        // nonce, then 1016 data bytes), 968 bytes into its data.
        std::fstream data(folder + "/Safe.dat", std::ios::in | std::ios::out | std::ios::binary);
        data.seekg(2 * 1024 + 8 + 968);
        char byte = 0;
        data.read(&byte, 1);
        byte ^= 0x40;
        data.seekp(2 * 1024 + 8 + 968);
        data.write(&byte, 1);
    }

    std::map<std::u16string, std::vector<std::u16string>> Titles() {
        std::map<std::u16string, std::vector<std::u16string>> titles;
        for (size_t f = 0; f < folders->Count(); ++f)
            for (size_t c = 0; c < folders->At(f)->CardCount(); ++c)
                titles[folders->At(f)->Name()].push_back(folders->At(f)->CardAt(c)->Title());
        return titles;
    }

    uint32_t forumId = 0;
    Identity forumIdentity;
};

TEST_F(Unverified, TheCardIsNamedAndTheSafeReadOnly) {
    Reopen();
    EXPECT_TRUE(safe->IsReadOnly());
    EXPECT_NE(safe->Damage().problems & kArkProblemUnverified, 0u);
    EXPECT_TRUE(safe->IsUnverified(forumId));
    size_t unverified = 0;
    for (size_t f = 0; f < folders->Count(); ++f)
        for (size_t c = 0; c < folders->At(f)->CardCount(); ++c)
            unverified += safe->IsUnverified(folders->At(f)->CardAt(c)->Id()) ? 1 : 0;
    EXPECT_EQ(unverified, 1u) << "only the changed card";
    EXPECT_EQ(Titles()[u"Web"], (std::vector<std::u16string>{u"Forum", u"Mail"}));
}

TEST_F(Unverified, TheRepairFilesTheCardIntoAFolderOfTheGivenName) {
    struct Case {
        const char16_t* name;
        const char16_t* folder;  // where the card then is
        size_t folders;
    };
    // A new folder; a folder of that name (compared as folder names are) reused.
    for (const Case& c :
         {Case{u"Not verified", u"Not verified", 4}, Case{u"CHECKED", u"Checked", 3}}) {
        SCOPED_TRACE(std::u16string(c.name).size());
        TearDown();
        SetUp();
        Reopen();
        ASSERT_TRUE(safe->Repair(kFakePassword, c.name));
        EXPECT_FALSE(safe->IsReadOnly());
        folders = std::make_unique<FolderList>();
        ASSERT_TRUE(safe->LoadFolders(*folders));
        EXPECT_EQ(safe->Damage().problems, 0u);
        auto titles = Titles();
        EXPECT_EQ(titles[c.folder], std::vector<std::u16string>{u"Forum"});
        EXPECT_EQ(titles[u"Web"], std::vector<std::u16string>{u"Mail"});
        EXPECT_EQ(titles[u"Bank"], std::vector<std::u16string>{u"Savings"});
        EXPECT_EQ(folders->Count(), c.folders);
        const Card* forum = nullptr;
        for (size_t f = 0; f < folders->Count(); ++f)
            for (size_t i = 0; i < folders->At(f)->CardCount(); ++i)
                if (folders->At(f)->CardAt(i)->Title() == u"Forum")
                    forum = folders->At(f)->CardAt(i);
        ASSERT_NE(forum, nullptr);
        EXPECT_EQ(forum->GetIdentity(), forumIdentity) << "the same card, moved";
        EXPECT_NE(forum->FolderStamp(), Stamp{}) << "the move is stamped";
    }
}

// A history record changed outside: the unlock leaves verifying history to
// its first read, which names it and turns the safe read-only before an edit
// could store the changed versions under a tag of their own.
class UnverifiedHistory : public ModelFixture {
protected:
    void SetUp() override {
        UseRealEngine();
        ModelFixture::SetUp();
        UseCheapestStretch();
        ASSERT_TRUE(safe->LoadFolders(*folders));
        Card* card = AddCard(AddFolder(u"Web"), {u"Forum"});
        cardId = card->Id();
        // Ten versions of long earlier values: the last record of the file,
        // many blocks long.
        CardHistory history;
        history.card = card->GetIdentity();
        for (int v = 0; v < 10; ++v) {
            HistoryVersion version;
            version.closed = safe->NewStamp();
            HistoryChange change;
            change.fieldId = 1;
            change.earlier.id = 1;
            change.earlier.stamp = safe->NewStamp();
            change.earlier.name = u"Name";
            change.earlier.value = std::u16string(200, static_cast<char16_t>(u'a' + v));
            version.changes.push_back(change);
            history.versions.push_back(version);
        }
        RecordWriter writer;
        ASSERT_TRUE(history.Write(writer));
        ASSERT_TRUE(safe->AddRecord(writer.Data(), writer.Length(), cardId,
                                    SafeDatabase::kKindHistory, historyId));
        ASSERT_GT(writer.Length(), 3000u);
        folders.reset();
        safe.reset();
        // A byte of the history's content 1500 data bytes before the end,
        // 8 bytes into a block (blocks of 256 are appended from offset 0, so
        // no block's link is near).
        const std::string path = folder + "/Safe.dat";
        const auto stored = static_cast<int64_t>(std::filesystem::file_size(path));
        const int64_t pages = (stored + 1023) / 1024;
        const int64_t data = (pages - 1) * 1016 + (stored - (pages - 1) * 1024 - 8);
        const int64_t d = (data - 1500) / 256 * 256 + 8;
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(d / 1016 * 1024 + 8 + d % 1016);
        char byte = 0;
        file.read(&byte, 1);
        byte ^= 0x40;
        file.seekp(d / 1016 * 1024 + 8 + d % 1016);
        file.write(&byte, 1);
    }
    const Card* TheCard() {
        for (size_t f = 0; f < folders->Count(); ++f)
            for (size_t c = 0; c < folders->At(f)->CardCount(); ++c)
                if (folders->At(f)->CardAt(c)->Id() == cardId)
                    return folders->At(f)->CardAt(c);
        return nullptr;
    }
    uint32_t cardId = 0, historyId = 0;
};

TEST_F(UnverifiedHistory, IsNamedWhenReadAndTheSafeTurnsReadOnly) {
    Reopen();
    EXPECT_FALSE(safe->IsReadOnly());
    EXPECT_EQ(safe->Damage().problems, 0u);
    const Card* card = TheCard();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(safe->IsUnverified(cardId));
    CardHistory history;
    card->ReadHistory(history);
    EXPECT_TRUE(safe->IsReadOnly());
    EXPECT_NE(safe->Damage().problems & kArkProblemUnverified, 0u);
    EXPECT_TRUE(safe->IsUnverified(historyId));
}

TEST_F(UnverifiedHistory, AFullCheckFindsItUnread) {
    Reopen();
    EXPECT_FALSE(safe->VerifyEverything());
    EXPECT_TRUE(safe->IsReadOnly());
    EXPECT_EQ(safe->UnverifiedRecords(), std::vector<uint32_t>{historyId});
}

}  // namespace
