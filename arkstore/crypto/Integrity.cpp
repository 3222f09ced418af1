/*
 * Derives purpose keys from a data key, tags and digests records, and computes the integrity code
 * and the journal checksum. Both codes are taken either over the raw entries and live digests or,
 * when the header has kFlagGroupedCodes, over per-group hashes that HashGroup makes and the
 * OfGroups functions combine. IntegrityCode and JournalChecksum choose between the two from the
 * header's flags. Neutral and JournalNeutral blank the header bytes each code must leave out,
 * including the slot the code itself is stored in, so a code can be computed over a header that
 * already holds one.
 */
#include "arkstore/crypto/Integrity.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ark {
namespace {

// The label is hashed as the message, with the 56-byte data key as the BLAKE2b key; each distinct
// label gives an unrelated key from the same data key.
constexpr char kKeyLabel[] = "Arkstore integrity key";

// The header as the code sees it: what changes without the database's
// content changing (the journal's marks, the switch flag and the checksum
// over it) and the code itself are zero.
DatabaseHeader Neutral(const DatabaseHeader& header) {
    DatabaseHeader h = header;
    // Only bytes that change without the content changing are cleared; kFlagGroupedCodes stays in,
    // so flipping that flag changes the code.
    h.flags &= static_cast<uint16_t>(~kFlagJournalComplete);
    h.keyFlags &= static_cast<uint16_t>(~kKeyFlagSwitchPending);
    std::memset(h.keyChecksum, 0, sizeof h.keyChecksum);
    std::memset(h.integrity, 0, sizeof h.integrity);
    std::memset(h.journalChecksum, 0, sizeof h.journalChecksum);
    return h;
}

}  // namespace

void DeriveKey(const uint8_t dataKey[56], uint8_t key[kDeriveKeySize]) {
    // sizeof minus one leaves the NUL out of the hashed label.
    static constexpr char kLabel[] = "Arkstore derivation key";
    crypto_generichash(key, kDeriveKeySize, reinterpret_cast<const uint8_t*>(kLabel),
                       sizeof kLabel - 1, dataKey, 56);
}

void IntegrityKey(const uint8_t dataKey[56], uint8_t key[kIntegrityKeySize]) {
    crypto_generichash(key, kIntegrityKeySize, reinterpret_cast<const uint8_t*>(kKeyLabel),
                       sizeof kKeyLabel - 1, dataKey, 56);
}

void PageKey(const uint8_t dataKey[56], uint8_t key[kPageKeySize]) {
    static constexpr char kLabel[] = "Arkstore page iv";
    crypto_generichash(key, kPageKeySize, reinterpret_cast<const uint8_t*>(kLabel),
                       sizeof kLabel - 1, dataKey, 56);
}

void RecordKey(const uint8_t dataKey[56], uint8_t key[kRecordKeySize]) {
    static constexpr char kLabel[] = "Arkstore record key";
    crypto_generichash(key, kRecordKeySize, reinterpret_cast<const uint8_t*>(kLabel),
                       sizeof kLabel - 1, dataKey, 56);
}

void RecordTag(const uint8_t key[kRecordKeySize], uint32_t id, uint16_t kind, const void* data,
               int32_t length, uint8_t tag[kTagSize]) {
    // The id, kind and length are written little-endian whatever the host's byte order: id
    // 0x01020304 gives 04 03 02 01. Because the length is bound here, a cut or extended record
    // changes the tag.
    const uint8_t head[10] = {
        static_cast<uint8_t>(id),           static_cast<uint8_t>(id >> 8),
        static_cast<uint8_t>(id >> 16),     static_cast<uint8_t>(id >> 24),
        static_cast<uint8_t>(kind),         static_cast<uint8_t>(kind >> 8),
        static_cast<uint8_t>(length),       static_cast<uint8_t>(length >> 8),
        static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    crypto_generichash_state state;
    crypto_generichash_init(&state, key, kRecordKeySize, kTagSize);
    crypto_generichash_update(&state, head, sizeof head);
    // With length 0, data is never read, so an empty record may pass a null pointer.
    if (length > 0)
        crypto_generichash_update(&state, static_cast<const uint8_t*>(data),
                                  static_cast<size_t>(length));
    crypto_generichash_final(&state, tag, kTagSize);
    // The state held the record key, so it is wiped before returning.
    sodium_memzero(&state, sizeof state);
}

void RecordDigest(const void* data, size_t length, uint8_t digest[kDigestSize]) {
    // Unkeyed, so the digest alone proves nothing; only the keyed integrity code that takes it in
    // does.
    crypto_generichash(digest, kDigestSize, static_cast<const uint8_t*>(data), length, nullptr, 0);
}

void HashGroup(const IndexEntry* entries, int32_t count, const uint8_t* digests, GroupHash* out) {
    // The entries are hashed byte for byte as stored, so any field change, deleted entries
    // included, changes this hash.
    crypto_generichash(out->entries, sizeof out->entries, reinterpret_cast<const uint8_t*>(entries),
                       sizeof(IndexEntry) * static_cast<size_t>(count), nullptr, 0);
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, sizeof out->digests);
    for (int32_t i = 0; i < count; ++i) {
        // Only live entries add their digest; a group with none hashes empty input, and digests is
        // then never read.
        if (entries[i].IsLive())
            crypto_generichash_update(&state, digests + kDigestSize * i, kDigestSize);
    }
    crypto_generichash_final(&state, out->digests, sizeof out->digests);
}

