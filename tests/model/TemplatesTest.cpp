/*
 * Checks how the safe builds its template list from resource 126, which is a records table plus a
 * names list, together with templates stored in the safe. It also checks that resource readers
 * refuse tables that run past their data, and that SeedSamples turns the records of resource 125
 * into folders and cards. Each test installs its own resources through TestResources, which keeps
 * the blobs alive for the test and unregisters them when destroyed.
 */
#include "model/CardTemplate.h"
#include "model/RecordResources.h"
#include "model/TemplateList.h"
#include "tests/model/ModelFixture.h"
#include "tests/model/ResourceBuilder.h"

namespace {

// Template i has icon i + 1 and two fields: "Field A" onward with an empty value, and "Card" with
// value "v". The tenth template therefore has icon 10.
std::vector<TestTemplate> SomeTemplates(size_t n) {
    std::vector<TestTemplate> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(
            {0,
             static_cast<uint16_t>(i + 1),
             {{u"Field " + std::u16string(1, char16_t(u'A' + i)), u""}, {u"Card", u"v"}}});
    return out;
}

class Templates : public ModelFixture {
protected:
    void InstallTemplates(size_t records, size_t names, size_t padding = 0) {
        std::vector<std::vector<uint8_t>> blobs;
        for (const auto& t : SomeTemplates(records))
            blobs.push_back(CardRecordWithId(t));
        std::vector<std::u16string> list;
        for (size_t i = 0; i < names; ++i)
            list.push_back(u"Template " + std::u16string(1, char16_t(u'a' + i)));
        // Both resources share id 126; the names use type 10 instead of a type name.
        resources.Add(u"RECORDS", 0, 126, RecordsResource(blobs, padding));
        resources.Add(nullptr, 10, 126, NamesResource(list));
        resources.Install();
    }

    // A member, so the installed blobs live as long as the test.
    TestResources resources;
};

TEST_F(Templates, NameListShorterThanTheRecordsLimitsTheTemplates) {
    // 34 records but only 10 names: the list stops at the tenth template, so At(10) is null.
    InstallTemplates(34, 10);
    TemplateList list;
    ASSERT_TRUE(safe->LoadTemplates(126, &list));
    ASSERT_EQ(list.Count(), 10u);
    EXPECT_EQ(list.At(0)->DisplayName(), u"Template a");
    EXPECT_EQ(list.At(9)->DisplayName(), u"Template j");
    EXPECT_EQ(list.At(9)->Icon(), 10);
    EXPECT_EQ(list.At(9)->FieldAt(1)->Value(), u"v");
    EXPECT_EQ(list.At(10), nullptr);
}

TEST_F(Templates, AtMost34BuiltInTemplatesAndMissingRecordsAreSkipped) {
    InstallTemplates(40, 20);  // 40 records, 20 names
    TemplateList list;
    ASSERT_TRUE(safe->LoadTemplates(126, &list));
    EXPECT_EQ(list.Count(), 20u);

    TestResources more;
    std::vector<std::vector<uint8_t>> blobs;
    for (const auto& t : SomeTemplates(3))
        blobs.push_back(CardRecordWithId(t));
    // Forty names over three records; installing this table takes the place of the fixture's, so
    // only three templates load.
    std::vector<std::u16string> names(40, u"n");
    more.Add(u"RECORDS", 0, 126, RecordsResource(blobs));
    more.Add(nullptr, 10, 126, NamesResource(names));
    more.Install();
    TemplateList few;
    ASSERT_TRUE(safe->LoadTemplates(126, &few));
    EXPECT_EQ(few.Count(), 3u);  // names beyond the records: those templates are dropped
    EXPECT_FALSE(safe->LoadTemplates(126, nullptr));
}

TEST_F(Templates, RecordsAtOddOffsetsLoadBecauseAlignmentCountsFromTheRecord) {
    // One byte of padding puts the first record at offset 5.
    InstallTemplates(5, 5, /*padding=*/1);
    TemplateList list;
    ASSERT_TRUE(safe->LoadTemplates(126, &list));
    ASSERT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.At(2)->FieldAt(0)->Name(), u"Field C");
}

