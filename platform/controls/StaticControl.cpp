/*
 * Draws the "Static" control's text itself. StaticProc keeps the chosen font handle in the
 * window's user data and repaints when the font or text changes. On paint it lets the parent pick
 * the fill brush through WM_CTLCOLORSTATIC, then draws the text with flags taken from the style.
 * RegisterStaticClass installs the procedure under the class name, and later calls find the class
 * and return.
 */
#include "platform/controls/StaticControl.h"

#include "platform/controls/ControlDefs.h"
#include "platform/controls/ControlLook.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/GdiObject.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFONT:
            SetWindowLong(hwnd, GWL_USERDATA, static_cast<LONG_PTR>(wParam));
            // The low word of lParam is the redraw flag; without it the new font appears only at
            // the next paint.
            if (LOWORD(static_cast<uintptr_t>(lParam)))
                InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return GetWindowLong(hwnd, GWL_USERDATA);
        case WM_SETTEXT: {
            // The default procedure stores the text first, so the repaint requested after it draws
            // the new one.
            const LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_ERASEBKGND:
            // Reporting the background as erased avoids a separate fill, since WM_PAINT fills the
            // whole client rectangle itself.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            // These colours are set before asking the parent, so a WM_CTLCOLORSTATIC handler can
            // change them on the same context and its choice is kept.
            SetTextColor(dc, GetSysColor(COLOR_STATICTEXT));
            SetBkColor(dc, GetSysColor(COLOR_STATIC));
            SetBkMode(dc, OPAQUE);
            HWND parent = GetParent(hwnd);
            HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessage(
                                        parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(hwnd)))
                                  : nullptr;
            if (!brush)
                brush = GetSysColorBrush(COLOR_STATIC);
            FillRect(dc, &r, brush);
            // Disabled text is greyed after the parent has answered, overriding any text colour it
            // set.
            if (!IsWindowEnabled(hwnd))
                SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            HFONT font = reinterpret_cast<HFONT>(GetWindowLong(hwnd, GWL_USERDATA));
            // A stored font that has since been deleted is no longer live, so the control font is
            // drawn with instead of a stale handle.
            SelectObject(
                dc, font && GdiObject::IsLive(font, GdiKind::Font) ? font : look::ControlFont());
            const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
            UINT format = DT_NOPREFIX;
            if (style & SS_CENTERIMAGE)
                format |= DT_SINGLELINE | DT_VCENTER;
            else
                format |= DT_WORDBREAK;
            if ((style & 0x3) == SS_CENTER)
                format |= DT_CENTER;
            if ((style & 0x3) == SS_RIGHT)
                format |= DT_RIGHT;
            DrawText(dc, hwnd->text.c_str(), static_cast<int>(hwnd->text.size()), &r, format);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONUP:
            // The notification's low word carries the control's ID and its high word STN_CLICKED;
            // without SS_NOTIFY or a parent, a tap does nothing.
            if ((GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY) && GetParent(hwnd))
                SendMessage(GetParent(hwnd), WM_COMMAND,
                            MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), STN_CLICKED),
                            reinterpret_cast<LPARAM>(hwnd));
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void RegisterStaticClass() {
    WNDCLASS existing;
    if (GetClassInfo(nullptr, u"Static", &existing))
        return;
    WNDCLASS wc;
    wc.lpfnWndProc = StaticProc;
    wc.lpszClassName = u"Static";
    RegisterClass(&wc);
}

}  // namespace platform
