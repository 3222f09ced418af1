/*
 * Shows a modal full-screen message box. Run passes the object to DialogProc, which stores it in
 * the window data and calls Initialise on WM_INITDIALOG. Initialise sets up the soft keys and the
 * picture, marks this box as the one shown and lays it out; Layout fits the caption, text, scroll
 * bar and picture again on every resize. The caption and text controls are subclassed with
 * TextProc, which reaches the box through the file-wide shown pointer and paints the text itself,
 * shifted by the scroll position. ScrubForLock and RestoreAfterUnlock seal the text while the
 * program is locked and bring it back afterwards.
 */
#include "screens/access/MessageDialog.h"

#include <algorithm>
#include <vector>

#include "localization/Localizer.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "platform/window/Dialog.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowDC.h"
#include "shell/ActivityWatch.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/ListScroll.h"
#include "ui/SoftKeys.h"

namespace {

// The message box being shown; its text control's paint handler reaches it
// through this. A message box over another one restores it when it ends.
MessageDialog* shown = nullptr;
// The text control's own procedure (the same for every static control).
WNDPROC staticProc = nullptr;

// Text roles tried in turn until the text fits the screen.
constexpr int kTextRoles[] = {kFontRoleTitle, kFontRoleSmall};

// Returns screen coordinates of the whole window, frame included, so callers subtract two of these
// to get an offset.
RECT WindowRectOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return r;
}

// The height a text needs in `font` when wrapped into `width`.
int MeasureWrapped(HWND hwnd, HFONT font, const std::u16string& text, int width, UINT extra = 0) {
    platform::WindowDC dc(hwnd);
    platform::ScopedSelect select(dc, font);
    RECT r{0, 0, width, 0};
    DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | extra);
    // With DT_SINGLELINE the result is the one-line width, not a height; PlaceCaption passes a
    // width of 0 with that flag to learn how wide the caption is when unwrapped.
    return extra & DT_SINGLELINE ? r.right : r.bottom;
}

}  // namespace

MessageDialog::MessageDialog(std::u16string messageText, std::u16string captionText,
                             int messageFlags)
    : caption(std::move(captionText)), text(std::move(messageText)), flags(messageFlags) {}

MessageDialog::~MessageDialog() {
    if (textFont)
        DeleteObject(textFont);
    if (captionFont)
        DeleteObject(captionFont);
}

// Bits 4 to 7 choose the picture and the screen class chooses its size. For example, flags 0x31 on
// class 320 give kind 3 and "Yell.240.png". Kind 0 and kinds 5 and above give an empty name.
std::u16string MessageDialog::PictureName(int messageFlags, int screenClass) {
    const int kind = (messageFlags >> 4) & 0xF;
    const char16_t* base = nullptr;
    if (kind == 1 || kind == 3)
        base = u"Yell.";
    if (kind == 2 || kind == 4)
        base = u"Info.";
    if (!base)
        return {};
    return std::u16string(base) + (screenClass < 480 ? u"240" : u"480") + u".png";
}

INT_PTR MessageDialog::Run(HWND ownerWindow) {
    owner = ownerWindow;
    // Saved so that when a box closes, shown points again at the box underneath it, or at none.
    MessageDialog* below = shown;
    const INT_PTR result = AppLocalizer().RunDialog(kMessageTemplate, ownerWindow, DialogProc,
                                                    reinterpret_cast<LPARAM>(this));
    shown = below;
    // Cleared so that ScrubForLock and RestoreAfterUnlock, which lockHolder calls, do not touch a
    // destroyed window.
    window = nullptr;
    return result;
}

void MessageDialog::Initialise() {
    SHINITDLGINFO info;
    info.dwMask = SHIDIM_FLAGS;
    info.hDlg = window;
    info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
    SHInitDialog(&info);
    // The template's offset of the text from the window top; Layout never places the text above
    // it.
    if (HWND control = GetDlgItem(window, kMessageTextId))
        templateTextTop = WindowRectOf(control).top - WindowRectOf(window).top;

    // When bits 0 to 3 equal 1 the keys are Done and Cancel; any other value gives Done alone.
    const bool twoKeys = (flags & 0xF) == 1;
    HWND bar = CreateSoftKeyBar(window, twoKeys ? kBarTwoKeys : kBarOneKey, false);
    SetSoftKey(bar, 0, true, "IDS_CAP_DONE", IDOK);
    if (twoKeys)
        SetSoftKey(bar, 1, true, "IDS_CAP_CANCEL", IDCANCEL);

    const std::u16string name = PictureName(flags, AppProfile().ScreenClass());
    char16_t path[DeviceProfile::kMaxPath];
    if (!name.empty() && AppProfile().ResourcePath(name.c_str(), path, false, false)) {
        source.LoadFile(path);  // left out when missing or damaged
    }
    // Set before Layout so that TextProc can reach this box, and so that WM_SIZE, which ignores a
    // box that is not the shown one, lays it out only from here on.
    shown = this;
    Layout();
    const RECT w = WindowRectOf(window);
    // The content is kept at least as tall as the window, so the picture, which is anchored to
    // contentHeight, sits at the window's bottom edge.
    contentHeight = std::max<int>(contentHeight, w.bottom - w.top);
    SetFocus(window);
    TouchActivity();
}

