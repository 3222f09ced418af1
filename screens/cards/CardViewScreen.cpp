/*
 * Shows one card's fields as list rows, followed by a last row for the note, and edits them in
 * place through the list's editor. Commands, taps and arrow keys lead to OpenEditor. The list
 * reports an edit starting, being committed or being cancelled through MSG_LIST_EDIT, and
 * CommitFieldEdit or CancelFieldEdit store the result through StoreCardChange and return to view
 * mode. editRow, renaming, adding and editType describe the open edit and must be set before
 * OpenEditor; editRow is -1 while nothing is edited. A timer refreshes one-time code rows each
 * second, and ScrubForLock and RestoreAfterUnlock hide and restore shown secrets and typed text
 * around a lock.
 */
#include "screens/cards/CardViewScreen.h"

#include "generator/SecretGenerator.h"
#include "generator/SecretStrength.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"
#include "model/SecretFields.h"
#include "model/ShownValue.h"
#include "model/merge/MergeMark.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/system/Clock.h"
#include "screens/cards/GeneratorScreen.h"
#include "screens/cards/HistoryScreen.h"
#include "screens/cards/StrengthText.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "localization/Localizer.h"
#include "model/Card.h"
#include "platform/controls/Clipboard.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "screens/access/DamageNotice.h"
#include "screens/access/MessageDialog.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/CopiedValue.h"
#include "screens/cards/DateValue.h"
#include "screens/cards/NoteEditor.h"
#include "screens/cards/OneTimeCode.h"
#include "screens/cards/SecretRows.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/FitText.h"
#include "ui/IconPack.h"
#include "ui/SoftKeys.h"

using namespace cards;

// Works like tapOpens: a posted context menu clears it, so the tap that ends the hold does not
// also start an edit.
int CardViewScreen::tapEdits = 1;

namespace {

// Set when Down on the last field has already shown the note row.
int downShowedNote = 0;

// Secrets and one-time codes.
constexpr int kCmdShowValue = 40130;
constexpr int kCmdHideValue = 40131;
constexpr int kCmdMakeSecret = 40132;
constexpr int kCmdShowAlways = 40133;
constexpr int kCmdAddSecret = 40134;
constexpr int kCmdAddCode = 40135;
constexpr int kCmdOpenGenerator = 40136;
// The one id for the code timer. KillTimer and SetTimer reuse it, so at most one code timer is
// pending.
constexpr UINT_PTR kCodeTimer = 0x0C0D;
// The key that shows and hides the selected secret: on a phone's keypad and
// on every keyboard.
constexpr char16_t kShowKey = u'*';
// A seed link with the longest secret (410 base32 characters), an issuer
// and an account.
constexpr int kSeedEditLimit = 2048;

// The view-mode menu. The entries between kMenuSubmenu and kMenuEndSubmenu form the add-field
// submenu; StateOf decides how each entry is shown.
const MenuEntry kViewMenu[] = {
    {kCmdCopy, "IDS_CAP_COPY"},
    {kCmdShowValue, "IDS_SECRET_SHOW"},
    {kCmdHideValue, "IDS_SECRET_HIDE"},
    {kCmdEditField, "IDS_POPUP_MENU_EDIT_FIELD"},
    {kMenuSubmenu, "IDS_POPUP_MENU_ADD_FIELD"},
    {kCmdAddText, "IDS_CAP_TEXT"},
    {kCmdAddNumber, "IDS_CAP_NUMBER"},
    {kCmdAddDate, "IDS_CAP_DATE"},
    {kCmdAddSecret, "IDS_CAP_SECRET"},
    {kCmdAddCode, "IDS_CAP_ONE_TIME_CODE"},
    {kMenuEndSubmenu, nullptr},
    {kCmdRenameField, "IDS_POPUP_MENU_RENAME_FIELD"},
    {kCmdDeleteField, "IDS_POPUP_MENU_DELETE_FIELD"},
    {kCmdHistory, "IDS_HISTORY"},
    {kCmdAbout, "IDS_CAP_ABOUT"},
    {kCmdExit, "IDS_CAP_EXIT"},
};

// The edit-mode menu. StateOf leaves out or greys the entries that do not fit the open editor.
const MenuEntry kEditMenu[] = {
    {kCmdGenerate, "IDS_CAP_GENERATE"},  {kCmdOpenGenerator, "IDS_CAP_GENERATOR"},
    {kCmdSelect, "IDS_CAP_SELECT"},      {kCmdCut, "IDS_CAP_CUT"},
    {kCmdCopy, "IDS_CAP_COPY"},          {kCmdPaste, "IDS_CAP_PASTE"},
    {kCmdMakeSecret, "IDS_SECRET_MAKE"}, {kCmdShowAlways, "IDS_SECRET_SHOW_ALWAYS"},
    {IDCANCEL, "IDS_CAP_CANCEL"},        {kCmdExit, "IDS_CAP_EXIT"},
};

// The stored form of today's date, used as a new date field's first value.
std::u16string TodayText() {
    DateValue today;
    today.Today();
    return today.StoredText(CanonicalDates());
}

}  // namespace

CardViewScreen::CardViewScreen(Card* card, bool newCardMode)
    : ListScreen(&list, 35, kCmdDone), card(card), newCardMode(newCardMode ? 1 : 0) {
    openFieldCount = static_cast<int>(card->FieldCount());
}

CardViewScreen::~CardViewScreen() = default;

// The note row is the one right after the fields: with 3 fields it is row 3.
bool CardViewScreen::IsNoteRow(int row) const {
    return row == static_cast<int>(card->FieldCount());
}

