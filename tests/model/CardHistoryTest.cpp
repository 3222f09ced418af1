// A card's history: its bytes, damage refused, and versions that close over
// every kind of edit and walk back to exactly what the card was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/CardHistory.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"

namespace {

// Writes a history and returns its bytes; the write is expected to succeed.
std::vector<uint8_t> Encode(const CardHistory& history) {
    RecordWriter w;
    EXPECT_TRUE(history.Write(w));
    return {w.Data(), w.Data() + w.Length()};
}

// Reads the whole vector into out. Read's result decides, so trailing bytes can make it fail.
bool Decode(const std::vector<uint8_t>& bytes, CardHistory& out) {
    RecordReader r(bytes.data(), bytes.size());
    return out.Read(r);
}

// Little-endian bytes, to spell out expected records.
struct Bytes {
    // The bytes collected so far. Each helper appends and returns *this, so an expected record
    // reads as one chain.
    std::vector<uint8_t> v;
    Bytes& u8(uint8_t x) {
        v.push_back(x);
        return *this;
    }
    Bytes& u16(uint16_t x) { return u8(x & 0xFF).u8(x >> 8); }
    Bytes& u64(uint64_t x) {
        for (int i = 0; i < 8; ++i)
            u8(static_cast<uint8_t>(x >> (8 * i)));
        return *this;
    }
    // A stamp is a 64-bit clock, then a 32-bit replica as two 16-bit halves, low half first: 8 + 4
    // = 12 bytes.
    Bytes& stamp(uint64_t clock, uint32_t replica) {
        u64(clock);
        return u16(replica & 0xFFFF).u16(replica >> 16);
    }
    Bytes& fill(size_t n, uint8_t x) {
        v.insert(v.end(), n, x);
        return *this;
    }
    // A 16-bit unit count, then each unit; the count is cast to 16 bits, and the short texts used
    // here fit.
    Bytes& text(const std::u16string& t) {
        u16(static_cast<uint16_t>(t.size()));
        for (char16_t c : t)
            u16(c);
        return *this;
    }
};

// A field with the given id, type, name and value, stamped at the given clock on replica 7, the
// replica of every sample stamp.
FieldState Field(uint16_t id, uint16_t type, std::u16string name, std::u16string value,
                 uint64_t clock) {
    FieldState f;
    f.id = id;
    f.type = type;
    f.name = std::move(name);
    f.value = std::move(value);
    f.stamp = Stamp{clock, 7};
    return f;
}

// An identity whose bytes all equal b, so each identity is easy to pick out in a byte list.
Identity Id(uint8_t b) {
    Identity id;
    id.bytes.fill(b);
    return id;
}

// A card with a text, a secret and a digits field, a note, in folder 0xF1.
FiledCard SampleCard() {
    // Field ids 1 to 3 and nextFieldId 4. All clocks lie between 10 and 16, below the edit clock
    // 20, so every edit stamps something newer.
    FiledCard card;
    CardBody& b = card.body;
    b.identity = Id(0xC0);
    b.icon = 5;
    b.iconStamp = Stamp{10, 7};
    b.folderStamp = Stamp{11, 7};
    b.layoutStamp = Stamp{12, 7};
    FieldState user = Field(1, 0, u"User", u"alice", 13);
    FieldState password = Field(2, 4, u"Password", u"s3cret", 14);
    password.attributes.what = ValueKind::kPassword;
    FieldState pin = Field(3, 1, u"PIN", u"1234", 15);
    pin.attributes.what = ValueKind::kPin;
    pin.attributes.input = InputMode::kDigits;
    b.fields = {user, password, pin};
    b.nextFieldId = 4;
    b.note.stamp = Stamp{16, 7};
    b.note.value = u"first note";
    card.folder = Id(0xF1);
    return card;
}

// Returns a reference for editing in place. It throws logic_error when the id is absent, which
// lets the walk-back test skip edits that no longer fit.
FieldState& FieldById(FiledCard& card, uint16_t id) {
    for (FieldState& f : card.body.fields)
        if (f.id == id)
            return f;
    throw std::logic_error("no such field");
}

// Adds a field under the card's next id at index (or last).
void AddField(FiledCard& c, size_t index, uint16_t type, std::u16string name,
              std::u16string value) {
    auto& fields = c.body.fields;
    // Takes the next id and raises the counter, so ids are never reused. The index is clamped, so
    // 99 appends.
    const uint16_t id = c.body.nextFieldId++;
    fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(std::min(index, fields.size())),
                  Field(id, type, std::move(name), std::move(value), 20));
}