void MessageDialog::PlaceCaption(int width) {
    HWND cap = GetDlgItem(window, kMessageCaptionId);
    if (!cap)
        return;
    // The caption's template position is read only once, because later layouts would otherwise
    // read the position this method has already moved it to.
    if (!captionPlaced) {
        captionPlaced = true;
        RECT r = WindowRectOf(cap);
        POINT topLeft{r.left, r.top};
        ScreenToClient(window, &topLeft);
        captionTop = topLeft.y;
        captionLine = r.bottom - r.top;
    }
    // Centred in its line when lower than the line; in a bold smaller font
    // when it does not fit the width on one line.
    if (captionFont)
        DeleteObject(captionFont);
    captionFont = CreateAppFont(kFontRoleCaption, false, false);
    if (MeasureWrapped(window, captionFont, caption, 0, DT_SINGLELINE) > width) {
        DeleteObject(captionFont);
        captionFont = CreateAppFont(kFontRoleLarge, true, false);
    }
    const int needed = MeasureWrapped(window, captionFont, caption, width - 2);
    // Example: with a 30-pixel line and a 20-pixel caption, down is 5 and height is 25, so the
    // caption's box ends on the line's bottom. A caption taller than the line starts 4 below
    // captionTop and keeps its full height.
    const int down = needed < captionLine ? (captionLine - needed) / 2 : 4;
    const int height = needed < captionLine ? captionLine - down : needed;
    MoveWindow(cap, 2, captionTop + down, width - 2, height, FALSE);
    // Layout starts the text below this value.
    captionBottom = captionTop + down + height;
    SendMessage(cap, WM_SETFONT, reinterpret_cast<WPARAM>(captionFont), 0);
    // The caption, too, paints only while content may be shown.
    if (reinterpret_cast<WNDPROC>(GetWindowLong(cap, GWL_WNDPROC)) != TextProc) {
        // The control is subclassed only once. The first procedure replaced is kept in staticProc,
        // and TextProc forwards every control's messages there.
        WNDPROC previous = reinterpret_cast<WNDPROC>(
            SetWindowLong(cap, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(TextProc)));
        if (!staticProc)
            staticProc = previous;
    }
    ShowWindow(cap, SW_SHOW);
}

void MessageDialog::Layout() {
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right;
    const DeviceProfile& profile = AppProfile();

    // The caption first: on dense screens it needs more room than the
    // template gives it, and the text starts below it.
    PlaceCaption(width);
    // Example: a template offset of 40, a caption bottom of 50 and Scale(4) of 4 place the text at
    // 54.
    textTop = std::max(templateTextTop, captionBottom + profile.Scale(4));
    // At least 1, so a dialog shorter than textTop still gives the scroll arithmetic a positive
    // page.
    const int page = std::max(1, client.bottom - textTop);

    // The text: the first role in which it fits the screen; otherwise the
    // smallest, scrolled with a scroll bar at the right edge.
    int measured = 0;
    int textWidth = width - 2;
    // When no role fits, the loop ends with the last, smallest role selected and its height
    // measured.
    for (int role : kTextRoles) {
        if (textFont)
            DeleteObject(textFont);
        textFont = CreateAppFont(role, false, false);
        textRole = role;
        measured = MeasureWrapped(window, textFont, text, textWidth);
        if (measured <= page)
            break;
    }
    const bool scrolls = measured > page;
    if (scrolls) {
        const int barWidth = scrollBar.FullWidth();
        if (!scrollBar.Handle())
            scrollBar.Create(window, width - barWidth, textTop, page, WS_CHILD);
        textWidth = width - 2 - barWidth;
        // The text is measured again because the narrower width can wrap it into more lines.
        measured = MeasureWrapped(window, textFont, text, textWidth);
        scrollBar.SetScrollState(measured, page, textScroll);
        scrollBar.MoveTo(width - barWidth, textTop, page);
    }
    textHeight = measured;
    // Keeps the offset between 0 and measured minus page. A 500-pixel text on a 300-pixel page
    // scrolls from 0 to 200; a text that now fits is reset to 0.
    textScroll = std::clamp(textScroll, 0, std::max(0, measured - page));
    if (scrollBar.Handle())
        scrollBar.SetScrollState(scrolls ? measured : 1, scrolls ? page : 1, textScroll);
    if (HWND control = GetDlgItem(window, kMessageTextId)) {
        // The control is never taller than the page; TextProc draws the scrolled part of the text
        // inside it.
        MoveWindow(control, 2, textTop, textWidth, std::min(measured, page), FALSE);
        ShowWindow(control, SW_SHOW);
        if (reinterpret_cast<WNDPROC>(GetWindowLong(control, GWL_WNDPROC)) != TextProc) {
            WNDPROC previous = reinterpret_cast<WNDPROC>(
                SetWindowLong(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(TextProc)));
            if (!staticProc)
                staticProc = previous;
        }
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(textFont), 0);
    }
    // At least the screen height less two bar heights, so a short text still leaves the picture
    // anchored low.
    contentHeight = std::max(textTop + measured, profile.ScreenHeight() - 2 * profile.BarHeight());
    SetDlgItemText(window, kMessageTextId, text.c_str());
    SetDlgItemText(window, kMessageCaptionId, caption.c_str());

    // The picture, scaled to the width.
    picture.Reset();
    if (source.Colour() && source.Width() > 0 && width > 0) {
        // Keeps the aspect ratio: a 240 by 120 source on a 480-wide dialog becomes 480 by 240.
        const int height = source.Height() * width / source.Width();
        if (height > 0 && picture.CreateBlank(width, height, false))
            source.StretchDraw(picture.Colour(), RECT{0, 0, width, height}, nullptr);
    }
    InvalidateRect(window, nullptr, TRUE);
}

