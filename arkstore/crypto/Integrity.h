// The integrity code and the journal's checksum (layouts in FORMAT.md).
//
// The integrity code is BLAKE2b-128 keyed with a key derived from the data
// key, over the header (its varying bytes neutralised), the entries and a
// BLAKE2b-128 digest of each live record's bytes. Whoever lacks the data key
// cannot make a header, index and data file that agree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arkstore/format/DatabaseHeader.h"
#include "arkstore/format/IndexEntry.h"

namespace ark {

inline constexpr int kIntegrityKeySize = 32;
inline constexpr int kDigestSize = 16;

// The integrity key of a data key.
void IntegrityKey(const uint8_t dataKey[56], uint8_t key[kIntegrityKeySize]);

// BLAKE2b-128 of a record's bytes.
void RecordDigest(const void* data, size_t length, uint8_t digest[kDigestSize]);

// Format 3: the page key (the vectors of the data file's pages) and the
// record key (the records' tags) of a data key.
inline constexpr int kPageKeySize = 32;
inline constexpr int kRecordKeySize = 32;
inline constexpr int kTagSize = 16;
void PageKey(const uint8_t dataKey[56], uint8_t key[kPageKeySize]);
// The key callers derive their own values with (DigestWithDataKey):
// BLAKE2b-256 keyed with the data key, of ASCII "Arkstore derivation key".
inline constexpr int32_t kDeriveKeySize = 32;
void DeriveKey(const uint8_t dataKey[56], uint8_t key[kDeriveKeySize]);
void RecordKey(const uint8_t dataKey[56], uint8_t key[kRecordKeySize]);
// A record's tag: BLAKE2b-128 keyed with the record key, of the id, kind and
// length (little-endian) and the content. In format 3 it is the record's
// digest wherever the codes take one.
void RecordTag(const uint8_t key[kRecordKeySize], uint32_t id, uint16_t kind, const void* data,
               int32_t length, uint8_t tag[kTagSize]);

// With kFlagGroupedCodes in the header, both codes are taken over the
// hashes of groups of kGroupEntries entries instead of the entries and
// digests themselves: a writer that keeps the groups' hashes rehashes only
// the groups a save changed.
inline constexpr int kGroupEntries = 256;
struct GroupHash {
    uint8_t entries[32];  // BLAKE2b-256 of the group's entries as stored
    uint8_t digests[32];  // BLAKE2b-256 of the digests of its live entries
};

// The hashes of the count entries from entries (digests[i] belongs to
// entries[i]).
void HashGroup(const IndexEntry* entries, int32_t count, const uint8_t* digests, GroupHash* out);

// The code of header (whatever its integrity, key checksum, journal checksum
// and the journal and switch flags hold), count entries, and the digests of
// the live ones (digests[i] belongs to entries[i]; others are not read); by
// groups when the header's flags say so.
void IntegrityCode(const uint8_t key[kIntegrityKeySize], const DatabaseHeader& header,
                   const IndexEntry* entries, int32_t count, const uint8_t* digests,
                   uint8_t code[16]);

// BLAKE2b-64 of a journal copy: header (journal checksum zero, journal flag
// clear) and its entries, or their groups' hashes.
void JournalChecksum(const DatabaseHeader& header, const IndexEntry* entries, int32_t count,
                     uint8_t checksum[8]);

// The same two codes of a header with kFlagGroupedCodes, from the hashes of
// its groups (groups = count of entries rounded up to whole groups).
void IntegrityCodeOfGroups(const uint8_t key[kIntegrityKeySize], const DatabaseHeader& header,
                           const GroupHash* groups, int32_t count, uint8_t code[16]);
void JournalChecksumOfGroups(const DatabaseHeader& header, const GroupHash* groups, int32_t count,
                             uint8_t checksum[8]);

}  // namespace ark
