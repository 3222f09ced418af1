/*
 * Finds a resource, in the given language module or else in the program's own, and takes one
 * record or one template name out of its bytes. Find returns a pointer into the loaded resource
 * together with its size. LoadResourceRecord copies the chosen record into the reader, while
 * LoadTemplateName walks the name list in place.
 */
#include "model/RecordResources.h"

#include "model/RecordReader.h"
#include "platform/resources/Resources.h"

namespace {

struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

bool Find(HMODULE language, uint16_t id, LPCTSTR type, Bytes& out) {
    HMODULE module = language;
    HRSRC found = language ? FindResource(language, MAKEINTRESOURCE(id), type) : nullptr;
    if (!found) {
        // A null name gives the handle of the running program's own module.
        module = GetModuleHandle(nullptr);
        found = FindResource(module, MAKEINTRESOURCE(id), type);
    }
    if (!found)
        return false;
    out.data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    out.size = SizeofResource(module, found);
    return out.data != nullptr;
}

uint16_t U16At(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b.data[at] | (b.data[at + 1] << 8));
}

}  // namespace

bool LoadResourceRecord(HMODULE language, uint16_t resourceId, size_t index, RecordReader& reader) {
    Bytes r;
    if (!Find(language, resourceId, u"RECORDS", r) || r.size < 4)
        return false;
    const size_t table = U16At(r, 0);
    // Requires index + 2 table entries after the table offset. For a 100-byte resource with the
    // table at 90 there are 5 entries, so index 3 is the highest allowed.
    if (table > r.size || (r.size - table) / 2 < index + 2)
        return false;
    // The table entries are read byte by byte: the table may start at an odd offset.
    const size_t start = U16At(r, table + 2 * index);
    const size_t end = U16At(r, table + 2 * index + 2);
    if (start > end || end > r.size)
        return false;
    reader.Assign(r.data + start, end - start);
    return true;
}

bool LoadTemplateName(HMODULE language, uint16_t resourceId, size_t index, std::u16string& name) {
    Bytes r;
    if (!Find(language, resourceId, RT_RCDATA, r))
        return false;
    size_t at = 0;
    // Each pass reads one name up to its NUL. Running out of bytes at any point means the index
    // lies past the list.
    for (size_t i = 0;; ++i) {
        std::u16string entry;
        for (;;) {
            if (r.size - at < 2)
                return false;
            const char16_t c = U16At(r, at);
            at += 2;
            if (c == u'\0')
                break;
            entry.push_back(c);
        }
        if (entry.empty())
            return false;  // end of the list
        if (i == index) {
            name = std::move(entry);
            return true;
        }
        if (r.size - at < 2)
            return false;
        at += 2;  // the unread icon word
    }
}
