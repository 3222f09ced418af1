// zafora-cli as a process beside the real zafora program: imported cards
// show every value in the program's screens, a safe held by a running
// program is refused, the password is the first line of standard input, and
// the process allows no core dump.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "CliProcess.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "cli/Json.h"
#include "cli/Text.h"

using clitest::RunCliProcess;
using e2e::operator+;
using Lines = std::vector<std::string>;

namespace {

// CSV text with a header row and two records. The first record's password holds a doubled quote
// and a comma, and its quoted note spans several lines, with doubled quotes and non-ASCII bytes.
// The second record sits in the nested group "Root/Email" and carries a URL, a TOTP link and the
// icon value "12".
const char kKeePassXc[] =
    "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
    "\"Last Modified\",\"Created\"\n"
    "\"Root\",\"Router\",\"admin\",\"p\"\"w,1\",\"\",\"Line one\nLine two \"\"quoted\"\"\n"
    "\xC3\x9Cn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97\",\"\",\"0\","
    "\"2024-05-01T10:00:00Z\",\"2023-01-02T03:04:05Z\"\n"
    "\"Root/Email\",\"Mail\",\"alice@example.com\",\"m41l\",\"https://mail.example.com\",\"\","
    "\"otpauth://totp/x?secret=ABC\",\"12\",\"2024-05-02T10:00:00Z\",\"2023-01-03T03:04:05Z\"\n";

// JSON export with two folders and four items whose "type" is 1 to 4. Each item carries the
// matching "login", "secureNote", "card" or "identity" object. The note item has a null folderId,
// and kCards expects it in the folder "Imported".
const char kBitwarden[] = R"({"encrypted": false,
 "folders": [{"id": "f-1", "name": "Shopping"}, {"id": "f-2", "name": "Email"}],
 "items": [
  {"type": 1, "folderId": "f-1", "name": "Shop", "notes": "Said \"hi\"\nЗдравствуйте",
   "favorite": true, "fields": [{"name": "PIN hint", "value": "birthday", "type": 0}],
   "login": {"uris": [{"uri": "https://shop.example"}, {"uri": "https://m.shop.example"}],
             "username": "carol", "password": "sh0p!", "totp": "JBFHX9CSUMMI2IFV"}},
  {"type": 2, "folderId": null, "name": "Wifi", "notes": "SSID home\npassword ☕ coffee",
   "secureNote": {"type": 0}},
  {"type": 3, "folderId": "f-2", "name": "My Visa", "notes": null,
   "card": {"cardholderName": "Carol Jones", "brand": "Visa", "number": "4111111111111111",
            "expMonth": "3", "expYear": "2027", "code": "123"}},
  {"type": 4, "folderId": "f-2", "name": "Me", "notes": "",
   "identity": {"title": "Dr", "firstName": "Carol", "middleName": "Ann", "lastName": "Jones",
                "address1": "1 Main St", "address2": "Flat 2", "city": "Springfield",
                "state": "IL", "postalCode": "62701", "country": "UK", "company": "Acme",
                "email": "carol@example.com", "phone": "+44 20 7946 0000", "ssn": "078-05-1120",
                "username": "cjones"}}
 ]})";

// What one imported card must show: its field values in the card view and
// its note's lines in the note editor.
struct ShownCard {
    // The folder to tap in the program's folder list before the card.
    const char* folder;
    const char* card;
    // How many "key down" presses take the card view from its top to the note row, which "key
    // enter" then opens in the note editor.
    int fields;
    // Each entry must be among the card view's texts, except passwords, which are checked by their
    // mask, and must also be a whole line of the JSON export.
    Lines values;
    // Each line must appear in the note editor's texts and somewhere in the export.
    Lines noteLines;
    // Values the card view shows in another form than the export holds
    // them: (shown, exported).
    std::vector<std::pair<std::string, std::string>> forms = {};
};

