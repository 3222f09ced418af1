// New folder, rename and delete on the folder list, checked on screen and
// in the safe after a restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramRun.h"

using e2e::Device;
using e2e::operator+;
using testing::ElementsAre;

namespace {
std::vector<std::string> Menu(const std::string& entry) {
    return {"key right-soft", "tap-text " + entry};
}
}  // namespace

TEST(FolderEditing, NewRenameDeleteWithTheirRefusals) {
    Device device;
    const std::vector<std::string> script =
        e2e::FirstStart("pw") +
        // New folder, then Cancel: gone again, the first row selected.
        Menu("New folder") +
        std::vector<std::string>{"expect New folder", "key right-soft",
                                 "texts " + device.Path("cancelled.txt")} +
        // "Business" renamed to "new folder"; then a new folder keeping its
        // default name "New folder" is refused (the same name in another case).
        Menu("Rename") +
        std::vector<std::string>{"key back",        "key back",     "key back", "key back",
                                 "key back",        "key back",     "key back", "key back",
                                 "type new folder", "key left-soft"} +
        Menu("New folder") +
        std::vector<std::string>{"key left-soft", "expect already exists",
                                 "shot " + device.Path("duplicate.png"), "key left-soft"} +
        // An empty name: refused, the editor stays.
        std::vector<std::string>{"key back",
                                 "key back",
                                 "key back",
                                 "key back",
                                 "key back",
                                 "key back",
                                 "key back",
                                 "key back",
                                 "key back",
                                 "key back",
                                 "key left-soft",
                                 "expect cannot be empty",
                                 "key left-soft",
                                 "type Archive",
                                 "key left-soft",
                                 "expect Archive",
                                 "texts " + device.Path("added.txt")} +
        // Delete "Archive" (the first folder, under the sample's Attention
        // row) after the question; Cancel keeps it.
        std::vector<std::string>{"key up", "key up", "key up", "key up", "key down"} +
        Menu("Delete") +
        std::vector<std::string>{"expect Delete the folder \"Archive\"",
                                 "shot " + device.Path("delete.png"), "key right-soft",
                                 "expect Archive"} +
        Menu("Delete") +
        std::vector<std::string>{"key left-soft", "texts " + device.Path("deleted.txt")};
    const auto run = device.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("cancelled.txt"),
                ElementsAre("Zafora", "Folders", "Attention (1)", "Business", "Personal", "Samples",
                            "Open", "Menu"));
    EXPECT_THAT(device.Texts("added.txt"),
                ElementsAre("Zafora", "Folders", "Attention (1)", "Archive", "new folder",
                            "Personal", "Samples", "Open", "Menu"));
    EXPECT_THAT(device.Texts("deleted.txt"),
                ElementsAre("Zafora", "Folders", "Attention (1)", "new folder", "Personal",
                            "Samples", "Open", "Menu"));
    // The safe keeps the renamed folder and lost the deleted one.
    const auto again = device.Run(e2e::Login("pw") +
                                  std::vector<std::string>{"texts " + device.Path("restart.txt")});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(device.Texts("restart.txt"), device.Texts("deleted.txt"));
}

TEST(FolderEditing, TurningTheScreenKeepsTheListAndItsEdits) {
    Device device;
    const auto run =
        device.Run(e2e::FirstStart("pw") +
                   std::vector<std::string>{"key down", "key right-soft", "tap-text Rename",
                                            "type 2", "key left-soft", "expect Personal2", "rotate",
                                            "texts " + device.Path("turned.txt"),
                                            "shot " + device.Path("turned.png")});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_THAT(device.Texts("turned.txt"),
                ElementsAre("Zafora", "Folders", "Attention (1)", "Business", "Personal2",
                            "Samples", "Open", "Menu"));
}

namespace {

struct NamingCase {
    const char* name;
    const char* edition;
    int menuDowns;       // 1: Find, 2: New folder, 3: Rename
    const char* commit;  // the key that ends the naming (right-soft: Cancel)
    const char* named;   // the row's name afterwards
};

class AfterNaming : public ::testing::TestWithParam<NamingCase> {};

// Keys only, as on a device without a touch screen: after the name is
// taken, Down moves to the next row and Enter opens it.
TEST_P(AfterNaming, TheListHasTheKeysAgain) {
    const NamingCase& c = GetParam();
    Device device;
    std::vector<std::string> script =
        e2e::FirstStart("pw") + std::vector<std::string>{"key right-soft"};
    for (int i = 0; i < c.menuDowns; ++i)
        script.push_back("key down");
    script = script + std::vector<std::string>{"key enter",
                                               "expect Cancel",
                                               "type A",
                                               std::string("key ") + c.commit,
                                               std::string("expect ") + c.named,
                                               "key down",
                                               "key enter",
                                               "texts " + device.Path("opened.txt")};
    const auto run = device.Run(script, {}, {{"ZAFORA_EDITION", c.edition}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The next row, "Personal", is open: its name is the title where the
    // folder list's header was.
    const auto texts = device.Texts("opened.txt");
    EXPECT_THAT(texts, testing::Contains("Personal"));
    EXPECT_THAT(texts, testing::Not(testing::Contains("Folders")));
}

INSTANTIATE_TEST_SUITE_P(
    FolderList, AfterNaming,
    ::testing::Values(
        NamingCase{"NewByEnter", "pocketpc", 2, "enter", "New folderA"},
        NamingCase{"NewByDone", "pocketpc", 2, "left-soft", "New folderA"},
        NamingCase{"NewByEnterSmartphone", "smartphone", 2, "enter", "New folderA"},
        NamingCase{"NewByDoneSmartphone", "smartphone", 2, "left-soft", "New folderA"},
        NamingCase{"NewCancelled", "pocketpc", 2, "right-soft", "Business"},
        NamingCase{"RenameByEnter", "pocketpc", 3, "enter", "BusinessA"},
        NamingCase{"RenameByDoneSmartphone", "smartphone", 3, "left-soft", "BusinessA"}),
    [](const ::testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

}  // namespace
