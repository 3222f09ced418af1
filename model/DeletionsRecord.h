// The safe's deletions record (record kind 4): what was deleted for good,
// with the stamp of its deletion, so that a merge with a copy that still
// holds it does not bring it back; and the aliases of folders that a merge
// made one. Entries are kept a year.
#pragma once

#include <cstdint>
#include <vector>

#include "model/Identity.h"
#include "model/Stamp.h"

class RecordReader;
class RecordWriter;

struct DeletedObject {
    Identity identity;
    uint8_t kind = 0;  // the record kind it had: 0 card, 1 folder, 2 stored template
    Stamp stamp;       // of the deletion
    bool operator==(const DeletedObject&) const = default;
};

struct FolderAlias {
    Identity alias;     // a folder that became one with...
    Identity survivor;  // ...this one, which is never itself an alias
    bool operator==(const FolderAlias&) const = default;
};

struct DeletionsRecord {
    static constexpr uint64_t kKeepMillis = 365ull * 24 * 60 * 60 * 1000;

    // One entry per identity, ordered by identity.
    std::vector<DeletedObject> deleted;
    // One entry per alias, ordered by alias; no survivor is an alias.
    std::vector<FolderAlias> aliases;

    // False for a body that is not format 3, ends early, counts more than
    // the record holds, or has bytes left over. Entries are put in order as
    // they are read: one per identity (the newest stamp), aliases as
    // AddAlias makes them (so a chain or cycle from elsewhere is resolved).
    bool Read(RecordReader& reader);
    bool Write(RecordWriter& writer) const;

    // Records a deletion; of two for one identity the newer stamp stays.
    void Add(const DeletedObject& object);
    // The deletion of identity, or null.
    const DeletedObject* Find(const Identity& identity) const;
    // Makes alias and survivor one folder. Of the two folders they stand for
    // (each chain followed to its end) the lower identity survives, as a
    // merge picks it, and every alias of the other then points at it: the
    // result never depends on the order the aliases came in. Nothing when
    // both stand for one folder already.
    void AddAlias(const Identity& alias, const Identity& survivor);
    // The folder that identity stands for (itself when it is no alias).
    Identity Resolve(const Identity& identity) const;

    // Drops the deletions stamped more than a year before nowMillis (UTC
    // milliseconds). Aliases carry no stamp and stay.
    void DropExpired(uint64_t nowMillis);
    // Union with another copy's record: per identity the newest stamp, every
    // alias of both.
    void Merge(const DeletionsRecord& other);

    bool operator==(const DeletionsRecord&) const = default;
};