// The order matters: entry i drives the i-th round of the screen script and is read back from
// card<i>.txt and note<i>.txt.
const ShownCard kCards[] = {
    {"Root",
     "Router",
     7,
     {"Router", "admin", "p\"w,1", "2023-01-02T03:04:05Z", "2024-05-01T10:00:00Z"},
     {"Line one", "Line two \"quoted\"",
      "\xC3\x9Cn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97"}},
    {"Email",
     "Mail",
     9,
     {"Mail", "alice@example.com", "m41l", "https://mail.example.com",
      "otpauth://totp/x?secret=ABC", "2023-01-03T03:04:05Z", "2024-05-02T10:00:00Z", "12"},
     {}},
    {"Shopping",
     "Shop",
     9,
     {"Shop", "carol", "sh0p!", "https://shop.example", "https://m.shop.example", "birthday",
      "yes"},
     {"Said \"hi\"",
      "\xD0\x97\xD0\xB4\xD1\x80\xD0\xB0\xD0\xB2\xD1\x81\xD1\x82\xD0\xB2\xD1\x83\xD0\xB9\xD1\x82\xD0"
      "\xB5"}},
    {"Imported", "Wifi", 1, {"Wifi"}, {"SSID home", "password \xE2\x98\x95 coffee"}},
    {"Email",
     "My Visa",
     10,
     {"My Visa", "Carol", "Jones", "4111111111111111", "Visa", "123"},
     {},
     // The expiry month's last day, stored as yyyy-mm-dd.
     {{"3/31/2027", "2027-03-31"}}},
    {"Email",
     "Me",
     17,  // as many as the screen shows at once
     {"Me", "Carol", "Jones", "1 Main St", "Flat 2", "Springfield", "IL", "62701", "UK",
      "+44 20 7946 0000", "carol@example.com", "Dr", "Ann", "Acme", "078-05-1120", "cjones"},
     {}},
};

// Points the CLI at the device's "device" subfolder, the same directory the terminal tests hand to
// their children.
std::map<std::string, std::string> CliEnv(const e2e::Device& device) {
    return {{"ZAFORA_DEVICE_DIR", device.Folder() + "/device"}};
}

