// What needs attention: each rule judged by the field's attribute, on the
// folders in memory, with deleted cards, silenced cards and reuse groups.
#include "model/attention/Attention.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Card.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/MetaRecord.h"

using attention::Finding;
using attention::Reason;

namespace {

// One field to build: its type code, the attribute that says what kind of value it holds, and its
// text.
struct FieldCase {
    uint16_t type;
    ValueKind what;
    std::u16string value;
};
// One card: the name of its folder, its fields in order, and whether it is marked deleted.
struct CardCase {
    std::u16string folder;
    std::vector<FieldCase> fields;
    bool deleted = false;
};

// The fixed "today" of every search, so all day counts and windows below are measured from it.
constexpr datetext::CalendarDate kToday{2026, 12, 13};
const std::u16string kStrong = u"vT7#qLp9$wZ2!mKxR4";
const std::u16string kSeed =
    u"otpauth://totp/Shop:anna%40x.org?secret=JBFHX9CSUMMI2IFV&issuer=Shop";
const std::u16string kOtherSeed = u"otpauth://totp/Shop:bert?secret=JBFHX9CSUMMI2IFV";

// The folders and cards of a case, in memory (no safe): each card's first
// field is its title.
class Safe {
public:
    // Builds folders and cards in input order. Folders and cards draw on one counter, so every
    // object gets a distinct id starting at 1. Fields are appended at the current end, which keeps
    // the order given.
    explicit Safe(const std::vector<CardCase>& cards) {
        for (const CardCase& made : cards) {
            Folder* folder = FolderNamed(made.folder);
            auto card = std::make_unique<Card>();
            card->SetId(++ids_);
            card->SetIdentity(Identity::Random());
            for (const FieldCase& f : made.fields) {
                FieldState state;
                state.type = f.type;
                state.attributes.what = f.what;
                state.value = f.value;
                auto field = std::make_unique<Field>();
                field->InitFrom(state);
                card->InsertField(std::move(field), card->FieldCount());
            }
            // A default Deletion marks the card deleted; the rules must then skip it.
            if (made.deleted)
                card->SetDeleted(Deletion{});
            folder->AddCard(std::move(card));
        }
    }
    // Runs FindAttention over every folder with kToday, a window in days (30 unless given) and an
    // optional meta record holding do-not-warn marks.
    std::vector<Finding> Find(const MetaRecord* meta = nullptr, int window = 30) const {
        return attention::FindAttention(list_, {kToday, window, meta});
    }
    // Searches every folder and card in order and returns the first card with that title, or null.
    const Card* CardTitled(std::u16string_view title) const {
        for (size_t f = 0; f < list_.Count(); ++f)
            for (size_t c = 0; c < list_.At(f)->CardCount(); ++c)
                if (list_.At(f)->CardAt(c)->Title() == title)
                    return list_.At(f)->CardAt(c);
        return nullptr;
    }

private:
    // Returns the folder of that name. A new name creates a folder with the next id, so cards
    // naming the same folder share one.
    Folder* FolderNamed(const std::u16string& name) {
        for (size_t i = 0; i < list_.Count(); ++i)
            if (list_.At(i)->Name() == name)
                return list_.At(i);
        auto folder = std::make_unique<Folder>();
        folder->SetId(++ids_);
        folder->SetName(name.c_str());
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards and
        // the list owns the folder.
        Folder* raw = folder.get();
        list_.Add(std::move(folder));
        return raw;
    }
    FolderList list_;
    uint32_t ids_ = 0;
};

// Of kind kOther, so a title never triggers a rule by itself.
FieldCase Title(const std::u16string& text) {
    return {kFieldText, ValueKind::kOther, text};
}
FieldCase Expiry(const std::u16string& date) {
    return {kFieldDate, ValueKind::kExpiryDate, date};
}
FieldCase Password(const std::u16string& value) {
    return {kFieldSecret, ValueKind::kPassword, value};
}
FieldCase Pin(const std::u16string& value) {
    return {kFieldSecret, ValueKind::kPin, value};
}
FieldCase User(const std::u16string& value) {
    return {kFieldText, ValueKind::kUserName, value};
}
FieldCase Seed(const std::u16string& link) {
    return {kFieldOtpSeed, ValueKind::kOther, link};
}

// "reason:title" for each finding, in order.
std::vector<std::string> Described(const std::vector<Finding>& findings) {
    // Indexed by the Reason value, so this order must follow the enum's order.
    static const char* const kNames[] = {"expired", "soon", "weak", "reused", "pin", "both"};
    std::vector<std::string> out;
    for (const Finding& f : findings) {
        // Narrows each UTF-16 unit to one char, which leaves ASCII titles unchanged.
        std::string title(f.card->Title().begin(), f.card->Title().end());
        out.push_back(std::string(kNames[static_cast<int>(f.reason)]) + ":" + title);
    }
    return out;
}

struct Case {
    const char* what;
    std::vector<CardCase> cards;
    std::vector<std::string> expected;
};

}  // namespace

