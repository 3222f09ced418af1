// zafora-cli's commands that change cards and folders: add, edit, rm, mv,
// mkdir, rmdir. What they store, and that every failure leaves the safe's
// files as they were.
#include <filesystem>
#include <fstream>

#include "CliFixture.h"
#include "FailingEngine.h"
#include "model/Field.h"
#include "model/SafeDatabase.h"

using namespace clitest;
namespace fs = std::filesystem;

namespace {

using Fields = std::vector<std::tuple<uint16_t, std::u16string, std::u16string>>;

// Two Other fields in Mail let fields be picked by number, as Other#2; the two Twin cards make the
// card name alone ambiguous; Bank starts empty.
const std::vector<FolderContent> kSafe = {
    {u"Email",
     3,
     {{25,
       {{kFieldText, u"Site", u"Mail"},
        {kFieldText, u"Login", u"me"},
        {kFieldText, u"Password", u"s3cret"},
        {kFieldText, u"Other", u"one"},
        {kFieldText, u"Other", u"two"}},
       u"note"},
      {25, {{kFieldText, u"Site", u"Twin"}}, u""},
      {25, {{kFieldText, u"Site", u"Twin"}, {kFieldText, u"Login", u"second"}}, u""}}},
    {u"Bank", 0, {}},
};

}  // namespace

TEST(CliAdd, MakesACardFromATemplateNamedInEnglishOrTheInterfaceLanguage) {
    Device device;
    device.MakeSafe(u"pw", kSafe);
    // Standard input gives the safe's password first, then one line for each value given as "-",
    // in order: the Password value, then the note.
    const CliRun run = device.Run(
        {"add", "bank", "web SITE", "--field", "Site=Shop", "--field", "Password=-", "--note", "-"},
        "pw\nsh0p!\nfirst line");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Added \"Shop\" to \"Bank\".\n");
    auto folders = device.Read(u"pw");
    const FolderContent* bank = FolderNamed(folders, u"Bank");
    ASSERT_TRUE(bank);
    ASSERT_EQ(bank->cards.size(), 1u);
    // The template's icon; its empty fields are dropped, as the program does.
    EXPECT_EQ(bank->cards[0].icon, 25);
    // The Password field is stored as a secret field, its kind coming from the template, while
    // Site stays text.
    EXPECT_EQ(bank->cards[0].fields,
              (Fields{{kFieldText, u"Site", u"Shop"}, {kFieldSecret, u"Password", u"sh0p!"}}));
    EXPECT_EQ(bank->cards[0].note, u"first line");

    // German chosen in zafora: the German name, and still the English one.
    device.ChooseGerman();
    // After ChooseGerman, a German template name and a German field name are accepted.
    ASSERT_EQ(device.Run({"add", "Bank", "Website", "--field", "Benutzername=anna"}).code, 0);
    // The English template name still works with German chosen.
    const CliRun english =
        device.Run({"add", "Bank", "Bank account", "--field", "PIN=1234", "--field", "Bank=X"});
    ASSERT_EQ(english.code, 0) << english.err;
    folders = device.Read(u"pw");
    bank = FolderNamed(folders, u"Bank");
    ASSERT_EQ(bank->cards.size(), 3u);
    // The cards are searched for rather than read by position, since the test does not fix their
    // order.
    bool german = false, account = false;
    for (const CardContent& card : bank->cards) {
        german = german || card.fields == Fields{{kFieldText, u"Benutzername", u"anna"}};
        account = account || card.fields == Fields{{kFieldText, u"Bank", u"X"},
                                                   {kFieldSecret, u"PIN", u"1234"}};
    }
    EXPECT_TRUE(german);
    EXPECT_TRUE(account);
}