void MessageDialog::DrawPictureBehind(HDC dc, int left, int top) {
    if (!picture.Colour())
        return;
    RECT client;
    GetClientRect(window, &client);
    // The picture is aligned to the client's right edge and to contentHeight, then shifted by the
    // painting control's offset in the dialog, so the text control paints the same part of the
    // picture as the dialog behind it.
    const int x = client.right - picture.Width() - left;
    const int y = contentHeight - picture.Height() - top;
    // Pure white pixels are left out, so the background shows through them.
    TransparentImage(dc, x, y, picture.Width(), picture.Height(), picture.Colour(), 0, 0,
                     picture.Width(), picture.Height(), RGB(255, 255, 255));
}

void MessageDialog::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // While the content is hidden, the paint is only begun and ended and nothing is drawn.
    if (contentVisible) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
        DrawPictureBehind(dc, 0, 0);
        // A line is drawn across the screen width at the caption's bottom edge.
        if (HWND cap = GetDlgItem(window, kMessageCaptionId)) {
            RECT r = WindowRectOf(cap);
            POINT bottom{r.left, r.bottom};
            ScreenToClient(window, &bottom);
            platform::GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_ACTIVECAPTION)));
            platform::ScopedSelect select(dc, pen);
            MoveToEx(dc, 0, bottom.y, nullptr);
            LineTo(dc, AppProfile().ScreenWidth(), bottom.y);
        }
    }
    EndPaint(window, &ps);
}

int MessageDialog::Page() {
    RECT client;
    GetClientRect(window, &client);
    // Computes the same page height that Layout uses.
    return std::max(1, client.bottom - textTop);
}

int MessageDialog::LineHeight() {
    TEXTMETRIC tm;
    {
        platform::WindowDC dc(window);
        platform::ScopedSelect select(dc, textFont);
        GetTextMetrics(dc, &tm);
    }
    // At least 1, so a line scroll always moves the text.
    return std::max<int>(1, tm.tmHeight);
}

void MessageDialog::ScrollText(int code, int thumb) {
    // ScrollOffsetFor turns the scroll code into a new offset, using the line height, the text
    // height and the page.
    const int next = ScrollOffsetFor(code, thumb, textScroll, LineHeight(), textHeight, Page());
    // A scroll key counts as activity even when the offset does not change.
    TouchActivity();
    if (next == textScroll)
        return;
    textScroll = next;
    if (scrollBar.Handle())
        scrollBar.SetScrollState(0, 0, textScroll);
    InvalidateRect(window, nullptr, TRUE);
}