// Each new bar is made only after the old one is gone, so at most one soft key bar exists.
void CardViewScreen::DestroyBar() {
    if (softKeyBar)
        DestroyWindow(softKeyBar);
    softKeyBar = nullptr;
}

// Done here sends kCmdDone, which ends the screen. In EnterEditMode, Done sends IDOK, which
// finishes the open edit instead.
void CardViewScreen::ShowViewMode() {
    DestroyBar();
    softKeyBar = CreateSoftKeyBar(window, kBarMenuKey, false);
    OverrideBackKey();
    SetMenu(kViewMenu, std::size(kViewMenu), this);
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", kCmdDone);
    SetRightSoftKey(softKeyBar, true, "IDS_CAP_MENU", kCmdMenu);
}

// editEntries counts the times edit mode was entered. CancelFieldEdit treats a cancel during the
// first entry in new-card mode as abandoning the card.
void CardViewScreen::EnterEditMode() {
    DestroyBar();
    softKeyBar = CreateSoftKeyBar(window, kBarMenuKey, true);
    OverrideBackKey();
    SetMenu(kEditMenu, std::size(kEditMenu), this);
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", IDOK);
    SetRightSoftKey(softKeyBar, true, "IDS_CAP_MENU", kCmdMenu);
    ++editEntries;
    AppProfile().ShowInputPanel(true);
}

void CardViewScreen::FillRows() {
    const int count = static_cast<int>(card->FieldCount());
    const bool canonicalDates = CanonicalDates();
    // Shrinking to the fields first would pull a selected note row up.
    const int selected = list.Selection();
    list.SetCount(count);
    // Fields gone since a Show are forgotten.
    shown.KeepOnly(*card);
    const int64_t now = DeviceUtcSeconds();
    for (int i = 0; i < count; ++i)
        FillFieldRow(list, i, *card->FieldAt(static_cast<size_t>(i)), canonicalDates, now, shown);
    // The note row is added at index count and marked as a plain row. Example: with 3 fields and
    // the note row (3) selected, SetCount(3) would move the selection to 2; the selection saved
    // earlier puts it back on 3.
    list.SetCount(count + 1);
    list.SetCodeRow(count, -1);
    list.SetItemTexts(count, AppLocalizer().Text("IDS_NOTE").c_str(), card->Note().c_str());
    if (selected >= 0 && selected <= count && selected != list.Selection())
        list.SetSelection(selected);
    list.UpdateLayout();
}

int CardViewScreen::OnInitDialog() {
    BaseWindow::OnInitDialog();
    ShowViewMode();
    CreateList();
    FillRows();
    list.Repaint();
    list.Focus();
    // Selects row 0 only after the rows exist.
    list.SetSelection(0);
    ArmCodeTimer();
    TellCardMarks();
    // A new card opens straight into editing its first field's value. The editor's kEditStarting
    // runs EnterEditMode, which brings editEntries to 1.
    if (newCardMode && card->FieldCount() > 0) {
        editRow = 0, renaming = 0, adding = 0;
        editType = card->FieldAt(0)->Type();
        OpenEditor(0, false, false);
    }
    TouchActivity();
    return 0;
}

void CardViewScreen::TellCardMarks() {
    SafeDatabase* safe = card->Database();
    // Marks are skipped for a card in new-card mode, a card without a safe, and a card whose id is
    // 0.
    if (newCardMode || !safe || card->Id() == 0)
        return;
    // A record whose tag failed: its content may not be what was saved.
    if (safe->IsUnverified(card->Id()))
        ShowMessage(window, "IDS_CARD_UNVERIFIED", "IDS_MSG_WARNING", kMessageWarning);
    // Opening the card is the user seeing what the merge kept: the mark goes.
    if (merge::IsChangedOnTwoDevices(*safe, card->GetIdentity())) {
        ShowMessage(window, "IDS_CHANGED_ON_TWO_DEVICES", "IDS_MESSAGE_INFO", kMessageInfo);
        if (!safe->IsReadOnly())
            (void)merge::ClearChangedOnTwoDevices(*safe, card->Id(), card->GetIdentity());
    }
}

int CardViewScreen::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (contentVisible) {
        const int width = ClientWidth();
        const int header = Header();
        RECT band{0, 0, width, header};
        FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        IconPack& icons = CardIcons();
        int right = width;
        // The icon sits 4 pixels from the right edge and 4 from the top, and the title stops short
        // of it. Example: width 240 and icon width 32 put the icon at x 204, and the title is
        // fitted up to 209 - 10 = 199.
        if (icons.Count() > 0 && card->Icon() >= 1) {
            right = width - icons.IconWidth() - 4;
            icons.DrawIcon(dc, right, 4, card->Icon() - 1);
        }
        const std::u16string title = ShownTitle(*card, CanonicalDates());
        // An untitled card shows the IDS_NEW_CARD text as its title.
        const std::u16string shown = title.empty() ? AppLocalizer().Text("IDS_NEW_CARD") : title;
        if (EditingSecret())
            PaintSecretStrength(dc, width, header, right);
        else
            PaintHeader(dc, width, header, width, shown.c_str(), right + 5);
    }
    EndPaint(window, &ps);
    return 1;
}

bool CardViewScreen::EditingSecret() const {
    // A seed's link is not a password: its strength says nothing.
    const Field* field = EditedValueField();
    return field && editType != kFieldOtpSeed && field->Type() != kFieldOtpSeed &&
           IsSecretField(*field);
}

Field* CardViewScreen::SelectedField() const {
    const int row = list.Selection();
    // No selection gives null.
    return row >= 0 ? card->FieldAt(static_cast<size_t>(row)) : nullptr;
}

