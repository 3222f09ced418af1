/*
 * Builds and runs the Sync settings dialog. OnInitDialog reads the stored settings, makes the
 * fonts, the on/off choice and the name edit, then calls OnSize, which lays out every label,
 * control and the seen-devices area from top to bottom and keeps their rectangles. OnPaint draws
 * the texts into those rectangles, so a text's font must match in both methods. Done goes through
 * Apply, which checks and stores the settings before closing; Cancel and the Back key close
 * without storing. SeenDate and SeenTime turn a UTC time into local text for the seen lines.
 */
#include "screens/folders/SyncScreen.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>

#include "localization/Localizer.h"
#include "model/DateText.h"
#include "platform/controls/ControlDefs.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/system/DevicePaths.h"
#include "platform/system/SystemApi.h"
#include "platform/system/TimeZone.h"
#include "platform/window/Dialog.h"
#include "platform/window/WindowDC.h"
#include "screens/access/MessageDialog.h"
#include "screens/shared/SharedObjects.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/SkinImage.h"
#include "ui/SoftKeys.h"

namespace {

constexpr UINT kTextFlags = DT_NOPREFIX | DT_WORDBREAK;
constexpr COLORREF kFrameColour = RGB(165, 170, 229);

}  // namespace

namespace {

// Shifts the UTC seconds by the local offset first and then splits them with gmtime_r, so the
// parts are local wall-clock values without a second zone conversion; the division drops the
// milliseconds.
tm LocalParts(int64_t utcMs) {
    const time_t local = static_cast<time_t>(platform::UtcToLocalSeconds(utcMs / 1000));
    tm parts{};
    gmtime_r(&local, &parts);
    return parts;
}

}  // namespace

std::u16string SeenDate(int64_t utcMs) {
    const tm parts = LocalParts(utcMs);
    return datetext::WriteLocaleDate({parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday});
}

std::u16string SeenTime(int64_t utcMs) {
    const tm parts = LocalParts(utcMs);
    char time[8];
    // The buffer takes " hh:mm" (six characters) plus the terminator, and only those six are
    // copied below, each byte widened to a char16_t.
    std::snprintf(time, sizeof time, " %02d:%02d", parts.tm_hour, parts.tm_min);
    // For 14:05 on a given day this gives the date text followed by " 14:05".
    return SeenDate(utcMs) + std::u16string(time, time + 6);
}

SyncScreen::SyncScreen(std::vector<SeenDevice> seen, std::u16string warning)
    : seen(std::move(seen)), warning(std::move(warning)) {}

// The fonts are made in OnInitDialog, so either may still be null here.
SyncScreen::~SyncScreen() {
    for (HFONT f : {font, smallFont})
        if (f)
            DeleteObject(f);
}

int SyncScreen::OnInitDialog() {
    BaseWindow::OnInitDialog();
    SetWindowText(window, AppLocalizer().Text("IDS_SYNC").c_str());
    softKeyBar = CreateSoftKeyBar(window, kBarTwoKeys, false);
    SetLeftSoftKey(softKeyBar, true, "IDS_CAP_DONE", IDOK);
    SetRightSoftKey(softKeyBar, true, "IDS_CAP_CANCEL", IDCANCEL);
    OverrideBackKey();
    settings = ReadSyncSettings();
    margin = AppProfile().Scale(4);
    // A short screen (176 x 220) keeps every line in view with smaller texts.
    compact = GetSystemMetrics(SM_CYSCREEN) < 260;
    gap = AppProfile().Scale(compact ? 2 : 4);
    font = CreateAppFont(compact ? kFontRoleSmall : kFontRoleTitle, true, false);
    smallFont = CreateAppFont(kFontRoleSmall, false, false);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    syncChoice.Create(window, u"", 0, 0, 10, 10, style, 0, kSyncChoiceId);
    syncChoice.AddEntry(AppLocalizer().Text("IDS_SYNC_OFF").c_str());
    syncChoice.AddEntry(AppLocalizer().Text("IDS_SYNC_ON").c_str());
    syncChoice.SetSelection(settings.enabled ? 1 : 0);
    // Apply stores an empty name when the text equals DefaultDeviceName(), so showing the name in
    // force here and pressing Done keeps that default.
    nameEdit = CreateWindowEx(
        0, u"Edit", DeviceNameInForce(settings).c_str(), style | ES_AUTOHSCROLL, 1, 1, 1, 1, window,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(kDeviceNameId)), nullptr, nullptr);
    // Characters beyond the label's bytes are refused at Done, not cut.
    SendMessage(nameEdit, EM_LIMITTEXT, 2 * kMaxDeviceNameBytes, 0);
    syncChoice.Focus();
    TouchActivity();
    // The first layout happens here: OnSize returns early until nameEdit exists.
    OnSize();
    return 0;
}

// One line's height in the label font. "0pg" spans ascenders and descenders, and the 10000 width
// limit keeps it on one line.
int SyncScreen::LineHeight() {
    platform::WindowDC dc(window);
    platform::ScopedSelect select(dc, font);
    SIZE size{};
    int fit = 0;
    GetTextExtentExPoint(dc, u"0pg", 3, 10000, &fit, nullptr, &size);
    return size.cy;
}

// Looks at the card on each call, from both OnSize and OnPaint. An empty path or a missing
// directory gives the no-card text, and the error_code overload keeps a filesystem error from
// throwing.
std::u16string SyncScreen::PlaceText() const {
    const std::string card = platform::StorageCardFolder();
    std::error_code ec;
    if (card.empty() || !std::filesystem::is_directory(card, ec))
        return AppLocalizer().Text("IDS_SYNC_NO_CARD");
    return AppLocalizer().TextWith("IDS_SYNC_PLACE", kSyncFolderDevicePath);
}