LRESULT MessageDialog::TextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure is shared by the caption and text controls of every box, and only the shown
    // box's text control is painted here.
    MessageDialog* self = shown;
    if (!staticProc)
        return DefWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_PAINT && !contentVisible) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_PAINT && self && GetDlgItem(self->window, kMessageTextId) == hwnd) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (contentVisible) {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
            POINT at{0, 0};
            MapWindowPoints(hwnd, self->window, &at, 1);
            self->DrawPictureBehind(dc, at.x, at.y);
            platform::ScopedSelect select(dc, self->textFont);
            SetBkMode(dc, TRANSPARENT);
            // Moving the top up by the scroll offset draws the text higher, and the control clips
            // whatever falls outside it.
            r.top -= self->textScroll;
            DrawText(dc, self->text.c_str(), -1, &r, DT_NOPREFIX | DT_WORDBREAK);
        }
        EndPaint(hwnd, &ps);
        return 1;
    }
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE)
        AppProfile().ShowInputPanel(false);
    // The caption, and any message not handled above, go to the static control's own procedure.
    return CallWindowProc(staticProc, hwnd, message, wParam, lParam);
}

BOOL MessageDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is null until WM_INITDIALOG stores the one passed by Run, so earlier messages
    // fall to the default handling.
    auto* self = reinterpret_cast<MessageDialog*>(GetWindowLong(hwnd, DWL_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<MessageDialog*>(lParam);
        SetWindowLong(hwnd, DWL_USER, lParam);
        if (!self)
            return TRUE;
        self->window = hwnd;
        self->Initialise();
        return FALSE;  // the focus is set
    }
    if (!self)
        return FALSE;
    switch (message) {
        case WM_SIZE:
            // WM_SIZE can arrive during setup, before Initialise has set shown.
            if (self != shown)
                return TRUE;  // still being set up
            // When Refresh returns true, the owner is told the screen turned before this box lays
            // itself out again.
            if (AppProfile().Refresh() && self->owner)
                SendMessage(self->owner, MSG_ORIENTATION_CHANGED, 0, 0);
            self->Layout();
            return TRUE;
        case WM_ACTIVATE: {
            const bool active = LOWORD(wParam) != WA_INACTIVE;
            if (active) {
                AppProfile().ShowInputPanel(false);
                SetFocus(hwnd);
            }
            if (ActivityWatch* watch = AppActivityWatch())
                watch->OnAppActivate(active);
            return TRUE;
        }
        case WM_SETTINGCHANGE: {
            // Follows a turned screen like every other screen does.
            static SHACTIVATEINFO activateInfo{12};
            SHHandleWMSettingChange(hwnd, wParam, lParam, &activateInfo);
            return TRUE;
        }
        case WM_PAINT:
            self->Paint();
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
                EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        case WM_KEYDOWN:
            if (wParam == VK_DOWN || wParam == VK_UP) {
                self->ScrollText(wParam == VK_DOWN ? SB_LINEDOWN : SB_LINEUP, 0);
                return TRUE;
            }
            return FALSE;
        case WM_VSCROLL:
            // The thumb position is taken as the signed high word.
            self->ScrollText(LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)));
            return TRUE;
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            // A dialog procedure returns its brush through DWL_MSGRESULT. Together with the
            // transparent mode, this makes static controls share the dialog's background.
            SetWindowLong(hwnd, DWL_MSGRESULT,
                          reinterpret_cast<LONG_PTR>(GetSysColorBrush(COLOR_MENU)));
            return TRUE;
        default:
            return FALSE;
    }
}

namespace {

// The dialog lives only for the modal run, and its destructor frees its fonts.
INT_PTR RunMessage(HWND owner, std::u16string text, std::u16string caption, int flags) {
    MessageDialog dialog(std::move(text), std::move(caption), flags);
    return dialog.Run(owner);
}

}  // namespace

INT_PTR ShowMessage(HWND owner, const char* textName, const char* captionName, int flags) {
    const Localizer& strings = AppLocalizer();
    return RunMessage(owner, textName ? strings.Text(textName) : u"",
                      captionName ? strings.Text(captionName) : u"", flags);
}

INT_PTR ShowMessageText(HWND owner, const char16_t* text, const char16_t* caption, int flags) {
    return RunMessage(owner, text ? text : u"", caption ? caption : u"Error", flags);
}

void MessageDialog::ScrubForLock() {
    // An empty text has nothing to seal and is left as it is.
    if (text.empty())
        return;
    // The text is sealed before it is wiped, so while locked it exists only in its sealed form.
    sealedText.Seal(text);
    secure::WipeString(text);
    if (window)
        SetDlgItemText(window, kMessageTextId, u"");
}

void MessageDialog::RestoreAfterUnlock() {
    secure::SecretText opened;
    // Nothing is restored when the sealed text cannot be opened.
    if (!sealedText.Open(&opened))
        return;
    text.assign(opened.begin(), opened.end());
    if (window) {
        // Layout puts the text back into the control and fits it again.
        Layout();
        InvalidateRect(window, nullptr, TRUE);
    }
}
