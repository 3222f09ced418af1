// Scoped owners for the drawing calls of Gdi.h, so that a context, a
// selection or a saved state is given back on every path out of a block.
//
//   MemoryDC memory(dc);                 // CreateCompatibleDC ... DeleteDC
//   ScopedSelect select(memory, bitmap); // SelectObject ... back to the old one
//   SavedDrawState saved(dc);            // SaveDC ... RestoreDC
//   GdiOwner<HBITMAP> bitmap(Create...); // ... DeleteObject
//
// Destruction runs in reverse order of declaration, which is the order the
// calls need: the selection goes before the context that holds it.
#pragma once

#include <utility>

#include "platform/gfx/Gdi.h"

namespace platform {

// Owns one drawing object made by a Create* call; null is allowed.
template <typename Handle>
class GdiOwner {
public:
    GdiOwner() = default;
    explicit GdiOwner(Handle object) : object_(object) {}
    ~GdiOwner() { Reset(); }
    GdiOwner(GdiOwner&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GdiOwner& operator=(GdiOwner&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    GdiOwner(const GdiOwner&) = delete;
    GdiOwner& operator=(const GdiOwner&) = delete;

    Handle Get() const { return object_; }
    operator Handle() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void Reset(Handle object = nullptr) {
        if (object_)
            DeleteObject(object_);
        object_ = object;
    }

private:
    Handle object_ = nullptr;
};

// A memory context like `reference` (null: like the screen), deleted at
// the end of the scope. Get() is null when none could be made.
class MemoryDC {
public:
    explicit MemoryDC(HDC reference) : dc_(CreateCompatibleDC(reference)) {}
    ~MemoryDC() {
        if (dc_)
            DeleteDC(dc_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    HDC Get() const { return dc_; }
    operator HDC() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HDC dc_;
};

// Selects `object` into `dc` and puts the object it replaced back at the end
// of the scope. Select() swaps in another object without losing the first.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~ScopedSelect() {
        if (old_)
            SelectObject(dc_, old_);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

    void Select(HGDIOBJ object) { SelectObject(dc_, object); }
    // Puts the first object back now; the scope's end then does nothing.
    void Restore() {
        if (old_)
            SelectObject(dc_, old_);
        old_ = nullptr;
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// Saves the context's drawing state (objects, colours, clipping) and
// restores it at the end of the scope.
class SavedDrawState {
public:
    explicit SavedDrawState(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~SavedDrawState() {
        if (saved_)
            RestoreDC(dc_, saved_);
    }
    SavedDrawState(const SavedDrawState&) = delete;
    SavedDrawState& operator=(const SavedDrawState&) = delete;

private:
    HDC dc_;
    int saved_;
};

}  // namespace platform
