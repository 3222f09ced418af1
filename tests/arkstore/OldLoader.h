// A reader of a database written from the plain journal rules alone, as a
// build that knows nothing of the mirror would read it: the journal is the
// index when it is at least 240 bytes and its flags bit 0 is set, otherwise
// the index file is; then every live record is read along its chain. It
// checks nothing else (no checksum, no integrity code), so it shows what
// such a build would make of the files.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "TestDb.h"

namespace arktest {

struct OldRecord {
    uint32_t parent = 0;
    uint16_t kind = 0;
    Bytes data;
    bool operator==(const OldRecord&) const = default;
};
using OldState = std::map<uint32_t, OldRecord>;

// The live records as the old rules read them; nullopt when they cannot
// (no index, a wrong password, an entry count the source does not hold).
inline std::optional<OldState> LoadTheOldWay(const Disk& disk, const char16_t* password) {
    auto ind = disk.find(kInd), tmp = disk.find(kTmp), dat = disk.find(kDat);
    if (ind == disk.end() || dat == disk.end())
        return std::nullopt;
    const Bytes* source = &ind->second;
    if (tmp != disk.end() && tmp->second.size() >= 240 && (tmp->second[0x4C] & 1) != 0)
        source = &tmp->second;
    if (source->size() < 240)
        return std::nullopt;
    const ark::DatabaseHeader h = HeaderOf(*source);
    if (h.entryCount < 0 || source->size() < static_cast<size_t>(ark::EntryOffset(h.entryCount)))
        return std::nullopt;
    MemFs fs(disk);
    ark::EncryptedPageFile file(fs.NewFile(ark::FileRole::kData), CreateCryptAlgorithm(1, 1, 56));
    if (!InstallDataKey(*source, password, file.cipher()) || file.Open(kDat.c_str()) != 0)
        return std::nullopt;
    OldState state;
    const int32_t blockSize = 4 + h.payloadSize;
    for (int32_t i = 0; i < h.entryCount; ++i) {
        const ark::IndexEntry e = EntryOf(*source, i);
        if (!e.IsLive() || e.id == 0)
            continue;
        OldRecord r{e.parent, e.kind, {}};
        Bytes block(static_cast<size_t>(blockSize));
        int32_t at = e.firstBlock;
        for (int hops = 0; static_cast<int32_t>(r.data.size()) < e.length; ++hops) {
            if (at < 0 || hops > 100000 || file.Read(at, block.data(), blockSize) != 0)
                return std::nullopt;
            r.data.insert(r.data.end(), block.begin() + 4, block.end());
            std::memcpy(&at, block.data(), 4);
        }
        r.data.resize(static_cast<size_t>(e.length));
        state[e.id] = std::move(r);
    }
    return state;
}

}  // namespace arktest
