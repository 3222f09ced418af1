// zafora-cli's commands on a safe: exit codes, the lossless JSON round trip,
// reading without writing, check, backup and private export files.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CliFixture.h"
#include "cli/CliMain.h"
#include "cli/Json.h"
#include "model/Field.h"
#include "model/Folder.h"
#include "model/ReplicaFile.h"

using namespace clitest;
namespace fs = std::filesystem;

namespace {

const std::vector<FolderContent> kSample = {
    {u"Email",
     3,
     {{31,
       {{kFieldText, u"Site", u"Mail"}, {kFieldText, u"Password", u"s3cret"}},
       u"first\nsecond"},
      {31, {{kFieldText, u"Site", u"Mail"}, {kFieldText, u"Password", u"other"}}, u""}}},
    {u"\u0411\u0430\u043d\u043a",
     0,
     {{1, {{kFieldNumber, u"PIN", u"4711"}}, u"\u0416\u0438\u0432\u043e\u0439"}}},
};

// A safe the engine holds for writing in this process, like a running program.
class HeldSafe {
public:
    explicit HeldSafe(const Device& device) {
        device.Use();
        EXPECT_TRUE(safe_.Open(u"\\Program Files\\Zafora\\Safe"));
    }

private:
    SafeDatabase safe_{&CheapEngine};
};

// Flips bit 0x40 of the byte at offset 10 of the data file in place, so the file keeps its size
// and only its content differs; the tests expect this to be reported as "changed outside zafora".
void FlipDataByte(const Device& device) {
    std::fstream data(device.SafeBase() + ".dat", std::ios::in | std::ios::out | std::ios::binary);
    data.seekg(10);
    char c = 0;
    data.read(&c, 1);
    // The read moved the position to 11, so the put position is set back to 10 before writing;
    // without it the flipped byte would land one place further on.
    data.seekp(10);
    c = static_cast<char>(c ^ 0x40);
    data.write(&c, 1);
}

}  // namespace

// Each case starts from a fresh device holding kSample under "pw", applies its setup, runs one
// command with the given password, and checks the exit code and that the message occurs somewhere
// in standard error.
TEST(CliExitCodes, EachOutcomeHasItsCode) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* password;
        int code;
        // Returns the HeldSafe to keep open while the command runs, or an empty pointer when the
        // case needs no other writer.
        std::function<std::unique_ptr<HeldSafe>(const Device&)> setup;
        const char* message;
    };
    // Setup for cases that need neither damage nor a held safe.
    auto none = [](const Device&) { return std::unique_ptr<HeldSafe>(); };
    const Case cases[] = {
        {"done", {"list"}, "pw", 0, none, ""},
        {"wrong password", {"list"}, "pW", 1, none, "wrong password"},
        {"no safe",
         {"list"},
         "pw",
         2,
         [](const Device& d) {
             fs::remove(d.SafeBase() + ".ind");
             fs::remove(d.SafeBase() + ".tmp");  // and with it the index's second copy
             return std::unique_ptr<HeldSafe>();
         },
         "no safe"},
        {"damaged",
         {"check"},
         "pw",
         2,
         [](const Device& d) {
             FlipDataByte(d);
             return std::unique_ptr<HeldSafe>();
         },
         "changed outside zafora"},
        {"damaged index",
         {"list"},
         "pw",
         2,
         [](const Device& d) {
             // Cutting the index to 100 bytes leaves it unreadable, which ends list with 2 and
             // "unreadable".
             fs::resize_file(d.SafeBase() + ".ind", 100);
             fs::resize_file(d.SafeBase() + ".tmp", 0);  // no second copy to rebuild it from
             return std::unique_ptr<HeldSafe>();
         },
         "unreadable"},
        {"held by a writer",
         {"list"},
         "pw",
         3,
         [](const Device& d) { return std::make_unique<HeldSafe>(d); },
         "in use"},
        {"held, backup",
         {"backup", "/tmp/never-made-by-zafora-cli"},
         "pw",
         3,
         [](const Device& d) { return std::make_unique<HeldSafe>(d); },
         "in use"},
        {"no command", {}, "pw", 64, none, "usage"},
        {"unknown command", {"frobnicate"}, "pw", 64, none, "unknown command"},
        {"export without format", {"export"}, "pw", 64, none, "--format"},
        {"unknown format", {"export", "--format", "xml"}, "pw", 64, none, "json or csv"},
        {"option of another command",
         {"list", "--folder", "x"},
         "pw",
         64,
         none,
         "not expected: --folder"},
        {"missing operand", {"show", "Email"}, "pw", 64, none, "operands"},
        {"missing option value",
         {"import", "f", "--format"},
         "pw",
         64,
         none,
         "--format: 1 required"},
        {"no such folder", {"show", "Nowhere", "Mail"}, "pw", 64, none, "no folder"},
        {"two cards of one name", {"show", "Email", "Mail"}, "pw", 64, none, "add a number"},
        {"no such file",
         {"import", "--format", "json", "/nonexistent/x.json"},
         "pw",
         64,
         none,
         "cannot read"},
        {"malformed input",
         {"import", "--format", "json", "/dev/null"},
         "pw",
         65,
         none,
         "/dev/null:1: unexpected end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Device for each case, so the damage or hold of one case never reaches the next.
        Device device;
        device.MakeSafe(u"pw", kSample);
        // Taken before setup runs, so for the cases whose setup itself changes the files the
        // comparison below cannot hold; those three are left out by name.
        const auto files = device.Files();
        // held stays alive across Run, so a "held" case meets a writer that still has the safe
        // open and must exit 3.
        auto held = c.setup(device);
        const CliRun run = device.Run(c.args, c.password);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The held safe is closed before the files are compared and before the next case starts.
        held.reset();
        // Whatever went wrong, the safe was not changed.
        const std::string name = c.name;
        // "no safe", "damaged" and "damaged index" change the files in setup, so only the other
        // failing cases are compared with the snapshot.
        if (c.code != 0 && name != "no safe" && name != "damaged" && name != "damaged index") {
            EXPECT_EQ(device.Files(), files);
        }
    }
}