// Throws when the index is past the end. Otherwise it records the removed id in body.removed with
// stamp 20, then erases the field.
void RemoveAt(FiledCard& c, size_t index) {
    auto& fields = c.body.fields;
    if (index >= fields.size())
        throw std::logic_error("no field there");
    c.body.removed.push_back({fields[index].id, Stamp{20, 7}});
    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(index));
}

struct Edit {
    const char* what;
    std::function<void(FiledCard&)> apply;
    std::vector<ChangeKind> kinds;  // what the closed version says, in order
};

// One edit of each kind, and edits that touch several things at once.
std::vector<Edit> Edits() {
    using K = ChangeKind;
    return {
        {"value",
         [](FiledCard& c) {
             FieldById(c, 2).value = u"n3w";
             FieldById(c, 2).stamp = {20, 7};
         },
         {K::kValue}},
        {"name",
         [](FiledCard& c) {
             FieldById(c, 1).name = u"Login";
             FieldById(c, 1).stamp = {20, 7};
         },
         {K::kName}},
        {"type",
         [](FiledCard& c) {
             FieldById(c, 3).type = 4;
             FieldById(c, 3).stamp = {20, 7};
         },
         {K::kType}},
        {"attributes",
         [](FiledCard& c) {
             FieldById(c, 2).attributes.flags = FieldAttributes::kShowAlways;
             FieldById(c, 2).stamp = {20, 7};
         },
         {K::kAttributes}},
        {"value and name of one field are one change",
         [](FiledCard& c) {
             // Name and value change together with no new stamp. The expected kinds show they
             // close as a single kValue change.
             FieldById(c, 1).name = u"User name";
             FieldById(c, 1).value = u"bob";
         },
         {K::kValue}},
        {"add", [](FiledCard& c) { AddField(c, 99, 2, u"Phone", u"+49 30 1234"); }, {K::kAdded}},
        {"add in the middle", [](FiledCard& c) { AddField(c, 1, 0, u"Extra", u"x"); }, {K::kAdded}},
        {"remove the first", [](FiledCard& c) { RemoveAt(c, 0); }, {K::kRemoved}},
        {"remove two",
         [](FiledCard& c) {
             // Index 2 goes before index 1, so the first removal does not shift the second.
             RemoveAt(c, 2);
             RemoveAt(c, 1);
         },
         {K::kRemoved, K::kRemoved}},
        {"reorder",
         [](FiledCard& c) {
             // Reversing the fields and stamping the layout closes as one kPosition change.
             std::reverse(c.body.fields.begin(), c.body.fields.end());
             c.body.layoutStamp = {21, 7};
         },
         {K::kPosition}},
        {"reorder, remove and add at once",
         [](FiledCard& c) {
             // The check runs before anything changes. In the walk-back test, earlier removals can
             // leave fewer than three fields, and the throw skips this edit.
             auto& f = c.body.fields;
             if (f.size() < 3)
                 throw std::logic_error("too few fields");
             // The kinds expected are removed, added, position, which is not the order the steps
             // run here.
             std::swap(f[1], f[2]);
             RemoveAt(c, 0);
             AddField(c, 1, 0, u"New", u"n");
             c.body.layoutStamp = {22, 7};
         },
         {K::kRemoved, K::kAdded, K::kPosition}},
        {"icon",
         [](FiledCard& c) {
             c.body.icon = 9;
             c.body.iconStamp = {20, 7};
         },
         {K::kIcon}},
        {"move",
         [](FiledCard& c) {
             c.folder = Id(0xF2);
             c.body.folderStamp = {20, 7};
         },
         {K::kFolder}},
        {"note",
         [](FiledCard& c) {
             // A note edit closes as kValue, like a field value.
             c.body.note.value = u"second note";
             c.body.note.stamp = {20, 7};
         },
         {K::kValue}},
        {"a long value and a seed",
         [](FiledCard& c) {
             // A 4000-unit value and a type 5 field holding a canonical seed link, so both have to
             // survive the history bytes.
             FieldById(c, 1).value = std::u16string(4000, u'v');
             AddField(c, 99, 5, u"Code",
                      u"otpauth://totp/?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=6&period=30");
         },
         {K::kValue, K::kAdded}},
    };
}

