/*
 * Lets the user tune a generation rule through list rows and shows the value it draws, with its
 * strength, in the band above the list. Every setting change goes through Change, which edits
 * `rule` and calls Draw; Draw generates `value` and `bits`, then FillRows rebuilds the rows from
 * RowsOfMode, and OnPaint paints the band from these. The symbol-set editor is a second state kept
 * in `editingSet`: StartSetEdit enters it, CommitSet or EndSetEdit leave it, and while it lasts
 * the soft keys, the key routing, Back and the band all behave differently. The word list is
 * loaded lazily, once, by the first passphrase draw.
 */
#include "screens/cards/GeneratorScreen.h"

#include <cmath>
#include <cstdio>

#include "generator/SecretGenerator.h"
#include "generator/SecretStrength.h"
#include "localization/Localizer.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/system/DevicePaths.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/StrengthText.h"
#include "screens/cards/SymbolSetText.h"
#include "shell/ActivityWatch.h"
#include "shell/DeviceProfile.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/FitText.h"
#include "ui/ListItem.h"
#include "ui/SoftKeys.h"

using namespace cards;
using generator::Limits;
using generator::Mode;

namespace {

// Soft-key command ids used beside IDOK and IDCANCEL; OnCommand tells them apart, so they must not
// collide with those.
constexpr int kCmdNewValue = 40111;
constexpr int kCmdSetDone = 40112;
constexpr int kCmdSetCancel = 40113;
// The separators offered, in turn.
constexpr const char16_t* kSeparators[] = {u"-", u" ", u".", u"_", u"+", u"/"};

std::u16string Text(const char* key) {
    return AppLocalizer().Text(key);
}

// Decimal output is plain ASCII, so each byte widens to one UTF-16 unit; 16 bytes hold any int
// with its sign.
std::u16string Number(int n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", n);
    return std::u16string(digits, digits + std::char_traits<char>::length(digits));
}

std::u16string OnOff(bool on) {
    return Text(on ? "IDS_GEN_ON" : "IDS_GEN_OFF");
}

int Clamp(int n, int low, int high) {
    return n < low ? low : (n > high ? high : n);
}

}  // namespace

// The base screen closes on IDCANCEL; a number field starts in PIN mode, and every other setting
// keeps the Rule defaults unless StartWith replaces them.
GeneratorScreen::GeneratorScreen(bool numberField) : ListScreen(&list, 56, IDCANCEL) {
    if (numberField)
        rule.mode = Mode::kPin;
}

GeneratorScreen::~GeneratorScreen() = default;

// Only the pointer is kept here; OnCommand writes through it on Done alone, so Cancel leaves *out
// untouched.
INT_PTR GeneratorScreen::Run(HWND owner, secure::SecretText* out) {
    result = out;
    return DoModal(owner, kScreenTemplate);
}

// `wordsTried` is set before loading, so a failed load is not retried and `words` stays null for
// the screen's life. `wordsOwnLanguage` is recorded even then.
const generator::WordList* GeneratorScreen::Words() {
    if (!wordsTried) {
        wordsTried = true;
        const generator::WordListChoice choice =
            generator::WordListFor(AppLocalizer().CurrentLanguage());
        wordsOwnLanguage = choice.ownLanguage;
        char16_t folder[DeviceProfile::kMaxPath] = {};
        ProgramFolder(folder);
        // The list file sits under the program folder in loc\words, named by the current
        // language's choice.
        const std::u16string path = std::u16string(folder) + u"\\loc\\words\\" + choice.file;
        auto list = std::make_unique<generator::WordList>();
        if (list->Load(platform::DeviceToHostPath(path)))
            words = std::move(list);
    }
    return words.get();
}

// The soft-key bar must exist before SetSoftKeys, and the list before Draw, because Draw fills its
// rows. `contentVisible` is set last, so an earlier paint leaves the band blank.
int GeneratorScreen::OnInitDialog() {
    BaseWindow::OnInitDialog();
    softKeyBar = CreateSoftKeyBar(window, kBarTwoKeys, false);
    OverrideBackKey();
    SetSoftKeys();
    CreateList();
    list.SetMargins(0, 5);
    Draw();
    list.SetSelection(0);
    list.Repaint();
    SetFocus(window);
    TouchActivity();
    contentVisible = true;
    return 0;
}