namespace {

std::vector<GroupHash> HashGroups(const IndexEntry* entries, int32_t count,
                                  const uint8_t* digests) {
    // The count is rounded up to whole groups: 600 entries give 3 groups of 256, 256 and 88; 0
    // entries give none.
    std::vector<GroupHash> groups(static_cast<size_t>((count + kGroupEntries - 1) / kGroupEntries));
    for (size_t g = 0; g < groups.size(); ++g) {
        const int32_t first = static_cast<int32_t>(g) * kGroupEntries;
        HashGroup(entries + first, std::min(kGroupEntries, count - first),
                  digests != nullptr ? digests + kDigestSize * first : nullptr, &groups[g]);
    }
    return groups;
}

// Unlike Neutral, this keeps the integrity code, key checksum and switch flag, so the journal
// checksum also covers them.
DatabaseHeader JournalNeutral(const DatabaseHeader& header) {
    DatabaseHeader h = header;
    h.flags &= static_cast<uint16_t>(~kFlagJournalComplete);
    std::memset(h.journalChecksum, 0, sizeof h.journalChecksum);
    return h;
}

}  // namespace

void IntegrityCodeOfGroups(const uint8_t key[kIntegrityKeySize], const DatabaseHeader& header,
                           const GroupHash* groups, int32_t count, uint8_t code[16]) {
    crypto_generichash_state state;
    // The groups are fed in order, each as its entries hash then its digests hash, after the
    // neutral header.
    crypto_generichash_init(&state, key, kIntegrityKeySize, 16);
    const DatabaseHeader h = Neutral(header);
    crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(&h), sizeof h);
    for (int32_t g = 0; g < count; ++g) {
        crypto_generichash_update(&state, groups[g].entries, sizeof groups[g].entries);
        crypto_generichash_update(&state, groups[g].digests, sizeof groups[g].digests);
    }
    crypto_generichash_final(&state, code, 16);
    sodium_memzero(&state, sizeof state);
}

void JournalChecksumOfGroups(const DatabaseHeader& header, const GroupHash* groups, int32_t count,
                             uint8_t checksum[8]) {
    const DatabaseHeader h = JournalNeutral(header);
    crypto_generichash_state state;
    // Unkeyed, so anyone can recompute it. It only tells whether a journal copy is whole, not
    // whether the data key made it.
    crypto_generichash_init(&state, nullptr, 0, 8);
    crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(&h), sizeof h);
    for (int32_t g = 0; g < count; ++g)
        crypto_generichash_update(&state, groups[g].entries, sizeof groups[g].entries);
    crypto_generichash_final(&state, checksum, 8);
}

void IntegrityCode(const uint8_t key[kIntegrityKeySize], const DatabaseHeader& header,
                   const IndexEntry* entries, int32_t count, const uint8_t* digests,
                   uint8_t code[16]) {
    // The flat and grouped paths give different codes for the same data; which one applies follows
    // only the header's flag.
    if ((header.flags & kFlagGroupedCodes) != 0) {
        const std::vector<GroupHash> groups = HashGroups(entries, count, digests);
        IntegrityCodeOfGroups(key, header, groups.data(), static_cast<int32_t>(groups.size()),
                              code);
        return;
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, key, kIntegrityKeySize, 16);
    const DatabaseHeader h = Neutral(header);
    crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(&h), sizeof h);
    // The guard keeps an empty index from passing a possibly null entries pointer to the hash.
    if (count > 0) {
        crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(entries),
                                  sizeof(IndexEntry) * static_cast<size_t>(count));
    }
    // Digests come after all entries, in entry order; in the grouped path they are interleaved per
    // group instead.
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].IsLive())
            crypto_generichash_update(&state, digests + kDigestSize * i, kDigestSize);
    }
    crypto_generichash_final(&state, code, 16);
    sodium_memzero(&state, sizeof state);
}

void JournalChecksum(const DatabaseHeader& header, const IndexEntry* entries, int32_t count,
                     uint8_t checksum[8]) {
    if ((header.flags & kFlagGroupedCodes) != 0) {
        // The digests do not count here: only the groups' entry hashes.
        std::vector<GroupHash> groups(
            static_cast<size_t>((count + kGroupEntries - 1) / kGroupEntries));
        for (size_t g = 0; g < groups.size(); ++g) {
            const int32_t first = static_cast<int32_t>(g) * kGroupEntries;
            const int32_t n = std::min(kGroupEntries, count - first);
            crypto_generichash(groups[g].entries, sizeof groups[g].entries,
                               reinterpret_cast<const uint8_t*>(entries + first),
                               sizeof(IndexEntry) * static_cast<size_t>(n), nullptr, 0);
        }
        JournalChecksumOfGroups(header, groups.data(), static_cast<int32_t>(groups.size()),
                                checksum);
        return;
    }
    const DatabaseHeader h = JournalNeutral(header);
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 8);
    crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(&h), sizeof h);
    if (count > 0) {
        crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(entries),
                                  sizeof(IndexEntry) * static_cast<size_t>(count));
    }
    crypto_generichash_final(&state, checksum, 8);
}

}  // namespace ark
