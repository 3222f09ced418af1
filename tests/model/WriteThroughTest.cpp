/*
 * Checks that each change to a stored card or folder reaches the safe at once, with no save step.
 * WriteThroughBoth runs the reopen test over both engines. The WriteThrough tests read the fake
 * store's records and write count, and arm its failWrites and failAdds counters to refuse a call.
 * They cover the ids and parents an added card gets, a loaded note-less record left as it is until
 * its next change, a refused save that keeps the change in memory, and ChangeAndSave writing once
 * or undoing.
 */
#include <functional>
#include <iterator>
#include <vector>

#include "tests/model/ModelFixture.h"

namespace {

class WriteThrough : public ModelFixture {};

// Runs over the fake and the real engine.
class WriteThroughBoth : public ModelFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The engine is chosen before the base SetUp runs; false keeps the fixture's default engine.
    void SetUp() override {
        if (GetParam())
            UseRealEngine();
        ModelFixture::SetUp();
    }
};

// The name generator adds Fake or Real to each test's name, so a failure shows which engine it ran
// on.
INSTANTIATE_TEST_SUITE_P(Engines, WriteThroughBoth, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Real" : "Fake"; });

// Each change of a stored card or folder must be in the safe after a re-open,
// without any save step.
TEST_P(WriteThroughBoth, EveryChangeIsInTheSafeAfterReopening) {
    struct Case {
        const char* what;
        std::function<void(Folder&, Card&)> change;
        std::function<void(const Folder&, const Card&)> check;
    };
    // Each card starts with two fields, "first" and "second", so index 1 is "second". Inserting at
    // 0 gives three fields, and removing index 0 leaves "second" alone.
    const Case cases[] = {
        {"field value", [](Folder&, Card& c) { c.FieldAt(0)->SetValue(u"new value"); },
         [](const Folder&, const Card& c) { EXPECT_EQ(c.FieldAt(0)->Value(), u"new value"); }},
        {"field name", [](Folder&, Card& c) { c.FieldAt(1)->SetName(u"Renamed"); },
         [](const Folder&, const Card& c) { EXPECT_EQ(c.FieldAt(1)->Name(), u"Renamed"); }},
        {"field type", [](Folder&, Card& c) { c.FieldAt(1)->SetType(kFieldPhone); },
         [](const Folder&, const Card& c) { EXPECT_EQ(c.FieldAt(1)->Type(), kFieldPhone); }},
        {"inserted field",
         [](Folder&, Card& c) {
             auto f = std::make_unique<Field>();
             f->Init(kFieldDate, u"Expires", u"01/02/2030");
             c.InsertField(std::move(f), 0);
         },
         [](const Folder&, const Card& c) {
             ASSERT_EQ(c.FieldCount(), 3u);
             EXPECT_EQ(c.FieldAt(0)->Name(), u"Expires");
             EXPECT_EQ(c.FieldAt(0)->Type(), kFieldDate);
         }},
        {"removed field", [](Folder&, Card& c) { c.RemoveField(0); },
         [](const Folder&, const Card& c) {
             ASSERT_EQ(c.FieldCount(), 1u);
             EXPECT_EQ(c.FieldAt(0)->Value(), u"second");
         }},
        {"note", [](Folder&, Card& c) { c.SetNote(u"line one\nline two"); },
         [](const Folder&, const Card& c) { EXPECT_EQ(c.Note(), u"line one\nline two"); }},
        {"icon", [](Folder&, Card& c) { c.SetIcon(31); },
         [](const Folder&, const Card& c) { EXPECT_EQ(c.Icon(), 31); }},
        {"folder name", [](Folder& f, Card&) { f.SetName(u"Renamed folder"); },
         [](const Folder& f, const Card&) { EXPECT_EQ(f.Name(), u"Renamed folder"); }},
    };
    // Every case gets a folder and a card of its own in one safe; one
    // re-open then shows what reached the safe.
    std::vector<uint32_t> ids;
    // Every folder is named Home, so folder ids, not names or positions, find each case's folder
    // after the reopen.
    for (const auto& c : cases) {
        Folder* folder = AddFolder(u"Home");
        Card* card = AddCard(folder, {u"first", u"second"});
        ASSERT_NE(card->Id(), 0u);
        c.change(*folder, *card);
        ids.push_back(folder->Id());
    }
    Reopen();
    // One folder per case and none besides, so the count after the reopen equals the number of
    // cases.
    ASSERT_EQ(folders->Count(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        Folder* folder = folders->FindById(ids[i]);
        ASSERT_NE(folder, nullptr);
        ASSERT_EQ(folder->CardCount(), 1u);
        cases[i].check(*folder, *folder->CardAt(0));
    }
}

TEST_F(WriteThrough, AddedCardGetsAnIdAnEmptyNoteAndItsFolderAsParent) {
    Folder* folder = AddFolder(u"Home");
    Card* card = AddCard(folder, {u"x"});
    ASSERT_NE(card->Id(), 0u);
    EXPECT_EQ(card->FolderId(), folder->Id());
    EXPECT_TRUE(card->HasNote());
    // In the fake store a card record has kind 0 under its folder, and a folder has kind 1 under
    // parent 0.
    const FakeRecord& record = store.records.at(card->Id());
    EXPECT_EQ(record.parent, folder->Id());
    EXPECT_EQ(record.kind, 0);
    EXPECT_EQ(store.records.at(folder->Id()).kind, 1);
    EXPECT_EQ(store.records.at(folder->Id()).parent, 0u);
}

TEST_F(WriteThrough, LoadedCardWithoutNoteIsRewrittenOnlyAtItsNextChange) {
    Folder* folder = AddFolder(u"Home");
    // A card record without a note section, as the sample records have.
    RecordWriter w;
    // Hand-written card record: three 16-bit values, then the field's name and value, and no note
    // section.
    w.WriteU16(1);
    w.WriteU16(1);
    w.WriteU16(0);
    w.WriteString(u"Name");
    w.WriteString(u"value");
    uint32_t id = 0;
    ASSERT_TRUE(safe->AddRecord(w.Data(), w.Length(), folder->Id(), 0, id));
    Reopen();
    Card* card = folders->At(0)->CardAt(0);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->HasNote());
    // The loaded card reports a note although its record has none, and loading did not rewrite the
    // record.
    EXPECT_EQ(store.records.at(id).data.size(), w.Length());  // untouched by loading
    card->SetIcon(2);
    EXPECT_EQ(store.records.at(id).data.size(), w.Length() + 4);  // empty note section added
}

TEST_F(WriteThrough, FailedSaveKeepsTheChangeInMemoryAndReportsIt) {
    Folder* folder = AddFolder(u"Home");
    Card* card = AddCard(folder, {u"x"});
    // Each refusal is armed just before its call, once for the card save and once more for the
    // folder rename.
    store.failWrites = 1;
    EXPECT_FALSE(card->Save());
    store.failWrites = 1;
    EXPECT_FALSE(folder->SetName(u"Other"));
    // The refused rename still stands in memory.
    EXPECT_EQ(folder->Name(), u"Other");

    store.failAdds = 1;
    auto loose = MakeCard({u"y"});
    Card* raw = loose.get();
    EXPECT_FALSE(folder->AddCard(std::move(loose)));
    // A refused add leaves the card without an id, yet the folder holds it: two cards in all.
    EXPECT_EQ(raw->Id(), 0u);
    EXPECT_EQ(folder->CardCount(), 2u);
}

// A change of several setters is one write; a refused one is undone in
// memory and leaves the stored record as it was.
TEST_F(WriteThrough, ChangeAndSaveWritesOnceOrPutsTheCardBack) {
    Folder* folder = AddFolder(u"Home");
    Card* card = AddCard(folder, {u"old", u"kept"});
    const auto rename = [card] {
        card->FieldAt(0)->SetValue(u"new");
        card->SetIcon(7);
    };
    const auto undo = [card] {
        card->FieldAt(0)->SetValue(u"old");
        card->SetIcon(0);
    };

    // Two setters inside ChangeAndSave cost one write between them, not one each.
    const int before = store.writes;
    EXPECT_TRUE(card->ChangeAndSave(rename, undo));
    EXPECT_EQ(store.writes, before + 1);
    EXPECT_EQ(card->FieldAt(0)->Value(), u"new");

    // The undo setters run outside ChangeAndSave, so each writes through as usual.
    undo();  // written through: the safe holds "old" again
    const auto stored = store.records.at(card->Id()).data;
    store.failWrites = 1;
    // With the write refused, ChangeAndSave runs undo, so memory matches the stored bytes saved
    // just above.
    EXPECT_FALSE(card->ChangeAndSave(rename, undo));
    EXPECT_EQ(card->FieldAt(0)->Value(), u"old");
    EXPECT_EQ(card->Icon(), 0);
    EXPECT_EQ(store.records.at(card->Id()).data, stored);
    // Attached again afterwards: the next change writes through.
    const int writes = store.writes;
    card->SetIcon(3);
    EXPECT_EQ(store.writes, writes + 1);

    // A loose card has no stored record, yet ChangeAndSave still applies the change and returns
    // true.
    auto loose = MakeCard({u"x"});
    EXPECT_TRUE(loose->ChangeAndSave([&] { loose->FieldAt(0)->SetValue(u"y"); }, [] {}));
    EXPECT_EQ(loose->FieldAt(0)->Value(), u"y");
}

}  // namespace