// The symbol-set row appears only while symbols are on. The English-words notice appears only when
// the word list is not in the user's language. A PIN offers just kind and length. The final return
// covers a mode outside the three cases.
std::vector<GeneratorScreen::Row> GeneratorScreen::RowsOfMode() const {
    switch (rule.mode) {
        case Mode::kCharacters:
            if (rule.symbols)
                return {Row::kKind,   Row::kLength,  Row::kLower,     Row::kUpper,
                        Row::kDigits, Row::kSymbols, Row::kSymbolSet, Row::kLookAlikes};
            return {Row::kKind,   Row::kLength,  Row::kLower,     Row::kUpper,
                    Row::kDigits, Row::kSymbols, Row::kLookAlikes};
        case Mode::kPassphrase:
            if (wordsOwnLanguage)
                return {Row::kKind, Row::kWords, Row::kSeparator, Row::kCapitals};
            return {Row::kKind, Row::kWords, Row::kSeparator, Row::kCapitals, Row::kEnglishWords};
        case Mode::kPin:
            return {Row::kKind, Row::kLength};
    }
    return {Row::kKind};
}

// The selection index is kept across the rebuild and clamped to the new count: row 6 in a list
// that shrinks to 4 rows lands on row 3. A selection of -1 is left as it is.
void GeneratorScreen::FillRows() {
    rows = RowsOfMode();
    const int selection = list.Selection();
    list.SetCount(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        std::u16string text;
        auto setting = [&](const char* key, const std::u16string& shown) {
            text = Text(key) + u": " + shown;
        };
        switch (rows[i]) {
            case Row::kKind:
                setting("IDS_GEN_KIND", Text(rule.mode == Mode::kCharacters   ? "IDS_GEN_CHARACTERS"
                                             : rule.mode == Mode::kPassphrase ? "IDS_GEN_PASSPHRASE"
                                                                              : "IDS_GEN_PIN"));
                break;
            case Row::kLength:
                setting("IDS_GEN_LENGTH",
                        Number(rule.mode == Mode::kPin ? rule.pinLength : rule.length));
                break;
            case Row::kLower:
                setting("IDS_GEN_LOWER", OnOff(rule.lower));
                break;
            case Row::kUpper:
                setting("IDS_GEN_UPPER", OnOff(rule.upper));
                break;
            case Row::kDigits:
                setting("IDS_GEN_DIGITS", OnOff(rule.digits));
                break;
            case Row::kSymbols:
                setting("IDS_GEN_SYMBOLS", OnOff(rule.symbols));
                break;
            case Row::kSymbolSet:
                setting("IDS_GEN_SYMBOL_SET", SymbolSetShown(rule.symbolSet));
                break;
            case Row::kLookAlikes:
                setting("IDS_GEN_NO_LOOKALIKES", OnOff(rule.noLookAlikes));
                break;
            case Row::kWords:
                setting("IDS_GEN_WORDS", Number(rule.words));
                break;
            case Row::kSeparator:
                setting("IDS_GEN_SEPARATOR",
                        rule.separator == u" " ? Text("IDS_GEN_SPACE") : rule.separator);
                break;
            case Row::kCapitals:
                setting("IDS_GEN_CAPITALS", OnOff(rule.capitals));
                break;
            case Row::kEnglishWords:
                text = Text("IDS_GEN_ENGLISH_WORDS");
                break;
        }
        list.SetItemText(static_cast<int>(i), text.c_str());
        // The English-words row is only a notice, so it is marked unselectable and the user cannot
        // land on it.
        if (ListItem* item = list.Item(static_cast<int>(i)); item && rows[i] == Row::kEnglishWords)
            item->flags |= kItemNotSelectable;
    }
    if (selection >= 0)
        list.SetSelection(Clamp(selection, 0, static_cast<int>(rows.size()) - 1));
    list.UpdateLayout();
    list.Repaint();
}

// A passphrase needs the word list loaded before Generate. If Generate fails, the old value is
// wiped and the bits are zeroed, so OnPaint shows the no-words text instead of a stale secret.
void GeneratorScreen::Draw() {
    if (rule.mode == Mode::kPassphrase)
        Words();
    secure::SecretText drawn;
    if (generator::Generate(rule, words.get(), &drawn)) {
        value = std::move(drawn);
        bits = generator::RuleBits(rule, words.get());
    } else {
        secure::WipeString(value);
        bits = 0;
    }
    FillRows();
    InvalidateRect(window, nullptr, FALSE);
}