TEST(CliCommands, ListShowAndSearchPrintTheCards) {
    Device device;
    device.MakeSafe(u"pw", kSample);
    // Folders start at column 0 and their cards are indented by two; the two cards titled Mail are
    // told apart by "#1" and "#2", and the second folder's card is titled by its first value,
    // 4711.
    const CliRun list = device.Run({"list"});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out,
              "Email\n  Mail  #1\n  Mail  #2\n\xD0\x91\xD0\xB0\xD0\xBD\xD0\xBA\n  4711\n");
    // The folder is named in lower case here, so show matches folder names without regard to case;
    // "2" picks the second Mail card.
    const CliRun second = device.Run({"show", "email", "Mail", "2", "--show-secrets"});
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_NE(second.out.find("Password: other\n"), std::string::npos) << second.out;
    // Secret values are masked unless asked for.
    const CliRun first = device.Run({"show", "Email", "Mail", "1"});
    // Each note line is indented by two under "Note:"; without --show-secrets the password value
    // is printed as eight asterisks.
    EXPECT_EQ(first.out,
              "Folder: Email\nSite: Mail\nPassword: ********\nNote:\n  first\n  second\n");
    // Email holds only two Mail cards, so number 3 is a usage error.
    EXPECT_EQ(device.Run({"show", "Email", "Mail", "3"}).code, 64);
    // Case-insensitive, also in Cyrillic; over field names, values and notes.
    EXPECT_EQ(device.Run({"search", "\xD0\xB6\xD0\xB8\xD0\xB2"}).out,
              "\xD0\x91\xD0\xB0\xD0\xBD\xD0\xBA\t4711\n");
    // A secret's value is never matched; its field's name is.
    EXPECT_EQ(device.Run({"search", "S3CRET"}).out, "");
    // list shows 4711 as that card's title, yet search does not match it as a value.
    EXPECT_EQ(device.Run({"search", "4711"}).out, "");
    // One line "folder<tab>title" for each matching card, so both Mail cards appear; their field
    // named Password matches "passw".
    EXPECT_EQ(device.Run({"search", "passw"}).out, "Email\tMail\nEmail\tMail\n");
    // The lower-case "pin" matches the field name "PIN".
    EXPECT_EQ(device.Run({"search", "pin"}).out, "\xD0\x91\xD0\xB0\xD0\xBD\xD0\xBA\t4711\n");
    EXPECT_EQ(device.Run({"search", "nothing like it"}).out, "");
}

