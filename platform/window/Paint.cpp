// Invalidation and the paint cycle.
//
// Each top-level window keeps its own pixels (a 16-bit surface); children
// draw into their top-level window's surface through a context whose origin
// is their client area and whose clip is the part their ancestors leave
// visible. The screen is composed from the surfaces (WindowManager::Compose),
// so a window covered by another keeps its pixels and needs no repaint when
// it comes forward. Children are drawn after their parent: painting a
// window invalidates the children and higher siblings it painted over.
#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowManager.h"

using platform::Window;
using platform::WindowManager;

namespace {

// The window's rect is taken as its client area, moved to the origin: rect (10,20,110,70) gives
// (0,0,100,50).
RECT ClientRectOf(const Window* w) {
    return RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
}

// The part of w's client area (in its top-level surface's coordinates) that
// its ancestors leave visible.
RECT VisibleInTopLevel(const Window* w) {
    const POINT o = w->OffsetInTopLevel();
    RECT clip = platform::RectOffset(ClientRectOf(w), o.x, o.y);
    // The clip is cut by each ancestor up to and including the top-level window, each moved into
    // surface coordinates. A child partly outside its parent therefore draws only inside it.
    for (const Window* a = w->IsChild() ? w->parent : nullptr; a;
         a = a->IsChild() ? a->parent : nullptr) {
        const POINT ao = a->OffsetInTopLevel();
        clip = platform::RectIntersect(clip, platform::RectOffset(ClientRectOf(a), ao.x, ao.y));
    }
    return clip;
}

// Depth-first, parent before children, so parents paint first. Invisible windows hide their whole
// subtree. A window in the middle of painting is passed over, but its children can still be found.
Window* FirstToPaint(Window* w) {
    if (!(w->style & WS_VISIBLE))
        return nullptr;
    if (!platform::RectEmpty(w->updateRect) && !w->inPaint)
        return w;
    for (Window* c : w->children)
        if (Window* found = FirstToPaint(c))
            return found;
    return nullptr;
}

// Children and higher siblings overlapping `area` (client coordinates of w)
// are drawn again after w.
void InvalidateAbove(Window* w, const RECT& area) {
    auto& wm = WindowManager::Instance();
    for (Window* c : w->children) {
        // Both rects are in w's client coordinates. Area (0,0,50,50) and a child at (40,40,80,80)
        // hit (40,40,50,50), or (0,0,10,10) in the child's coordinates. There is no erase because
        // the child draws over what its parent drew.
        const RECT hit = platform::RectIntersect(area, c->rect);
        if (platform::RectEmpty(hit))
            continue;
        const RECT local = platform::RectOffset(hit, -c->rect.left, -c->rect.top);
        wm.InvalidateClient(c, &local, false);
    }
    if (!w->IsChild())
        return;
    const RECT inParent = platform::RectOffset(area, w->rect.left, w->rect.top);
    auto& siblings = w->parent->children;
    // Later entries lie higher in the z-order, so only visible siblings after w are marked for
    // drawing again.
    bool above = false;
    for (Window* s : siblings) {
        if (s == w) {
            above = true;
            continue;
        }
        if (!above || !(s->style & WS_VISIBLE))
            continue;
        const RECT hit = platform::RectIntersect(inParent, s->rect);
        if (!platform::RectEmpty(hit)) {
            const RECT local = platform::RectOffset(hit, -s->rect.left, -s->rect.top);
            wm.InvalidateClient(s, &local, false);
        }
    }
}

HDC MakeWindowDC(Window* w, const RECT& clientClip) {
    Window* top = w->TopLevel();
    // Without a surface there is nothing to draw into, so no context is made.
    if (!top->surface)
        return nullptr;
    const POINT o = w->OffsetInTopLevel();
    RECT clip =
        platform::RectIntersect(VisibleInTopLevel(w), platform::RectOffset(clientClip, o.x, o.y));
    // Drawing through the context changes the surface that Compose reads, so the screen is marked
    // for composing again.
    WindowManager::Instance().MarkScreenDirty();
    return platform::CreateWindowDC(top->surface.get(), o, clip);
}

}  // namespace

