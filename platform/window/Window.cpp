/*
 * Walks a window's parent chain. A window counts as a child only when it has WS_CHILD and a
 * parent; each walk ends at the first window that fails this, its top-level window.
 */
#include "platform/window/Window.h"

#include "platform/Messages.h"
#include "platform/gfx/Bitmap.h"
#include "platform/window/Dialog.h"

namespace platform {

Window::Window() = default;
Window::~Window() = default;

bool Window::IsChild() const {
    // A WS_CHILD window without a parent is treated as top-level by every walk.
    return (style & WS_CHILD) != 0 && parent != nullptr;
}

Window* Window::TopLevel() {
    Window* w = this;
    while (w->IsChild())
        w = w->parent;
    return w;
}

POINT Window::OffsetInTopLevel() const {
    POINT p{0, 0};
    const Window* w = this;
    while (w->IsChild()) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        w = w->parent;
    }
    return p;
}

RECT Window::ScreenRect() const {
    const Window* w = this;
    POINT p{0, 0};
    while (w->IsChild()) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        w = w->parent;
    }
    p.x += w->rect.left;
    p.y += w->rect.top;
    // The origins of the chain plus the top-level window's own origin give the position; the size
    // is this window's own. A child at (5,10) in a top-level window at (0,26) gives (5,36).
    return RECT{p.x, p.y, p.x + (rect.right - rect.left), p.y + (rect.bottom - rect.top)};
}

bool Window::IsVisibleOnScreen() const {
    for (const Window* w = this; w; w = w->IsChild() ? w->parent : nullptr)
        if (!(w->style & WS_VISIBLE))
            return false;
    return true;
}

bool Window::IsEnabledChain() const {
    for (const Window* w = this; w; w = w->IsChild() ? w->parent : nullptr)
        if (w->style & WS_DISABLED)
            return false;
    return true;
}

}  // namespace platform