TEST(Attention, EachRuleByTheFieldsAttribute) {
    // With the 30-day window, an expiry one day before today is expired, today itself and 30 days
    // ahead are soon, and 31 days ahead is not reported. In the PIN case, 7890 runs up through the
    // round from 9 to 0. 1357 steps by two and 1243 breaks the run, so neither is trivial. In the
    // seed case, the card that has a seed but no password is not reported.
    const std::vector<Case> cases = {
        {"an expiry date that passed, is today, is the window's last day, or lies beyond",
         {{u"F", {Title(u"passed"), Expiry(u"2026-12-12")}},
          {u"F", {Title(u"today"), Expiry(u"2026-12-13")}},
          {u"F", {Title(u"in 30"), Expiry(u"2027-01-12")}},
          {u"F", {Title(u"in 31"), Expiry(u"2027-01-13")}}},
         {"expired:passed", "soon:today", "soon:in 30"}},
        {"only the attribute makes a date an expiry date; a value that is no date is ignored",
         {{u"F", {Title(u"plain date"), {kFieldDate, ValueKind::kOther, u"2020-01-01"}}},
          {u"F", {Title(u"named"), {kFieldText, ValueKind::kOther, u"2020-01-01"}}},
          {u"F", {Title(u"no date"), Expiry(u"soon")}},
          {u"F", {Title(u"empty"), Expiry(u"")}}},
         {}},
        {"a poor password; a strong one and a poor value of another kind are not",
         {{u"F", {Title(u"poor"), Password(u"password1")}},
          {u"F", {Title(u"strong"), Password(kStrong)}},
          {u"F", {Title(u"text"), {kFieldSecret, ValueKind::kSecurityCode, u"abc"}}},
          {u"F", {Title(u"empty"), Password(u"")}}},
         {"weak:poor"}},
        {"a password on two cards in two folders is one group; twice on one card is not reuse",
         {{u"A", {Title(u"one"), Password(kStrong)}},
          {u"B", {Title(u"two"), Password(kStrong)}},
          {u"B", {Title(u"twice"), Password(u"x" + kStrong), Password(u"x" + kStrong)}}},
         {"reused:one", "reused:two"}},
        {"trivial PINs: repeated, running up or down (round past 9); others and non-PINs not",
         {{u"F", {Title(u"0000"), Pin(u"0000")}},
          {u"F", {Title(u"1234"), Pin(u"1234")}},
          {u"F", {Title(u"9876"), Pin(u"9876")}},
          {u"F", {Title(u"7890"), Pin(u"7890")}},
          {u"F", {Title(u"1357"), Pin(u"1357")}},
          {u"F", {Title(u"1243"), Pin(u"1243")}},
          {u"F", {Title(u"one digit"), Pin(u"7")}},
          {u"F", {Title(u"not a PIN"), {kFieldNumber, ValueKind::kOther, u"1234"}}}},
         {"pin:0000", "pin:1234", "pin:9876", "pin:7890"}},
        {"a password and the seed of the same login; a seed of another user is not",
         {{u"F", {Title(u"bare"), Password(kStrong + u"1"), Seed(u"JBFHX9CSUMMI2IFV")}},
          {u"F", {Title(u"same user"), User(u"Anna"), Password(kStrong + u"2"), Seed(kSeed)}},
          {u"F", {Title(u"other user"), User(u"anna"), Password(kStrong + u"3"), Seed(kOtherSeed)}},
          {u"F", {Title(u"seed only"), User(u"anna"), Seed(kSeed)}}},
         {"both:bare", "both:same user"}},
        {"deleted cards never count",
         {{u"F", {Title(u"gone"), Expiry(u"2020-01-01"), Pin(u"0000")}, true},
          {u"F", {Title(u"kept"), Password(kStrong)}},
          {u"F", {Title(u"gone too"), Password(kStrong)}, true}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Safe safe(c.cards);
        // Each case gets a fresh Safe and compares the findings, in order, with the expected
        // strings; an empty list means nothing is reported.
        EXPECT_EQ(Described(safe.Find()), c.expected);
    }
}

TEST(Attention, ReuseGroupsStandTogetherAtTheirFirstCard) {
    const Safe safe({{u"A", {Title(u"a1"), Password(kStrong), Pin(u"1111")}},
                     {u"A", {Title(u"a2"), Password(u"y" + kStrong)}},
                     {u"B", {Title(u"b1"), Password(u"y" + kStrong), Expiry(u"2026-12-01")}},
                     {u"B", {Title(u"b2"), Password(kStrong)}}});
    const std::vector<Finding> found = safe.Find();
    // a1 and b2 share kStrong, and a2 and b1 share the y-prefixed password. Each reuse group is
    // listed whole at the place of its first card, before that card's own other findings: a1's
    // trivial PIN follows the a1/b2 group. b1's expiry lies before today, so it is expired.
    EXPECT_EQ(Described(found), (std::vector<std::string>{"reused:a1", "reused:b2", "pin:a1",
                                                          "reused:a2", "reused:b1", "expired:b1"}));
    // Findings of one reuse group carry equal group values, and the two groups differ.
    EXPECT_EQ(found[0].group, found[1].group);
    EXPECT_EQ(found[3].group, found[4].group);
    EXPECT_NE(found[0].group, found[3].group);
}

TEST(Attention, ExpiryDaysAndTheWindow) {
    const Safe safe({{u"F", {Title(u"leap"), Expiry(u"2028-02-29")}},
                     {u"F", {Title(u"old"), Expiry(u"2025-12-13")}}});
    // A window of 3660 days reaches past the leap day, so both expiries are reported, each with a
    // signed day count: positive ahead, negative behind.
    const std::vector<Finding> wide = safe.Find(nullptr, 3660);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].days, 443);  // 2026-12-13 .. 2028-02-29
    // -365: the old date is one year back, a year that crosses no 29 February.
    EXPECT_EQ(wide[1].days, -365);
    EXPECT_EQ(wide[1].reason, Reason::kExpired);
    // A window of 0 days: only what passed (or passes today).
    EXPECT_EQ(Described(safe.Find(nullptr, 0)), (std::vector<std::string>{"expired:old"}));
}

