/*
 * Shows a modal message box. MessageBox measures the wrapped text to size a popup almost as wide
 * as the screen, centres it and registers the window class on first use. It then keeps its Box on
 * its own stack in the window's user data. It disables the owner and runs its own message loop
 * until BoxProc, reacting to keys, taps or close, calls Finish. Paint and the tap hit test share
 * ButtonRect, so drawn and tappable buttons match. Afterwards the user data is cleared, the window
 * destroyed, the owner re-enabled and activated, and a WM_QUIT met in the loop is posted again.
 */
#include "platform/controls/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/controls/ControlLook.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/WindowManager.h"

namespace look = platform::look;

namespace {

constexpr const char16_t* kClass = u"ZaforaMessageBox";

struct Button {
    int id;
    const char16_t* text;
};

struct Box {
    std::u16string text;
    std::u16string caption;
    UINT flags = 0;
    std::vector<Button> buttons;
    int focus = 0;  // index of the default button
    int result = 0;
    bool done = false;
    RECT textRect;
    int buttonTop = 0;
};

// Null before the Box is attached and after it is cleared; BoxProc then passes every message to
// DefWindowProc.
Box* Of(HWND hwnd) {
    return reinterpret_cast<Box*>(GetWindowLong(hwnd, GWL_USERDATA));
}

std::vector<Button> ButtonsFor(UINT flags) {
    // The low four bits choose the button set; any value not listed gives a lone OK.
    switch (flags & 0xF) {
        case MB_OKCANCEL:
            return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
        case MB_YESNO:
            return {{IDYES, u"Yes"}, {IDNO, u"No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
        default:
            return {{IDOK, u"OK"}};
    }
}

// The answer of Escape or Back: Cancel, else No, else OK for a lone button.
int EscapeAnswer(const Box& b) {
    for (const Button& k : b.buttons)
        if (k.id == IDCANCEL)
            return IDCANCEL;
    for (const Button& k : b.buttons)
        if (k.id == IDNO)
            return IDNO;
    // With several buttons and neither Cancel nor No, as with Abort/Retry/Ignore, this is 0 and
    // Escape, Back and close do nothing.
    return b.buttons.size() == 1 ? b.buttons[0].id : 0;
}

int IconSize() {
    return look::Scale(24);
}
int Pad() {
    return look::Scale(8);
}
int ButtonHeight() {
    return look::Scale(24);
}

RECT ButtonRect(HWND hwnd, const Box& b, size_t i) {
    RECT c;
    GetClientRect(hwnd, &c);
    const int n = static_cast<int>(b.buttons.size());
    const int gap = look::Scale(6);
    // Buttons share the width equally. If Scale returned its argument, 240 wide with two buttons
    // gives w=(240-16-6)/2=109, at x=8 and x=123.
    const int w = (c.right - c.left - 2 * Pad() - (n - 1) * gap) / n;
    const int x = c.left + Pad() + static_cast<int>(i) * (w + gap);
    return RECT{x, b.buttonTop, x + w, b.buttonTop + ButtonHeight()};
}

void DrawIcon(HDC dc, int x, int y, UINT flags) {
    // Icon bits; any non-zero value other than hand, exclamation or question draws the blue "i".
    const UINT icon = flags & 0xF0;
    if (!icon)
        return;
    COLORREF fill = RGB(0, 96, 192);
    const char16_t* mark = u"i";
    if (icon == MB_ICONHAND) {
        fill = RGB(200, 40, 40);
        mark = u"\u00D7";
    } else if (icon == MB_ICONEXCLAMATION) {
        fill = RGB(230, 160, 0);
        mark = u"!";
    } else if (icon == MB_ICONQUESTION) {
        mark = u"?";
    }
    const int d = IconSize(), r = d / 2;
    for (int row = 0; row < d; ++row) {
        const double dy = row + 0.5 - r;
        // The disc is filled one row at a time, half-width sqrt(r²-dy²) rounded. For d=24, r=12,
        // row 0 has dy=-11.5, so sqrt(11.75)≈3.43 and half is 3.
        const int half = static_cast<int>(std::sqrt(std::max(0.0, r * r - dy * dy)) + 0.5);
        look::FillColour(dc, RECT{x + r - half, y + row, x + r + half, y + row + 1}, fill);
    }
    SelectObject(dc, look::ControlFont(true));
    SetTextColor(dc, RGB(255, 255, 255));
    RECT box{x, y, x + d, y + d};
    DrawText(dc, mark, -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

void Paint(HWND hwnd, Box& b) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT c;
    GetClientRect(hwnd, &c);
    look::FillColour(dc, c, look::kSurface);
    look::Frame(dc, c, look::kFrame);
    SetBkMode(dc, TRANSPARENT);
    // Same header height as the layout in MessageBox, so the text starts below the bar.
    const int head = look::LineHeight() + Pad();
    look::FillColour(dc, RECT{c.left + 1, c.top + 1, c.right - 1, c.top + head}, look::kBar);
    SelectObject(dc, look::ControlFont(true));
    SetTextColor(dc, look::kBarText);
    RECT cap{c.left + Pad(), c.top + 1, c.right - Pad(), c.top + head};
    DrawText(dc, b.caption.c_str(), -1, &cap, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The icon's top lines up with the text's top.
    DrawIcon(dc, c.left + Pad(), b.textRect.top, b.flags);
    SelectObject(dc, look::ControlFont());
    SetTextColor(dc, look::kText);
    RECT text = b.textRect;
    DrawText(dc, b.text.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX);
    for (size_t i = 0; i < b.buttons.size(); ++i) {
        const RECT r = ButtonRect(hwnd, b, i);
        const bool def = static_cast<int>(i) == b.focus;
        look::FillColour(dc, r, def ? look::kAccent : RGB(232, 232, 232));
        look::Frame(dc, r, def ? look::kAccent : look::kFrame);
        SetTextColor(dc, def ? look::kAccentText : look::kText);
        RECT t = r;
        DrawText(dc, b.buttons[i].text, -1, &t,
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    EndPaint(hwnd, &ps);
}

void Finish(Box& b, int result) {
    b.result = result;
    b.done = true;
}

LRESULT BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Box* b = Of(hwnd);
    if (!b)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            Paint(hwnd, *b);
            return 0;
        case WM_ERASEBKGND:
            // Paint fills the whole client area, so erasing is skipped.
            return 1;
        case WM_GETDLGCODE:
            // Asks for all keys so arrows, Enter and Escape reach WM_KEYDOWN.
            return DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_LEFT:
                case VK_UP:
                    // Focus stops at the first and last buttons and does not wrap.
                    b->focus = std::max(0, b->focus - 1);
                    break;
                case VK_RIGHT:
                case VK_DOWN:
                    b->focus = std::min(static_cast<int>(b->buttons.size()) - 1, b->focus + 1);
                    break;
                case VK_RETURN:
                case VK_SPACE:
                    Finish(*b, b->buttons[b->focus].id);
                    break;
                case VK_ESCAPE:
                    if (int answer = EscapeAnswer(*b))
                        Finish(*b, answer);
                    break;
                default:
                    break;
            }
            // Repaints after any key so the highlighted default follows the focus.
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        // A tap counts on lift inside a button; where the press began is not checked.
        case WM_LBUTTONUP: {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            for (size_t i = 0; i < b->buttons.size(); ++i) {
                const RECT r = ButtonRect(hwnd, *b, i);
                if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
                    Finish(*b, b->buttons[i].id);
            }
            return 0;
        }
        case WM_CLOSE:
            if (int answer = EscapeAnswer(*b))
                Finish(*b, answer);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void EnsureClass() {
    WNDCLASS existing;
    // Registered once; later calls find the class and return.
    if (GetClassInfo(nullptr, kClass, &existing))
        return;
    WNDCLASS wc;
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
}

}  // namespace

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT flags) {
    // An owner that is not a window is dropped and the box is shown without one.
    if (owner && !IsWindow(owner))
        owner = nullptr;
    EnsureClass();
    Box box;
    box.text = text ? text : u"";
    box.caption = caption ? caption : u"Error";
    box.flags = flags;
    box.buttons = ButtonsFor(flags);
    // MB_DEFBUTTON2 is honoured only when there is a second button.
    box.focus = (flags & MB_DEFBUTTON2) && box.buttons.size() > 1 ? 1 : 0;

    auto& wm = platform::WindowManager::Instance();
    const int width = wm.ScreenWidth() - 2 * look::Scale(10);
    const int textLeft = Pad() + ((flags & 0xF0) ? IconSize() + Pad() : 0);
    // A memory DC measures the wrapped height with DT_CALCRECT at the text column's width.
    HDC measure = CreateCompatibleDC(nullptr);
    SelectObject(measure, look::ControlFont());
    RECT need{0, 0, width - textLeft - Pad(), 0};
    DrawText(measure, box.text.c_str(), -1, &need, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    DeleteDC(measure);
    const int head = look::LineHeight() + Pad();
    // At least as tall as the icon and at most half the screen; longer text is clipped to
    // textRect.
    const int textHeight = std::max<int>(need.bottom, (flags & 0xF0) ? IconSize() : 0);
    const int maxText = wm.ScreenHeight() / 2;
    const int shown = std::min(textHeight, maxText);
    box.textRect = RECT{textLeft, head + Pad(), width - Pad(), head + Pad() + shown};
    box.buttonTop = box.textRect.bottom + Pad();
    const int height = box.buttonTop + ButtonHeight() + Pad();
    const int x = (wm.ScreenWidth() - width) / 2, y = std::max(0, (wm.ScreenHeight() - height) / 2);

    HWND w = CreateWindowEx(0, kClass, box.caption.c_str(), WS_POPUP, x, y, width, height, owner,
                            nullptr, nullptr, nullptr);
    if (!w)
        return 0;
    // The Box lives in this stack frame, so it is attached only for the loop and cleared before
    // the window is destroyed.
    SetWindowLong(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    // The owner is re-enabled only if this call disabled it.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(w, SW_SHOW);
    SetFocus(w);
    bool quit = false;
    int quitCode = 0;
    MSG msg;
    // Ends when Finish sets done, or when the window is destroyed by other code, which leaves the
    // result 0.
    while (!box.done && IsWindow(w)) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        // Back reaches the box as a key while it is in front.
        if (msg.message == WM_HOTKEY && HIWORD(static_cast<uintptr_t>(msg.lParam)) == VK_ESCAPE) {
            // Back's key-up is ignored, and the hotkey is never dispatched.
            if (!(LOWORD(static_cast<uintptr_t>(msg.lParam)) & MOD_KEYUP))
                if (int answer = EscapeAnswer(box))
                    Finish(box, answer);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(w)) {
        SetWindowLong(w, GWL_USERDATA, 0);
        DestroyWindow(w);
    }
    if (owner && IsWindow(owner))
        SetActiveWindow(owner);
    // GetMessage consumed WM_QUIT, so it is posted again for the caller's loop and the box answers
    // 0.
    if (quit) {
        PostQuitMessage(quitCode);
        return 0;
    }
    return box.result;
}