TEST(CliCommands, JsonExportImportsIntoAnotherSafeAsTheSameFoldersAndCards) {
    Device from;
    // Every field kind, one the program does not know, pairs and a lone
    // surrogate, quotes, line breaks, a full-length value, an empty folder.
    std::u16string lone = u"lone ";
    // Appends an unpaired high surrogate, which the JSON export and import must carry through
    // unchanged.
    lone += static_cast<char16_t>(0xD800);
    // Folder "Empty" has icon 7 and no cards; the second folder has one card with every field
    // kind, an unknown kind 9, an empty name and value and a 255-character value, and a card with
    // icon 0, no fields and no note.
    const std::vector<FolderContent> folders = {
        {u"Empty", 7, {}},
        {u"Mixed \"quoted\"",
         2,
         {{12,
           {{kFieldText, u"T", u"a\tb"},
            {kFieldNumber, u"N", u"123"},
            {kFieldPhone, u"P", u"+1 555"},
            {kFieldDate, u"D", u"3/5/2026"},
            {9, u"Unknown kind", lone},
            {kFieldText, u"", u""},
            {kFieldText, u"Full", std::u16string(255, u'x')}},
           u"multi\r\nline \U0001F511 \u00e9"},
          {0, {}, u""}}},
    };
    from.MakeSafe(u"pw", folders);
    // Creates an empty file only to get its path; export then writes it through -o.
    const std::string exported = from.WriteFile("out.json", "");
    const CliRun run = from.Run({"export", "--format", "json", "-o", exported});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string json = ReadBytes(exported);

    Device to;
    to.MakeSafe(u"other", {});
    // The second safe has a different password, which is passed explicitly.
    const CliRun import = to.Run({"import", "--format", "json", exported}, "other");
    ASSERT_EQ(import.code, 0) << import.err;
    const auto original = from.Read(u"pw");
    ASSERT_EQ(original.size(), 2u);
    const auto copy = to.Read(u"other");
    ASSERT_EQ(copy.size(), original.size());
    // Folders and cards are compared index by index, so the import must keep their order as well
    // as their content.
    for (size_t f = 0; f < copy.size(); ++f) {
        EXPECT_EQ(copy[f].name, original[f].name);
        EXPECT_EQ(copy[f].icon, original[f].icon);
        ASSERT_EQ(copy[f].cards.size(), original[f].cards.size());
        for (size_t c = 0; c < copy[f].cards.size(); ++c) {
            EXPECT_EQ(copy[f].cards[c].icon, original[f].cards[c].icon);
            EXPECT_EQ(copy[f].cards[c].fields, original[f].cards[c].fields);
            EXPECT_EQ(copy[f].cards[c].note, original[f].cards[c].note);
        }
    }
    // The second safe exports the very same file.
    const std::string again = to.WriteFile("again.json", "");
    ASSERT_EQ(to.Run({"export", "--format", "json", "-o", again}, "other").code, 0);
    EXPECT_EQ(ReadBytes(again), json);
}

