// Base of every drawing object a handle can name: bitmaps, brushes, pens,
// fonts and regions.
//
// Handles (HGDIOBJ, HBITMAP, ...) are plain pointers to these objects. The
// layer keeps a set of live objects, so a stale or foreign handle passed to
// any drawing call is refused instead of being followed. An object that is
// still selected into a device context when it is deleted lives on until
// the last context lets go of it; stock objects are never deleted.
#pragma once

#include "platform/Types.h"

namespace platform {

enum class GdiKind { Bitmap, Brush, Pen, Font, Region };

class GdiObject {
public:
    explicit GdiObject(GdiKind kind);
    virtual ~GdiObject();
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    GdiKind Kind() const { return kind_; }

    // True when `object` names a live object (of `kind`, when given).
    static bool IsLive(const GdiObject* object);
    static bool IsLive(const GdiObject* object, GdiKind kind);

    // Stock objects belong to the layer and ignore deletion.
    bool IsStock() const { return stock_; }
    void MarkStock() { stock_ = true; }

    // Selection bookkeeping used by device contexts.
    void AddSelection() { ++selections_; }
    // Drops one selection; destroys the object when it was deleted meanwhile.
    static void ReleaseSelection(GdiObject* object);
    // Deletes now, or once no device context holds the object any more.
    static bool Delete(GdiObject* object);

private:
    GdiKind kind_;
    bool stock_ = false;
    bool deletePending_ = false;
    int selections_ = 0;
};

}  // namespace platform
