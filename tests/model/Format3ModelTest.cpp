// Cards and folders in a safe of the current format: identities, stamps of
// every part, field ids, moves and deletions that every copy can learn of.
#include <algorithm>
#include <string>
#include <vector>

#include "model/CardBody.h"
#include "model/MetaRecord.h"
#include "model/TemplateList.h"
#include "resources/ProgramResources.h"
#include "tests/model/ModelFixture.h"

namespace {

class Format3Model : public ModelFixture {
protected:
    void SetUp() override {
        store.extended = true;
        fakeFormat = 3;
        ModelFixture::SetUp();
        ASSERT_EQ(safe->Format(), 3);
    }

    // The stored body of a record, as the safe holds it.
    CardBody StoredCard(uint32_t id) {
        const auto& data = store.records.at(id).data;
        RecordReader reader(data.data(), data.size());
        CardBody body;
        EXPECT_TRUE(body.Read(reader));
        return body;
    }
    FolderBody StoredFolder(uint32_t id) {
        const auto& data = store.records.at(id).data;
        RecordReader reader(data.data(), data.size());
        FolderBody body;
        EXPECT_TRUE(body.Read(reader));
        return body;
    }
};

TEST_F(Format3Model, NewObjectsGetIdentitiesStampsAndFieldIds) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"one", u"two"});
    const FolderBody storedFolder = StoredFolder(folder->Id());
    EXPECT_FALSE(storedFolder.identity.IsZero());
    EXPECT_FALSE(storedFolder.nameStamp.IsNever());
    const CardBody body = StoredCard(card->Id());
    EXPECT_FALSE(body.identity.IsZero());
    EXPECT_NE(body.identity, storedFolder.identity);
    ASSERT_EQ(body.fields.size(), 2u);
    EXPECT_EQ(body.fields[0].id, 1);
    EXPECT_EQ(body.fields[1].id, 2);
    EXPECT_EQ(body.nextFieldId, 3);
    for (const FieldState& field : body.fields)
        EXPECT_FALSE(field.stamp.IsNever());
    EXPECT_FALSE(body.iconStamp.IsNever());
    EXPECT_FALSE(body.note.stamp.IsNever());

    // Identities survive the reopen; the loaded card is the stored one.
    const Identity identity = body.identity;
    Reopen();
    Card* loaded = folders->At(0)->CardAt(0);
    EXPECT_EQ(loaded->GetIdentity(), identity);
    EXPECT_EQ(loaded->ToBody(), body);
}

// The lineage is made once, with the safe, and every copy keeps it.
TEST_F(Format3Model, ANewSafeHasOneLineageThatReopeningKeeps) {
    ASSERT_NE(safe->Meta(), nullptr);
    const Identity lineage = safe->Meta()->lineage;
    EXPECT_FALSE(lineage.IsZero());
    AddFolder(u"Bank");
    Reopen();
    ASSERT_NE(safe->Meta(), nullptr);
    EXPECT_EQ(safe->Meta()->lineage, lineage);
    size_t metas = 0;
    for (const auto& [id, record] : store.records)
        metas += record.kind == SafeDatabase::kKindMeta ? 1 : 0;
    EXPECT_EQ(metas, 1u);
    EXPECT_EQ(safe->Damage().unshownRecords, 0);
}

// An edit stamps only what changed, and a new stamp orders after every
// stamp in the safe, even when the device's clock was set back.
TEST_F(Format3Model, EditsStampWhatChangedAfterEverythingLoaded) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"one", u"two"});
    const CardBody before = StoredCard(card->Id());
    Reopen();
    safe->Stamps().SetSource([] { return uint64_t{1000}; });  // 1970
    card = folders->At(0)->CardAt(0);
    ASSERT_TRUE(card->FieldAt(1)->SetValue(u"changed"));
    const CardBody after = StoredCard(card->Id());
    EXPECT_EQ(after.fields[0].stamp, before.fields[0].stamp);
    EXPECT_GT(after.fields[1].stamp, before.fields[1].stamp);
    for (const Stamp& s :
         {before.iconStamp, before.note.stamp, before.layoutStamp, before.fields[0].stamp})
        EXPECT_GT(after.fields[1].stamp, s);
    // Setting the same value is no change.
    const size_t writes = static_cast<size_t>(store.writes);
    ASSERT_TRUE(card->FieldAt(1)->SetValue(u"changed"));
    EXPECT_EQ(static_cast<size_t>(store.writes), writes);
    EXPECT_EQ(StoredCard(card->Id()), after);
}

