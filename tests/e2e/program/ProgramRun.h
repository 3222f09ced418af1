// Runs the real zafora program headless on a device folder of its own,
// with a script given as lines, and reads what it left behind.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace e2e {

struct RunResult {
    int exitCode = -1;
    std::string errors;  // standard error (a failing script line says why)
};

class Device {
public:
    Device();
    const std::string& Folder() const { return temp_.Path(); }
    std::string ProgramFolder() const { return Folder() + "/device/Program Files/Zafora"; }
    // Runs the program with the script; extra environment variables on top
    // of the headless defaults (240 x 320 unless ZAFORA_SCREEN is given).
    RunResult Run(const std::vector<std::string>& script, const std::vector<std::string>& args = {},
                  const std::map<std::string, std::string>& env = {}) const;
    // Texts drawn on the screen as saved by a "texts FILE" line, top to bottom.
    std::vector<std::string> Texts(const std::string& file) const;
    std::string Path(const std::string& name) const { return Folder() + "/" + name; }
    bool SafeFileExists(const std::string& extension) const;
    // The safe's index as a loader finds it: the journal while it is marked
    // complete (a run that ended right after a save leaves the index file to
    // be finished from it at the next start), else the index file.
    std::string SafeIndex() const;
    // The colour (0x00BBGGRR) of a pixel of a "shot FILE" picture; -1 when
    // the file or the pixel is missing.
    long Pixel(const std::string& file, int x, int y) const;
    // The registry file's text (values are stored as hexadecimal).
    std::string Registry() const;
    // Runs this program file instead of the built one (an installation of
    // its own, with the program's files beside it).
    void UseProgram(const std::string& path) { program_ = path; }

private:
    testkit::TempFolder temp_;
    mutable int runs_ = 0;
    std::string program_ = ZAFORA_PROGRAM;
};

// A value's line in the registry file: a string ("name=1:<UTF-16 hex>")
// and a number ("name=4:<little-endian hex>").
std::string RegistryString(const std::string& name, const std::string& value);
std::string RegistryDword(const std::string& name, unsigned value);

// Lines that make the first safe: English from the language dialog, the
// password typed twice.
std::vector<std::string> FirstStart(const std::string& password);
// Lines that log in at the password dialog.
std::vector<std::string> Login(const std::string& password);

// A drawn text as a "texts FILE" line holds it: the part shown, the whole
// text as laid out, and the box its control gave it (screen pixels).
struct DrawnText {
    int left = 0, top = 0, right = 0, bottom = 0;
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Box extent, box;
    std::string text;
};
// The texts of a "texts FILE" line set, in file order.
std::vector<DrawnText> DrawnTexts(const std::string& path);
// The first drawn text equal to `text`; a default one (empty text) if none.
DrawnText FindText(const std::vector<DrawnText>& texts, const std::string& text);

// The interface languages, as the first start's choice reaches them.
struct Language {
    const char* name;
    int stepsRight;  // in the first start's language choice, from English
};
extern const Language kLanguages[5];

// The device classes the screens are checked on: the smallest, keys only,
// then the three touch screens.
struct DeviceClass {
    const char* name;
    int width, height;
    std::map<std::string, std::string> env;
    bool keysOnly;
};
extern const DeviceClass kDeviceClasses[4];

// What is wrong with the texts of one screen of width x height, a line
// each: a text running out of its box or off the screen, two texts over
// each other, a text of the program's own cut with "..." (names of the
// safe, which hold " · " in lists, and drawn passphrases may be cut).
std::vector<std::string> TextFaults(const std::vector<DrawnText>& texts, int width, int height);

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);

// The bytes of `text` in lower-case hexadecimal (for the memory-* script lines).
std::string Hex(const std::string& text);

// Runs the command line `cli` with `arguments` (shell words) on the device
// folder `deviceDir`, the password "pw" on its standard input and the
// device's zone Europe/Berlin, as the e2e tests' second device does; its
// errors go to `errorsFile`. The exit code.
int RunCli(const std::string& cli, const std::string& deviceDir, const std::string& arguments,
           const std::string& errorsFile);

}  // namespace e2e