// Any selection outside the current rows, including none, is ignored.
void GeneratorScreen::Change(int step) {
    const int row = list.Selection();
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return;
    // The step moves one place either way, and 0 counts as forward. The double modulo keeps
    // negatives in range: at 0, step -1, count 3 gives ((-1 % 3) + 3) % 3 = 2.
    auto cycle = [step](int at, int count) {
        return ((at + (step < 0 ? -1 : 1)) % count + count) % count;
    };
    // Enter or a tap (step 0) flips the flag; Right sets it on and Left sets it off, whatever it
    // was before.
    auto toggle = [step](bool& flag) { flag = step == 0 ? !flag : step > 0; };
    switch (rows[static_cast<size_t>(row)]) {
        case Row::kKind:
            // The kind cycles through the mode enum's values 0 to 2.
            rule.mode = static_cast<Mode>(cycle(static_cast<int>(rule.mode), 3));
            break;
        // A PIN keeps its own length with its own limits, so switching the kind back and forth
        // does not disturb the password length.
        case Row::kLength:
            if (rule.mode == Mode::kPin)
                rule.pinLength =
                    Clamp(rule.pinLength + (step < 0 ? -1 : 1), Limits::kMinPin, Limits::kMaxPin);
            else
                rule.length = Clamp(rule.length + (step < 0 ? -1 : 1), Limits::kMinLength,
                                    Limits::kMaxLength);
            break;
        case Row::kLower:
            toggle(rule.lower);
            break;
        case Row::kUpper:
            toggle(rule.upper);
            break;
        case Row::kDigits:
            toggle(rule.digits);
            break;
        case Row::kSymbols:
            toggle(rule.symbols);
            break;
        // Only Enter or a tap opens the set editor; Left and Right do nothing. The return skips
        // Draw, since the rule has not changed yet.
        case Row::kSymbolSet:
            if (step == 0)
                StartSetEdit();
            return;
        case Row::kLookAlikes:
            toggle(rule.noLookAlikes);
            break;
        case Row::kWords:
            rule.words =
                Clamp(rule.words + (step < 0 ? -1 : 1), Limits::kMinWords, Limits::kMaxWords);
            break;
        // The current separator is found in the offered list. One the list does not hold counts as
        // index 0, so "-" steps forward to " " and back to "/".
        case Row::kSeparator: {
            int at = 0;
            for (int i = 0; i < static_cast<int>(std::size(kSeparators)); ++i)
                if (rule.separator == kSeparators[i])
                    at = i;
            rule.separator = kSeparators[cycle(at, static_cast<int>(std::size(kSeparators)))];
            break;
        }
        case Row::kCapitals:
            toggle(rule.capitals);
            break;
        case Row::kEnglishWords:
            return;
    }
    // The last chosen class cannot be switched off: a rule needs one.
    if (rule.mode == Mode::kCharacters && !rule.lower && !rule.upper && !rule.digits &&
        !rule.symbols)
        rule.lower = true;
    // Every accepted change draws a fresh value, so the value shown always matches the rule shown.
    Draw();
}

// Only the header band is painted here; the list paints itself below it. While the set is being
// typed, the set check takes the band's place instead of the value.
int GeneratorScreen::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (contentVisible) {
        const int width = ClientWidth(), header = Header();
        RECT band{0, 0, width, header};
        FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        if (editingSet) {
            PaintSetCheck(dc, width);
            EndPaint(window, &ps);
            return 1;
        }
        const std::u16string shown =
            value.empty() ? Text("IDS_GEN_NO_WORDS") : std::u16string(value);
        const int strengthTop = PaintValue(dc, shown, width);
        // The strength line sits between the value's fixed place and the band's bottom, in the
        // small font and trimmed to one line.
        platform::GdiOwner<HFONT> font(CreateAppFont(kFontRoleSmall, false, false));
        platform::ScopedSelect select(dc, font);
        SetTextColor(dc, RGB(0, 0, 0));
        const std::u16string strength = StrengthText(bits);
        RECT line{5, strengthTop, width - 5, header};
        const std::u16string fitted = FitText(strength.c_str(), dc, line);
        DrawText(dc, fitted.c_str(), -1, &line, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    }
    EndPaint(window, &ps);
    return 1;
}

