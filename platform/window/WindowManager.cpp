/*
 * Keeps the process-wide window state: the set of live windows, the top-level z-order, registered
 * classes, posted messages, timers, hot keys and a 16-bit screen image. Windows are made by
 * NewWindow and freed by FreeWindow, which first clears every pointer the manager holds to them
 * through ForgetWindow. BringToTop keeps topmost and owned windows above the rest. EnsureSurface
 * gives each top-level its own bitmap, and Compose copies the visible surfaces in z-order onto the
 * screen together with the texts they drew. Z-order changes set screenDirty_, which Compose
 * clears.
 */
#include "platform/window/WindowManager.h"

#include <unistd.h>
#include <algorithm>
#include <cstring>

#include "platform/gfx/Bitmap.h"
#include "platform/system/Clock.h"
#include "platform/window/Dialog.h"
#include "platform/window/Window.h"

namespace platform {

// Only ASCII a to z are folded; every other character passes unchanged, so "Edit" and "EDIT" both
// give "EDIT" but non-ASCII names match only exactly.
std::u16string FoldCase(const std::u16string& s) {
    std::u16string out = s;
    for (auto& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return out;
}

std::u16string ToU16(LPCTSTR s) {
    return s ? std::u16string(s) : std::u16string();
}

// Right and bottom are exclusive, so a zero or negative width or height counts as empty.
bool RectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Disjoint inputs give the all-zero RECT, not an inverted one: {0,0,10,10} and {20,0,30,10} give
// left 20 and right 10, which is empty.
RECT RectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (RectEmpty(r))
        r = RECT{};
    return r;
}

// An empty operand does not stretch the box: {} with {5,5,8,8} gives {5,5,8,8}, not {0,0,8,8}.
RECT RectUnion(const RECT& a, const RECT& b) {
    if (RectEmpty(a))
        return RectEmpty(b) ? RECT{} : b;
    if (RectEmpty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT RectOffset(const RECT& r, int dx, int dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Half-open like RectEmpty: a point on the right or bottom edge is outside.
bool RectContains(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

WindowManager& WindowManager::Instance() {
    static WindowManager* manager = new WindowManager();  // lives until the process ends
    return *manager;
}

WindowManager::WindowManager() {
    processId = static_cast<uint32_t>(getpid());
    // The offset keeps the simulated other program's id different from this process's id.
    foreignProcessId = processId + 100000;
    // Builds the first screen bitmap from the 240×320 field defaults.
    SetScreenSize(screenWidth_, screenHeight_);
}

void WindowManager::Reset() {
    // Free children before parents: walk a snapshot and free everything.
    std::vector<Window*> all(live_.begin(), live_.end());
    for (Window* w : all)
        delete w;
    // The windows were deleted without ForgetWindow, so every container and pointer that could
    // still name them is cleared here instead.
    live_.clear();
    topLevels_.clear();
    classes_.clear();
    queue_.clear();
    timers_.clear();
    hotKeys_.clear();
    quitPosted = false;
    quitCode = 0;
    focus = active = capture = foreign_ = topBar = foreignReturnTo_ = nullptr;
    stylusDown = false;
    std::fill(std::begin(keyDown), std::end(keyDown), false);
    std::fill(std::begin(swallowKeyUp), std::end(swallowKeyUp), false);
    swallowStylusUp = false;
    cursor = nullptr;
    lastMessage = MSG{};
    screenDirty_ = true;
}

void WindowManager::SetScreenSize(int width, int height) {
    // Clamped to at least 1 so Bitmap::Create never gets a zero or negative size; the new bitmap
    // replaces the old one, so nothing is shown until the next Compose.
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
    screen_ = Bitmap::Create(screenWidth_, screenHeight_, 16);
    screenDirty_ = true;
}

int WindowManager::TopBarHeight() const {
    // The shorter side picks the height, so it stays the same after Rotate: 176 gives 22, a 320
    // square gives 35, 480 gives 52, and anything else gives 26 (240×320 gives 26).
    const int shorter = std::min(screenWidth_, screenHeight_);
    if (shorter == 176)
        return 22;
    if (shorter == 320 && screenWidth_ == screenHeight_)
        return 35;
    if (shorter == 480)
        return 52;
    return 26;
}

RECT WindowManager::WorkArea() const {
    return RECT{0, topBar ? TopBarHeight() : 0, screenWidth_, screenHeight_};
}

const WindowClass* WindowManager::FindClass(const std::u16string& name) const {
    auto it = classes_.find(FoldCase(name));
    return it == classes_.end() ? nullptr : it->second.get();
}

Window* WindowManager::NewWindow() {
    Window* w = new Window();
    w->processId = processId;
    live_.insert(w);
    return w;
}

void WindowManager::FreeWindow(Window* w) {
    // A pointer that is not in live_ is ignored, so freeing the same window twice does nothing the
    // second time.
    if (!live_.erase(w))
        return;
    ForgetWindow(w);
    delete w;
}

void WindowManager::ForgetWindow(Window* w) {
    RemoveTopLevel(w);
    if (focus == w)
        focus = nullptr;
    if (active == w)
        active = nullptr;
    if (capture == w)
        capture = nullptr;
    if (foreign_ == w)
        foreign_ = nullptr;
    if (topBar == w)
        topBar = nullptr;
    if (foreignReturnTo_ == w)
        foreignReturnTo_ = nullptr;
    // Remembered focus targets in other windows are cleared too, so no lastFocus points at the
    // freed window.
    for (Window* other : live_)
        if (other->lastFocus == w)
            other->lastFocus = nullptr;
    std::erase_if(timers_, [w](const Timer& t) { return t.hwnd == w; });
    std::erase_if(hotKeys_, [w](const HotKey& k) { return k.hwnd == w; });
    std::erase_if(queue_, [w](const Posted& p) { return p.msg.hwnd == w; });
}

void WindowManager::RemoveTopLevel(Window* w) {
    auto it = std::find(topLevels_.begin(), topLevels_.end(), w);
    if (it != topLevels_.end()) {
        topLevels_.erase(it);
        screenDirty_ = true;
    }
}

void WindowManager::BringToTop(Window* w) {
    // Children are never in topLevels_, so null and child windows are ignored.
    if (!w || w->IsChild())
        return;
    RemoveTopLevel(w);
    // Topmost windows stay above the others.
    auto pos = topLevels_.end();
    // A window that is not topmost goes just below the first topmost one; a topmost window goes to
    // the end. Raising A in [A, B, T], with only T topmost, gives [B, A, T].
    if (!(w->exStyle & WS_EX_TOPMOST)) {
        pos = std::find_if(topLevels_.begin(), topLevels_.end(),
                           [](Window* t) { return (t->exStyle & WS_EX_TOPMOST) != 0; });
    }
    topLevels_.insert(pos, w);
    // Owned windows stay above their owner.
    std::vector<Window*> owned;
    // The owned windows are collected first because the recursive BringToTop changes topLevels_.
    // Each owned window then raises its own owned windows above itself.
    for (Window* t : topLevels_)
        if (t->owner == w)
            owned.push_back(t);
    for (Window* o : owned)
        BringToTop(o);
    screenDirty_ = true;
}

void WindowManager::EnsureSurface(Window* top) {
    // A surface of the same size is reused and keeps its pixels; only a size change makes a new
    // one.
    const int width = std::max<LONG>(1, top->rect.right - top->rect.left);
    const int height = std::max<LONG>(1, top->rect.bottom - top->rect.top);
    if (top->surface && top->surface->Width() == width && top->surface->Height() == height)
        return;
    top->surface = Bitmap::Create(width, height, 16);
    // A new surface starts as what the screen showed there, as a window drawn
    // straight onto the device screen would: a screen that leaves parts of
    // itself unpainted shows what lay beneath, not black.
    if (screen_ && top->surface) {
        const RECT area = RectIntersect(top->rect, RECT{0, 0, screenWidth_, screenHeight_});
        // Offsets are doubled because each 16-bit pixel takes two bytes; only the part of the
        // window that lies on the screen is copied.
        for (int y = area.top; !RectEmpty(area) && y < area.bottom; ++y)
            std::memcpy(top->surface->Row(y - top->rect.top) + (area.left - top->rect.left) * 2,
                        screen_->Row(y) + area.left * 2,
                        static_cast<size_t>(area.right - area.left) * 2);
    }
    // The whole client area is invalidated with erase, so the window paints its new surface.
    InvalidateClient(top, nullptr, true);
}

Bitmap* WindowManager::Compose() {
    if (!screen_)
        return nullptr;
    // Areas that no visible window covers end up as zero bytes.
    std::memset(screen_->Bits(), 0, screen_->ByteSize());
    screen_->TextMarks().clear();
    const RECT screenRect{0, 0, screenWidth_, screenHeight_};
    // Later windows overwrite earlier ones, so the last entry in topLevels_ shows on top.
    for (Window* w : topLevels_) {
        if (!(w->style & WS_VISIBLE) || !w->surface)
            continue;
        const RECT area = RectIntersect(w->rect, screenRect);
        if (RectEmpty(area))
            continue;
        const Bitmap& src = *w->surface;
        for (int y = area.top; y < area.bottom; ++y) {
            const int sy = y - w->rect.top;
            if (sy < 0 || sy >= src.Height())
                continue;
            const int sx0 = area.left - w->rect.left;
            // Limits each row to the surface's width where the window rect is wider than its
            // surface.
            const int count = std::min<int>(area.right - area.left, src.Width() - sx0);
            if (count <= 0)
                continue;
            std::memcpy(screen_->Row(y) + area.left * 2, src.Row(sy) + sx0 * 2,
                        static_cast<size_t>(count) * 2);
        }
        // Texts from windows beneath that this window covers are dropped before its own are added.
        screen_->ForgetTextsIn(area);
        for (const TextMark& mark : src.TextMarks()) {
            TextMark moved{mark.text, RectOffset(mark.rect, w->rect.left, w->rect.top),
                           RectOffset(mark.extent, w->rect.left, w->rect.top),
                           RectOffset(mark.box, w->rect.left, w->rect.top)};
            // A text is kept only if its centre is visible: a mark at {0,0,20,10} in a window at
            // (100,50) has its centre at (110,55).
            const int cx = (moved.rect.left + moved.rect.right) / 2;
            const int cy = (moved.rect.top + moved.rect.bottom) / 2;
            if (RectContains(area, cx, cy))
                screen_->AddTextMark(std::move(moved));
        }
    }
    screenDirty_ = false;
    return screen_.get();
}

void WindowManager::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool front) {
    Posted p;
    p.msg.hwnd = hwnd;
    p.msg.message = message;
    p.msg.wParam = wParam;
    p.msg.lParam = lParam;
    p.msg.time = static_cast<DWORD>(Clock::NowMs());
    p.msg.pt = cursorPos;
    // With front set, the message goes ahead of every pending one.
    if (front)
        queue_.push_front(p);
    else
        queue_.push_back(p);
}

// Returns the earliest due time, or -1 with no timers, matching the nextTimerMs convention of
// IdleHandler.
int64_t WindowManager::NextTimerDue() const {
    int64_t due = -1;
    for (const Timer& t : timers_)
        if (due < 0 || t.due < due)
            due = t.due;
    return due;
}

}  // namespace platform
