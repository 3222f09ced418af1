/*
 * Compiles the text source of dialogs, soft-key bars, menus and strings into binary resources.
 * Each unindented line starts a resource, and the indented lines below it add to that resource.
 * ParseDialogFile tracks the open resource in mode, and finish() encodes it when the next
 * unindented line or the end of the file arrives. Every value goes through Value, so it may be a
 * constant name from Names, a number, or a |-joined mix. Integers are written little-endian by
 * PutU16/PutU32, and texts are written as a UTF-16 unit count followed by the units. Menus are
 * first built as a MenuItem tree through menuStack, then flattened by EncodeMenu.
 */
#include "tools/rescomp/DialogSources.h"

#include <map>

#include "platform/Messages.h"
#include "tools/rescomp/SourceText.h"

namespace rescomp {
namespace {

// Resource type ids written to BinaryResource::typeId for each kind of output.
constexpr uint16_t kMenu = 4, kDialog = 5, kString = 6, kRcData = 10;
// Menu item flags: kPopupFlag marks an entry with children, and kEndFlag marks the last entry of
// each level.
constexpr uint16_t kPopupFlag = 0x0010, kEndFlag = 0x0080;

// The map is a function-local static, so it is built once, on first use.
const std::map<std::string, long>& Names() {
    static const std::map<std::string, long> names = {
        {"WS_POPUP", WS_POPUP},
        {"WS_CHILD", WS_CHILD},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_VSCROLL", WS_VSCROLL},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_BORDER", WS_BORDER},
        {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_SETFOREGROUND", DS_SETFOREGROUND},
        {"DS_CENTER", DS_CENTER},
        {"SS_LEFT", SS_LEFT},
        {"SS_CENTER", SS_CENTER},
        {"SS_RIGHT", SS_RIGHT},
        {"SS_NOTIFY", SS_NOTIFY},
        {"CBS_DROPDOWNLIST", 0x0003},
        {"CBS_SORT", 0x0100},
        {"I_IMAGENONE", -2},
        {"NOMENU", 0xFFFF},
        {"TBSTATE_ENABLED", 0x04},
        {"TBSTYLE_AUTOSIZE", 0x10},
        {"TBSTYLE_DROPDOWN", 0x08},
    };
    return names;
}

// ORs every |-separated part, so "WS_CHILD|WS_VISIBLE|4" gives both style constants plus 4. A part
// that is not in Names goes to ParseNumber, which reports errors against this line.
long Value(const SourceLine& line, const std::string& word) {
    long total = 0;
    size_t start = 0;
    for (;;) {
        const size_t bar = word.find('|', start);
        // When no bar is left, the length is npos, so the part runs to the end of the word.
        const std::string part = word.substr(start, bar == std::string::npos ? bar : bar - start);
        const auto it = Names().find(part);
        total |= it != Names().end() ? it->second : ParseNumber(line, part);
        if (bar == std::string::npos)
            return total;
        start = bar + 1;
    }
}

// Writes the low byte first and keeps only the low 16 bits, so I_IMAGENONE (-2) is written as FE
// FF.
void PutU16(std::vector<uint8_t>& out, long v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
// Writes the low half, then the high half, giving 4 bytes in little-endian order.
void PutU32(std::vector<uint8_t>& out, long v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, (v >> 16) & 0xFFFF);
}
// The prefix counts UTF-16 units, not bytes, and no terminator follows the units.
void PutText(std::vector<uint8_t>& out, const std::u16string& text) {
    PutU16(out, static_cast<long>(text.size()));
    for (char16_t c : text)
        PutU16(out, c);
}

// The text after the first n words of a line.
std::string After(const std::string& text, size_t n) {
    std::string t = Trim(text);
    for (size_t i = 0; i < n; ++i) {
        // If the line has fewer words than asked for, the result is empty: After("title Hello
        // world", 1) is "Hello world", but After("title", 1) is "". Blanks inside the kept text
        // stay as written.
        const size_t blank = t.find_first_of(" \t");
        if (blank == std::string::npos)
            return {};
        t = Trim(t.substr(blank));
    }
    return t;
}

// Converts count words starting at index from. Throws if the line is too short; extra words are
// ignored.
std::vector<long> Numbers(const SourceLine& line, const std::vector<std::string>& w, size_t from,
                          size_t count) {
    if (w.size() < from + count)
        throw SourceError(line, "too few values");
    std::vector<long> out;
    for (size_t i = from; i < from + count; ++i)
        out.push_back(Value(line, w[i]));
    return out;
}

// Holds one dialog under construction. Without a font line, the dialog gets 8 points and the
// "System" face.
struct DialogState {
    long style = 0, cx = 0, cy = 0, points = 8;
    std::u16string title, font = u"System";
    // Each control is already encoded, and finish appends the controls after the header in source
    // order.
    std::vector<std::vector<uint8_t>> items;
};

struct MenuItem {
    bool popup = false;
    long id = 0;
    std::u16string text;
    std::vector<MenuItem> children;
};

// Writes depth first: each entry's flags, an id only for plain items, and its text; a popup's
// children follow it at once. For two top-level items, only the second gets kEndFlag.
void EncodeMenu(std::vector<uint8_t>& out, const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        long flags = item.popup ? kPopupFlag : 0;
        if (i + 1 == items.size())
            flags |= kEndFlag;
        PutU16(out, flags);
        if (!item.popup)
            PutU16(out, item.id);
        PutText(out, item.text);
        if (item.popup)
            EncodeMenu(out, item.children);
    }
}

}  // namespace