TEST(CliCommands, ExportFilesArePrivateAndTheCommandWarns) {
    Device device;
    device.MakeSafe(u"pw", kSample);
    // The old content is longer than the export, so if the file were written over in place its
    // tail would remain and the byte comparison below would fail.
    const std::string path =
        device.WriteFile("export.csv", "old content that is longer than the new");
    // Starting from 0644 shows that the export narrows the mode of a file that already exists to
    // 0600.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    const CliRun run = device.Run({"export", "--format", "csv", "--output=" + path});
    ASSERT_EQ(run.code, 0) << run.err;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(run.err.find("in clear text"), std::string::npos);
    // The header has as many Name/Value pairs as the widest row (the first Mail card with Site,
    // Password and Note); the note becomes a "Note" pair and is quoted because it holds a line
    // break; rows end with CRLF; the second Mail card has an empty note and so no Note pair;
    // secret values are written in clear.
    EXPECT_EQ(ReadBytes(path),
              "Folder,Card,Name 1,Value 1,Name 2,Value 2,Name 3,Value 3\r\n"
              "Email,Mail,Site,Mail,Password,s3cret,Note,\"first\nsecond\"\r\n"
              "Email,Mail,Site,Mail,Password,other\r\n"
              "\xD0\x91\xD0\xB0\xD0\xBD\xD0\xBA,4711,PIN,4711,Note,"
              "\xD0\x96\xD0\xB8\xD0\xB2\xD0\xBE\xD0\xB9\r\n");
    // Without -o the export goes to standard output, and the clear-text warning still goes to
    // standard error.
    const CliRun toStdout = device.Run({"export", "--format", "json"});
    EXPECT_EQ(toStdout.out.substr(0, 1), "{");
    EXPECT_NE(toStdout.err.find("in clear text"), std::string::npos);
    // Never through a symbolic link.
    const std::string link = path + ".link";
    // The link points at the existing export file, and writing through it must fail with a nonzero
    // code.
    fs::create_symlink(path, link);
    EXPECT_NE(device.Run({"export", "--format", "json", "-o", link}).code, 0);
}

TEST(CliCommands, ReadingCommandsNeverUpgradeASafeOfTheFirstKeyScheme) {
    Device device;
    // Only the index and data files of the earlier-scheme safe from the test data are copied.
    for (const char* ext : {".ind", ".dat"})
        fs::copy_file(std::string(TEST_DATA_DIR) + "/oldscheme/Safe" + ext,
                      device.SafeBase() + ext);
    const std::string password = "Correct horse, battery staple: 1984!";
    const auto files = device.Files();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"export", "--format", "json"}, {"check"}}) {
        // Each reading command must succeed and leave every file exactly as copied.
        const CliRun run = device.Run(args, password);
        EXPECT_EQ(run.code, 0) << args[0] << ": " << run.err;
        EXPECT_EQ(device.Files(), files) << args[0];
    }
    EXPECT_NE(device.Run({"list"}, password).out.find("Samples"), std::string::npos);
    // A writing command refuses a safe of the earlier format (the program
    // upgrades it, scheme and format), and changes nothing.
    const std::string empty =
        device.WriteFile("empty.json", "{\"format\": \"zafora\", \"version\": 1, \"folders\": []}");
    const CliRun refused = device.Run({"import", "--format", "json", empty}, password);
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("open it once in zafora"), std::string::npos) << refused.err;
    EXPECT_EQ(device.Files().at(".ind"), files.at(".ind"));
}

TEST(CliCommands, CheckReadsEverythingAndChangesNothing) {
    Device device;
    device.MakeSafe(u"pw", kSample);
    const auto files = device.Files();
    const CliRun sound = device.Run({"check"});
    EXPECT_EQ(sound.code, 0) << sound.err;
    // The check counts 6 records for the 2 folders and 3 cards of kSample.
    EXPECT_EQ(sound.out, "The safe is sound: 6 records, 2 folders, 3 cards.\n");
    EXPECT_EQ(device.Files(), files);

    // A card record the program cannot read: the engine is content, the check is not.
    {
        // Opens the safe in this process the way HeldSafe does, to add a record the command line
        // tool cannot make.
        device.Use();
        SafeDatabase safe(&CheapEngine);
        ASSERT_TRUE(safe.Open(u"\\Program Files\\Zafora\\Safe"));
        ASSERT_TRUE(safe.CheckPassword(u"pw"));
        FolderList list;
        ASSERT_TRUE(safe.LoadFolders(list));
        // A one-byte body that is stored as a card record but cannot be read as a card.
        const uint8_t garbage[] = {1};
        uint32_t id = 0;
        ASSERT_TRUE(
            safe.AddRecord(garbage, sizeof garbage, list.At(0)->Id(), SafeDatabase::kKindCard, id));
    }
    const CliRun unshown = device.Run({"check"});
    EXPECT_EQ(unshown.code, 2);
    // The record count grows to 7, and the message names the single unreadable record and its size
    // of 1 byte.
    EXPECT_NE(unshown.err.find("1 of 7 records (1 bytes) cannot be read or shown"),
              std::string::npos)
        << unshown.err;

    FlipDataByte(device);
    // Snapshot after the flip, so the comparison below shows that the check itself writes nothing.
    const auto damaged = device.Files();
    const CliRun check = device.Run({"check"});
    EXPECT_EQ(check.code, 2);
    EXPECT_NE(check.err.find("changed outside zafora"), std::string::npos) << check.err;
    EXPECT_EQ(device.Files(), damaged);
    // Reading commands still show what they can read, and end with 2.
    EXPECT_EQ(device.Run({"list"}).code, 2);
}

