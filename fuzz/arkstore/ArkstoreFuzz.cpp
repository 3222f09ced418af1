// libFuzzer target: opens arbitrary index, journal and data files, walks
// every entry and record, then writes, adds and deletes on top of them. A
// damaged file may give errors, never a crash, a hang or an overrun.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ArkstoreFuzz.h"
#include "arkstore/records/ArkDatabase.h"
#include "crypt/CryptTesting.h"

namespace {

void Walk(ark::ArkDatabase& db) {
    int32_t count = 0;
    MArkChangeAccess* access = db.GetChangeAccess();
    access->FindRecordsByFlags(nullptr, &count, 0, 0, 0);
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    if (count > 0)
        access->FindRecordsByFlags(ids.data(), &count, 0, 0, 0);
    for (uint32_t id : ids) {
        int32_t length = 0;
        uint32_t parent = 0;
        uint16_t kind = 0, flags = 0;
        db.GetRecordParent(id, &parent);
        db.GetRecordKind(id, &kind);
        access->GetRecordFlags(id, &flags);
        access->GetRecordTime(id);
        if (db.GetRecordSize(id, &length) != 0 || length < 0 || length > (1 << 20))
            continue;
        std::vector<uint8_t> buffer(static_cast<size_t>(length));
        db.ReadRecord(id, buffer.data());
    }
    db.FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool cheap = (CryptTestingUseCheapLegacyStretch(1), true);
    (void)cheap;
    arktest::Disk disk;
    if (!arkfuzz::Split(data, size, &disk))
        return 0;
    // The key stretch's cost is the header's: keep it cheap, so that the
    // fuzzer explores the readers rather than waiting on Argon2id.
    for (const char16_t* name : {u"/f.ind", u"/f.tmp"}) {
        arktest::Bytes& file = disk[name];
        if (file.size() >= ark::kHeaderSize) {
            ark::DatabaseHeader h;
            std::memcpy(&h, file.data(), sizeof h);
            h.stretchPasses = std::min<uint32_t>(h.stretchPasses, 1);
            h.stretchMemoryKiB = std::min<uint32_t>(h.stretchMemoryKiB, 64);
            std::memcpy(file.data(), &h, sizeof h);
        }
    }
    arktest::MemFs fs(disk);
    ark::ArkDatabase db(&fs);
    if (db.Initialize() != 0 || db.Open(u"/f", arkfuzz::kType) != 0)
        return 0;
    db.GetName();
    // Kind 1 is checked when read, as the program's history is.
    const uint16_t deferred[] = {1};
    db.DeferVerification(deferred, 1);
    db.CheckPassword(u"fuzz");
    Walk(db);
    db.VerifyDeferredRecords();
    // A damaged database is read-only: what a repair would copy out of it.
    if (db.IsReadOnly() != 0 && db.SetKeyCost(1, 8) == 0)
        db.WriteReadableCopy(u"/copy", u"fuzz");

    int32_t count = 0;
    db.FindRecords(0xFFFFFFFF, nullptr, &count, 0, 0, 0);
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    if (count > 0)
        db.FindRecords(0xFFFFFFFF, ids.data(), &count, 0, 0, 0);
    const std::vector<uint8_t> text(700, 0x5A);
    if (!ids.empty()) {
        db.WriteRecord(ids.front(), text.data(), 700);
        db.WriteRecord(ids.back(), text.data(), 3);
        db.DeleteRecord(ids.front(), 1);
    }
    uint32_t id = 0;
    db.AddRecord(0, text.data(), 300, &id, 0);
    Walk(db);
    return 0;
}
