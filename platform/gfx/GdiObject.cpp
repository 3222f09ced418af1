/*
 * Keeps every constructed drawing object in one process-wide set, so handle arguments can be
 * checked before they are followed. The constructor adds the object to the set and the destructor
 * removes it, so IsLive is true only for objects not yet destroyed. Delete and ReleaseSelection
 * share the selection count and the pending flag: deleting a selected object only marks it, and
 * the last release destroys it.
 */
#include "platform/gfx/GdiObject.h"

#include <unordered_set>

namespace platform {
namespace {

std::unordered_set<const GdiObject*>& LiveObjects() {
    static std::unordered_set<const GdiObject*> live;
    return live;
}

}  // namespace

GdiObject::GdiObject(GdiKind kind) : kind_(kind) {
    LiveObjects().insert(this);
}

GdiObject::~GdiObject() {
    LiveObjects().erase(this);
}

bool GdiObject::IsLive(const GdiObject* object) {
    return object != nullptr && LiveObjects().count(object) != 0;
}

bool GdiObject::IsLive(const GdiObject* object, GdiKind kind) {
    return IsLive(object) && object->kind_ == kind;
}

void GdiObject::ReleaseSelection(GdiObject* object) {
    if (!IsLive(object))
        return;
    if (object->selections_ > 0)
        --object->selections_;
    // An object reaches this delete only if Delete was called while it was selected. Its
    // destructor then removes it from the live set.
    if (object->selections_ == 0 && object->deletePending_)
        delete object;
}

bool GdiObject::Delete(GdiObject* object) {
    if (!IsLive(object))
        return false;
    // Stock objects report success and are never destroyed.
    if (object->stock_)
        return true;
    if (object->selections_ > 0) {
        object->deletePending_ = true;
        return true;
    }
    delete object;
    return true;
}

}  // namespace platform