// What the engine repairs by itself (the key fields or the index file, from
// their second copy in the journal) is named, and the check passes.
TEST(CliCommands, CheckNamesARepairAndPasses) {
    struct Case {
        const char* what;
        std::function<void(const std::string& index)> damage;
        const char* named;
    } cases[] = {
        {"the index file deleted", [](const std::string& index) { fs::remove(index); },
         "the index file was missing or unreadable and is rebuilt"},
        {"a flipped bit in the key blob",
         [](const std::string& index) {
             // Flips bit 2 of the byte at offset 0x70, which this case treats as part of the key
             // blob, and rewrites the whole index truncated to the changed bytes.
             std::string bytes = ReadBytes(index);
             bytes[0x70] ^= 4;
             std::ofstream(index, std::ios::binary | std::ios::trunc) << bytes;
         },
         "the index's key fields were damaged"},
    };
    for (const Case& c : cases) {
        Device device;
        device.MakeSafe(u"pw", kSample);
        c.damage(device.SafeBase() + ".ind");
        // Taken after the damage: the check names the repair but must not write it to disk.
        const auto files = device.Files();
        const CliRun check = device.Run({"check"});
        EXPECT_EQ(check.code, 0) << c.what << ": " << check.err;
        EXPECT_NE(check.err.find(c.named), std::string::npos) << c.what << ": " << check.err;
        // After the repair the check reports the same counts as for an undamaged safe.
        EXPECT_EQ(check.out, "The safe is sound: 6 records, 2 folders, 3 cards.\n") << c.what;
        EXPECT_EQ(device.Files(), files) << c.what << ": a check writes nothing";
    }
}

TEST(CliCommands, BackupIsACopyOfTheFilesThatOpensWithThePassword) {
    Device device;
    device.MakeSafe(u"pw", kSample);
    // Which copy this is stays with the device: a restored backup must take
    // a replica identity of its own.
    const auto replica = ReplicaFile{Identity::Random(), 3, 1}.Encode();
    std::ofstream(device.SafeBase() + ".rep", std::ios::binary)
        .write(reinterpret_cast<const char*>(replica.data()), replica.size());
    Device restored;
    // The backup goes into a folder of another Device, which then serves to open the copy.
    const std::string dir = restored.Folder() + "/backup";
    const CliRun run = device.Run({"backup", dir});
    ASSERT_EQ(run.code, 0) << run.err;
    // Copying the files needs no password.
    EXPECT_FALSE(run.askedPassword);
    std::map<std::string, std::string> copied;
    for (const auto& entry : fs::directory_iterator(dir)) {
        copied[entry.path().extension().string()] = ReadBytes(entry.path().string());
        // Each copied file is readable and writable by its owner only.
        EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    // Keyed by extension, the copies match what Files reports for the source device.
    EXPECT_EQ(copied, device.Files());
    EXPECT_FALSE(copied.count(".rep"));
    // Writes the copies under the second device's base name; opening them with the original
    // password gives back both folders.
    for (const auto& [ext, bytes] : copied)
        std::ofstream(restored.SafeBase() + ext, std::ios::binary) << bytes;
    EXPECT_EQ(restored.Read(u"pw").size(), 2u);
    // A folder that already holds a safe is never overwritten.
    const CliRun again = device.Run({"backup", dir});
    EXPECT_EQ(again.code, 64);
    EXPECT_NE(again.err.find("already holds"), std::string::npos);
}

TEST(CliCommands, AnOutputThatCannotBeWrittenIsNoSuccess) {
    Device device;
    device.MakeSafe(u"pw", kSample);
    device.Use();
    std::ostream broken(nullptr);  // every write fails
    std::ostringstream err;
    // The environment is built by hand instead of through Device::Run, to give the tool an output
    // stream that fails.
    cli::CliEnvironment env;
    env.out = &broken;
    env.err = &err;
    // Supplies the password without any terminal or standard input.
    env.readPassword = [](const char*, secure::SecretText& text) {
        text = u"pw";
        return true;
    };
    env.engineFactory = &CheapEngine;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"export", "--format", "json"}}) {
        // Both commands fail only on writing, and that failure must end with 74 instead of 0.
        EXPECT_EQ(cli::RunCli(args, env), 74) << args[0];
        // clear() resets the error state, but a stream with no buffer gets badbit back at once, so
        // the next command meets a failing output too.
        broken.clear();
    }
    EXPECT_NE(err.str().find("cannot write the output"), std::string::npos);
}