TEST(Attention, DontWarnSilencesOnlyBothFactorsOfThatCard) {
    const Safe safe({{u"F", {Title(u"quiet"), Password(u"password1"), Seed(u"JBFHX9CSUMMI2IFV")}},
                     {u"F", {Title(u"loud"), Password(kStrong), Seed(u"JBFHX9CSUMMI2IFV")}}});
    MetaRecord meta;
    // Only the kBothFactors flag silences, and only for its own card. quiet keeps its weak
    // finding, and loud, marked with flag 0, is still reported.
    meta.doNotWarn.push_back({safe.CardTitled(u"quiet")->GetIdentity(), NoWarning::kBothFactors});
    meta.doNotWarn.push_back({safe.CardTitled(u"loud")->GetIdentity(), 0});  // another flag
    EXPECT_EQ(Described(safe.Find(&meta)), (std::vector<std::string>{"weak:quiet", "both:loud"}));
}

TEST(Attention, TrivialPinsAndDayCounts) {
    // "12" runs up; "3210987" runs down and wraps from 0 to 9. A letter or an empty string is
    // never trivial.
    EXPECT_TRUE(attention::IsTrivialPin(u"12"));
    EXPECT_TRUE(attention::IsTrivialPin(u"3210987"));
    EXPECT_FALSE(attention::IsTrivialPin(u"12a4"));
    EXPECT_FALSE(attention::IsTrivialPin(u""));
    // Signed day count from the first date to the second. Crossing a year end is one day, and
    // going back across 2100's end of February is -1.
    EXPECT_EQ(attention::DaysBetween({2026, 12, 31}, {2027, 1, 1}), 1);
    EXPECT_EQ(attention::DaysBetween({2100, 3, 1}, {2100, 2, 28}), -1);  // 2100 has no 29 Feb
}