// The earlier card as a restore gives it: ids are never given back.
FiledCard Expected(FiledCard before, const FiledCard& after) {
    // Only nextFieldId is taken from the later card, so the restored card keeps a counter past
    // every id ever used.
    before.body.nextFieldId = after.body.nextFieldId;
    return before;
}

TEST(CardHistory, EachEditClosesAVersionThatRestoresTheCardExactly) {
    for (const Edit& edit : Edits()) {
        SCOPED_TRACE(edit.what);
        const FiledCard before = SampleCard();
        FiledCard after = before;
        edit.apply(after);
        // The version is closed at stamp 30 and records the edit's changes with kinds in the order
        // the Edit lists.
        const auto version = CloseVersion(before, after, Stamp{30, 7});
        ASSERT_TRUE(version);
        EXPECT_EQ(version->closed, (Stamp{30, 7}));
        std::vector<ChangeKind> kinds;
        for (const HistoryChange& change : version->changes)
            kinds.push_back(change.what);
        EXPECT_EQ(kinds, edit.kinds);

        CardHistory history;
        history.card = before.body.identity;
        history.Add(*version);
        // Through the record's bytes, so that they carry all a restore needs.
        CardHistory stored;
        ASSERT_TRUE(Decode(Encode(history), stored));
        EXPECT_EQ(stored.versions, history.versions);
        // Version 0 is the newest. Restoring it onto the edited card must give the card before the
        // edit, with the later id counter.
        const auto restored = RestoreVersion(after, stored, 0);
        ASSERT_TRUE(restored);
        EXPECT_EQ(*restored, Expected(before, after));
    }
}

TEST(CardHistory, NothingClosesWithoutAChange) {
    const FiledCard card = SampleCard();
    // Both overloads, on the filed card and on the bare body, return nothing for equal states.
    EXPECT_FALSE(CloseVersion(card, card, Stamp{30, 7}));
    EXPECT_FALSE(CloseVersion(card.body, card.body, Stamp{30, 7}));
    // The deleted mark and the removed list are not history.
    FiledCard deleted = card;
    deleted.body.deleted = Deletion{Stamp{31, 7}, card.folder};
    deleted.body.removed.push_back({9, Stamp{1, 1}});
    // The deleted state also appends a removed entry, and neither change may close a version.
    EXPECT_FALSE(CloseVersion(card, deleted, Stamp{32, 7}));
}

// Every edit in turn, each closing a version: restoring version k gives the
// card as it was k + 1 edits ago, for every k.
TEST(CardHistory, WalkingBackThroughManyVersions) {
    // states[0] is the sample, and each applied edit appends its result, so states always has one
    // entry more than history has versions.
    std::vector<FiledCard> states = {SampleCard()};
    CardHistory history;
    uint64_t clock = 100;
    for (const Edit& edit : Edits()) {
        FiledCard next = states.back();
        try {
            edit.apply(next);
        } catch (const std::logic_error&) {
            continue;  // an edit that needs a field an earlier one took away
        }
        // Each version gets a higher clock, from 101 upward.
        auto version = CloseVersion(states.back(), next, Stamp{++clock, 7});
        ASSERT_TRUE(version) << edit.what;
        history.Add(*version);
        states.push_back(next);
    }
    // At least six edits must have applied.
    ASSERT_GT(history.versions.size(), 5u);
    CardHistory stored;
    ASSERT_TRUE(Decode(Encode(history), stored));
    const FiledCard& current = states.back();
    for (size_t k = 0; k < stored.versions.size(); ++k) {
        SCOPED_TRACE(k);
        const auto restored = RestoreVersion(current, stored, k);
        ASSERT_TRUE(restored);
        // Version k undoes the (k+1)th newest edit, so it restores states[size - 2 - k]. With 10
        // states, k = 0 gives states[8], the state before the last edit.
        EXPECT_EQ(*restored, Expected(states[states.size() - 2 - k], current));
    }
    // An index one past the last version fails.
    EXPECT_FALSE(RestoreVersion(current, stored, stored.versions.size()));
}