TEST_F(Templates, TemplatesStoredInTheSafeComeFirstWithAnEmptyName) {
    InstallTemplates(3, 3);
    RecordWriter w;
    // The same layout as CardRecordWithId without the id: icon 9, one field, then the 0 unit, the
    // name and an empty value.
    w.WriteU16(9);
    w.WriteU16(1);
    w.WriteU16(0);
    w.WriteString(u"Custom");
    w.WriteString(u"");
    uint32_t id = 0;
    ASSERT_TRUE(safe->AddRecord(w.Data(), w.Length(), 0, SafeDatabase::kKindTemplate, id));
    TemplateList list;
    ASSERT_TRUE(safe->LoadTemplates(126, &list));
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.At(0)->DisplayName(), u"");
    EXPECT_EQ(list.At(0)->FieldAt(0)->Name(), u"Custom");
    EXPECT_EQ(list.At(1)->DisplayName(), u"Template a");
    // Templates are never attached: editing one does not touch the safe.
    const size_t records = store.records.size();
    list.At(0)->FieldAt(0)->SetValue(u"edited");
    EXPECT_EQ(store.records.size(), records);
    EXPECT_EQ(list.At(0)->Database(), nullptr);
}

TEST_F(Templates, DamagedBuiltInTemplateStopsLoadingWithFailure) {
    std::vector<std::vector<uint8_t>> blobs = {CardRecordWithId(SomeTemplates(1)[0]),
                                               {0, 0, 1, 0, 7, 0}};
    resources.Add(u"RECORDS", 0, 126, RecordsResource(blobs));
    resources.Add(nullptr, 10, 126, NamesResource({u"Good", u"Bad"}));
    resources.Install();
    TemplateList list;
    EXPECT_FALSE(safe->LoadTemplates(126, &list));
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(Templates, ResourceReadersRejectOutOfBoundsTables) {
    std::vector<uint8_t> bad = RecordsResource({{1, 0, 2, 0}});
    // The record makes a 12-byte resource with its table at 8; 0xFF in the low byte points the
    // table to 255.
    bad[0] = 0xFF;  // table offset beyond the resource
    resources.Add(u"RECORDS", 0, 125, bad);
    resources.Add(nullptr, 10, 126, {'a', 0});  // a name without terminator
    resources.Install();
    RecordReader reader;
    EXPECT_FALSE(LoadResourceRecord(nullptr, 125, 0, reader));
    // No resource is registered under 127, so this read fails too.
    EXPECT_FALSE(LoadResourceRecord(nullptr, 127, 0, reader));
    std::u16string name;
    EXPECT_FALSE(LoadTemplateName(nullptr, 126, 0, name));
}

class Samples : public ModelFixture {};

TEST_F(Samples, SeedingGivesThreeFoldersAndFourCardsInSamples) {
    TestResources resources;
    std::vector<std::vector<uint8_t>> records;
    const uint16_t ids[] = {4, 5, 6, 7, 8};
    for (int i = 0; i < 5; ++i)
        records.push_back(CardRecordWithId(
            {ids[i], 1, {{u"Name", u"sample " + std::u16string(1, char16_t(u'0' + i))}}}));
    records.push_back(FolderRecordWithId(9, u"Samples"));
    records.push_back(FolderRecordWithId(10, u"Business"));
    records.push_back(FolderRecordWithId(11, u"Personal"));
    records.push_back(FolderRecordWithId(100, u"txt_custom_types_folder_name"));
    // Nine records, padded by one byte: five cards with ids 4 to 8 and four folders, one of them
    // with id 100.
    resources.Add(u"RECORDS", 0, 125, RecordsResource(records, 1));
    resources.Install();

    ASSERT_TRUE(safe->SeedSamples(125));
    // Only seven of the nine are stored, three folders and four cards, all with time 0.
    EXPECT_EQ(store.records.size(), 7u);
    for (const auto& [id, r] : store.records)
        EXPECT_EQ(r.time, 0u) << id;
    Reopen();
    // Once sorted, the folders come in name order, so Samples is last.
    folders->Sort();
    ASSERT_EQ(folders->Count(), 3u);
    EXPECT_EQ(folders->At(0)->Name(), u"Business");
    EXPECT_EQ(folders->At(1)->Name(), u"Personal");
    EXPECT_EQ(folders->At(2)->Name(), u"Samples");
    EXPECT_EQ(folders->At(2)->Id(), 9u);
    ASSERT_EQ(folders->At(2)->CardCount(), 4u);
    EXPECT_EQ(folders->At(2)->CardAt(2)->Title(), u"sample 3");
    EXPECT_EQ(folders->At(0)->CardCount(), 0u);
    EXPECT_EQ(store.nextId, 65536u);  // the id counter did not move
}

}  // namespace