TEST(CliEdit, ChangesAddsAndRemovesFieldsByNameAndNumber) {
    Device device;
    device.MakeSafe(u"pw", kSafe);
    // Input lines: the safe's password, the value for Other#2, the PIN value. password=n3w matches
    // Password regardless of case; the card keeps that field's text kind, the removed Login drops
    // out, and the new PIN comes last as a number field.
    const CliRun run =
        device.Run({"edit", "Email", "Mail", "--field", "Other#2=-", "--field", "password=n3w",
                    "--remove-field", "Login", "--add-field", "number:PIN=-", "--note-file",
                    device.WriteFile("note.txt", "line 1\nline 2")},
                   "pw\nTWO\n4711");
    ASSERT_EQ(run.code, 0) << run.err;
    const auto folders = device.Read(u"pw");
    const CardContent* mail = nullptr;
    // Mail is found by the value of its first field, since the cards' order is not fixed.
    for (const CardContent& c : FolderNamed(folders, u"Email")->cards)
        if (std::get<2>(c.fields[0]) == u"Mail")
            mail = &c;
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->fields, (Fields{{kFieldText, u"Site", u"Mail"},
                                    {kFieldText, u"Password", u"n3w"},
                                    {kFieldText, u"Other", u"one"},
                                    {kFieldText, u"Other", u"TWO"},
                                    {kFieldNumber, u"PIN", u"4711"}}));
    EXPECT_EQ(mail->note, u"line 1\nline 2");
    // N picks one of two cards of one name, as list numbers them.
    ASSERT_EQ(device.Run({"edit", "Email", "Twin", "2", "--note", "the second"}).code, 0);
    const auto after = device.Read(u"pw");
    // Exactly one card gets the note, and it has two fields, so the number 2 picked the Twin that
    // also has a Login.
    size_t noted = 0;
    for (const CardContent& c : FolderNamed(after, u"Email")->cards)
        if (c.note == u"the second") {
            ++noted;
            EXPECT_EQ(c.fields.size(), 2u);
        }
    EXPECT_EQ(noted, 1u);
}

TEST(CliCardsAndFolders, RmMvMkdirAndRmdir) {
    Device device;
    device.MakeSafe(u"pw", kSafe);
    // Spaces around the folder name are trimmed before it is made.
    EXPECT_EQ(device.Run({"mkdir", "  Travel  "}).out, "Made the folder \"Travel\".\n");
    // The number 1 picks the Twin with one field; "travel" finds the folder Travel regardless of
    // case.
    EXPECT_EQ(device.Run({"mv", "Email", "Twin", "1", "travel"}).code, 0);
    EXPECT_EQ(device.Run({"rm", "Email", "Mail"}).code, 0);
    auto folders = device.Read(u"pw");
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(FolderNamed(folders, u"Email")->cards.size(), 1u);
    ASSERT_EQ(FolderNamed(folders, u"Travel")->cards.size(), 1u);
    EXPECT_EQ(FolderNamed(folders, u"Travel")->cards[0].fields.size(), 1u);

    // Bank holds no cards, so it is deleted without --force.
    EXPECT_EQ(device.Run({"rmdir", "Bank"}).code, 0);
    // EMAIL matches the folder Email; with one card left after rm, --force is needed and the
    // message counts that card.
    const CliRun forced = device.Run({"rmdir", "EMAIL", "--force"});
    EXPECT_EQ(forced.out, "Deleted the folder \"Email\" and its 1 card.\n");
    folders = device.Read(u"pw");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].name, u"Travel");
    // The deleted card, folders and the folder's card stay in the safe marked
    // deleted, so that every copy of the safe learns of the deletions; the
    // moved card keeps its move in a history record.
    EXPECT_EQ(device.Run({"check"}).out,
              "The safe is sound: 8 records, 1 folders, 1 cards, 4 recently deleted.\n");
}