namespace {

// Where `shown` breaks into at most `maxLines` lines of `room` pixels in the
// font selected in `dc`: a password anywhere, a passphrase after a separator
// where it can. True when the whole value fits.
bool BreakValue(HDC dc, const std::u16string& shown, int room, int maxLines,
                const std::u16string& separator, std::vector<size_t>* starts) {
    // The breaking is greedy: each line grows one character at a time while its width fits the
    // room. A single character wider than the room still takes a line of its own, so the loop
    // always advances.
    starts->clear();
    size_t start = 0;
    SIZE size{};
    while (start < shown.size() && static_cast<int>(starts->size()) < maxLines) {
        starts->push_back(start);
        size_t end = start;
        while (end < shown.size()) {
            GetTextExtentPoint32(dc, shown.c_str() + start, static_cast<int>(end + 1 - start),
                                 &size);
            if (size.cx > room)
                break;
            ++end;
        }
        if (end == start)
            end = start + 1;
        // With a separator, a line that does not end the value is pulled back to just after the
        // last separator that starts inside it. If "apple-pie-tart" fits up to "apple-pie-t", the
        // lines become "apple-pie-" and "tart".
        if (end < shown.size() && !separator.empty()) {
            const size_t at = shown.rfind(separator, end - 1);
            if (at != std::u16string::npos && at > start)
                end = at + separator.size();
        }
        start = end;
    }
    // This is false when the line budget ran out before the end of the value; `starts` still holds
    // the lines that were made.
    return start >= shown.size();
}

}  // namespace

// The value in the title font on two lines; one too long for them in the
// smaller font on as many lines as the same height holds; what still does
// not fit ends in "...". Returns the bottom of the value's place, the same for
// every value, so the strength keeps its place.
int GeneratorScreen::PaintValue(HDC dc, const std::u16string& shown, int width) {
    // The height of "0pg" covers both ascenders and descenders. The place is two title-font lines
    // tall, and it stays fixed for every value.
    platform::GdiOwner<HFONT> title(CreateAppFont(kFontRoleTitle, true, false));
    platform::GdiOwner<HFONT> small(CreateAppFont(kFontRoleSmall, false, false));
    platform::ScopedSelect select(dc, title);
    SIZE size{};
    GetTextExtentPoint32(dc, u"0pg", 3, &size);
    const int top = AppProfile().Scale(3);
    const int place = 2 * size.cy;
    int lineHeight = size.cy;
    const int room = width - 10;
    const std::u16string separator = rule.mode == Mode::kPassphrase ? rule.separator : u"";
    // Broken after separators in the title font, else anywhere; then the
    // same in the smaller font.
    std::vector<size_t> starts;
    // The value is tried four ways in turn: title font breaking at separators, title font breaking
    // anywhere, then the same two in the small font. Without a separator, the first title try
    // already breaks anywhere.
    bool fits = BreakValue(dc, shown, room, 2, separator, &starts) ||
                (!separator.empty() && BreakValue(dc, shown, room, 2, u"", &starts));
    if (!fits) {
        SelectObject(dc, small);
        GetTextExtentPoint32(dc, u"0pg", 3, &size);
        lineHeight = size.cy;
        // The small font gets as many lines as fit in the same place: a place of 40 pixels with
        // 13-pixel lines gives 3.
        const int lines = place / lineHeight;
        fits = BreakValue(dc, shown, room, lines, separator, &starts) ||
               BreakValue(dc, shown, room, lines, u"", &starts);
    }
    SetTextColor(dc, RGB(86, 181, 250));
    // The lines are centred vertically in the place: one 20-pixel line in a 40-pixel place starts
    // 10 pixels below the top.
    int y = top + (place - lineHeight * static_cast<int>(starts.size())) / 2;
    for (size_t i = 0; i < starts.size(); ++i) {
        RECT line{5, y, width - 5, y + lineHeight};
        const bool last = i + 1 == starts.size();
        std::u16string part =
            shown.substr(starts[i], last ? std::u16string::npos : starts[i + 1] - starts[i]);
        // Only the last line is trimmed with "...", which covers a value that still overflowed
        // after the final break attempt.
        if (last)
            part = FitText(part.c_str(), dc, line);
        DrawText(dc, part.c_str(), -1, &line, DT_NOPREFIX | DT_SINGLELINE);
        // Each part is a copy of the secret, so it is wiped as soon as it is drawn.
        secure::WipeString(part);
        y += lineHeight;
    }
    return top + place;
}