Field* CardViewScreen::EditedValueField() const {
    // Null unless an editor is open on a field's value: renames, date edits and editRow -1 all
    // give null.
    if (!list.Editor() || renaming || editRow < 0 || list.EditingDate())
        return nullptr;
    return card->FieldAt(static_cast<size_t>(editRow));
}

bool CardViewScreen::Revealed(const Field* field) const {
    return shown.Has(field);
}

void CardViewScreen::PaintSecretStrength(HDC dc, int width, int header, int right) {
    // The typed text against the card's own words: its other values, its
    // title and its folder's name (a password made of them is weak).
    std::unique_ptr<char16_t[]> typedText(list.EditText());
    std::vector<std::u16string_view> known;
    for (size_t i = 0; i < card->FieldCount(); ++i)
        if (static_cast<int>(i) != editRow)
            known.push_back(card->FieldAt(i)->Value());
    const Folder* folder = Folders() ? Folders()->FindById(card->FolderId()) : nullptr;
    if (folder)
        known.push_back(folder->Name());
    // Typed text that could not be read is judged as empty.
    const std::u16string_view secret = typedText ? std::u16string_view(typedText.get()) : u"";
    // PINs and security codes (numbers, or digits only) are not judged by
    // the estimate, which knows words and keyboard patterns.
    const Field* edited = editRow >= 0 ? card->FieldAt(static_cast<size_t>(editRow)) : nullptr;
    const bool pin = editType == kFieldNumber ||
                     (edited && edited->Attributes().input == InputMode::kDigits) ||
                     (!secret.empty() && secret.find_first_not_of(u"0123456789") == secret.npos);
    const std::u16string text = pin ? AppLocalizer().Text("IDS_STRENGTH_NOT_JUDGED")
                                    : StrengthText(generator::EstimateStrength(secret, known).bits);
    // The copy of the typed secret is wiped once it has been judged.
    if (typedText)
        secure::Wipe(typedText.get(), secret.size() * sizeof(char16_t));
    // In the small font: the line must fit the narrowest screen whole.
    RECT band{0, 0, width, header};
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    platform::GdiOwner<HFONT> font(CreateAppFont(kFontRoleSmall, true, false));
    platform::ScopedSelect select(dc, font);
    SetTextColor(dc, RGB(86, 181, 250));
    SetBkMode(dc, TRANSPARENT);
    RECT line{5, 0, right - 5, header};
    const std::u16string shown = FitText(text.c_str(), dc, line);
    DrawText(dc, shown.c_str(), -1, &line, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void CardViewScreen::OnDefaultAction() {
    SendMessage(window, WM_COMMAND, kCmdEditField, 0);
}

// Any nonzero command ends selection mode. kCmdEditField counts as a change only when no editor is
// open. The read-only check applies only to stored cards (nonzero id), so a card not yet stored
// can still be edited.
int CardViewScreen::OnCommand(int id, int) {
    if (id != 0) {
        TouchActivity();
        list.SetSelectionMode(0);
    }
    const bool changes = (id == kCmdEditField && !list.Editor()) || id == kCmdRenameField ||
                         id == kCmdDeleteField || id == kCmdAddText || id == kCmdAddNumber ||
                         id == kCmdAddDate || id == kCmdAddSecret || id == kCmdAddCode ||
                         id == kCmdMakeSecret || id == kCmdShowAlways;
    if (changes && card->Id() != 0 && RefuseWhileReadOnly(window, card->Database())) {
        list.Repaint();
        return 1;
    }
    switch (id) {
        case IDOK:
        case IDCANCEL:
            // With no editor open, IDOK and IDCANCEL end the screen. Otherwise they finish the
            // edit, committing or cancelling by that id.
            if (!list.Editor())
                EndDialog(window, kCmdDone);
            else
                list.FinishEdit(id);
            break;
        case kCmdCut:
            SendMessage(GetFocus(), WM_CUT, 0, 0);
            break;
        case kCmdPaste:
            SendMessage(GetFocus(), WM_PASTE, 0, 0);
            break;
        case kCmdCopy:
            // Inside an editor, Copy copies the editor's selection; otherwise it copies the
            // selected row's value.
            if (list.Editor())
                SendMessage(GetFocus(), WM_COPY, 0, 0);
            else
                CopyValue();
            break;
        case kCmdSelect:
            list.SetSelectionMode(1);
            break;
        case kCmdExit:
            PostQuitMessage(0);
            break;
        case kCmdAbout:
            list.Repaint();
            TouchActivity();
            break;
        case kCmdGenerate:
            GenerateValue();
            break;
        case kCmdDone:
            EndDialog(window, kCmdDone);
            break;
        case kCmdEditField:
            Edit();
            break;
        case kCmdRenameField:
            Rename();
            break;
        case kCmdDeleteField:
            DeleteField();
            break;
        case kCmdAddText:
            AddField(kFieldText);
            break;
        case kCmdAddNumber:
            AddField(kFieldNumber);
            break;
        case kCmdAddDate:
            AddField(kFieldDate);
            break;
        case kCmdAddSecret:
            AddField(kFieldSecret);
            break;
        case kCmdAddCode:
            AddField(kFieldOtpSeed);
            break;
        case kCmdShowValue:
        case kCmdHideValue:
            ToggleShown();
            break;
        case kCmdMakeSecret:
        case kCmdShowAlways:
            ChangeSecrecy(id == kCmdMakeSecret);
            break;
        case kCmdOpenGenerator:
            OpenGenerator(true);
            break;
        case kCmdHistory:
            // The rows are filled again only when ShowCardHistory returns true.
            if (ShowCardHistory(window, card))
                FillRows();
            list.Repaint();
            InvalidateRect(window, nullptr, FALSE);
            break;
        default:
            break;
    }
    return 1;
}

void CardViewScreen::CopyValue() {
    const int row = list.Selection();
    if (row < 0)
        return;
    // A date goes out as the row shows it, a secret as it is (masked or
    // not), a one-time code field's current code.
    const Field* field = SelectedField();
    if (field && field->Type() == kFieldOtpSeed) {
        ShownCode code;
        // Nothing is copied when no code can be made from the seed.
        if (CodeAt(field->Value(), DeviceUtcSeconds(), &code))
            CopySafeValue(window, code.digits);
        return;
    }
    // A null field copies the note. The local copy is wiped after it has gone out.
    std::u16string text = field ? ShownFieldValue(*field, CanonicalDates()) : card->Note();
    CopySafeValue(window, text);
    secure::WipeString(text);
}

void CardViewScreen::ToggleShown() {
    // Does nothing while an editor is open, or when Toggle refuses the selected field.
    if (list.Editor() || !shown.Toggle(SelectedField()))
        return;
    FillRows();
    list.Repaint();
}

void CardViewScreen::ChangeSecrecy(bool hide) {
    Field* field = EditedValueField();
    // Applies only to the value being edited, and never to a one-time code seed.
    if (!field || field->Type() == kFieldOtpSeed)
        return;
    const uint16_t type = field->Type();
    const FieldAttributes before = field->Attributes();
    const Secrecy after = SecrecyAfter(type, before, hide);
    // editType follows the new type only when the safe stores the change. The rows are filled
    // again either way, and the focus goes back to the editor.
    if (StoreCardChange(
            window, card,
            [&] {
                field->SetType(after.type);
                field->SetAttributes(after.attributes);
            },
            [&] {
                field->SetType(type);
                field->SetAttributes(before);
            }))
        editType = after.type;
    FillRows();
    InvalidateRect(window, nullptr, FALSE);
    if (list.Editor())
        list.FocusEditor();
    TouchActivity();
}

void CardViewScreen::ArmCodeTimer() {
    bool anyCode = false;
    for (size_t i = 0; i < card->FieldCount(); ++i)
        anyCode = anyCode || card->FieldAt(i)->Type() == kFieldOtpSeed;
    // Any pending tick is cancelled first. A card without a code field gets no timer.
    KillTimer(window, kCodeTimer);
    if (!anyCode)
        return;
    // To the next whole second of the device's clock, when the seconds
    // left (and at the period's end, the code) change.
    const int64_t ms = platform::DeviceUtcMillis();
    // The double modulo keeps into within 0 to 999 even for negative milliseconds. Example: a
    // clock at ...250 ms gives into 250 and a delay of 750; -250 gives into 750 and a delay of
    // 250.
    const int64_t into = ((ms % 1000) + 1000) % 1000;
    SetTimer(window, kCodeTimer, static_cast<UINT>(1000 - into), nullptr);
}

void CardViewScreen::RefreshCodes() {
    // Never while locked: the rows hold nothing then.
    if (LockHoldersScrubbed() || !list.Handle())
        return;
    const int64_t now = DeviceUtcSeconds();
    bool changed = false;
    // Only code rows are filled again; other rows keep their text.
    for (size_t i = 0; i < card->FieldCount(); ++i) {
        const Field* field = card->FieldAt(i);
        if (field->Type() != kFieldOtpSeed)
            continue;
        FillFieldRow(list, static_cast<int>(i), *field, CanonicalDates(), now, shown);
        changed = true;
    }
    if (changed) {
        list.UpdateLayout();
        list.Repaint();
    }
}

void CardViewScreen::ScrubForLock() {
    // A secret shown stays shown only until the lock.
    shown.Clear();
    // The rows are emptied whatever editor is open.
    list.ScrubTexts();
    HWND editor = list.Editor();
    if (!editor)
        return;
    if (list.EditingDate()) {
        // The picker holds the date as numbers: sealed, and a neutral date
        // in its place.
        SYSTEMTIME date{};
        SendMessage(editor, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
        typedDate.Seal(&date, sizeof date);
        secure::Wipe(&date, sizeof date);
        // 1 January 2000, a Saturday (day of week 6), at midnight.
        SYSTEMTIME neutral{2000, 1, 6, 1, 0, 0, 0, 0};
        SendMessage(editor, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&neutral));
        return;
    }
    // A text editor's content is sealed in typed.
    typed.Seal(editor);
}

void CardViewScreen::RestoreAfterUnlock() {
    if (!list.Handle())
        return;
    FillRows();
    HWND editor = list.Editor();
    typed.Restore(editor);
    std::vector<uint8_t, secure::WipingAllocator<uint8_t>> date;
    // The sealed date goes back only when it opens, a date editor is still open, and its size is
    // exactly one SYSTEMTIME.
    if (typedDate.Open(&date) && editor && list.EditingDate() && date.size() == sizeof(SYSTEMTIME))
        SendMessage(editor, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(date.data()));
    list.Repaint();
}

// The options follow editType rather than the field's stored type, so a new one-time code field
// stored as text still opens as a seed.
void CardViewScreen::OpenEditor(int row, bool editName, bool selectText) {
    FieldEditOptions options;
    options.editName = editName;
    options.selectText = selectText;
    const Field* field = card->FieldAt(static_cast<size_t>(row));
    // Letters first for texts, seeds and secrets other than PINs.
    options.textInput =
        editType == kFieldText || editType == kFieldOtpSeed ||
        (editType == kFieldSecret && field && field->Attributes().input != InputMode::kDigits);
    options.date = editType == kFieldDate;
    // The editor holds the value itself, not the mask or code the row shows.
    if (!editName && !options.date && field)
        list.OpenNextWith(field->Value().c_str(), editType == kFieldOtpSeed ? kSeedEditLimit : 0);
    list.BeginFieldEdit(row, options);
    // The band shows a secret's strength while it is edited.
    if (EditingSecret()) {
        RECT band{0, 0, ClientWidth(), Header()};
        InvalidateRect(window, &band, FALSE);
    }
}

void CardViewScreen::BeginValueEdit(int row, bool selectText) {
    editRow = row, renaming = 0, adding = 0;
    editType = card->FieldAt(static_cast<size_t>(row))->Type();
    OpenEditor(row, false, selectText);
}

// Gives 1 when the editor may close and 0 when it stays open on what was typed (an empty name, a
// refused seed). An editRow outside the fields only closes the editor. A missing text counts as
// empty. Seeds are stored by StoreSeedEdit; names and other values only when they differ from
// before.
int CardViewScreen::CommitFieldEdit(bool continueToValue) {
    downShowedNote = 0;
    if (editRow < 0 || static_cast<size_t>(editRow) >= card->FieldCount()) {
        list.EndEdit();
        editRow = -1;
        ShowViewMode();
        return 1;
    }
    Field* field = card->FieldAt(static_cast<size_t>(editRow));
    const bool dateValue = !renaming && list.EditingDate();
    // Dates come from the picker in their stored form, other edits from the edit control; both
    // buffers are freed with delete[].
    std::unique_ptr<char16_t[]> text(dateValue ? list.EditDateText() : list.EditText());
    if (!text) {
        text.reset(new char16_t[1]);
        text[0] = 0;
    }
    if (renaming && !text[0]) {
        list.SetSelection(editRow);
        ShowMessage(window, "IDS_FIELD_NAME_CANNOT_BE_FILLED", "IDS_MSG_ERROR", kMessageError);
        EnterEditMode();
        list.FocusEditor();
        return 0;
    }
    const bool name = renaming != 0;
    const std::u16string after(text.get());
    const bool seed = !name && !dateValue && editType == kFieldOtpSeed;
    if (seed && !StoreSeedEdit(field, after))
        return 0;
    // View mode returns only after the checks that keep the editor open have passed.
    ShowViewMode();
    const std::u16string before = renaming ? field->Name() : field->Value();
    if (!seed && after != before) {
        StoreCardChange(
            window, card,
            [&] { name ? field->SetName(after.c_str()) : field->SetValue(after.c_str()); },
            [&] { name ? field->SetName(before.c_str()) : field->SetValue(before.c_str()); });
    }
    if (!dateValue)
        list.SaveInputMode();
    list.Repaint();
    TouchActivity();
    FillRows();
    list.EndEdit();
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    ArmCodeTimer();
    // After a new field's name is committed by Enter or by editing the same row, its value editor
    // opens at once with the text selected.
    if (adding && renaming && continueToValue) {
        renaming = 0;
        // A new one-time code field is text until a seed is stored in it.
        if (editType != kFieldOtpSeed)
            editType = field->Type();
        OpenEditor(editRow, false, true);
        return 1;
    }
    editRow = -1;
    AppProfile().ShowInputPanel(false);
    list.Focus();  // the editor had the focus; keys go to the rows again
    return 1;
}

int CardViewScreen::CancelFieldEdit() {
    downShowedNote = 0;
    // Cancelling the first edit of a new card abandons the whole card: the screen ends with
    // kEndAbandoned.
    if (newCardMode && editEntries == 1) {
        list.EndEdit();
        EndDialog(window, kEndAbandoned);
        return 1;
    }
    ShowViewMode();
    const bool dateValue = !renaming && list.EditingDate();
    // Cancelling an added field's edit removes the field again.
    if (adding && editRow >= 0) {
        const int row = editRow;
        StoreCardChange(
            window, card, [&] { card->RemoveField(static_cast<size_t>(row)); }, [] {});
        FillRows();
        list.SetSelection(0);
    }
    if (!dateValue)
        list.SaveInputMode();
    list.Repaint();
    TouchActivity();
    list.EndEdit();
    editRow = -1;
    adding = 0;
    AppProfile().ShowInputPanel(false);
    list.Repaint();
    list.Focus();
    return 1;
}

// With an editor open on the selected row, the edit is committed and goes on to the value when a
// new field's name was being entered. On another row the open edit is committed first, and a
// refusal leaves it open. The note row opens the note editor.
void CardViewScreen::Edit() {
    const int row = list.Selection();
    if (row < 0)
        return;
    BringIntoView();
    if (list.Editor()) {
        DestroyBar();
        if (row == editRow) {
            CommitFieldEdit(true);
            return;
        }
        if (!CommitFieldEdit(false))
            return;
    }
    if (!IsNoteRow(row)) {
        BeginValueEdit(row, false);
        return;
    }
    EditNote();
}

void CardViewScreen::EditNote() {
    NoteEditor editor;
    editor.SetTitle(AppLocalizer().Text("IDS_NOTE_EDIT"));
    editor.SetInputMode(SharedInputMode());
    std::u16string text = card->Note();
    if (editor.Run(window, &text, 0, 0, ClientWidth(), ClientHeight()) == IDOK &&
        text != card->Note()) {
        const std::u16string before = card->Note();
        StoreCardChange(
            window, card, [&] { card->SetNote(text.c_str()); },
            [&] { card->SetNote(before.c_str()); });
    }
    // The editor's input mode is kept for later unless its low 16 bits are IM_NUMBERS or it is
    // 666.
    if ((editor.InputMode() & 0xFFFF) != IM_NUMBERS && editor.InputMode() != 666)
        SharedInputMode() = editor.InputMode();
    FillRows();
    list.Repaint();
    list.Focus();
    TouchActivity();
}

void CardViewScreen::Rename() {
    const int row = list.Selection();
    if (row < 0)
        return;
    BringIntoView();
    if (IsNoteRow(row)) {
        ShowMessage(window, "IDS_RENAME_NOTE", "IDS_MSG_WARNING", kMessageInfo);
        return;
    }
    editRow = row, renaming = 1, adding = 0;
    editType = card->FieldAt(static_cast<size_t>(row))->Type();
    OpenEditor(row, true, false);
}

void CardViewScreen::DeleteField() {
    const int row = list.Selection();
    if (row < 0)
        return;
    BringIntoView();
    if (IsNoteRow(row)) {
        ShowMessage(window, "IDS_DELETE_NOTE", "IDS_MSG_WARNING", kMessageInfo);
        return;
    }
    // Two rows means one field plus the note row: a card's last field is never removed.
    if (list.Count() == 2) {
        ShowMessage(window, "IDS_CANNOT_REMOVE_FIELD", "IDS_MSG_WARNING", kMessageInfo);
        return;
    }
    // The field's name takes the place of the first "%s" in the localized question.
    std::u16string question = AppLocalizer().Text("IDS_DELETE_FIELD");
    const size_t at = question.find(u"%s");
    if (at != std::u16string::npos)
        question.replace(at, 2, card->FieldAt(static_cast<size_t>(row))->Name());
    // The question names the field: no copy of it stays while locked.
    LockHolder questionHolder([&] { secure::WipeString(question); }, [] {});
    const INT_PTR answer =
        ShowMessageText(window, question.c_str(), u"Zafora", kMessageQuestion | kMessageDoneCancel);
    list.Repaint();
    TouchActivity();
    if (answer != IDOK)
        return;
    Field* field = card->FieldAt(static_cast<size_t>(row));
    const uint16_t type = field->Type();
    const std::u16string name = field->Name(), value = field->Value();
    // The undo rebuilds the field at its row from its type, name and value.
    StoreCardChange(
        window, card, [&] { card->RemoveField(static_cast<size_t>(row)); },
        [&] {
            auto back = std::make_unique<Field>();
            back->Init(type, name, value);
            card->InsertField(std::move(back), static_cast<size_t>(row));
        });
    FillRows();
    list.SetSelection(0);
    list.Repaint();
}

void CardViewScreen::AddField(FieldType type) {
    const int row = list.Selection();
    if (row < 0)
        return;
    // An open edit is committed first; a refusal adds nothing.
    if (list.Editor() && !CommitFieldEdit(false))
        return;
    // The new field goes after the selected row, or before the note when the note row is selected.
    // Example: 3 fields with row 1 selected gives position 2; the note row (3) gives position 3,
    // the new last field.
    const int position = IsNoteRow(row) ? row : row + 1;
    auto field = std::make_unique<Field>();
    // An empty seed cannot be stored: the field is text until one is typed.
    const FieldType stored = type == kFieldOtpSeed ? kFieldText : type;
    field->Init(static_cast<uint16_t>(stored), AppLocalizer().Text("IDS_NEW_FIELD"),
                type == kFieldDate ? TodayText() : std::u16string());
    Field* raw = field.get();
    bool inserted = false;
    if (!StoreCardChange(
            window, card,
            [&] { inserted = card->InsertField(std::move(field), static_cast<size_t>(position)); },
            [&] {
                for (size_t i = 0; i < card->FieldCount(); ++i)
                    if (card->FieldAt(i) == raw)
                        card->RemoveField(i);
            }) ||
        !inserted) {
        FillRows();
        list.Repaint();
        return;
    }
    FillRows();
    BringIntoView();
    editRow = position, renaming = 1, adding = 1, editType = type;
    OpenEditor(position, true, true);
}

// Arrow keys move only value edits. Up from the first field stays and clears downShowedNote.
// Moving to another field commits and reopens the editor there. Down from the last field first
// scrolls the note row into view and reopens on the same field. Example: 3 fields (4 rows) and
// editRow 2: the first Down shows row 3, the second does nothing.
void CardViewScreen::UpDown(WPARAM key) {
    if (editRow < 0 || renaming)
        return;
    const int target = key == VK_UP ? editRow - 1 : editRow + 1;
    const int rows = list.Count();
    if (target < 0) {
        downShowedNote = 0;
        return;
    }
    if (target <= rows - 2) {
        DestroyBar();
        if (!CommitFieldEdit(false))
            return;
        list.SetSelection(target);
        BringIntoView();
        BeginValueEdit(target, false);
        return;
    }
    if (target == rows - 1 && !downShowedNote) {
        const int row = editRow;
        DestroyBar();
        if (!CommitFieldEdit(false))
            return;
        list.SetSelection(rows - 1);
        BringIntoView();
        list.SetSelection(row);
        BeginValueEdit(row, false);
        // Set after the commit, which clears it.
        downShowedNote = 1;
    }
}

LRESULT CardViewScreen::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (!header || header->code != static_cast<UINT>(GN_CONTEXTMENU))
                return 0;
            const int row = list.Selection();
            const int rows = list.Count();
            // An open editor is committed first; if it stays open, no menu is posted and the next
            // tap is not taken as an edit.
            if (list.Editor()) {
                int result = 0;
                SendMessage(window, MSG_LIST_EDIT, kEditCommit, reinterpret_cast<LPARAM>(&result));
                if (!result) {
                    tapEdits = 0;
                    return 0;
                }
            }
            // The note row offers only Edit, a card with one field offers no Delete, and any other
            // row offers all three.
            if (row == rows - 1)
                PostContextMenu(list, {{kCmdEditField, "IDS_POPUP_MENU_EDIT_FIELD"}});
            else if (rows == 2)
                PostContextMenu(list, {{kCmdEditField, "IDS_POPUP_MENU_EDIT_FIELD"},
                                       {kCmdRenameField, "IDS_POPUP_MENU_RENAME_FIELD"}});
            else
                PostContextMenu(list, {{kCmdEditField, "IDS_POPUP_MENU_EDIT_FIELD"},
                                       {kCmdRenameField, "IDS_POPUP_MENU_RENAME_FIELD"},
                                       {kCmdDeleteField, "IDS_POPUP_MENU_DELETE_FIELD"}});
            tapEdits = 0;
            list.Repaint();
            return 0;
        }
        case MSG_LIST_CHAR:
            if (wParam == kShowKey && !list.Editor()) {
                TouchActivity();
                ToggleShown();
            }
            return 0;
        case WM_TIMER:
            if (wParam != kCodeTimer)
                return ListScreen::OnMessage(message, wParam, lParam);
            // Not activity: the idle lock counts on.
            RefreshCodes();
            ArmCodeTimer();
            return 0;
        case MSG_LIST_TAPPED:
            if (list.Editor() || tapEdits)
                SendMessage(window, WM_COMMAND, kCmdEditField, 0);
            tapEdits = 1;
            return 0;
        // lParam is 0, kEditByEnter, or the address of an int that receives the result. Only a
        // commit by Enter lets a new field's name go on to its value.
        case MSG_LIST_EDIT: {
            DestroyBar();
            int result = 1;
            if (wParam == kEditCommit)
                result = CommitFieldEdit(lParam == kEditByEnter);
            else if (wParam == kEditCancel)
                result = CancelFieldEdit();
            else if (wParam == kEditStarting)
                EnterEditMode();
            if (lParam != 0 && lParam != kEditByEnter)
                *reinterpret_cast<int*>(lParam) = result;
            return result;
        }
        case MSG_LIST_EDITOR_CHANGED:
            if (EditingSecret()) {
                RECT band{0, 0, ClientWidth(), Header()};
                InvalidateRect(window, &band, FALSE);
            }
            return 0;
        case MSG_LIST_EDITOR_ARROW:
            UpDown(wParam);
            return 0;
        // A press on the screen outside the list commits the open edit.
        case WM_LBUTTONDOWN:
            if (list.Editor())
                SendMessage(window, MSG_LIST_EDIT, kEditCommit, 0);
            return 0;
        default:
            return ListScreen::OnMessage(message, wParam, lParam);
    }
}

