// The list's keys, stylus, scrolling and context menus.
#include <cstdlib>

#include "platform/controls/Menu.h"
#include "platform/controls/PopupMenu.h"
#include "platform/controls/Shell.h"
#include "platform/gfx/Gdi.h"
#include "shell/ActivityWatch.h"
#include "ui/CustomList.h"
#include "ui/ListScroll.h"

int CustomList::OnGetDlgCode(WPARAM key) {
    // Digits 1 to 9, Enter, Up and Down come to the list rather than to dialog navigation; other
    // keys are left to it.
    if ((key >= '1' && key <= '9') || key == VK_RETURN || key == VK_UP || key == VK_DOWN)
        return DLGC_WANTALLKEYS;
    return 0;
}

int CustomList::OnKey(UINT key, int down) {
    // Only presses act; releases are ignored.
    if (!down)
        return 0;
    TouchActivity();
    if (key == VK_RETURN) {
        SendMessage(Parent(), MSG_LIST_ENTER, 0, 0);
    } else if (key == VK_DOWN && Count() > 0) {
        // Steps past rows flagged kItemNotSelectable but stops at the last row: in six rows, from
        // 2 over unselectable 3 and 4 it lands on 5; with no selection (-1) the search starts at
        // row 0.
        int n = selected;
        do {
            ++n;
        } while (n < Count() - 1 && (items[n]->flags & kItemNotSelectable));
        if (n >= Count())
            n = Count() - 1;
        // When the row reached is itself unselectable the selection stays.
        if (!(items[n]->flags & kItemNotSelectable))
            MoveTo(n);
    } else if (key == VK_UP && Count() > 0) {
        int n = selected;
        do {
            --n;
        } while (n > 0 && (items[n]->flags & kItemNotSelectable));
        if (n < 0)
            n = 0;
        if (n != selected && !(items[n]->flags & kItemNotSelectable)) {
            MoveTo(n);
        } else {
            // Nothing selectable above: show the rows above the selection.
            scrollOffset = 0;
            SyncScrollPos();
            EnsureVisible(selected);
            Repaint();
        }
    }
    return 0;
}

void CustomList::MoveTo(int n) {
    // Clamped into range; a move to the current row does nothing.
    if (n < 0)
        n = 0;
    if (n > Count() - 1)
        n = Count() - 1;
    if (n == selected)
        return;
    const int old = selected;
    // Scrolls first and paints at the new position, so the animation runs over what is shown.
    EnsureVisible(n);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    if (old >= 0)
        AnimateSelection(old, n);
    // selected changes only after AnimateSelection, which is given both rows.
    selected = n;
    Repaint();
}

void CustomList::SetSelection(int index) {
    // No clamping and no repaint; -1 clears the selection without scrolling.
    if (Count() == 0)
        return;
    selected = index;
    if (index >= 0)
        EnsureVisible(index);
}

void CustomList::EnsureVisible(int index) {
    if (index < 0 || index >= Count())
        return;
    RECT client;
    ClientRect(&client);
    // EnsureVisibleOffset gets the row's content top and height, the view height and the current
    // offset; its result becomes the new offset.
    scrollOffset = EnsureVisibleOffset(SumHeightsBefore(index), items[index]->height, client.bottom,
                                       scrollOffset);
    SyncScrollPos();
}

void CustomList::ScrollBy(int delta) {
    // Not clamped here; ClampScroll pulls an offset back into range.
    scrollOffset += delta;
    SyncScrollPos();
    Repaint();
}

// Returns 1 when all rows fit (offset reset to 0), the negative overshoot when scrolled past the
// end, else 0: total 500, view 300, offset 250 gives -50 and offset 200.
int CustomList::ClampScroll() {
    if (Count() == 0)
        return 0;
    const int total = SumHeightsBefore(Count());
    RECT client;
    ClientRect(&client);
    if (total < client.bottom) {
        scrollOffset = 0;
        SyncScrollPos();
        Repaint();
        return 1;
    }
    const int below = total - scrollOffset - client.bottom;
    if (below < 0) {
        scrollOffset = total - client.bottom;
        SyncScrollPos();
        Repaint();
        return below;
    }
    return 0;
}

void CustomList::SyncScrollPos() {
    // Only the position is passed; total and page are given as 0.
    scrollBar.SetScrollState(0, 0, scrollOffset);
}

int CustomList::RowAt(int y) {
    // Window y plus the scroll offset is the content y; the walk finds the row spanning it.
    const int content = y + scrollOffset;
    int top = 0;
    for (int i = 0; i < Count(); ++i) {
        if (content >= top && content < top + items[i]->height)
            return i;
        top += items[i]->height;
    }
    return -1;
}

void CustomList::OnMouse(int x, int y, int kind) {
    if (kind == 1)
        OnLButtonDown(x, y);
    else if (kind == 2)
        OnLButtonUp(x, y);
}

namespace {

// True when the press was held (the parent heard GN_CONTEXTMENU).
bool RecogniseHold(HWND list, int x, int y) {
    SHRGINFO info;
    info.cbSize = 20;
    info.hwndClient = list;
    info.ptDown = POINT{x, y};
    info.dwFlags = SHRG_NOTIFYPARENT;
    // Waits until the gesture is known; SHRG_NOTIFYPARENT lets the list's parent hear of the hold.
    return SHRecognizeGesture(&info) == static_cast<DWORD>(GN_CONTEXTMENU);
}

}  // namespace