// What the argument parser must keep doing, whatever parses: every parse
// error exits 64 with the usage text, and a lone "-" is an operand, never
// an option.
TEST(CliParsing, ParseErrorsExit64WithTheUsage) {
    Device device;
    device.MakeSafe(u"pw", kSample);
    const auto files = device.Files();
    // In order: no command, an unknown command, an option of another command, an unknown option,
    // an extra operand, too few and too many operands, an option without its value, export without
    // --format, backup without a folder, and -o without a path.
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"frobnicate"},
        {"list", "--folder", "x"},
        {"list", "--nonsense"},
        {"list", "extra"},
        {"show", "Email"},
        {"show", "Email", "Mail", "1", "more"},
        {"import", "f", "--format"},
        {"export"},
        {"backup"},
        {"export", "--format", "json", "-o"},
    };
    for (const auto& args : lines) {
        // Joins the arguments into one string for the trace, since an empty line would otherwise
        // show nothing.
        std::string shown;
        for (const std::string& a : args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const CliRun run = device.Run(args);
        EXPECT_EQ(run.code, 64);
        EXPECT_NE(run.err.find("usage: zafora-cli"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // Parse errors are found before the password is asked for.
        EXPECT_FALSE(run.askedPassword);
    }
    // No parse error may touch the safe.
    EXPECT_EQ(device.Files(), files);
    // Every form of help, including help for one command, exits 0 and prints the usage on standard
    // output.
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"--help"}, {"-h"}, {"help"}, {"edit", "--help"}}) {
        const CliRun run = device.Run(help);
        EXPECT_EQ(run.code, 0);
        EXPECT_NE(run.out.find("usage: zafora-cli"), std::string::npos);
    }
}

TEST(CliParsing, ALoneDashIsAnOperandAndDoubleDashEndsTheOptions) {
    Device device;
    // A folder named "-x" holding one card whose Site value is "--a", both of which look like
    // options.
    device.MakeSafe(u"pw", {{u"-x", 0, {{0, {{kFieldText, u"Site", u"--a"}}, u""}}}});
    // After "--", both "-x" and "--a" are taken as operands: the folder and the card's title.
    const CliRun dashed = device.Run({"show", "--", "-x", "--a"});
    EXPECT_EQ(dashed.code, 0) << dashed.err;
    EXPECT_NE(dashed.out.find("Site: --a"), std::string::npos) << dashed.out;
    EXPECT_EQ(device.Run({"search", "--", "--a"}).out, "-x\t--a\n");
    // A lone "-" is an operand: the next line of standard input.
    const CliRun lone = device.Run({"show", "-", "--", "--a"}, "pw\n-x");
    EXPECT_EQ(lone.code, 0) << lone.err;
    EXPECT_NE(lone.out.find("Site: --a"), std::string::npos) << lone.out;
}