bool Contains(const Lines& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Reads what the terminal shows until `text` appears, the child ends or
// ten seconds pass.
std::string ReadUntil(int master, const std::string& text) {
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Stops at whichever comes first: the text appears, the deadline passes, or a read reports the
    // end.
    while (shown.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        // The 100 ms poll timeout brings the loop back to the deadline check even when the child
        // prints nothing. A timeout or a poll error just loops again.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(master, buffer, sizeof buffer);
        // A read of zero or an error, as happens on Linux once the child has closed its side of
        // the terminal, ends the reading with what was gathered.
        if (n <= 0)
            break;
        shown.append(buffer, static_cast<size_t>(n));
    }
    return shown;
}

// zafora-cli COMMAND on a new pseudo-terminal; the master side in `master`.
pid_t RunOnTerminal(const std::string& deviceDir, int* master, const char* command = "list") {
    // forkpty gives the child the new terminal as its standard input, output and error, so the CLI
    // sees an interactive terminal.
    const pid_t pid = forkpty(master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        setenv("ZAFORA_DEVICE_DIR", deviceDir.c_str(), 1);
        execl(ZAFORA_CLI, ZAFORA_CLI, command, static_cast<char*>(nullptr));
        // _exit is used rather than exit if execl fails, so the child runs none of the test
        // process's exit handlers. The code 127 tells the parent the exec failed.
        _exit(127);
    }
    return pid;
}

bool Echoes(int master) {
    termios t{};
    // The attributes read through the master side are those of the child's terminal, so this shows
    // whether the child has echo switched on.
    return tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

}  // namespace

TEST(CliWithProgram, ThePasswordIsTypedWithoutEchoAndTheTerminalIsRestored) {
    e2e::Device device;
    // The program's first start creates the safe with this password; the listing later shows the
    // folder "Samples".
    ASSERT_EQ(device.Run(e2e::FirstStart("secretpw")).exitCode, 0);
    const std::string deviceDir = device.Folder() + "/device";
    int master = -1;
    pid_t pid = RunOnTerminal(deviceDir, &master);
    ASSERT_GT(pid, 0);
    EXPECT_NE(ReadUntil(master, "Password: ").find("Password: "), std::string::npos);
    EXPECT_FALSE(Echoes(master));
    // Nine bytes: the password and its newline.
    ASSERT_EQ(write(master, "secretpw\n", 9), 9);
    const std::string shown = ReadUntil(master, "Samples");
    EXPECT_NE(shown.find("Samples"), std::string::npos) << shown;
    // The password never appears among the shown text, so it was not echoed.
    EXPECT_EQ(shown.find("secretpw"), std::string::npos) << shown;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // After a normal exit, echo is back on.
    EXPECT_TRUE(Echoes(master));
    close(master);

    // Interrupted while the password is typed: the terminal echoes again.
    pid = RunOnTerminal(deviceDir, &master);
    ASSERT_GT(pid, 0);
    ReadUntil(master, "Password: ");
    EXPECT_FALSE(Echoes(master));
    // "\x03" is the terminal's default interrupt character, so the child gets SIGINT halfway
    // through the password. It must die of that signal, not exit, and still leave echo switched
    // on.
    ASSERT_EQ(write(master, "sec\x03", 4), 4);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_TRUE(Echoes(master));
    close(master);
}

// estimate on a terminal: the password asked for without echo, only its
// strength shown.
TEST(CliWithProgram, EstimateReadsThePasswordWithoutEcho) {
    // estimate needs no safe, so an empty temporary folder serves as the device directory.
    testkit::TempFolder temp;
    int master = -1;
    const pid_t pid = RunOnTerminal(temp.Path(), &master, "estimate");
    ASSERT_GT(pid, 0);
    EXPECT_NE(ReadUntil(master, "Password to estimate: ").find("Password to estimate: "),
              std::string::npos);
    EXPECT_FALSE(Echoes(master));
    ASSERT_EQ(write(master, "hunter2 secret\n", 15), 15);
    // The CLI never prints "\x01", so this reads until the child ends or ten seconds pass.
    const std::string shown = ReadUntil(master, "\x01");  // all until the end
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Echoes(master));
    close(master);
    // Only the strength, containing " bits, ", is printed; the estimated password never is.
    EXPECT_NE(shown.find(" bits, "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("hunter2"), std::string::npos) << shown;
}

// passwd on a terminal: the current password, then the new one twice, each
// asked for by name and none of them echoed.
TEST(CliWithProgram, PasswdAsksForTheNewPasswordTwiceOnTheTerminal) {
    e2e::Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("old pw")).exitCode, 0);
    const std::string deviceDir = device.Folder() + "/device";
    int master = -1;
    const pid_t pid = RunOnTerminal(deviceDir, &master, "passwd");
    ASSERT_GT(pid, 0);
    std::string shown;
    // The three prompts come in this order, and echo must be off at each one before its answer is
    // typed.
    for (const auto& [prompt, answer] :
         std::vector<std::pair<std::string, std::string>>{{"Password: ", "old pw\n"},
                                                          {"New password: ", "new pw\n"},
                                                          {"New password again: ", "new pw\n"}}) {
        shown += ReadUntil(master, prompt);
        EXPECT_FALSE(Echoes(master)) << prompt;
        ASSERT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    }
    shown += ReadUntil(master, "Changed the password.");
    EXPECT_NE(shown.find("Changed the password."), std::string::npos) << shown;
    // " pw" would match both "old pw" and "new pw", so neither password was echoed.
    EXPECT_EQ(shown.find(" pw"), std::string::npos) << shown;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Echoes(master));
    close(master);
    // The new password now opens the safe through piped standard input.
    EXPECT_EQ(RunCliProcess({"list"}, CliEnv(device), "new pw\n", device.Folder()).code, 0);
}

TEST(CliWithProgram, AnUnknownTimeZoneIsRefusedBeforeThePassword) {
    e2e::Device device;
    auto env = CliEnv(device);
    // A zone name that isn't a known time zone is set; the CLI must exit 64 with the message
    // naming the variable and the value.
    env["ZAFORA_TIMEZONE"] = "Mars/Olympus_Mons";
    const auto run = RunCliProcess({"list"}, env, "pw\n", device.Folder());
    EXPECT_EQ(run.code, 64);
    EXPECT_NE(run.err.find("ZAFORA_TIMEZONE is not a known time zone: Mars/Olympus_Mons"),
              std::string::npos)
        << run.err;
}