TEST(CardHistory, RestoreAsNewestLosesNothingAndStampsWhatItChanged) {
    const FiledCard first = SampleCard();
    FiledCard second = first;
    FieldById(second, 2).value = u"changed";
    FieldById(second, 2).stamp = {40, 7};
    second.body.fields.erase(second.body.fields.begin());  // user name removed
    second.body.removed.push_back({1, Stamp{40, 7}});
    // The added field takes id 4, and the counter moves to 5.
    second.body.fields.push_back(Field(4, 0, u"Added", u"later", 40));
    second.body.nextFieldId = 5;
    second.folder = Id(0xF2);
    second.body.folderStamp = {40, 7};

    CardHistory history;
    history.Add(*CloseVersion(first, second, Stamp{41, 7}));
    const Stamp now{50, 8};
    // Restores version 0 as a new current state stamped now; the state it replaces is added to
    // history.
    const auto restored = RestoreAsNewest(second, history, 0, now);
    ASSERT_TRUE(restored);

    // What the first state held, under new stamps where the restore changed it.
    EXPECT_EQ(restored->folder, first.folder);
    EXPECT_EQ(restored->body.folderStamp, now);
    ASSERT_EQ(restored->body.fields.size(), 3u);
    EXPECT_EQ(restored->body.fields[0].value, u"alice");
    EXPECT_EQ(restored->body.fields[0].stamp, now);
    EXPECT_EQ(restored->body.fields[1].value, u"s3cret");
    EXPECT_EQ(restored->body.fields[1].stamp, now);
    EXPECT_EQ(restored->body.fields[2], first.body.fields[2]);  // untouched, stamp kept
    EXPECT_EQ(restored->body.iconStamp, first.body.iconStamp);
    EXPECT_EQ(restored->body.note, first.body.note);
    // The added field is removed now, so a merge does not bring it back.
    EXPECT_EQ(restored->body.removed, (std::vector<RemovedField>{{4, now}}));

    // The state it replaced is the newest version: nothing lost.
    ASSERT_EQ(history.versions.size(), 2u);
    // The replaced state is closed at now and becomes version 0, which is why restoring index 0
    // gives second back.
    EXPECT_EQ(history.versions[0].closed, now);
    const auto back = RestoreVersion(*restored, history, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->body.fields, second.body.fields);
    EXPECT_EQ(back->folder, second.folder);

    CardHistory unchanged = history;
    // An index past the history fails and leaves the versions as they were.
    EXPECT_FALSE(RestoreAsNewest(second, history, 5, now));
    EXPECT_EQ(history.versions, unchanged.versions);
}

TEST(CardHistory, AVersionThatDoesNotFitTheCardIsNotRestored) {
    const FiledCard card = SampleCard();
    FiledCard other = card;
    // Field 3's value changes, so the version names field 3.
    FieldById(other, 3).value = u"0000";
    CardHistory history;
    history.Add(*CloseVersion(card, other, Stamp{30, 7}));
    FiledCard without = other;
    without.body.fields.pop_back();  // the field the version names is gone
    // The card no longer has field 3, so restoring that version fails.
    EXPECT_FALSE(RestoreVersion(without, history, 0));
}