namespace platform {

Window* WindowManager::FindWindowToPaint(HWND filter) const {
    if (filter) {
        Window* w = Live(filter);
        return w && w->IsVisibleOnScreen() && !RectEmpty(w->updateRect) && !w->inPaint ? w
                                                                                       : nullptr;
    }
    // With no filter, top-level windows are tried starting from the last entry of topLevels_.
    for (auto it = topLevels_.rbegin(); it != topLevels_.rend(); ++it)
        if (Window* found = FirstToPaint(*it))
            return found;
    return nullptr;
}

void WindowManager::InvalidateClient(Window* w, const RECT* rect, bool erase) {
    if (!IsLive(w) || w->remoteToken)
        return;
    const RECT client = ClientRectOf(w);
    // Rects are clipped to the client area. The update rect grows as a bounding union, and the
    // erase request sticks until the area is validated.
    const RECT r = rect ? RectIntersect(*rect, client) : client;
    if (RectEmpty(r))
        return;
    w->updateRect = RectUnion(w->updateRect, r);
    if (erase)
        w->eraseNeeded = true;
}

void WindowManager::InvalidateBeneath(Window* w) {
    screenDirty_ = true;
    // The parent repaints and erases what the child covered. w->rect is already in the parent's
    // client coordinates, which InvalidateClient expects.
    if (w->IsChild())
        InvalidateClient(w->parent, &w->rect, true);
}

}  // namespace platform

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    auto& wm = WindowManager::Instance();
    if (!hwnd) {
        // A null window invalidates every window, walked with an explicit stack.
        std::vector<Window*> stack(wm.TopLevels().begin(), wm.TopLevels().end());
        while (!stack.empty()) {
            Window* w = stack.back();
            stack.pop_back();
            wm.InvalidateClient(w, nullptr, erase != FALSE);
            stack.insert(stack.end(), w->children.begin(), w->children.end());
        }
        return TRUE;
    }
    Window* w = wm.Live(hwnd);
    if (!w)
        return FALSE;
    wm.InvalidateClient(w, rect, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w)
        return FALSE;
    // The update rect is cleared only when the rect covers all of it; a partial rect leaves it
    // whole but still returns TRUE.
    if (!rect || (rect->left <= w->updateRect.left && rect->top <= w->updateRect.top &&
                  rect->right >= w->updateRect.right && rect->bottom >= w->updateRect.bottom)) {
        w->updateRect = RECT{};
        w->eraseNeeded = false;
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    if (!w)
        return FALSE;
    if (!platform::RectEmpty(w->updateRect) && w->IsVisibleOnScreen() && !w->inPaint)
        SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL) {
    Window* w = WindowManager::Instance().Live(hwnd);
    if (!w)
        return FALSE;
    if (out)
        *out = w->updateRect;
    return platform::RectEmpty(w->updateRect) ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    auto& wm = WindowManager::Instance();
    Window* w = wm.Live(hwnd);
    if (!w || !ps)
        return nullptr;
    const RECT area = w->updateRect;
    const bool erase = w->eraseNeeded;
    // The update state is cleared before any drawing, so invalidations made while painting are
    // kept for the next WM_PAINT.
    w->updateRect = RECT{};
    w->eraseNeeded = false;
    *ps = PAINTSTRUCT{};
    ps->rcPaint = area;
    HDC dc = MakeWindowDC(w, area);
    ps->hdc = dc;
    if (!dc)
        return nullptr;
    // inPaint keeps FindWindowToPaint and UpdateWindow from painting the window again during
    // WM_ERASEBKGND. It is reset only when the window is still live, because the erase handler may
    // destroy it.
    w->inPaint = true;
    if (erase)
        ps->fErase =
            SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    if (wm.IsLive(w)) {
        w->inPaint = false;
        // Children and higher siblings are marked here, when painting starts, so later loop passes
        // draw them over the parent.
        InvalidateAbove(w, area);
    }
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    // All validation happened in BeginPaint; EndPaint only frees the context.
    if (ps && ps->hdc)
        DeleteDC(ps->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    auto& wm = WindowManager::Instance();
    if (!hwnd) {
        // A null window composes the screen and returns a context over the whole composed bitmap.
        platform::Bitmap* screen = wm.Compose();
        if (!screen)
            return nullptr;
        return platform::CreateWindowDC(screen, POINT{0, 0},
                                        RECT{0, 0, wm.ScreenWidth(), wm.ScreenHeight()});
    }
    Window* w = wm.Live(hwnd);
    if (!w || w->remoteToken)
        return nullptr;
    return MakeWindowDC(w, ClientRectOf(w));
}

int ReleaseDC(HWND, HDC dc) {
    return dc && DeleteDC(dc) ? 1 : 0;
}