TEST(CliWithProgram, ImportedCardsShowEveryValueInTheProgramAndInTheExport) {
    e2e::Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    // Both exports are written into the device folder, then imported one after the other with the
    // password on standard input.
    std::ofstream(device.Path("keepassxc.csv")) << kKeePassXc;
    std::ofstream(device.Path("bitwarden.json")) << kBitwarden;
    for (const auto& [format, file] :
         {std::pair<std::string, std::string>{"keepassxc-csv", "keepassxc.csv"},
          {"bitwarden-json", "bitwarden.json"}}) {
        const auto run = RunCliProcess({"import", "--format", format, device.Path(file)},
                                       CliEnv(device), "pw\n", device.Folder());
        ASSERT_EQ(run.code, 0) << run.err;
    }

    // After logging in, each card gets one round: tap its folder and then the card, save the card
    // view's texts, move down to the note and open it, save the editor's texts, and press
    // left-soft three times to get back to Folders.
    Lines script = e2e::Login("pw");
    for (size_t i = 0; i < std::size(kCards); ++i) {
        const ShownCard& c = kCards[i];
        script =
            script + Lines{std::string("tap-text ") + c.folder, std::string("tap-text ") + c.card,
                           "texts " + device.Path("card" + std::to_string(i) + ".txt")};
        for (int f = 0; f < c.fields; ++f)
            script.push_back("key down");
        script = script + Lines{"key enter",
                                "expect Edit Note",
                                "texts " + device.Path("note" + std::to_string(i) + ".txt"),
                                "key left-soft",
                                "key left-soft",
                                "key left-soft",
                                "expect Folders"};
    }
    // The whole script runs in one program start, with the screen size set through ZAFORA_SCREEN.
    const auto shown = device.Run(script, {}, {{"ZAFORA_SCREEN", "640x1400"}});
    ASSERT_EQ(shown.exitCode, 0) << shown.errors;

    const auto exported =
        RunCliProcess({"export", "--format", "json"}, CliEnv(device), "pw\n", device.Folder());
    ASSERT_EQ(exported.code, 0) << exported.err;
    // Each field value and each note is followed by "\n", so value + "\n" matches a value that
    // ends a line. Note lines are searched without "\n" because a note holds several lines.
    std::string values;  // every value and note of the export, one per line
    const cli::JsonValue root = cli::ParseJson(exported.out, "export");
    for (const cli::JsonValue& folder : root.Find("folders")->items)
        for (const cli::JsonValue& card : folder.Find("cards")->items) {
            for (const cli::JsonValue& field : card.Find("fields")->items)
                values += cli::EncodeUtf8(field.Find("value")->text) + "\n";
            values += cli::EncodeUtf8(card.Find("note")->text) + "\n";
        }

    for (size_t i = 0; i < std::size(kCards); ++i) {
        const ShownCard& c = kCards[i];
        SCOPED_TRACE(c.card);
        const Lines card = device.Texts("card" + std::to_string(i) + ".txt");
        const Lines note = device.Texts("note" + std::to_string(i) + ".txt");
        for (const std::string& value : c.values) {
            // The imported passwords are secrets: the card shows their mask
            // (and the day they last changed).
            const bool secret = value == "p\"w,1" || value == "m41l" || value == "sh0p!";
            if (secret)
                EXPECT_TRUE(std::any_of(card.begin(), card.end(), [](const std::string& text) {
                    return text.starts_with("\u2022\u2022\u2022\u2022\u2022\u2022");
                })) << value;
            else
                EXPECT_TRUE(Contains(card, value)) << value;
            EXPECT_NE(values.find(value + "\n"), std::string::npos) << value;
        }
        for (const std::string& line : c.noteLines) {
            EXPECT_TRUE(Contains(note, line)) << line;
            EXPECT_NE(values.find(line), std::string::npos) << line;
        }
        // Each pair's first form must be among the card view's texts and its second a line of the
        // export.
        for (const auto& [shownForm, exportedForm] : c.forms) {
            EXPECT_TRUE(Contains(card, shownForm)) << shownForm;
            EXPECT_NE(values.find(exportedForm + "\n"), std::string::npos) << exportedForm;
        }
    }
    // Bitwarden's TOTP secret became a one-time code field, kept as its link.
    EXPECT_NE(values.find("otpauth://totp/?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=6&"
                          "period=30\n"),
              std::string::npos);
}