TEST(CardHistory, TheCapKeepsTheNewestAndEveryMergeLoser) {
    struct Case {
        const char* flags;  // newest first: '.' plain, 'L' a merge's losing version
        size_t cap;
        const char* kept;  // the same string for what stays
    };
    // Plain versions beyond the cap are dropped, oldest first, while every merge loser stays and
    // does not count toward the cap. Example: "..L..L.." with cap 3 keeps the three newest plain
    // versions and both losers, "..L.L".
    const Case cases[] = {
        {"....", 10, "...."}, {"....", 2, ".."},        {"....", 0, ""},
        {"L...L", 1, "L.L"},  {"..L..L..", 3, "..L.L"}, {"LLL", 0, "LLL"},
    };
    for (const Case& c : cases) {
        CardHistory history;
        std::string flags = c.flags;
        for (size_t i = 0; i < flags.size(); ++i) {
            HistoryVersion v;
            // Clocks fall with the index from 100 down, so the list is newest first and the loop
            // below can check the order is kept.
            v.closed = Stamp{100 - i, 0};
            // Losers also set 0x80, an extra bit, and must still read as losers.
            v.flags = flags[i] == 'L' ? HistoryVersion::kMergeLoser | 0x80 : 0;
            v.changes.push_back({});
            history.versions.push_back(v);
        }
        history.ApplyCap(c.cap);
        std::string kept;
        uint64_t last = 1000;
        for (const HistoryVersion& v : history.versions) {
            kept += v.IsMergeLoser() ? 'L' : '.';
            EXPECT_LT(v.closed.clock, last) << "order kept";
            last = v.closed.clock;
        }
        EXPECT_EQ(kept, c.kept) << c.flags << " cap " << c.cap;
    }
    CardHistory defaults;
    for (int i = 0; i < 12; ++i) {
        HistoryVersion v;
        v.changes.push_back({});
        defaults.Add(v);
    }
    // Twelve versions added and capped with the default cap leave 10.
    defaults.ApplyCap();
    EXPECT_EQ(defaults.versions.size(), 10u);
}

// One version of three changes, spelled out byte for byte.
TEST(CardHistory, BytesAreAsDocumented) {
    CardHistory history;
    history.card = Id(0xAB);
    HistoryVersion v;
    v.closed = Stamp{0x0102, 0x0A0B0C0D};
    v.flags = HistoryVersion::kMergeLoser;
    HistoryChange note;
    note.fieldId = FieldState::kNoteId;
    note.what = ChangeKind::kValue;
    note.earlier.stamp = Stamp{1, 2};
    note.earlier.value = u"n";
    HistoryChange removed;
    removed.fieldId = 3;
    removed.what = ChangeKind::kRemoved;
    removed.earlier = Field(3, 1, u"P", u"12", 5);
    removed.earlier.attributes.input = InputMode::kDigits;
    removed.position = 2;
    HistoryChange order;
    // The card itself is field id kCardId, written as 0xFFFF; the note is kNoteId, written as 0.
    order.fieldId = order.earlier.id = FieldState::kCardId;
    order.what = ChangeKind::kPosition;
    order.earlier.stamp = Stamp{6, 7};
    order.order = {2, 1};
    HistoryChange icon;
    icon.fieldId = icon.earlier.id = FieldState::kCardId;
    icon.what = ChangeKind::kIcon;
    icon.earlier.stamp = Stamp{8, 9};
    icon.icon = 0x0304;
    HistoryChange folder;
    folder.fieldId = folder.earlier.id = FieldState::kCardId;
    folder.what = ChangeKind::kFolder;
    folder.folder = Id(0xF0);
    v.changes = {note, removed, order, icon, folder};
    history.versions = {v};

    // Change kinds as written: value 1, removed 6, position 7, icon 8, folder 9. A field change
    // carries a stamp, a 16-bit type, attribute bytes, then name and value as counted text.
    Bytes expected;
    expected.u16(3).fill(16, 0xAB).u16(1);            // format, card, one version
    expected.stamp(0x0102, 0x0A0B0C0D).u8(1).u16(5);  // closed, flags, five changes
    expected.u16(0).u8(1).stamp(1, 2).u16(0).u8(0).text(u"").text(u"n");  // the note
    expected.u16(3).u8(6).stamp(5, 7).u16(1);  // field 3 removed: stamp, type
    expected.u8(1).u8(2).u16(1).u8(1).text(u"P").text(u"12").u16(2);  // digits; name, value, at 2
    // The position change holds the earlier order as a count 2, then field ids 2 and 1.
    expected.u16(0xFFFF).u8(7).stamp(6, 7).u16(2).u16(2).u16(1);      // earlier order 2, 1
    expected.u16(0xFFFF).u8(8).stamp(8, 9).u16(0x0304);               // icon
    // The folder change has a default zero stamp, then the 16 bytes of the earlier folder's
    // identity.
    expected.u16(0xFFFF).u8(9).stamp(0, 0).fill(16, 0xF0);            // folder
    EXPECT_EQ(Encode(history), expected.v);

    CardHistory back;
    ASSERT_TRUE(Decode(expected.v, back));
    EXPECT_EQ(back.card, history.card);
    EXPECT_EQ(back.versions, history.versions);
}