// While the symbol set is typed: how many symbols it gives and what it
// leaves out, and the rule where a line holds it.
void GeneratorScreen::PaintSetCheck(HDC dc, int width) {
    // The check runs on each editor change: the typed text is cleaned the same way CommitSet
    // cleans it, giving the symbols kept and those dropped.
    std::unique_ptr<char16_t[]> typed(list.EditText());
    std::u16string dropped;
    const std::u16string used =
        generator::CleanSymbolSet(typed ? typed.get() : u"", false, &dropped);
    platform::GdiOwner<HFONT> bold(CreateAppFont(kFontRoleSmall, true, false));
    platform::GdiOwner<HFONT> plain(CreateAppFont(kFontRoleSmall, false, false));
    platform::ScopedSelect select(dc, bold);
    SIZE size{};
    GetTextExtentPoint32(dc, u"0pg", 3, &size);
    const int lineHeight = size.cy;
    int y = AppProfile().Scale(3);
    // `y` advances only when a line is drawn, so a rule line that is skipped leaves no gap.
    auto line = [&](const std::u16string& text, COLORREF colour, bool whole) {
        RECT r{5, y, width - 5, y + lineHeight};
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
        if (whole && size.cx > r.right - r.left)
            return;  // the rule is a hint: shown whole or not at all
        SetTextColor(dc, colour);
        const std::u16string fitted = FitText(text.c_str(), dc, r);
        DrawText(dc, fitted.c_str(), -1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
        y += lineHeight + AppProfile().Scale(2);
    };
    const std::u16string count = Number(static_cast<int>(used.size()));
    // The count line is bold, and red when no symbol survives, which is exactly when CommitSet
    // would refuse the set.
    line(used.empty() ? Text("IDS_GEN_SET_EMPTY")
                      : AppLocalizer().TextWith("IDS_GEN_SET_USED", count),
         used.empty() ? RGB(200, 0, 0) : RGB(0, 0, 0), false);
    SelectObject(dc, plain);
    line(dropped.empty() ? Text("IDS_GEN_SET_NONE_DROPPED")
                         : AppLocalizer().TextWith("IDS_GEN_SET_DROPPED", LeftOutShown(dropped)),
         RGB(0, 0, 0), false);
    line(Text("IDS_GEN_SET_RULE"), RGB(100, 100, 100), true);
}

// While the set is being typed, Done and Cancel send the set commands instead of IDOK and
// IDCANCEL, so the screen cannot close in the middle of an edit.
void GeneratorScreen::SetSoftKeys() {
    if (editingSet) {
        SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", kCmdSetDone);
        SetRightSoftKey(softKeyBar, true, "IDS_CAP_CANCEL", kCmdSetCancel);
    } else {
        SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", IDOK);
        SetRightSoftKey(softKeyBar, true, "IDS_GEN_NEW", kCmdNewValue);
    }
}

// An empty set in the rule means the default ASCII symbols, so the editor opens on the full
// default list. The caret goes to the end. The flag is set only once the editor exists.
void GeneratorScreen::StartSetEdit() {
    const int row = list.Selection();
    if (editingSet || row < 0)
        return;
    list.EnsureVisible(row);
    list.StartEdit(row);
    if (!list.Editor())
        return;
    const std::u16string set =
        rule.symbolSet.empty() ? std::u16string(generator::kAsciiSymbols) : rule.symbolSet;
    SetWindowText(list.Editor(), set.c_str());
    const int length = GetWindowTextLength(list.Editor());
    SendMessage(list.Editor(), EM_SETSEL, length, length);
    editingSet = true;
    SetSoftKeys();
    AppProfile().ShowInputPanel(true);
    InvalidateRect(window, nullptr, FALSE);
}

// A set that cleans to nothing keeps the editor open and focused. A set equal to the default is
// stored as empty, so the rule goes on meaning "the default".
bool GeneratorScreen::CommitSet() {
    std::unique_ptr<char16_t[]> typed(list.EditText());
    const std::u16string_view text = typed ? typed.get() : u"";
    const std::u16string used = generator::CleanSymbolSet(text, false);
    if (used.empty()) {
        list.FocusEditor();
        return false;
    }
    rule.symbolSet = used == generator::kAsciiSymbols ? std::u16string() : used;
    EndSetEdit();
    Draw();
    return true;
}

// A second call does nothing. The input mode is saved before the editor closes. Focus returns to
// the window so that keys reach OnKey again, and FillRows refreshes the set row's text.
void GeneratorScreen::EndSetEdit() {
    if (!editingSet)
        return;
    editingSet = false;
    list.SaveInputMode();
    list.EndEdit();
    AppProfile().ShowInputPanel(false);
    SetSoftKeys();
    SetFocus(window);
    FillRows();
    InvalidateRect(window, nullptr, FALSE);
}

// Asking for all keys lets arrows and Enter reach OnKey instead of the dialog's own navigation.
int GeneratorScreen::OnGetDlgCode(WPARAM) {
    return DLGC_WANTALLKEYS;
}

// Only key-downs count. While the set is being typed, every key just puts focus back in the
// editor; Up and Down are passed to the list to move the selection.
int GeneratorScreen::OnKey(UINT key, int down) {
    if (!down)
        return 0;
    TouchActivity();
    if (editingSet) {
        list.FocusEditor();
        return 0;
    }
    switch (key) {
        case VK_LEFT:
            Change(-1);
            return 1;
        case VK_RIGHT:
            Change(+1);
            return 1;
        case VK_RETURN:
            Change(0);
            return 1;
        case VK_UP:
        case VK_DOWN:
            SendMessage(list.Handle(), WM_KEYDOWN, key, 0);
            return 1;
        default:
            return 0;
    }
}

LRESULT GeneratorScreen::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Change(0) may have opened the set editor, and that editor must keep focus; otherwise
        // focus returns to the window.
        case MSG_LIST_TAPPED:
            // A tap beside the symbol set's editor takes the set.
            if (editingSet) {
                CommitSet();
                return 1;
            }
            Change(0);
            if (!editingSet)
                SetFocus(window);
            return 1;
        case MSG_LIST_EDIT:
            if (wParam == kEditCommit && editingSet)
                CommitSet();
            else if (wParam == kEditCancel)
                EndSetEdit();
            return 1;
        // Each keystroke in the editor repaints only the band, so the set check follows the
        // typing.
        case MSG_LIST_EDITOR_CHANGED: {
            RECT band{0, 0, ClientWidth(), Header()};
            InvalidateRect(window, &band, FALSE);
            return 0;
        }
        case MSG_LIST_EDITOR_ARROW:
            return 0;
        default:
            return ListScreen::OnMessage(message, wParam, lParam);
    }
}