TEST_F(Format3Model, FieldIdsAreNeverReusedAndAMovedFieldKeepsItsId) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"a", u"b", u"c"});
    // Move "a" to the end: taken out and put back.
    std::unique_ptr<Field> moved = std::make_unique<Field>();
    moved->InitFrom(card->FieldAt(0)->State());
    ASSERT_TRUE(card->RemoveField(0));
    ASSERT_TRUE(card->InsertField(std::move(moved), 2));
    CardBody body = StoredCard(card->Id());
    ASSERT_EQ(body.fields.size(), 3u);
    EXPECT_EQ(body.fields[2].id, 1);
    EXPECT_TRUE(body.removed.empty());  // put back: not removed

    // Removing "b" remembers its id; a new field never takes it.
    ASSERT_TRUE(card->RemoveField(0));
    auto added = std::make_unique<Field>();
    added->Init(kFieldText, u"New", u"d");
    ASSERT_TRUE(card->InsertField(std::move(added), 0));
    body = StoredCard(card->Id());
    ASSERT_EQ(body.removed.size(), 1u);
    EXPECT_EQ(body.removed[0].id, 2);
    EXPECT_EQ(body.fields[0].id, 4);
    EXPECT_EQ(body.nextFieldId, 5);
}

// A move keeps the record and identity; only the folder and its stamp
// change, so a merge can tell it from an edit.
TEST_F(Format3Model, AMoveKeepsTheCardAndStampsOnlyTheMove) {
    Folder* from = AddFolder(u"From");
    Folder* to = AddFolder(u"To");
    Card* card = AddCard(from, {u"travelling"});
    const uint32_t id = card->Id();
    const CardBody before = StoredCard(id);
    ASSERT_TRUE(folders->MoveCard(to, card));
    EXPECT_EQ(store.records.at(id).parent, to->Id());
    const CardBody after = StoredCard(id);
    EXPECT_EQ(after.identity, before.identity);
    EXPECT_GT(after.folderStamp, before.folderStamp);
    EXPECT_EQ(after.fields, before.fields);
    EXPECT_EQ(to->CardCount(), 1u);
    EXPECT_EQ(from->CardCount(), 0u);
    const uint32_t toId = to->Id();
    Reopen();
    Folder* target = folders->FindById(toId);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->CardCount(), 1u);
    EXPECT_EQ(target->CardAt(0)->Id(), id);
}

// Deleted cards and folders stay as records marked deleted (with the
// folder a card was in), out of the list, so every copy learns of them.
TEST_F(Format3Model, DeletionsAreKeptAsMarkedRecords) {
    Folder* keep = AddFolder(u"Keep");
    Folder* drop = AddFolder(u"Drop");
    Card* gone = AddCard(keep, {u"gone"});
    AddCard(keep, {u"stays"});
    AddCard(drop, {u"with its folder"});
    const uint32_t goneId = gone->Id();
    const Identity keepIdentity = keep->GetIdentity();
    const size_t records = LiveRecords();

    ASSERT_TRUE(keep->DeleteCardAt(0));
    const CardBody body = StoredCard(goneId);
    ASSERT_TRUE(body.deleted.has_value());
    EXPECT_EQ(body.deleted->origin, keepIdentity);
    ASSERT_TRUE(folders->RemoveAt(1));
    EXPECT_EQ(LiveRecords(), records);

    Reopen();
    ASSERT_EQ(folders->Count(), 1u);
    EXPECT_EQ(folders->At(0)->Name(), u"Keep");
    ASSERT_EQ(folders->At(0)->CardCount(), 1u);
    EXPECT_EQ(folders->At(0)->CardAt(0)->Title(), u"stays");
    EXPECT_EQ(safe->DeletedObjects(), 3);
    EXPECT_EQ(safe->Damage().unshownRecords, 0);  // deleted is not damage
}

// Nothing is cut: values beyond 255 units and notes beyond 1023.
TEST_F(Format3Model, LongValuesAndNotesAreKeptWhole) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {std::u16string(5000, u'v')});
    const std::u16string note(4000, u'n');
    ASSERT_TRUE(card->SetNote(note.c_str()));
    Reopen();
    Card* loaded = folders->At(0)->CardAt(0);
    EXPECT_EQ(loaded->FieldAt(0)->Value().size(), 5000u);
    EXPECT_EQ(loaded->Note(), note);
}