std::vector<BinaryResource> ParseDialogFile(const std::string& path) {
    std::vector<BinaryResource> out;
    enum { kNone, kInDialog, kInMenuBar, kInMenu } mode = kNone;
    DialogState dialog;
    std::vector<uint8_t> bar;
    long barButtons = 0;
    // Bottom entry is &menu; the top entry is the child list of the innermost open popup. A
    // popup's child pointer stays valid because its parent list gets no new items until the
    // matching end pops it.
    std::vector<std::vector<MenuItem>*> menuStack;
    std::vector<MenuItem> menu;
    // Id of the resource being built, cut to 16 bits when stored.
    uint16_t currentId = 0;

    // Encodes whatever resource is open and appends it to out. It is called before every new
    // unindented line and once at the end of the file.
    auto finish = [&] {
        if (mode == kInDialog) {
            std::vector<uint8_t> d;
            // Fixed header: the style, then a zero 32-bit value and two zero words, then size,
            // point size, face, title, control count and the controls.
            PutU32(d, dialog.style);
            PutU32(d, 0);
            PutU16(d, 0);
            PutU16(d, 0);
            PutU16(d, dialog.cx);
            PutU16(d, dialog.cy);
            PutU16(d, dialog.points);
            PutText(d, dialog.font);
            PutText(d, dialog.title);
            PutU16(d, static_cast<long>(dialog.items.size()));
            for (const auto& item : dialog.items)
                d.insert(d.end(), item.begin(), item.end());
            out.push_back({u"", kDialog, currentId, std::move(d)});
        } else if (mode == kInMenuBar) {
            // Bytes 2 and 3 were reserved when the bar started; they are patched here with the
            // button count, which is known only now.
            bar[2] = static_cast<uint8_t>(barButtons & 0xFF);
            bar[3] = static_cast<uint8_t>(barButtons >> 8);
            out.push_back({u"", kRcData, currentId, bar});
        } else if (mode == kInMenu) {
            // More than one entry means a popup was opened without a matching end.
            if (menuStack.size() != 1)
                throw SourceError("menu " + std::to_string(currentId) + ": popup without end");
            std::vector<uint8_t> m;
            EncodeMenu(m, menu);
            out.push_back({u"", kMenu, currentId, std::move(m)});
        }
        // Resetting mode makes the extra call at the end of the file a no-op when nothing is open.
        mode = kNone;
    };

    for (const SourceLine& line : ReadSourceLines(path)) {
        const auto w = Words(line.text);
        // Indentation alone decides whether a line starts a resource or belongs to the current
        // one.
        const bool indented = line.text[0] == ' ' || line.text[0] == '\t';
        if (!indented) {
            // The previous resource is emitted before the new one starts, so out keeps the order
            // of the file.
            finish();
            if (w.size() < 2)
                throw SourceError(line, "expected a kind and an id");
            currentId = static_cast<uint16_t>(Value(line, w[1]));
            if (w[0] == "dialog") {
                mode = kInDialog;
                dialog = DialogState{};
            } else if (w[0] == "menubar") {
                mode = kInMenuBar;
                bar.clear();
                barButtons = 0;
                // The third word is the bar's menu id. A zero word follows it as the placeholder
                // for the button count.
                PutU16(bar, Numbers(line, w, 2, 1)[0]);
                PutU16(bar, 0);
            } else if (w[0] == "menu") {
                mode = kInMenu;
                menu.clear();
                menuStack = {&menu};
            } else if (w[0] == "string") {
                // A string is complete on its own line: stored as bare UTF-16 units with no count.
                // mode stays kNone, so an indented line after it throws "unexpected".
                std::vector<uint8_t> s;
                for (char16_t c : Utf8ToUtf16(After(line.text, 2)))
                    PutU16(s, c);
                out.push_back({u"", kString, currentId, std::move(s)});
            } else {
                throw SourceError(line, "unknown resource kind " + w[0]);
            }
            continue;
        }
        if (mode == kInDialog && w[0] == "style") {
            // Styles from several style lines are ORed together.
            for (size_t i = 1; i < w.size(); ++i)
                dialog.style |= Value(line, w[i]);
        } else if (mode == kInDialog && w[0] == "size") {
            const auto n = Numbers(line, w, 1, 2);
            dialog.cx = n[0];
            dialog.cy = n[1];
        } else if (mode == kInDialog && w[0] == "title") {
            dialog.title = Utf8ToUtf16(After(line.text, 1));
        } else if (mode == kInDialog && w[0] == "font") {
            dialog.points = Numbers(line, w, 1, 1)[0];
            dialog.font = Utf8ToUtf16(After(line.text, 2));
        } else if (mode == kInDialog && w[0] == "control") {
            // Words: 1 id, 2 class, 3 to 6 rectangle, 7 styles, then optional text, as in "control
            // 1000 STATIC 4 4 100 12 SS_LEFT Name:".
            if (w.size() < 8)
                throw SourceError(line, "control needs id, class, rectangle and styles");
            const auto n = Numbers(line, w, 3, 4);
            std::vector<uint8_t> item;
            // Item layout: styles, a zero 32-bit value, x y cx cy, id, class text, caption text.
            PutU32(item, Value(line, w[7]));
            PutU32(item, 0);
            for (long v : n)
                PutU16(item, v);
            PutU16(item, Value(line, w[1]));
            PutText(item, Utf8ToUtf16(w[2]));
            PutText(item, Utf8ToUtf16(After(line.text, 8)));
            dialog.items.push_back(std::move(item));
        } else if (mode == kInMenuBar && w[0] == "button") {
            // Exactly seven words per button are written after the bar header. Each button raises
            // the count patched in by finish.
            for (long v : Numbers(line, w, 1, 7))
                PutU16(bar, v);
            ++barButtons;
        } else if (mode == kInMenu && w[0] == "item") {
            MenuItem item;
            item.id = Numbers(line, w, 1, 1)[0];
            item.text = Utf8ToUtf16(After(line.text, 2));
            menuStack.back()->push_back(std::move(item));
        } else if (mode == kInMenu && w[0] == "popup") {
            MenuItem item;
            item.popup = true;
            item.text = Utf8ToUtf16(After(line.text, 1));
            menuStack.back()->push_back(std::move(item));
            // The item is pushed first, so back() is the new popup and later items go into its
            // children.
            menuStack.push_back(&menuStack.back()->back().children);
        } else if (mode == kInMenu && w[0] == "end") {
            // A stack of size 1 means no popup is open. A popup with no items is rejected as well.
            if (menuStack.size() < 2)
                throw SourceError(line, "end without popup");
            if (menuStack.back()->empty())
                throw SourceError(line, "empty popup");
            menuStack.pop_back();
        } else {
            throw SourceError(line, "unexpected " + w[0]);
        }
    }
    // Emits the last resource, since no further unindented line follows it.
    finish();
    return out;
}

}  // namespace rescomp
