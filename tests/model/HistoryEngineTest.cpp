// History and Recently deleted over the real engine on an in-memory file
// system: what the user edited, what the cap dropped and what was emptied
// is nowhere in the data file after the next save, freed blocks included.
#include <gtest/gtest.h>

#include <string>

#include "ClearData.h"
#include "MemFs.h"
#include "TestDb.h"
#include "arkstore/records/ArkDatabase.h"
#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/RecentlyDeleted.h"
#include "model/SafeDatabase.h"
#include "platform/system/DevicePaths.h"

namespace {

using arktest::Bytes;
using arktest::MemFs;

// Writes each unit low byte first, the UTF-16 little-endian form searched for in the cleared file
// bytes; u"Qz" gives 'Q', 0, 'z', 0.
Bytes Utf16(const std::u16string& text) {
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// Gives a distinct marker per number: Token(0) is "QzAx", Token(12) is "QzMx".
std::u16string Token(int n) {
    return u"Qz" + std::u16string(1, static_cast<char16_t>(u'A' + n)) + u"x";
}

class HistoryOnDisk : public arktest::CheapStretch {
protected:
    std::unique_ptr<SafeDatabase> NewSafe() {
        // Every open builds a new engine on the shared in-memory file system with the cheap key
        // cost, so reopening reads what the previous safe wrote.
        auto safe = std::make_unique<SafeDatabase>([this]() -> MArkDatabase* {
            auto* db = new ark::ArkDatabase(&fs);
            db->SetKeyCost(arktest::kCheapPasses, arktest::kCheapMemoryKiB);
            return db;
        });
        // Format 3 is requested so the new safe keeps history and Recently deleted.
        safe->SetCreateFormat(3);
        return safe;
    }

    Card* AddCard(Folder& folder, const std::u16string& value) {
        auto card = std::make_unique<Card>();
        auto field = std::make_unique<Field>();
        field->Init(kFieldSecret, u"PIN", value);
        card->InsertField(std::move(field), 0);
        Card* raw = card.get();
        EXPECT_TRUE(folder.AddCard(std::move(card)));
        return raw;
    }

    // Reads the contents of the safe's index and data files with the password pw, from the host
    // path that \Safe maps to.
    Bytes Clear() {
        const std::string host = platform::DeviceToHostPath(u"\\Safe");
        // Each byte of the host path is widened to one UTF-16 unit.
        const std::u16string base(host.begin(), host.end());
        return arktest::ClearDataOf(fs, base + u".ind", base + u".dat", u"pw");
    }

    MemFs fs;
};

TEST_F(HistoryOnDisk, NoEarlierValueOutlivesTheNextSave) {
    {
        auto safe = NewSafe();
        ASSERT_TRUE(safe->Create(u"\\Safe"));
        ASSERT_TRUE(safe->SetPassword(u"pw"));
        ASSERT_EQ(safe->Format(), 3);
        FolderList folders;
        ASSERT_TRUE(safe->LoadFolders(folders));
        auto made = std::make_unique<Folder>();
        made->SetName(u"Bank");
        Folder* bank = made.get();
        ASSERT_TRUE(folders.Add(std::move(made)));

        // Twelve versions of one PIN: the cap keeps the ten newest.
        Card* kept = AddCard(*bank, Token(0));
        // After Token(0), values Token(1) to Token(12) are set, with each edit ending its own
        // session.
        for (int i = 1; i <= 12; ++i) {
            ASSERT_TRUE(kept->FieldAt(0)->SetValue(Token(i).c_str()));
            kept->EndSession();
        }
        // A card edited, deleted and emptied: neither value stays.
        Card* gone = AddCard(*bank, Token(20));
        ASSERT_TRUE(gone->FieldAt(0)->SetValue(Token(21).c_str()));
        // Index 1 is the card just added, since kept sits at index 0.
        ASSERT_TRUE(bank->DeleteCardAt(1));
        RecentlyDeleted deleted;
        ASSERT_TRUE(deleted.Load(*safe));
        ASSERT_EQ(deleted.Entries().size(), 1u);
        ASSERT_TRUE(deleted.Empty(*safe));
        // The next save (closing) writes the zeros.
    }
    const Bytes clear = Clear();
    ASSERT_FALSE(clear.empty());
    EXPECT_TRUE(arktest::Holds(clear, Utf16(Token(12)))) << "the current value";
    // Token(12) is current and Token(2) to Token(11) are the ten kept versions, so Token(0) and
    // Token(1) must be gone.
    for (int i = 2; i <= 11; ++i)
        EXPECT_TRUE(arktest::Holds(clear, Utf16(Token(i)))) << "a kept version, " << i;
    for (int i : {0, 1, 20, 21})
        EXPECT_FALSE(arktest::Holds(clear, Utf16(Token(i)))) << "an earlier value, " << i;

    auto again = NewSafe();
    ASSERT_TRUE(again->Open(u"\\Safe"));
    ASSERT_TRUE(again->CheckPassword(u"pw"));
    // Reopening with the password must report no problems.
    EXPECT_EQ(again->Damage().problems, 0u);
}

}  // namespace