// Line 1 is the password; then one line for each operand given as "-", in
// the order of the arguments.
TEST(CliInput, ValuesGivenAsDashAreTheNextLinesInArgumentOrder) {
    Device device;
    device.MakeSafe(u"pw", kSample);
    struct Case {
        std::vector<std::string> args;
        const char* input;
        int code;
        const char* shown;  // in standard output (code 0) or standard error
    };
    const Case cases[] = {
        {{"show", "-", "-", "-", "--show-secrets"}, "pw\nemail\nMail\n2", 0, "Password: other\n"},
        {{"show", "Email", "-", "1", "--show-secrets"}, "pw\nMail", 0, "Password: s3cret\n"},
        {{"show", "-", "Mail", "-", "--show-secrets"},
         "pw\nEmail\n2\nignored",
         0,
         "Password: other\n"},
        {{"search", "-"}, "pw\n\xD0\xB6\xD0\xB8\xD0\xB2", 0, "\t4711\n"},
        {{"show", "-", "Mail"}, "pw", 64, "standard input ended"},
        {{"show", "-", "-", "-"}, "pw\nEmail\nMail", 64, "standard input ended"},
        {{"show", "-", "Mail"}, "wrong\nEmail", 1, "wrong password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const CliRun run = device.Run(c.args, c.input);
        EXPECT_EQ(run.code, c.code) << run.err;
        // A successful case is checked in standard output, a failing one in standard error.
        EXPECT_NE((c.code ? run.err : run.out).find(c.shown), std::string::npos)
            << run.out << run.err;
    }
}

// --json for scripts: the same cards as the text, named as show takes them,
// secrets null unless asked for, control characters escaped.
TEST(CliJson, ListShowAndSearchPrintJson) {
    Device device;
    std::vector<FolderContent> folders = kSample;
    // The note of the second Mail card gets a bell and an escape character, so the JSON output
    // must escape control characters.
    folders[0].cards[1].note = u"bell \a and escape \x1b]0;title";
    device.MakeSafe(u"pw", folders);
    const CliRun list = device.Run({"list", "--json"});
    ASSERT_EQ(list.code, 0) << list.err;
    const cli::JsonValue listed = cli::ParseJson(list.out, "list");
    const auto& email = listed.Find("folders")->items.at(0);
    EXPECT_EQ(email.Find("name")->text, u"Email");
    EXPECT_EQ(email.Find("icon")->number, 3);
    ASSERT_EQ(email.Find("cards")->items.size(), 2u);
    // The second card of Email is listed with the title Mail and the number 2, as show takes it.
    EXPECT_EQ(email.Find("cards")->items[1].Find("title")->text, u"Mail");
    EXPECT_EQ(email.Find("cards")->items[1].Find("number")->number, 2);

    // Runs show once without and once with --show-secrets.
    for (const bool secrets : {false, true}) {
        std::vector<std::string> args = {"show", "Email", "Mail", "2", "--json"};
        if (secrets)
            args.push_back("--show-secrets");
        const CliRun show = device.Run(args);
        ASSERT_EQ(show.code, 0) << show.err;
        EXPECT_EQ(show.out.find('\x1b'), std::string::npos);
        const cli::JsonValue card = cli::ParseJson(show.out, "show");
        EXPECT_EQ(card.Find("folder")->text, u"Email");
        EXPECT_EQ(card.Find("number")->number, 2);
        EXPECT_EQ(card.Find("note")->text, u"bell \a and escape \x1b]0;title");
        const auto& fields = card.Find("fields")->items;
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[0].Find("value")->text, u"Mail");
        EXPECT_FALSE(fields[0].Find("secret")->boolean);
        // The Password field is of kind text yet marked secret, while Site is not.
        EXPECT_EQ(fields[1].Find("kind")->text, u"text");
        EXPECT_TRUE(fields[1].Find("secret")->boolean);
        if (secrets)
            EXPECT_EQ(fields[1].Find("value")->text, u"other");
        else
            EXPECT_TRUE(fields[1].Find("value")->Is(cli::JsonValue::Type::Null));
        // The secret value appears anywhere in the output only when it was asked for.
        EXPECT_EQ(show.out.find("other") != std::string::npos, secrets);
    }

    // "escape" occurs only in the note of the second Mail card, so exactly that card is found.
    const CliRun search = device.Run({"search", "escape", "--json"});
    ASSERT_EQ(search.code, 0) << search.err;
    const cli::JsonValue searched = cli::ParseJson(search.out, "search");
    const auto& found = searched.Find("cards")->items;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Find("number")->number, 2);
    // The JSON search does not match a secret's value either.
    EXPECT_EQ(cli::ParseJson(device.Run({"search", "s3cret", "--json"}).out, "search")
                  .Find("cards")
                  ->items.size(),
              0u);
}
