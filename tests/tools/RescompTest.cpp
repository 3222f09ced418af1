// The resource compiler: sources to resources, and errors that name the line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/CardTemplate.h"
#include "model/RecordReader.h"
#include "platform/resources/Module.h"
#include "tools/rescomp/DialogSources.h"
#include "tools/rescomp/Emit.h"
#include "tools/rescomp/RecordSources.h"
#include "tools/rescomp/SourceText.h"

namespace {

// Each test writes its source files into its own temporary folder. Write returns the full path to
// pass to the parsers.
class Rescomp : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zafora-rescomp-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    }
    std::string dir;
};

TEST_F(Rescomp, TemplatesBecomeRecordsAndNames) {
    const auto file = rescomp::ParseRecordFile(Write("t.txt",
                                                     "header 71\n"
                                                     "template 7 Credit card\n"
                                                     "    text Card = Master Card\n"
                                                     "    date Expires\n"
                                                     "# a comment\n"
                                                     "template 17 Note card\n"
                                                     "    text Note\n"));
    const auto records = rescomp::EncodeRecords(file);
    EXPECT_EQ(records[2], 71);
    // Bytes 0 and 1 give the little-endian offset of a table, and byte 2 holds the header value
    // 71.
    const size_t table = records[0] | (records[1] << 8);
    // The little-endian pairs at table+2 and table+4 give the start and end of the record read
    // here. That record begins with a 16-bit id of 0 and then holds the Note card template, icon
    // 17.
    const size_t start1 = records[table + 2] | (records[table + 3] << 8);
    const size_t end1 = records[table + 4] | (records[table + 5] << 8);
    RecordReader reader(records.data() + start1, end1 - start1);
    uint16_t id = 1;
    ASSERT_TRUE(reader.ReadU16(id));
    EXPECT_EQ(id, 0);
    CardTemplate note;
    ASSERT_TRUE(note.Load(reader));
    EXPECT_EQ(note.Icon(), 17);
    EXPECT_EQ(note.FieldAt(0)->Name(), u"Note");

    const auto names = rescomp::EncodeTemplateNames(file);
    // "Credit card", NUL, icon + 1 = 8, "Note card", NUL, 18, end.
    EXPECT_EQ(names.size(), 2u * (11 + 1 + 1 + 9 + 1 + 1 + 1));
    EXPECT_EQ(names[2 * 12], 8);
}

// Each message must contain ":line: text", so a wrong line number fails even when the text is
// right.
TEST_F(Rescomp, SourceErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"template 1 A\n    colour Red\n", ":2: unknown field type colour"},
        {"    text Orphan\n", ":1: field outside a card or template"},
        {"card x 3\n", ":1: not a number: x"},
    };
    for (const auto& c : cases) {
        try {
            rescomp::ParseRecordFile(Write("bad.txt", c.text));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const rescomp::SourceError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A field name of 256 characters is refused. An unknown dialog style, this menu source and a
    // missing file each throw SourceError too.
    EXPECT_THROW(rescomp::ParseRecordFile(
                     Write("long.txt", "template 1 A\n    text " + std::string(256, 'n') + "\n")),
                 rescomp::SourceError);
    EXPECT_THROW(rescomp::ParseDialogFile(Write("d.txt", "dialog 5\n    style WS_NOTHING\n")),
                 rescomp::SourceError);
    EXPECT_THROW(rescomp::ParseDialogFile(Write("m.txt", "menu 5\n    popup P\n    item 1 x\n")),
                 rescomp::SourceError);
    EXPECT_THROW(rescomp::ParseRecordFile(dir + "/missing.txt"), rescomp::SourceError);
}

// Two resources share ID 126: one under the named type RECORDS and one under type 10, which is
// found through RT_RCDATA. ID 125 is absent.
TEST_F(Rescomp, ModuleImagesLoadAndDamagedOnesAreRefused) {
    std::vector<rescomp::BinaryResource> resources = {{u"RECORDS", 0, 126, {1, 2, 3}},
                                                      {u"", 10, 126, {4, 5}}};
    auto image = rescomp::EmitModule(resources);
    std::unique_ptr<platform::Module> module(platform::Module::FromImage(image));
    ASSERT_NE(module, nullptr);
    HRSRC records = module->Find(MAKEINTRESOURCE(126), u"RECORDS");
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->size, 3u);
    EXPECT_EQ(records->data[2], 3);
    EXPECT_NE(module->Find(MAKEINTRESOURCE(126), RT_RCDATA), nullptr);
    EXPECT_EQ(module->Find(MAKEINTRESOURCE(125), RT_RCDATA), nullptr);

    // Every cut from 0 bytes up to one byte short of the full image must be refused, not only some
    // of them.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        std::vector<uint8_t> shorter(image.begin(), image.begin() + static_cast<ptrdiff_t>(cut));
        std::unique_ptr<platform::Module> damaged(platform::Module::FromImage(shorter));
        EXPECT_EQ(damaged, nullptr) << cut;
    }
}

// The output starts with the FF FE byte order mark, and every character becomes a little-endian
// UTF-16 unit. The UTF-8 pair for Ä becomes 0xC4 0x00, and the line feed becomes CR LF.
TEST_F(Rescomp, StringFilesBecomeUtf16WithByteOrderMark) {
    const auto bytes = rescomp::EmitStringFile("IDS_A\tÄ\n");
    const std::vector<uint8_t> expected = {0xFF, 0xFE, 'I',  0, 'D',  0, 'S',  0, '_',  0,
                                           'A',  0,    '\t', 0, 0xC4, 0, '\r', 0, '\n', 0};
    EXPECT_EQ(bytes, expected);
    // A UTF-8 sequence cut off after its first byte throws instead of being copied.
    EXPECT_THROW(rescomp::EmitStringFile("bad \xC3"), rescomp::SourceError);
}

}  // namespace