void CustomList::OnLButtonDown(int x, int y) {
    // A new press clears what the last one left.
    holdPending = false;
    holdLift = false;
    TouchActivity();
    if (editor && !CanLeaveEdit())
        return;
    tapX = x;
    tapY = y;
    const int row = RowAt(y);
    if (row < 0) {
        // Presses on no row go to the owner as a plain press, in the list's client coordinates.
        SendMessage(Parent(), WM_LBUTTONDOWN, 0,
                    MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        return;
    }
    // The press selects directly, without MoveTo's animation.
    selected = row;
    EnsureVisible(row);
    if (editor) {
        // With an editor open the gesture result is ignored; holdPending makes the lift do
        // nothing, and the owner hears of the tap at once.
        RecogniseHold(window, x, y);
        holdPending = true;
        SendMessage(Parent(), MSG_LIST_TAPPED, 0, 0);
        return;
    }
    Repaint();
    // The window may be gone when the gesture call returns, so holdLift is set only for a live
    // window.
    if (RecogniseHold(window, x, y) && IsWindow(window))
        holdLift = true;
}

void CustomList::OnLButtonUp(int x, int y) {
    TouchActivity();
    holdLift = false;
    // A lift after a press made while editing, or while the editor cannot be left, is not a tap.
    if (holdPending || (editor && !CanLeaveEdit()))
        return;
    tapX = x;
    tapY = y;
    const int row = RowAt(y);
    // A tap is a press and lift on the same row, since the press selected it; sliding to another
    // row sends nothing.
    if (row >= 0 && row == selected)
        NotifyTapped();
}

void CustomList::NotifyTapped() {
    SendMessage(Parent(), MSG_LIST_TAPPED, 0, 0);
}

void CustomList::OnVScroll(WPARAM wParam) {
    TouchActivity();
    if (editor && !CommitForScroll())
        return;
    if (Count() == 0)
        return;
    // The first row's height serves as the line step.
    const int line = items[0]->height;
    const int total = SumHeightsBefore(Count());
    RECT client;
    ClientRect(&client);
    // Content that fits cannot scroll, so offset and bar go to 0.
    if (total <= client.bottom) {
        scrollOffset = 0;
        scrollBar.SetScrollState(0, 0, 0);
        Repaint();
        return;
    }
    // The thumb position is read signed.
    scrollOffset = ScrollOffsetFor(LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)),
                                   scrollOffset, line, total, client.bottom);
    SyncScrollPos();
    Repaint();
}

void CustomList::ShowContextMenu(ListContextMenu* record) {
    if (!record)
        return;
    // A menu that cannot be made, or a record without arrays, still frees the record below.
    HMENU menu = CreatePopupMenu();
    if (menu && record->texts && record->ids)
        for (int i = 0; i < record->count; ++i)
            AppendMenu(menu, MF_STRING, static_cast<uintptr_t>(record->ids[i]),
                       record->texts[i] ? record->texts[i] : u"");
    int chosen = 0;
    if (menu) {
        const DWORD pos = GetMessagePos();
        // Centred on the message's screen position; TPM_RETURNCMD returns the chosen id, or 0 when
        // dismissed.
        chosen = TrackPopupMenuEx(menu, TPM_CENTERALIGN | TPM_VCENTERALIGN | TPM_RETURNCMD,
                                  static_cast<int16_t>(LOWORD(pos)),
                                  static_cast<int16_t>(HIWORD(pos)), window, nullptr);
        DestroyMenu(menu);
    }
    // The context menu took the lift that ended the hold: the parent still
    // hears of it, as a tap, which by its rules opens nothing.
    if (holdLift && !editor) {
        holdLift = false;
        NotifyTapped();
    }
    // Frees every part after the menu is gone, whether or not anything was chosen.
    if (record->texts)
        for (int i = 0; i < record->count; ++i)
            std::free(record->texts[i]);
    std::free(record->texts);
    std::free(record->ids);
    std::free(record);
    if (chosen > 0)
        PostMessage(Parent(), WM_COMMAND, static_cast<WPARAM>(chosen), 0);
}

int CustomList::OnCommand(int, int code) {
    if (code == EN_CHANGE && Editor())
        SendMessage(Parent(), MSG_LIST_EDITOR_CHANGED, 0, 0);
    return 0;
}

LRESULT CustomList::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case MSG_LIST_CONTEXT_MENU:
            // After the menu the message still goes on to the default handling below.
            ShowContextMenu(reinterpret_cast<ListContextMenu*>(wParam));
            break;
        case WM_VSCROLL:
            OnVScroll(wParam);
            return 0;
        case WM_CHAR:
            // Printable characters go to the owner (the folder list finds by them).
            if (wParam >= 0x20 && wParam != 0x7F)
                SendMessage(Parent(), MSG_LIST_CHAR, wParam, 0);
            // Every character stops here, control characters included.
            return 0;
        case WM_CTLCOLOREDIT: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(255, 255, 255));
            SetBkColor(dc, RGB(86, 181, 250));
            // The brush fills the editor's background, matching the blue set as its text
            // background.
            return reinterpret_cast<LRESULT>(editorBrush);
        }
        default:
            break;
    }
    return CustomControl::OnMessage(message, wParam, lParam);
}