// Every way a write command can fail: its exit code and message, nothing on
// standard output, and the safe's files byte for byte as they were.
TEST(CliWriteFailures, EachFailureHasItsCodeAndChangesNothing) {
    // Each case runs with the given standard input and expects this exit code and a message
    // containing this text.
    struct Case {
        std::vector<std::string> args;
        const char* input;
        int code;
        const char* message;
    };
    // All cases but the last two fail on their arguments (64). A wrong password gives 1; empty
    // input leaves no password and is a usage error.
    const Case cases[] = {
        {{"add", "Email", "Spaceship", "--field", "Site=x"}, "pw", 64, "no template"},
        {{"add", "Email", "Web site", "--field", "Nope=x"}, "pw", 64, "no field \"Nope\""},
        {{"add", "Email", "Web site"}, "pw", 64, "at least one value"},
        {{"add", "Email", "Web site", "--field", "Site="}, "pw", 64, "at least one value"},
        {{"add", "Nowhere", "Web site", "--field", "Site=x"}, "pw", 64, "no folder"},
        {{"add", "Email", "Web site", "--field", "Site=" + std::string(256, 'x')},
         "pw",
         64,
         "longer than the 255"},
        {{"add", "Email", "Web site", "--field", "Site"}, "pw", 64, "NAME=VALUE"},
        {{"add", "Email", "Web site", "--field", "Site=x", "--note", "a", "--note-file", "f"},
         "pw",
         64,
         "excludes"},
        {{"add", "Email", "Web site", "--field", "Site=x", "--note-file", "/nonexistent"},
         "pw",
         64,
         "cannot read"},
        {{"add", "Email", "Web site", "--field", "Site=x", "--note", std::string(1024, 'n')},
         "pw",
         64,
         "longer than the 1023"},
        {{"add", "Email", "Web site", "--field", "Site=-"}, "pw", 64, "standard input ended"},
        {{"edit", "Email", "Mail", "--field", "Nope=x"}, "pw", 64, "its fields: Site, Login"},
        {{"edit", "Email", "Mail", "--field", "Other#3=x"}, "pw", 64, "no field \"Other#3\""},
        {{"edit", "Email", "Mail"}, "pw", 64, "nothing to change"},
        {{"edit", "Email", "Twin", "--note", "x"}, "pw", 64, "add a number"},
        {{"edit", "Email", "Mail", "--remove-field", "Other", "--remove-field", "other#1"},
         "pw",
         64,
         "removed twice"},
        {{"edit", "Email", "Twin", "1", "--field", "Site="}, "pw", 64, "no value left"},
        {{"edit", "Email", "Mail", "--add-field", "blob:X=1"}, "pw", 64, "KIND is text"},
        {{"edit", "Email", "Mail", "--add-field", "X=1"}, "pw", 64, "KIND:NAME=VALUE"},
        {{"rm", "Email", "Nothing"}, "pw", 64, "no card"},
        {{"rm", "Email", "Twin", "3"}, "pw", 64, "only 2 cards"},
        {{"rm", "Email", "Twin", "0"}, "pw", 64, "from 1"},
        {{"rm", "Email"}, "pw", 64, "operands"},
        {{"mv", "Email", "Mail", "Nowhere"}, "pw", 64, "no folder \"Nowhere\""},
        {{"mkdir", "email"}, "pw", 64, "already"},
        {{"mkdir", " \t "}, "pw", 64, "cannot be empty"},
        {{"mkdir", std::string(255, 'f')}, "pw", 64, "at most 254"},
        {{"rmdir", "Email"}, "pw", 64, "holds 3 cards; give --force"},
        {{"rmdir", "Nowhere", "--force"}, "pw", 64, "no folder"},
        {{"rm", "Email", "Mail"}, "wrong", 1, "wrong password"},
        {{"mkdir", "New"}, "", 64, "no password"},
    };
    // One device serves every case, so each case also shows that the cases before it left the
    // files unchanged.
    Device device;
    device.MakeSafe(u"pw", kSafe);
    const auto files = device.Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliRun run = device.Run(c.args, c.input);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // Usage errors also print the usage line.
        if (c.code == 64) {
            EXPECT_NE(run.err.find("usage: zafora-cli"), std::string::npos);
        }
        EXPECT_EQ(device.Files(), files);
    }
}