int SyncScreen::OnSize() {
    if (!window || !nameEdit)
        return 1;
    // A control is one text line tall plus eight scaled pixels.
    const int w = ClientWidth(), h = LineHeight(), field = h + AppProfile().Scale(8);
    platform::WindowDC dc(window);
    platform::ScopedSelect select(dc, font);
    // A text's rectangle at y as tall as its wrapped words need.
    auto textAt = [&](int y, const std::u16string& text) {
        RECT r{margin, y, w - margin, y + h};
        DrawText(dc, text.c_str(), -1, &r, kTextFlags | DT_CALCRECT);
        r.right = w - margin;
        return r;
    };
    int y = gap;
    syncLabel = textAt(y, AppLocalizer().Text("IDS_SYNC_LABEL"));
    y = syncLabel.bottom + gap;
    syncChoice.Move(margin, y, w - 2 * margin, field);
    y += field + gap;
    {
        // The place text is measured in the small font because OnPaint draws it in that font; the
        // scope puts the label font back before nameLabel.
        platform::ScopedSelect small(dc, smallFont);
        placeText = textAt(y, PlaceText());
    }
    y = placeText.bottom + 2 * gap;
    nameLabel = textAt(y, AppLocalizer().Text("IDS_DEVICE_NAME"));
    y = nameLabel.bottom + gap;
    SetWindowPos(nameEdit, nullptr, margin, y, w - 2 * margin, field,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    y += field + 2 * gap;
    // The seen lines get all the remaining height. They are the only text drawn without DT_NOCLIP,
    // so lines beyond it are clipped.
    seenArea = RECT{margin, y, w - margin, ClientHeight()};
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

// Returns 1 without erasing: OnPaint fills the whole client area itself.
int SyncScreen::OnEraseBackground(HDC) {
    return 1;
}

int SyncScreen::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client{0, 0, ClientWidth(), ClientHeight()};
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (SkinImage* back = Shared().listBackground.get())
        back->Draw(dc, 0, 0, client.right, client.bottom, 0, 0);
    platform::ScopedSelect select(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT r = syncLabel;
    DrawText(dc, AppLocalizer().Text("IDS_SYNC_LABEL").c_str(), -1, &r, kTextFlags | DT_NOCLIP);
    r = nameLabel;
    DrawText(dc, AppLocalizer().Text("IDS_DEVICE_NAME").c_str(), -1, &r, kTextFlags | DT_NOCLIP);
    {
        // The edit's rectangle, grown by one scaled pixel on each side and filled in the frame
        // colour; the band outside the edit forms its border.
        RECT frame{};
        ChildRect(kDeviceNameId, &frame);
        const int grow = AppProfile().Scale(1);
        frame = RECT{frame.left - grow, frame.top - grow, frame.right + grow, frame.bottom + grow};
        platform::GdiOwner<HBRUSH> brush(CreateSolidBrush(kFrameColour));
        FillRect(dc, &frame, brush);
    }
    // What the device knows of sync, in a calmer colour.
    platform::ScopedSelect selectSmall(dc, smallFont);
    SetTextColor(dc, RGB(80, 80, 80));
    r = placeText;
    DrawText(dc, PlaceText().c_str(), -1, &r, kTextFlags | DT_NOCLIP);
    // The warning, when given, comes first. A heading follows, then one line per device in the
    // given order (newest first) with the time of its bundle.
    std::u16string lines;
    if (!warning.empty())
        lines = warning + u"\n";
    lines += AppLocalizer().Text(seen.empty() ? "IDS_SYNC_NONE_SEEN" : "IDS_SYNC_SEEN");
    for (const SeenDevice& device : seen)
        lines += u"\n" + AppLocalizer().TextWith("IDS_SYNC_SEEN_LINE", device.name) + u" " +
                 SeenTime(device.writtenAtMs);
    r = seenArea;
    DrawText(dc, lines.c_str(), -1, &r, kTextFlags);
    EndPaint(window, &ps);
    return 1;
}

// The buffer holds twice as many characters as EM_LIMITTEXT allows, so a full edit plus its
// terminator fits. A name IsValidDeviceName refuses shows a message, puts the focus back in the
// edit and returns false, which keeps the dialog open.
bool SyncScreen::Apply() {
    char16_t typed[4 * kMaxDeviceNameBytes] = {};
    GetWindowText(nameEdit, typed, static_cast<int>(std::size(typed)));
    std::u16string name = typed;
    if (!IsValidDeviceName(name)) {
        ShowMessage(window, "IDS_DEVICE_NAME_BAD", "IDS_MSG_ERROR", kMessageError);
        SetFocus(nameEdit);
        return false;
    }
    SyncSettings chosen;
    chosen.enabled = syncChoice.Selection() == 1;
    // The host's name stays the default: a renamed host renames the device.
    chosen.deviceName = name == DefaultDeviceName() ? std::u16string() : name;
    // When the write fails, the member settings keep the values read at init.
    if (!WriteSyncSettings(chosen)) {
        ShowMessage(window, "IDS_MSG_ERROR", nullptr, kMessageError);
        return false;
    }
    settings = chosen;
    return true;
}

int SyncScreen::OnCommand(int id, int) {
    // Every command counts as user activity.
    TouchActivity();
    if (id == IDOK) {
        if (Apply())
            EndDialog(window, IDOK);
        return 1;
    }
    if (id == IDCANCEL) {
        EndDialog(window, IDCANCEL);
        return 1;
    }
    return 0;
}

int SyncScreen::OnBackKey(WPARAM, LPARAM lParam) {
    // Acts only on the key's release, so one press closes the screen once.
    if (LOWORD(lParam) & MOD_KEYUP)
        EndDialog(window, IDCANCEL);
    return 1;
}
