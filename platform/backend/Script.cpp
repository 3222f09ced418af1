/*
 * Turns the text of a headless script into a flat list of ScriptStep values, one command per line.
 * Each line is trimmed, and blank lines and lines starting with # are skipped. The word before the
 * first space picks the command, and the rest of the line is its argument. Composite commands
 * expand here into simpler steps: tap becomes down, wait and up, while key and type become down
 * and up pairs. The first bad line stops parsing with an error naming its number and text; steps
 * already appended stay in the vector.
 */
#include "platform/backend/Script.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/Messages.h"
#include "platform/backend/KeyTable.h"
#include "platform/system/DevicePaths.h"
#include "secure/Wipe.h"

namespace platform {

namespace {

// The pause between the down and up of a tap; hold replaces it with kHoldMs.
constexpr int64_t kTapMs = 50;
constexpr int64_t kHoldMs = 1000;
// Ten years in seconds, the longest duration accepted.
constexpr double kMaxSeconds = 10.0 * 365 * 24 * 3600;

bool ParseCoordinates(const std::string& args, int* x, int* y) {
    std::istringstream in(args);
    long a, b;
    std::string rest;
    // Extra tokens after the two numbers make the line invalid, so "tap 10 20 30" fails.
    if (!(in >> a >> b) || (in >> rest))
        return false;
    // Coordinates beyond ±10000 are refused here; whether a point lies on the screen is checked
    // only when the step runs.
    if (a < -10000 || a > 10000 || b < -10000 || b > 10000)
        return false;
    *x = static_cast<int>(a);
    *y = static_cast<int>(b);
    return true;
}

bool ParseSeconds(const std::string& args, int64_t* ms) {
    char* end = nullptr;
    const double s = std::strtod(args.c_str(), &end);
    // Blanks after the number are allowed; anything else left over fails.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (args.empty() || !end || *end || !std::isfinite(s) || s < 0 || s > kMaxSeconds)
        return false;
    *ms = static_cast<int64_t>(std::llround(s * 1000.0));
    return true;
}

}  // namespace

// Appends three steps sharing the line and text: stylus down, a Wait of kTapMs on virtual time,
// and stylus up. hold relies on this order to find the wait at size - 2.
void AppendTap(std::vector<ScriptStep>* steps, int x, int y, int line,
               const std::string& lineText) {
    ScriptStep s;
    s.line = line;
    s.lineText = lineText;
    s.kind = ScriptStep::Kind::Stylus;
    s.x = x;
    s.y = y;
    s.message = WM_LBUTTONDOWN;
    steps->push_back(s);
    ScriptStep pause = s;
    pause.kind = ScriptStep::Kind::Wait;
    pause.ms = kTapMs;
    steps->push_back(pause);
    s.message = WM_LBUTTONUP;
    steps->push_back(s);
}

bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // Scripts with CRLF line ends parse the same as with LF.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos || raw[start] == '#')
            continue;
        const std::string line = raw.substr(start);
        // Only a space separates the command from its argument; a tab does not.
        const size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string args = space == std::string::npos ? "" : line.substr(space + 1);
        auto fail = [&](const std::string& why) {
            if (error)
                *error = "line " + std::to_string(number) + ": " + raw + ": " + why;
            return false;
        };
        ScriptStep s;
        s.line = number;
        s.lineText = raw;
        if (command == "tap" || command == "hold") {
            int x, y;
            if (!ParseCoordinates(args, &x, &y))
                return fail("expected X Y");
            if (command == "tap") {
                AppendTap(steps, x, y, number, raw);
            } else {
                // After AppendTap the vector ends with down, wait and up, so size - 2 is the wait,
                // which is raised here from 50 to 1000 ms.
                AppendTap(steps, x, y, number, raw);
                (*steps)[steps->size() - 2].ms = kHoldMs;
            }
        } else if (command == "down" || command == "move" || command == "up") {
            if (!ParseCoordinates(args, &s.x, &s.y))
                return fail("expected X Y");
            s.kind = ScriptStep::Kind::Stylus;
            s.message = command == "down"   ? WM_LBUTTONDOWN
                        : command == "move" ? WM_MOUSEMOVE
                                            : WM_LBUTTONUP;
            steps->push_back(s);
        } else if (command == "key") {
            if (!KeyFromName(FromUtf8(args), &s.virtualKey, &s.character))
                return fail(
                    "unknown key (left-soft, right-soft, back, up, down, left, right, enter or one "
                    "character)");
            s.kind = ScriptStep::Kind::Key;
            s.down = true;
            steps->push_back(s);
            // The key-up step keeps the key code but clears the character, so the character is
            // delivered only with the down step.
            s.down = false;
            s.character = 0;
            steps->push_back(s);
        } else if (command == "type") {
            if (args.empty())
                return fail("nothing to type");
            // Each UTF-16 unit of the text becomes a down and up pair; characters without a key
            // get code 0 but still carry their character.
            for (char16_t c : FromUtf8(args)) {
                s.kind = ScriptStep::Kind::Key;
                s.character = c;
                s.virtualKey = KeyForCharacter(c);
                s.down = true;
                steps->push_back(s);
                s.down = false;
                s.character = 0;
                steps->push_back(s);
            }
        } else if (command == "wait" || command == "sleep") {
            if (!ParseSeconds(args, &s.ms))
                return fail("expected a number of seconds");
            s.kind = command == "wait" ? ScriptStep::Kind::Wait : ScriptStep::Kind::Sleep;
            steps->push_back(s);
        } else if (command == "await") {
            // await SECONDS TEXT
            const size_t space = args.find(' ');
            // Example: "await 2 Saved" waits up to 2000 ms for a mark containing "Saved"; a
            // non-empty text must follow the space.
            if (space == std::string::npos || !ParseSeconds(args.substr(0, space), &s.ms) ||
                space + 1 >= args.size())
                return fail("expected a number of seconds and a text");
            s.kind = ScriptStep::Kind::Await;
            s.text = FromUtf8(args.substr(space + 1));
            steps->push_back(s);
        } else if (command == "away" || command == "return" || command == "rotate") {
            if (!args.empty())
                return fail("takes no arguments");
            s.kind = command == "away"     ? ScriptStep::Kind::Away
                     : command == "return" ? ScriptStep::Kind::Return
                                           : ScriptStep::Kind::Rotate;
            steps->push_back(s);
        } else if (command == "tap-text" || command == "expect") {
            if (args.empty())
                return fail("expected a text");
            s.kind = command == "expect" ? ScriptStep::Kind::Expect : ScriptStep::Kind::TapText;
            s.text = FromUtf8(args);
            steps->push_back(s);
        } else if (command == "clipboard") {
            s.kind = ScriptStep::Kind::Clipboard;
            // With no argument the text stays empty, which the backend reads as expecting no
            // clipboard text, the same as clipboard-empty.
            s.text = FromUtf8(args);
            s.lineText = command;  // the expected value may be a secret: never echoed
            steps->push_back(s);
        } else if (command == "clipboard-empty") {
            if (!args.empty())
                return fail("takes no arguments");
            s.kind = ScriptStep::Kind::Clipboard;
            steps->push_back(s);
        } else if (command == "memory-lacks-text" || command == "memory-holds-text") {
            // Test-only: HEX is a text in UTF-8 (e.g. a card's value); the
            // program's writable memory must hold neither its UTF-8 nor its
            // UTF-16 form (or one of them). Given in hexadecimal, so the
            // script holds no copy.
            std::string utf8;
            // At most 4096 digits, which is 2048 bytes.
            if (args.empty() || args.size() % 2 != 0 || args.size() > 4096)
                return fail("expected an even number of hexadecimal digits");
            for (size_t i = 0; i < args.size(); i += 2) {
                if (!std::isxdigit(static_cast<unsigned char>(args[i])) ||
                    !std::isxdigit(static_cast<unsigned char>(args[i + 1])))
                    return fail("expected an even number of hexadecimal digits");
                utf8.push_back(
                    static_cast<char>(std::strtol(args.substr(i, 2).c_str(), nullptr, 16)));
            }
            // A UTF-8 form shorter than 8 bytes turns up by chance in tens of
            // megabytes of memory (a 4-digit PIN in about one scan in a
            // hundred): such texts are looked for in UTF-16 only, the form in
            // which the program keeps its texts.
            if (utf8.size() >= 8) {
                for (char c : utf8)
                    s.bytes.push_back(static_cast<uint8_t>(c) ^ kMemoryMask);
            }
            // A 4-digit PIN is 4 UTF-8 bytes, below 8, so bytes stays empty and only its 8 UTF-16
            // bytes, low byte first, are searched.
            std::u16string wide = FromUtf8(utf8);
            for (char16_t c : wide) {
                s.wideBytes.push_back(static_cast<uint8_t>(c & 0xFF) ^ kMemoryMask);
                s.wideBytes.push_back(static_cast<uint8_t>(c >> 8) ^ kMemoryMask);
            }
            secure::WipeString(wide);
            secure::WipeString(utf8);
            s.kind = ScriptStep::Kind::Memory;
            s.down = command == "memory-holds-text";
            s.writableOnly = true;
            // A failure message gives only the character count.
            s.lineText = command + " (" + std::to_string(s.wideBytes.size() / 2) + " characters)";
            steps->push_back(s);
        } else if (command == "memory-holds" || command == "memory-lacks") {
            // Test-only: HEX is a byte string, e.g. a key schedule.
            if (args.empty() || args.size() % 2 != 0 || args.size() > 4096)
                return fail("expected an even number of hexadecimal digits");
            for (size_t i = 0; i < args.size(); i += 2) {
                char* end = nullptr;
                const std::string pair = args.substr(i, 2);
                const long value = std::strtol(pair.c_str(), &end, 16);
                // strtol alone would accept pairs such as " f" or "+f"; requiring the first
                // character to be a hex digit, together with end reaching the pair's end, refuses
                // them.
                if (!end || *end || !std::isxdigit(static_cast<unsigned char>(pair[0])))
                    return fail("expected an even number of hexadecimal digits");
                // Stored masked like the text form, so the parsed step holds no clear copy of the
                // bytes.
                s.bytes.push_back(static_cast<uint8_t>(value ^ kMemoryMask));
            }
            s.kind = ScriptStep::Kind::Memory;
            s.down = command == "memory-holds";
            // A failure names the line, never the bytes it looks for.
            s.lineText = command + " (" + std::to_string(s.bytes.size()) + " bytes)";
            steps->push_back(s);
        } else if (command == "texts" || command == "shot") {
            if (args.empty())
                return fail("expected a file name");
            s.kind = command == "shot" ? ScriptStep::Kind::Shot : ScriptStep::Kind::Texts;
            // The file name is the whole rest of the line, spaces included.
            s.file = args;
            steps->push_back(s);
        } else {
            return fail("unknown command");
        }
    }
    return true;
}

}  // namespace platform