void CardViewScreen::GenerateValue() {
    const Field* edited = EditedValueField();
    // A field with a rule of its own gets that kind of value at once; a
    // passphrase needs the screen's word list.
    if (edited && edited->Attributes().rule &&
        edited->Attributes().rule->mode != generator::Mode::kPassphrase) {
        GenerateByRule();
        return;
    }
    OpenGenerator(false);
}

void CardViewScreen::GenerateByRule() {
    const Field* edited = EditedValueField();
    secure::SecretText made;
    // If the rule cannot make a value, the generator screen opens instead.
    if (!edited || !generator::Generate(*edited->Attributes().rule, nullptr, &made)) {
        OpenGenerator(false);
        return;
    }
    SetWindowText(list.Editor(), made.c_str());
    list.FinishEdit(IDOK);  // stored at once, as the generator's Done does
    InvalidateRect(window, nullptr, FALSE);
    TouchActivity();
}

void CardViewScreen::OpenGenerator(bool fromRule) {
    HWND editor = list.Editor();
    // The generator serves only value edits that are not dates.
    if (!editor || renaming || list.EditingDate())
        return;
    // PINs: number fields, and fields whose value is typed as digits (a
    // secret PIN of the current format).
    const Field* edited = editRow >= 0 ? card->FieldAt(static_cast<size_t>(editRow)) : nullptr;
    const bool digits = edited && edited->Attributes().input == InputMode::kDigits;
    GeneratorScreen generatorScreen(editType == kFieldNumber || digits);
    // The field's rule starts the screen when it is asked for from a rule, or when the rule is a
    // passphrase.
    if (edited && edited->Attributes().rule &&
        (fromRule || edited->Attributes().rule->mode == generator::Mode::kPassphrase))
        generatorScreen.StartWith(*edited->Attributes().rule);
    secure::SecretText made;
    const INT_PTR answer = generatorScreen.Run(window, &made);
    // The editor may have closed or been scrubbed while the screen ran; nothing is written then.
    if (LockHoldersScrubbed() || !list.Editor())
        return;
    if (answer == IDOK) {
        SetWindowText(list.Editor(), made.c_str());
        list.FinishEdit(IDOK);  // stored at once, as Enter would
    } else {
        list.FocusEditor();
    }
    InvalidateRect(window, nullptr, FALSE);
    TouchActivity();
}

