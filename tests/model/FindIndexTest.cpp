// Find over the folders in memory: letter case and accents ignored alike in
// every language, secrets never matched, results narrowed per character,
// and a copy that notices changes and forgets everything at the lock.
#include "model/FindIndex.h"

#include <gmock/gmock.h>

#include "model/SearchFold.h"
#include "tests/model/ModelFixture.h"

namespace {

// Builds an index over the fixture's folders and queries it with typed text; each hit is an index
// that Title, FolderName and CardAt map back to a card.
class Find : public ModelFixture {
protected:
    // One card of named fields and a note in `folder`.
    Card* AddNamedCard(Folder* folder,
                       std::initializer_list<std::pair<const char16_t*, const char16_t*>> fields,
                       const char16_t* note = nullptr) {
        // Fields are appended in the given order, and the raw pointer is taken before the card is
        // moved into the folder.
        auto card = std::make_unique<Card>();
        for (const auto& [name, value] : fields) {
            auto field = std::make_unique<Field>();
            field->Init(kFieldText, name, value);
            card->InsertField(std::move(field), card->FieldCount());
        }
        if (note)
            card->SetNote(note);
        Card* raw = card.get();
        EXPECT_TRUE(folder->AddCard(std::move(card)));
        return raw;
    }
    // Keeps hit order, so ElementsAre also checks the order of results; with Name first, each
    // title is that field's value.
    std::vector<std::u16string> Titles(const std::vector<uint32_t>& hits) {
        std::vector<std::u16string> titles;
        for (uint32_t i : hits)
            titles.emplace_back(index.Title(i));
        return titles;
    }
    std::vector<std::u16string> FindTitles(std::u16string_view typed) {
        return Titles(index.Find(typed));
    }
    FindIndex index;
};

TEST(SearchFold, CaseAndAccentsFoldAlikeInEveryLanguage) {
    // Folding can change length: ß becomes ss, and a combining accent after e is dropped along
    // with it.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Gym LOCKER", u"gym locker"},
        {u"Café Crème", u"cafe creme"},
        {u"ÉCOLE", u"ecole"},
        {u"Straße", u"strasse"},
        {u"Ёлка Йогурт", u"елка иогурт"},
        {u"ΣΟΦΊΑ σοφία", u"σοφια σοφια"},
        {u"İstanbul", u"istanbul"},
        {u"Contraseña", u"contrasena"},
        {u"e\u0301", u"e"},  // a decomposed accent
    };
    for (const auto& [text, folded] : cases) {
        secure::SecretText out;
        FoldForSearch(text, &out);
        EXPECT_EQ(std::u16string(out), folded);
    }
}

TEST_F(Find, MatchesNamesValuesAndNotesOfEveryFolderButNoSecret) {
    Folder* mail = AddFolder(u"Mail");
    Folder* bank = AddFolder(u"Bank");
    AddNamedCard(mail, {{u"Name", u"Web Mail"}, {u"User", u"amorgan"}, {u"Password", u"Zq9secret"}},
                 u"Recovery at Café Ünter");
    AddNamedCard(bank,
                 {{u"Name", u"Harbor Trust"}, {u"PIN", u"2468"}, {u"Kontonummer", u"40221958"}});
    // Build receives the safe's change count along with the folders; IsCurrent later compares
    // against that count.
    index.Build(*folders, safe->Changes());
    using testing::ElementsAre;
    EXPECT_THAT(FindTitles(u"WEB"), ElementsAre(u"Web Mail"));           // a value, any case
    EXPECT_THAT(FindTitles(u"kontonum"), ElementsAre(u"Harbor Trust"));  // a field name
    EXPECT_THAT(FindTitles(u"cafe unter"), ElementsAre(u"Web Mail"));    // the note, accents
    EXPECT_THAT(FindTitles(u"password"), ElementsAre(u"Web Mail"));      // the secret's name
    EXPECT_THAT(FindTitles(u"zq9"), ElementsAre());                      // never its value
    EXPECT_THAT(FindTitles(u"2468"), ElementsAre());
    EXPECT_THAT(FindTitles(u"useramorgan"), ElementsAre());  // no match across two texts
    // A letter found in both cards lists them in the order they were added.
    EXPECT_THAT(FindTitles(u"r"), ElementsAre(u"Web Mail", u"Harbor Trust"));
    // An empty search returns no hits rather than everything.
    EXPECT_THAT(FindTitles(u""), ElementsAre());
    EXPECT_EQ(std::u16string(index.FolderName(index.Find(u"harbor")[0])), u"Bank");
}

TEST_F(Find, EachCharacterNarrowsAndBackspaceWidensAgain) {
    Folder* f = AddFolder(u"F");
    for (const char16_t* title : {u"alpha", u"alpine", u"altitude", u"beta"})
        AddNamedCard(f, {{u"Name", title}});
    index.Build(*folders, safe->Changes());
    using testing::ElementsAre;
    // Matches are substrings anywhere in a text, so a also finds beta, and et finds it mid-word.
    EXPECT_THAT(FindTitles(u"a"), ElementsAre(u"alpha", u"alpine", u"altitude", u"beta"));
    EXPECT_THAT(FindTitles(u"al"), ElementsAre(u"alpha", u"alpine", u"altitude"));
    EXPECT_THAT(FindTitles(u"alp"), ElementsAre(u"alpha", u"alpine"));
    EXPECT_THAT(FindTitles(u"ALPI"), ElementsAre(u"alpine"));
    // Going back to al gives the same three as before; the narrower searches leave no trace.
    EXPECT_THAT(FindTitles(u"al"), ElementsAre(u"alpha", u"alpine", u"altitude"));
    EXPECT_THAT(FindTitles(u"et"), ElementsAre(u"beta"));
}

TEST_F(Find, AChangeMakesTheCopyStaleAndScrubForgetsIt) {
    Folder* f = AddFolder(u"F");
    Card* gone = AddNamedCard(f, {{u"Name", u"Gym locker"}});
    AddNamedCard(f, {{u"Name", u"Office"}});
    index.Build(*folders, safe->Changes());
    EXPECT_TRUE(index.IsCurrent(*folders, safe->Changes()));
    // CardAt also reports the card's folder through its out parameter.
    const uint32_t hit = index.Find(u"gym")[0];
    Folder* where = nullptr;
    EXPECT_EQ(index.CardAt(hit, &where), gone);
    EXPECT_EQ(where, f);

    f->RemoveCard(gone);  // deletes the record: the safe counts a change
    EXPECT_FALSE(index.IsCurrent(*folders, safe->Changes()));
    EXPECT_EQ(index.CardAt(hit), nullptr);  // the vanished card is never handed out

    // Scrub leaves the index unbuilt, empty and without hits.
    index.Scrub();
    EXPECT_FALSE(index.Built());
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_TRUE(index.Find(u"gym").empty());
}

}  // namespace