TEST(CliWithProgram, ASafeHeldByARunningProgramIsRefusedLockedOrNot) {
    e2e::Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    // A valid JSON export with no folders, so that import would otherwise have something to read.
    std::ofstream(device.Path("empty.json"))
        << R"({"format": "zafora", "version": 1, "folders": []})";
    // Another local user may have made the sockets' folder first: a runtime
    // folder that is a file plays that, for the program and its peers alike.
    std::ofstream(device.Path("taken")) << "x";
    // Base path of the program's safe; its .ind, .tmp and .dat files are compared before and after
    // the refused commands.
    const std::string safe = device.ProgramFolder() + "/Safe";
    // At the password dialog (the safe locked) and logged in; with and
    // without the socket through which copies find each other.
    for (const bool socket : {true, false}) {
        // Four rounds: with and without a socket, each once at the password dialog and once logged
        // in.
        for (const Lines& start : {Lines{"expect Enter the password"}, e2e::Login("pw")}) {
            SCOPED_TRACE(start.back() + (socket ? ", socket" : ", no socket"));
            std::map<std::string, std::string> env = CliEnv(device);
            if (!socket)
                env["XDG_RUNTIME_DIR"] = device.Path("taken");
            const std::string ready = device.Path("ready.txt");
            // The ready file is removed so the wait below sees this round's program reach its
            // texts step, not the last round's.
            std::filesystem::remove(ready);
            const std::string script = device.Path("held.txt");
            {
                std::ofstream out(script);
                // After writing the ready file the program sleeps 30 seconds, so it still holds
                // the safe while the commands below run. Its last step is never meant to be
                // reached.
                for (const std::string& line :
                     start + Lines{"texts " + ready, "sleep 30", "expect never reached"})
                    out << line << "\n";
            }
            std::map<std::string, std::string> programEnv = env;
            programEnv["ZAFORA_BACKEND"] = "headless";
            programEnv["ZAFORA_SCRIPT"] = script;
            testkit::ChildProcess program(ZAFORA_PROGRAM, {}, programEnv, device.Path("held.err"));
            // Waits at most 600 × 100 ms, that is 60 seconds, for the program to signal that it is
            // ready.
            for (int i = 0; i < 600 && !std::filesystem::exists(ready); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ASSERT_TRUE(std::filesystem::exists(ready))
                << testkit::ReadFile(device.Path("held.err"));
            std::map<std::string, std::string> files;
            for (const char* ext : {".ind", ".tmp", ".dat"})
                files[ext] = testkit::ReadFile(safe + ext);
            // Reading, checking, backup, import, folder and card changes, passwd and create must
            // each exit 3 and say "in use". Each is given "pw\n" so that no refusal comes from a
            // missing password.
            for (const Lines& args :
                 {Lines{"list"}, Lines{"check"}, Lines{"backup", device.Path("copy")},
                  Lines{"import", "--format", "json", device.Path("empty.json")},
                  Lines{"mkdir", "New"}, Lines{"rm", "Samples", "VISA"}, Lines{"passwd"},
                  Lines{"create"}}) {
                const auto run = RunCliProcess(args, env, "pw\n", device.Folder());
                EXPECT_EQ(run.code, 3) << args[0] << ": " << run.err;
                EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
            }
            // A second copy of the program meets the lock: "another copy runs".
            {
                const std::string second = device.Path("second.txt");
                std::ofstream(second) << "expect Enter the password\n";
                programEnv["ZAFORA_SCRIPT"] = second;
                testkit::ChildProcess copy(ZAFORA_PROGRAM, {}, programEnv,
                                           device.Path("second.err"));
                // The second copy, started with the same environment, must exit with code 1.
                EXPECT_EQ(copy.Wait(30), 1) << testkit::ReadFile(device.Path("second.err"));
            }
            // Every safe file is exactly as it was before the refused commands.
            for (const char* ext : {".ind", ".tmp", ".dat"})
                EXPECT_EQ(testkit::ReadFile(safe + ext), files[ext]) << ext;
            // The refused backup left no copy behind.
            EXPECT_FALSE(std::filesystem::exists(device.Path("copy")));
        }
    }
    // The program has ended (its socket is left behind): the safe is free again.
    const auto after = RunCliProcess({"list"}, CliEnv(device), "pw\n", device.Folder());
    EXPECT_EQ(after.code, 0) << after.err;
}

// A safe that zafora-cli made, with a folder and a card added from a
// template, is the program's own at its next start: no language question
// (the setting was written), the password opens it, no sample cards, and the
// card shows its values.
TEST(CliWithProgram, ASafeMadeByCreateIsTheProgramsOwn) {
    e2e::Device device;
    const std::map<std::string, std::string> env = CliEnv(device);
    // Three CLI runs in turn. create reads the new password twice. mkdir reads it once. add takes
    // Password=- and reads its value from the line after the password.
    for (const auto& [args, input] : std::vector<std::pair<Lines, std::string>>{
             {{"create", "--language", "en"}, "pw\npw\n"},
             {{"mkdir", "Web"}, "pw\n"},
             {{"add", "Web", "Web site", "--field", "Site=Shop", "--field", "Password=-"},
              "pw\nsh0p!\n"}}) {
        const auto run = RunCliProcess(args, env, input, device.Folder());
        ASSERT_EQ(run.code, 0) << args[0] << ": " << run.err;
    }
    // The program logs in with the CLI's password and shows the Web folder and the Shop card.
    // Tapping Password must show the value the CLI stored.
    const auto shown =
        device.Run(e2e::Login("pw") + Lines{"texts " + device.Path("folders.txt"), "tap-text Web",
                                            "tap-text Shop", "tap-text Password", "expect sh0p!"});
    ASSERT_EQ(shown.exitCode, 0) << shown.errors;
    const Lines folders = device.Texts("folders.txt");
    EXPECT_TRUE(Contains(folders, "Web"));
    EXPECT_FALSE(Contains(folders, "Samples"));
}

TEST(CliWithProgram, ThePasswordIsTheFirstLineOfStandardInput) {
    e2e::Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    struct Case {
        const char* input;
        int code;
    };
    // A first line ended by "\n", by "\r\n" or by the end of input is the password, and any later
    // lines are ignored. A wrong first line fails even when the second is right. A trailing space
    // counts as part of the password. Empty input exits 64.
    const Case cases[] = {{"pw\n", 0},        {"pw", 0},    {"pw\r\n", 0}, {"pw\nmore lines\n", 0},
                          {"wrong\npw\n", 1}, {"pw \n", 1}, {"", 64}};
    for (const Case& c : cases) {
        const auto run = RunCliProcess({"list"}, CliEnv(device), c.input, device.Folder());
        EXPECT_EQ(run.code, c.code) << "input \"" << c.input << "\": " << run.err;
    }
    // Operands given as "-" are the next lines, read one after the other.
    const auto shown = RunCliProcess({"show", "-", "-", "--show-secrets"}, CliEnv(device),
                                     "pw\r\nSamples\nVISA\nnot read\n", device.Folder());
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.out.find("Card#: 411111111111\n"), std::string::npos) << shown.out;
    // Every line is read by the password's rules: one with a NUL is refused, not cut there.
    for (const auto& [args, input] : std::vector<std::pair<Lines, std::string>>{
             {{"show", "-", "VISA"}, std::string("pw\nSam\0ples\n", 12)},
             {{"passwd"}, std::string("pw\nnew\0x\nnew\0x\n", 15)},
             {{"estimate"}, std::string("pass\0word\n", 10)}}) {
        const auto run = RunCliProcess(args, CliEnv(device), input, device.Folder());
        EXPECT_EQ(run.code, 65) << args[0] << ": " << run.err;
        EXPECT_NE(run.err.find("NUL"), std::string::npos) << run.err;
    }
    // The password stays as it was.
    EXPECT_EQ(RunCliProcess({"list"}, CliEnv(device), "pw\n", device.Folder()).code, 0);
}