// A refused entry returns false with the editor still open. A seed stores its link with the seed
// type; anything else is kept as typed, with the text type. Nothing is stored when neither type
// nor value changes.
bool CardViewScreen::StoreSeedEdit(Field* field, const std::u16string& typed) {
    const SeedEntry entry = CheckSeedEntry(typed);
    if (entry.kind == SeedEntry::kRefused) {
        // Nothing typed is lost: the editor stays open on it.
        list.SetSelection(editRow);
        ShowMessage(window, entry.reason, "IDS_MSG_ERROR", kMessageError);
        EnterEditMode();
        list.FocusEditor();
        return false;
    }
    const uint16_t type = field->Type();
    const std::u16string before = field->Value();
    const uint16_t newType = entry.kind == SeedEntry::kSeed ? kFieldOtpSeed : kFieldText;
    const std::u16string& value = entry.kind == SeedEntry::kSeed ? entry.link : typed;
    if (newType != type || value != before) {
        StoreCardChange(
            window, card,
            [&] {
                field->SetType(newType);
                field->SetValue(value.c_str());
            },
            [&] {
                field->SetType(type);
                field->SetValue(before.c_str());
            });
    }
    // The notice is shown only for non-empty text kept as text.
    if (entry.kind == SeedEntry::kText && !typed.empty())
        ShowMessage(window, "IDS_SEED_KEPT_AS_TEXT", "IDS_MESSAGE_INFO", kMessageInfo);
    return true;
}