// A refused write puts the card back as it was, stamps and removals too, so
// that the next save does not carry a change that never happened.
TEST_F(Format3Model, ARefusedChangeLeavesNoStampBehind) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"a", u"b"});
    const CardBody before = card->ToBody();
    store.failWrites = 1;
    std::unique_ptr<Field> removed;
    EXPECT_FALSE(card->ChangeAndSave(
        [&] {
            card->FieldAt(0)->SetValue(u"x");
            card->RemoveField(1);
        },
        [&] {
            card->FieldAt(0)->SetValue(u"a");
            auto back = std::make_unique<Field>();
            back->InitFrom(before.fields[1]);
            card->InsertField(std::move(back), 1);
        }));
    EXPECT_EQ(card->ToBody().fields, before.fields);
    EXPECT_EQ(card->ToBody().removed, before.removed);
    EXPECT_EQ(card->ToBody().layoutStamp, before.layoutStamp);
}

// One-time code seeds are stored parsed; a value that is no seed is refused
// and the safe keeps the card as it was.
TEST_F(Format3Model, SeedFieldsAreStoredParsed) {
    Folder* folder = AddFolder(u"Bank");
    Card* card = AddCard(folder, {u"login"});
    auto seed = std::make_unique<Field>();
    seed->Init(kFieldOtpSeed, u"Code", u"JBSWY3DPEHPK3PXP");
    ASSERT_TRUE(card->InsertField(std::move(seed), 1));
    EXPECT_EQ(StoredCard(card->Id()).fields[1].value,
              u"otpauth://totp/?secret=JBSWY3DPEHPK3PXP&algorithm=SHA1&digits=6&period=30");
    const CardBody stored = StoredCard(card->Id());
    EXPECT_FALSE(card->ChangeAndSave([&] { card->FieldAt(1)->SetValue(u"no seed"); },
                                     [&] { card->FieldAt(1)->SetValue(u"JBSWY3DPEHPK3PXP"); }));
    EXPECT_EQ(StoredCard(card->Id()), stored);
}

// The sample cards of a new safe are made in its format, each with an
// identity of its own.
class Format3RealEngine : public ModelFixture {
protected:
    void SetUp() override {
        RegisterZaforaResources();
        UseRealEngine();
        ModelFixture::SetUp();
    }
};

TEST_F(Format3RealEngine, SamplesAreMadeInTheSafesFormat) {
    ASSERT_EQ(safe->Format(), 3);
    ASSERT_TRUE(safe->SeedSamples(SafeDatabase::kSampleRecords));
    Reopen();
    ASSERT_EQ(safe->Format(), 3);
    folders->Sort();
    ASSERT_EQ(folders->Count(), 3u);
    Folder* samples = folders->At(2);
    EXPECT_EQ(samples->Name(), u"Samples");
    ASSERT_EQ(samples->CardCount(), 4u);
    std::vector<Identity> seen;
    for (size_t f = 0; f < folders->Count(); ++f) {
        seen.push_back(folders->At(f)->GetIdentity());
        for (size_t c = 0; c < folders->At(f)->CardCount(); ++c)
            seen.push_back(folders->At(f)->CardAt(c)->GetIdentity());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_FALSE(seen.front().IsZero());
    // The samples' PINs and passwords are secrets, as new cards' are.
    size_t secrets = 0;
    for (size_t c = 0; c < samples->CardCount(); ++c)
        for (size_t f = 0; f < samples->CardAt(c)->FieldCount(); ++f)
            if (samples->CardAt(c)->FieldAt(f)->Type() == kFieldSecret) {
                ++secrets;
                EXPECT_TRUE(samples->CardAt(c)->FieldAt(f)->Attributes().IsSecretKind());
            }
    EXPECT_GE(secrets, 2u);
}

// Cards made from a built-in template copy its attributes: a password is a
// secret with its generator rule, an expiry date is marked as one.
TEST_F(Format3RealEngine, TemplatesGiveNewCardsTheirAttributes) {
    TemplateList list;
    ASSERT_TRUE(safe->LoadTemplates(SafeDatabase::kTemplateRecords, &list));
    size_t passwords = 0, expiries = 0;
    for (size_t t = 0; t < list.Count(); ++t) {
        Card card;
        ASSERT_TRUE(card.CopyFrom(*list.At(t)));
        for (size_t f = 0; f < card.FieldCount(); ++f) {
            const Field& field = *card.FieldAt(f);
            if (field.Attributes().what == ValueKind::kPassword) {
                ++passwords;
                EXPECT_EQ(field.Type(), kFieldSecret) << field.Name().size();
                EXPECT_TRUE(field.Attributes().rule.has_value());
            }
            expiries += field.Attributes().what == ValueKind::kExpiryDate ? 1 : 0;
        }
    }
    EXPECT_GT(passwords, 0u);
    EXPECT_GT(expiries, 0u);
}

}  // namespace
