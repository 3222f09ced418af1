/*
 * Runs the program under test from scripted input and reads back what it leaves behind. Run writes
 * one numbered script file per call and starts the program headless with a fixed screen and time
 * zone; texts dumps, screenshots, the safe's files and the registry file are then read from the
 * device's folder. Script pieces (first start, login), the hex forms that scripts and the registry
 * file use, and checks of where texts were drawn are built here as free functions.
 */
#include "ProgramRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "platform/gfx/PngDecoder.h"

namespace e2e {

Device::Device() = default;

RunResult Device::Run(const std::vector<std::string>& script, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env) const {
    // Each run gets its own numbered script and stderr file, so later runs on one device keep
    // earlier files: the second run writes script2.txt and stderr2.txt.
    const std::string scriptFile = Path("script" + std::to_string(++runs_) + ".txt");
    {
        // The block closes the stream, so the whole script is on disk before the program is
        // started.
        std::ofstream out(scriptFile);
        for (const std::string& line : script)
            out << line << "\n";
    }
    // These are defaults; the caller's entries are copied over them afterwards, so a test passing
    // ZAFORA_SCREEN 176x220 replaces 240x320.
    std::map<std::string, std::string> all = {{"ZAFORA_BACKEND", "headless"},
                                              {"ZAFORA_DEVICE_DIR", Folder() + "/device"},
                                              {"ZAFORA_SCREEN", "240x320"},
                                              {"ZAFORA_SCRIPT", scriptFile},
                                              // Not the host's: the same times on every machine.
                                              {"ZAFORA_TIMEZONE", "Europe/Berlin"}};
    // Under the sanitizers the font library's kept configuration is not a leak.
    if (!std::getenv("LSAN_OPTIONS"))
        all["LSAN_OPTIONS"] = std::string("suppressions=") + LSAN_SUPPRESSIONS;
    for (const auto& [name, value] : env)
        all[name] = value;
    const std::string errors = Path("stderr" + std::to_string(runs_) + ".txt");
    RunResult result;
    result.exitCode = testkit::RunProgram(program_, args, all, errors, 120);
    result.errors = testkit::ReadFile(errors);
    return result;
}

// Keeps only lines with a tab: the numbers before it start with left and top, and the text follows
// it. If the numbers can't be read, left and top stay 0.
std::vector<std::string> Device::Texts(const std::string& file) const {
    std::ifstream in(Path(file));
    std::vector<std::pair<int, std::string>> lines;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        int left = 0, top = 0;
        std::sscanf(line.c_str(), "%d %d", &left, &top);
        lines.emplace_back(top, line.substr(tab + 1));
    }
    // Orders texts from top to bottom; the stable sort keeps the dump's order within one row, so
    // two dumps of the same screen compare equal.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> texts;
    for (auto& [top, text] : lines)
        texts.push_back(text);
    return texts;
}

bool Device::SafeFileExists(const std::string& extension) const {
    return std::filesystem::exists(ProgramFolder() + "/Safe" + extension);
}

// Gives -1 when the screenshot doesn't decode or (x, y) lies outside it.
long Device::Pixel(const std::string& file, int x, int y) const {
    const std::string bytes = testkit::ReadFile(Path(file));
    auto bitmap = platform::DecodePng(bytes.data(), bytes.size(), 24);
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->Height())
        return -1;
    return static_cast<long>(bitmap->GetPixel(x, y));
}

// Reads twelve numbers per line (drawn rectangle, extent, box). Fields that a short line doesn't
// supply keep DrawnText's defaults, and lines without a tab are skipped.
std::vector<DrawnText> DrawnTexts(const std::string& path) {
    std::ifstream in(path);
    std::vector<DrawnText> texts;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        DrawnText t;
        std::sscanf(line.c_str(), "%d %d %d %d %d %d %d %d %d %d %d %d", &t.left, &t.top, &t.right,
                    &t.bottom, &t.extent.left, &t.extent.top, &t.extent.right, &t.extent.bottom,
                    &t.box.left, &t.box.top, &t.box.right, &t.box.bottom);
        t.text = line.substr(tab + 1);
        texts.push_back(t);
    }
    return texts;
}

// Gives the first exact match, or a default-built DrawnText when no text matches.
DrawnText FindText(const std::vector<DrawnText>& texts, const std::string& text) {
    for (const DrawnText& t : texts)
        if (t.text == text)
            return t;
    return {};
}

std::string Device::Registry() const {
    return testkit::ReadFile(Folder() + "/device/registry.dat");
}

// Writes each byte as a 16-bit little-endian unit, then a zero terminator. For example, "3" (0x33)
// becomes "delay=1:33000000".
std::string RegistryString(const std::string& name, const std::string& value) {
    std::string hex;
    char byte[4];
    for (char c : value) {
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(c));
        hex += byte;
        hex += "00";
    }
    hex += "0000";
    return name + "=1:" + hex;
}