// Back arrives as a down and then an up. The choice is made on the down and kept for the up: over
// "ab" both go to the editor as deletions, while over an empty editor the up ends the edit and
// keeps the old set.
int GeneratorScreen::OnBackKey(WPARAM wParam, LPARAM lParam) {
    if (!editingSet)
        return ListScreen::OnBackKey(wParam, lParam);
    // Back deletes what was typed; pressed on an empty editor it keeps the
    // old set.
    const bool up = (LOWORD(static_cast<uintptr_t>(lParam)) & MOD_KEYUP) != 0;
    if (!up)
        backDeletes = list.Editor() && GetWindowTextLength(list.Editor()) > 0;
    if (backDeletes)
        SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
    else if (up)
        EndSetEdit();
    return 1;
}

// Coming back to the screen in the middle of an edit restores the input panel and the editor's
// focus.
int GeneratorScreen::OnActivate(int active, LPARAM lParam) {
    if (active && editingSet) {
        AppProfile().ShowInputPanel(true);
        list.FocusEditor();
    }
    return ListScreen::OnActivate(active, lParam);
}

void GeneratorScreen::OnDefaultAction() {
    Change(0);
    if (!editingSet)
        SetFocus(window);
}

// Done is refused while the value is empty or the set is being typed. The value is copied out only
// when a result pointer was given.
int GeneratorScreen::OnCommand(int id, int) {
    if (id != 0)
        TouchActivity();
    switch (id) {
        case IDOK:
            if (value.empty() || editingSet)
                break;
            if (result)
                *result = value;
            EndDialog(window, IDOK);
            break;
        case IDCANCEL:
            EndDialog(window, IDCANCEL);
            break;
        case kCmdNewValue:
            Draw();
            break;
        case kCmdSetDone:
            CommitSet();
            break;
        case kCmdSetCancel:
            EndSetEdit();
            break;
        default:
            break;
    }
    return 1;
}
