// Scripts for the headless backend: one command per line (see the README's
// "Running and driving the program"), turned into steps that run one at a
// time whenever the program has processed everything the previous step
// caused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

struct ScriptStep {
    enum class Kind {
        Stylus,  // message (WM_LBUTTONDOWN / WM_MOUSEMOVE / WM_LBUTTONUP) at x, y
        Key,     // key press or release
        Wait,    // virtual time passes: ms
        Sleep,   // real time passes, serving other copies of the program: ms
        Await,   // real time passes as for Sleep until `text` is drawn; fails after ms
        Away,
        Return,
        Rotate,
        TapText,    // tap the centre of `text` as drawn now
        Expect,     // `text` must be drawn now
        Texts,      // write the drawn texts to `file`
        Shot,       // PNG of the screen to `file`
        Clipboard,  // the clipboard must hold exactly `text` (empty text: no text at all)
        Memory,     // test-only: the process's memory must hold (`down`) or lack `bytes`
    };
    Kind kind = Kind::Wait;
    UINT message = 0;
    int x = 0, y = 0;
    UINT virtualKey = 0;
    bool down = false;
    char16_t character = 0;
    int64_t ms = 0;
    std::u16string text;
    std::string file;
    std::vector<uint8_t> bytes;      // Memory: masked with kMemoryMask
    std::vector<uint8_t> wideBytes;  // Memory: a second form looked for (masked), or empty
    bool writableOnly = false;       // Memory: only writable mappings are searched
    int line = 0;                    // 1-based line of the script
    std::string lineText;            // for messages
};

// The mask of ScriptStep::bytes (see MemoryScan.h).
constexpr uint8_t kMemoryMask = 0xA5;

// Parses the whole script; false with "line N: ...: why" in `error`.
bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);

// A tap as the steps of a press, a short pause and a release.
void AppendTap(std::vector<ScriptStep>* steps, int x, int y, int line, const std::string& lineText);

}  // namespace platform