TEST(CliWriteFailures, AFailedWriteLeavesTheSafeAsItWas) {
    const std::vector<std::vector<std::string>> commands = {
        {"add", "Email", "Web site", "--field", "Site=x"},
        {"edit", "Email", "Mail", "--field", "Login=you"},
        {"rm", "Email", "Mail"},
        {"mv", "Email", "Mail", "Bank"},
        {"mkdir", "New"},
        {"rmdir", "Email", "--force"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        Device device;
        device.MakeSafe(u"pw", kSafe);
        const auto before = device.Read(u"pw");
        // Each command runs on a FailingEngine wrapping CheapEngine; the command must exit with
        // code 2 and say that nothing was changed.
        const CliRun run =
            device.Run(args, "pw", [] { return new FailingEngine(CheapEngine(), 1); });
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
        // The safe is compared by folder names and card fields rather than by file bytes, and
        // check must still find it sound.
        const auto after = device.Read(u"pw");
        ASSERT_EQ(after.size(), before.size());
        for (size_t f = 0; f < after.size(); ++f) {
            EXPECT_EQ(after[f].name, before[f].name);
            ASSERT_EQ(after[f].cards.size(), before[f].cards.size());
            for (size_t c = 0; c < after[f].cards.size(); ++c)
                EXPECT_EQ(after[f].cards[c].fields, before[f].cards[c].fields);
        }
        EXPECT_EQ(device.Run({"check"}).code, 0);
    }
}

// A safe that another program holds for writing is refused by every write
// command before the password is asked, with the files untouched.
TEST(CliWriteFailures, ASafeHeldByAnotherProgramIsRefused) {
    Device device;
    device.MakeSafe(u"pw", kSafe);
    const auto files = device.Files();
    device.Use();
    // A second holder opens the same safe and keeps it open while every command runs.
    SafeDatabase holder(&CheapEngine);
    ASSERT_TRUE(holder.Open(u"\\Program Files\\Zafora\\Safe"));
    const std::vector<std::vector<std::string>> commands = {
        {"add", "Email", "Web site", "--field", "Site=x"},
        {"edit", "Email", "Mail", "--field", "Login=you"},
        {"rm", "Email", "Mail"},
        {"mv", "Email", "Mail", "Bank"},
        {"mkdir", "New"},
        {"rmdir", "Email", "--force"},
        {"passwd"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        // The input holds a password and a new password twice for passwd, though none of it may be
        // read.
        const CliRun run = device.Run(args, "pw\nnew\nnew");
        EXPECT_EQ(run.code, 3) << run.err;
        EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
        EXPECT_FALSE(run.askedPassword);
    }
    // The holder is closed before the files are compared, so the comparison sees what is on disk
    // after all commands.
    holder.Close();
    EXPECT_EQ(device.Files(), files);
}

TEST(CliWriteFailures, ADamagedSafeIsNotWritten) {
    Device device;
    device.MakeSafe(u"pw", kSafe);
    {
        // One byte of the data file is overwritten, so the safe opens only read-only.
        std::fstream data(device.SafeBase() + ".dat",
                          std::ios::in | std::ios::out | std::ios::binary);
        data.seekp(10);
        data.put('\x5a');
    }
    const auto files = device.Files();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"mkdir", "New"}, {"rm", "Email", "Mail"}, {"passwd"}}) {
        SCOPED_TRACE(args[0]);
        const CliRun run = device.Run(args, "pw\nnew\nnew");
        // Each write command refuses with exit code 2 and a message naming read-only, before
        // anything is written.
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_NE(run.err.find("read-only"), std::string::npos) << run.err;
    }
    // Neither the damaged safe nor anything else was rewritten by the refused commands.
    EXPECT_EQ(device.Files(), files);
}