TEST(CardHistory, EveryTruncationAndTrailingByteIsRefused) {
    const FiledCard before = SampleCard();
    CardHistory history;
    for (const Edit& edit : Edits()) {
        FiledCard after = before;
        edit.apply(after);
        history.Add(*CloseVersion(before, after, Stamp{30, 7}));
    }
    // One version per edit, each closed from the same before state. Every shorter prefix and one
    // extra byte must fail, and the exact bytes must read back equal.
    const std::vector<uint8_t> bytes = Encode(history);
    for (size_t length = 0; length < bytes.size(); ++length) {
        CardHistory back;
        EXPECT_FALSE(Decode(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length), back))
            << "length " << length;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    CardHistory back;
    EXPECT_FALSE(Decode(longer, back));
    ASSERT_TRUE(Decode(bytes, back));
    EXPECT_EQ(back.versions, history.versions);
}

TEST(CardHistory, DamagedRecordsAreRefused) {
    // A record of one version with one change, whose change is spelled here.
    auto record = [](const Bytes& change, uint16_t changes = 1, uint16_t versions = 1) {
        Bytes b;
        b.u16(3).fill(16, 1).u16(versions).stamp(1, 1).u8(0).u16(changes);
        b.v.insert(b.v.end(), change.v.begin(), change.v.end());
        return b.v;
    };
    // A change with the given id and kind, then a stamp, type 0, a zero byte, an empty name and
    // the value "v".
    auto field = [](uint16_t id, uint8_t what) {
        Bytes b;
        b.u16(id).u8(what).stamp(1, 1).u16(0).u8(0).text(u"").text(u"v");
        return b;
    };
    // A change carrying only a stamp and the 16-bit icon value 3.
    auto icon = [](uint16_t id, uint8_t what) {
        Bytes b;
        b.u16(id).u8(what).stamp(1, 1).u16(3);
        return b;
    };
    Bytes namedNote;
    namedNote.u16(0).u8(1).stamp(1, 1).u16(0).u8(0).text(u"name").text(u"v");
    Bytes orderWithNote;
    // An order of one entry, id 0, which is the note's id.
    orderWithNote.u16(0xFFFF).u8(7).stamp(1, 1).u16(1).u16(0);
    Bytes hugeOrder;
    // An order claiming 65535 ids, with none following.
    hugeOrder.u16(0xFFFF).u8(7).stamp(1, 1).u16(0xFFFF);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Kinds 0 and 10 lie outside the codes the sound records here use, 1 for value up to 9 for
    // folder.
    const Case cases[] = {
        {"change kind 0", record(field(1, 0))},
        {"change kind 10", record(field(1, 10))},
        {"an icon change on a field", record(icon(1, 8))},
        {"a value change on the card", record(field(0xFFFF, 1))},
        {"the note renamed", record(field(0, 2))},
        {"the note removed", record(field(0, 6))},
        {"a note with a name", record(namedNote)},
        {"the note in an order", record(orderWithNote)},
        {"an order longer than the record", record(hugeOrder)},
        {"65535 changes in a short record", record(icon(0xFFFF, 8), 0xFFFF)},
        {"65535 versions in a short record", record(icon(0xFFFF, 8), 1, 0xFFFF)},
        {"format 2",
         [&] {
             auto b = record(icon(0xFFFF, 8));
             // Only the format number changes, from 3 to 2.
             b[0] = 2;
             return b;
         }()},
    };
    for (const Case& c : cases) {
        CardHistory back;
        EXPECT_FALSE(Decode(c.bytes, back)) << c.what;
    }
    // The same frame with a sound change reads, so the cases above fail for
    // the reason they name.
    CardHistory back;
    // Icon kind 8 on the card id 0xFFFF and value kind 1 on field 1 both read.
    EXPECT_TRUE(Decode(record(icon(0xFFFF, 8)), back));
    EXPECT_TRUE(Decode(record(field(1, 1)), back));
}

}  // namespace