TEST(CliWithProgram, TheProcessAllowsNoCoreDump) {
    e2e::Device device;
    ASSERT_EQ(device.Run(e2e::FirstStart("pw")).exitCode, 0);
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const std::string deviceDir = device.Folder() + "/device";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child first raises its soft core limit to the hard limit, so a zero seen later can
        // only be the CLI's own doing.
        rlimit most{};
        getrlimit(RLIMIT_CORE, &most);
        most.rlim_cur = most.rlim_max;
        setrlimit(RLIMIT_CORE, &most);
        // The pipe's read end becomes standard input. The child closes its copy of the write end,
        // so end of input arrives once the parent closes its own.
        dup2(input[0], 0);
        close(input[1]);
        setenv("ZAFORA_DEVICE_DIR", deviceDir.c_str(), 1);
        // Output is discarded, so the child never blocks writing to an unread pipe.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(ZAFORA_CLI, ZAFORA_CLI, "list", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    // It waits for the password with the limits already dropped.
    std::pair<std::string, std::string> limit;
    // Polls up to 100 × 50 ms, about five seconds, for both the soft and the hard core limit to
    // read "0". The password hasn't been written yet, so the limits must drop before the password
    // is read.
    for (int i = 0; i < 100; ++i) {
        limit = testkit::CoreLimit(pid);
        if (limit.first == "0" && limit.second == "0")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(limit, (std::pair<std::string, std::string>{"0", "0"}));
    // Only after the check is the password written and the pipe closed, and the listing must then
    // exit 0.
    ASSERT_EQ(write(input[1], "pw\n", 3), 3);
    close(input[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