// Writes the bytes lowest first: Lang with 0x0407 becomes "Lang=4:07040000".
std::string RegistryDword(const std::string& name, unsigned value) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", value & 0xFF, (value >> 8) & 0xFF,
                  (value >> 16) & 0xFF, value >> 24);
    return name + "=4:" + hex;
}

// Keeps the preselected language, types the password in both fields, and waits for the folder
// list.
std::vector<std::string> FirstStart(const std::string& password) {
    return {"expect Interface language",
            "key left-soft",
            "expect Enter the password again",
            "type " + password,
            "key down",
            "type " + password,
            "key left-soft",
            "expect Folders"};
}

// Expects an existing safe: it types the password at the lock prompt and waits for the folder
// list.
std::vector<std::string> Login(const std::string& password) {
    return {"expect Enter the password", "type " + password, "key enter", "expect Folders"};
}

// Takes the left list by value and appends to that copy, so chains like Login + reach + Lines{...}
// leave every operand unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two lowercase digits per byte, so "Gym" becomes "47796d". The memory-holds-text and
// memory-lacks-text script lines take values in this form.
std::string Hex(const std::string& text) {
    std::string hex;
    for (unsigned char c : text) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

// Safe.tmp is used only when it holds at least 240 bytes and bit 0 at offset 0x4C is set;
// otherwise Safe.ind is read.
std::string Device::SafeIndex() const {
    const std::string journal = testkit::ReadFile(ProgramFolder() + "/Safe.tmp");
    if (journal.size() >= 240 && (static_cast<unsigned char>(journal[0x4C]) & 1) != 0)
        return journal;
    return testkit::ReadFile(ProgramFolder() + "/Safe.ind");
}

static bool Inside(const DrawnText::Box& inner, const DrawnText::Box& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

static bool EndsCut(const std::string& text) {
    return text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0;
}

// Per text, this checks the extent against its box and against the screen, plus any unexpected
// "...". Each pair of drawn rectangles is then tested for overlap.
std::vector<std::string> TextFaults(const std::vector<DrawnText>& texts, int width, int height) {
    std::vector<std::string> faults;
    const DrawnText::Box screen{0, 0, width, height};
    for (const DrawnText& t : texts) {
        if (!Inside(t.extent, t.box))
            faults.push_back("runs out of its box: " + t.text);
        if (!Inside(t.extent, screen))
            faults.push_back("runs off the screen: " + t.text);
        // Card and folder names (Find's rows hold " · ") are the safe's:
        // they are cut to their row like every list of cards. A drawn
        // passphrase (words joined by "-", no blank) longer than its place
        // in the band ends in "..." too.
        const bool name = t.text.find(" \xC2\xB7 ") != std::string::npos;
        const bool passphrase =
            t.text.find(' ') == std::string::npos && t.text.find('-') != std::string::npos;
        if (EndsCut(t.text) && !name && !passphrase)
            faults.push_back("cut: " + t.text);
    }
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const DrawnText::Box a{texts[i].left, texts[i].top, texts[i].right, texts[i].bottom};
            const DrawnText::Box b{texts[j].left, texts[j].top, texts[j].right, texts[j].bottom};
            // The comparisons are strict, so rectangles that only share an edge (a.right ==
            // b.left) don't meet.
            const bool meet = std::max(a.left, b.left) < std::min(a.right, b.right) &&
                              std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
            // A highlighted part drawn over its own text is not an overlap.
            if (meet && !Inside(a, b) && !Inside(b, a))
                faults.push_back("overlap: " + texts[i].text + " / " + texts[j].text);
        }
    return faults;
}

const Language kLanguages[5] = {
    {"English", 0}, {"French", 1}, {"Russian", 2}, {"Spanish", 3}, {"German", 4}};

const DeviceClass kDeviceClasses[4] = {
    {"176x220",
     176,
     220,
     {{"ZAFORA_EDITION", "smartphone"}, {"ZAFORA_KEYBOARD", "0"}, {"ZAFORA_SCREEN", "176x220"}},
     true},
    {"240x320", 240, 320, {{"ZAFORA_SCREEN", "240x320"}}, false},
    {"480x640", 480, 640, {{"ZAFORA_SCREEN", "480x640"}}, false},
    {"640x480", 640, 480, {{"ZAFORA_SCREEN", "640x480"}}, false},
};

// The shell feeds "pw" and a newline to the tool's standard input. Only the tool's path is quoted,
// so the caller quotes anything in arguments that the shell would split.
int RunCli(const std::string& cli, const std::string& deviceDir, const std::string& arguments,
           const std::string& errorsFile) {
    const std::string command = "printf 'pw\\n' | '" + cli + "' " + arguments;
    return testkit::RunProgram(
        "/bin/sh", {"-c", command},
        {{"ZAFORA_DEVICE_DIR", deviceDir}, {"ZAFORA_TIMEZONE", "Europe/Berlin"}}, errorsFile);
}

}  // namespace e2e