int CardViewScreen::StateOf(const MenuEntry& entry) {
    const int row = list.Selection();
    switch (entry.command) {
        case kCmdCut:
        case kCmdCopy: {
            // Without an editor, Cut and Copy are shown and act on the row. Inside an editor they
            // are greyed when no text is selected.
            if (!list.Editor())
                return kShow;
            DWORD start = 0, end = 0;
            SendMessage(GetFocus(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
            return start == end ? kGreyed : kShow;
        }
        case kCmdPaste:
            return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT)
                       ? kShow
                       : kGreyed;
        case kCmdSelect:
            // Shown only on a smartphone and only while selection mode is off.
            return AppProfile().IsSmartphone() && !list.SelectionMode() ? kShow : kLeaveOut;
        case kCmdGenerate:
        case kCmdOpenGenerator: {
            const bool generates =
                list.Editor() && !renaming && !list.EditingDate() &&
                (editType == kFieldText || editType == kFieldNumber || editType == kFieldSecret);
            // The screen is offered beside Generate when Generate uses the
            // field's own rule.
            const Field* edited = EditedValueField();
            const bool ruled = edited && edited->Attributes().rule &&
                               edited->Attributes().rule->mode != generator::Mode::kPassphrase;
            // The generator screen is offered only beside a rule-based Generate; Generate itself
            // shows for text, number and secret values.
            if (entry.command == kCmdOpenGenerator)
                return generates && ruled ? kShow : kLeaveOut;
            return generates ? kShow : kLeaveOut;
        }
        case kCmdShowValue:
        case kCmdHideValue: {
            const Field* field = list.Editor() ? nullptr : SelectedField();
            if (!field || field->Type() != kFieldSecret)
                return kLeaveOut;
            const bool inClear = Revealed(field);
            if (entry.command == kCmdHideValue)
                return inClear ? kShow : kLeaveOut;
            // Show appears only for a masked secret not yet revealed, and Hide only for a revealed
            // one.
            return IsMaskedField(*field) && !inClear ? kShow : kLeaveOut;
        }
        case kCmdMakeSecret:
        case kCmdShowAlways: {
            const Field* field = EditedValueField();
            if (!field || field->Type() == kFieldOtpSeed || editType == kFieldOtpSeed)
                return kLeaveOut;
            const bool masked = IsMaskedField(*field);
            // Make Secret shows for an unmasked value and Show Always for a masked one.
            return (entry.command == kCmdMakeSecret) != masked ? kShow : kLeaveOut;
        }
        case kCmdRenameField:
            return IsNoteRow(row) ? kGreyed : kShow;
        case kCmdDeleteField:
            // Delete is greyed on the note row and on the only field.
            return IsNoteRow(row) || (list.Count() == 2 && row == 0) ? kGreyed : kShow;
        default:
            return kShow;
    }
}

int CardViewScreen::OnBackKey(WPARAM wParam, LPARAM lParam) {
    // With an editor open, the back key goes to the focused window, the editor, instead of closing
    // the screen.
    if (list.Editor()) {
        SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
        return 1;
    }
    return ListScreen::OnBackKey(wParam, lParam);
}

// The input panel shows only when the screen is activated with an editor open.
int CardViewScreen::OnActivate(int active, LPARAM lParam) {
    if (!active) {
        AppProfile().ShowInputPanel(false);
    } else if (!list.Editor()) {
        AppProfile().ShowInputPanel(false);
    } else {
        AppProfile().ShowInputPanel(true);
        list.FocusEditor();
    }
    BaseWindow::OnActivate(active, lParam);
    return 1;
}

void CardViewScreen::LayOut() {
    if (!list.Handle())
        return;
    // The list is kept below the header band. With an editor open, the editor follows any scroll
    // change, and the list scrolls so the edited row's bottom lies within the window's height
    // below the header.
    list.MoveList(0, Header(), ClientWidth(), ClientHeight() - Header());
    const int before = list.ScrollOffset();
    list.ClampScroll();
    if (!list.Editor()) {
        list.UpdateLayout();
        list.SyncScrollPos();
        list.Repaint();
        return;
    }
    if (list.ScrollOffset() != before)
        list.PlaceFieldEditor(editRow, renaming);
    int top = 0, bottom = 0;
    list.ItemTopBottom(editRow, &top, &bottom);
    RECT r;
    GetWindowRect(window, &r);
    const int visible = (r.bottom - r.top) - Header();
    if (bottom > visible) {
        list.ScrollBy(bottom - visible);
        list.PlaceFieldEditor(editRow, renaming);
    }
    list.UpdateLayout();
    list.SyncScrollPos();
    list.FollowScroll();
    list.Repaint();
}

int CardViewScreen::OnGetDlgCode(WPARAM) {
    return 0;
}
