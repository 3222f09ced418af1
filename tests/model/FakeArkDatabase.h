// An in-memory stand-in for the engine: live and deleted records with
// parents, kinds and times, cascade deletes, and switches that make the
// next writes fail. Enough of the engine's contract for the model's tests.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "arkstore/Arkstore.h"

struct FakeRecord {
    uint32_t parent = 0;
    uint16_t kind = 0;
    bool deleted = false;
    uint32_t time = 0;
    std::vector<uint8_t> data;
};

// The records of one fake safe; survives the engine objects that open it,
// like the files on disk survive a re-open.
struct FakeStore {
    std::map<uint32_t, FakeRecord> records;
    uint32_t nextId = 65536;
    uint32_t clock = 1000;
    bool exists = false;
    int failAdds = 0;    // the next n AddRecord calls fail
    int failWrites = 0;  // the next n WriteRecord calls fail
    int failDeletes = 0;

    // Damage the fake engine plays (through its extension interface, which
    // it offers only when `extended` is set).
    bool extended = false;
    int32_t openResult = 0;   // Open fails with this result...
    int32_t openFailure = 0;  // ...and LastFailure tells this
    int32_t passwordFailure =
        0;                    // CheckPassword refuses every password, and LastFailure tells this
    ArkCheckReport report{};  // what the check after the unlock found
    bool readOnly = false;    // writes give kArkReadOnly
    // What GetFormat tells while the safe is open; 0 before Create: the
    // format asked through SetFormat (an extended fake), else 2.
    int32_t format = 0;
    std::set<uint32_t> unreadable;              // ReadRecord fails for these
    int writes = 0;                             // writes that changed the store
    std::map<uint32_t, int32_t> claimedLength;  // GetRecordSize answers these lengths
    int32_t claimedCount = -1;                  // FindRecords counts this many when >= 0

    // The last readable copy: what its files at copyPath hold. A fake that
    // opens copyPath + ".ind" holding kFakeCopyMark takes it over.
    std::u16string copyPath;
    std::map<uint32_t, FakeRecord> copy;
};

// What the fake writes into the files of a readable copy.
inline constexpr const char* kFakeCopyMark = "fake readable copy";

class FakeArkDatabase final : public MArkDatabase, public MArkExtendedAccess {
public:
    explicit FakeArkDatabase(FakeStore& store) : store_(store) {}

    int32_t Initialize() override { return 0; }
    int32_t Open(const char16_t*, uint32_t typeId) override;
    int32_t Create(const char16_t*, uint32_t typeId, const char16_t*, uint16_t, int16_t) override;
    int32_t HasPassword() override { return 1; }
    int32_t ChangePassword(const char16_t*, const char16_t*) override {
        return open_ ? 0 : kArkNotOpen;
    }
    int32_t SetPassword(const char16_t*) override {
        unlocked_ = open_;
        return open_ ? 0 : kArkNotOpen;
    }
    int32_t CheckPassword(const char16_t* password) override;
    const char16_t* GetName() override { return u"Safe"; }
    int16_t GetPayloadSize() override { return 252; }
    uint16_t GetReservedWord() override { return 0; }
    uint16_t GetUserWord() override { return 0; }
    uint32_t GetCreationTime() override { return 0; }
    uint32_t GetModificationTime() override { return 0; }
    uint32_t GetReservedLong() override { return 0; }
    int32_t SetUserWord(uint16_t) override { return 0; }
    void BeginBatch() override {}
    int32_t EndBatch() override { return 0; }
    int32_t FindRecords(uint32_t parent, uint32_t* ids, int32_t* count, uint16_t value,
                        uint16_t mask, int32_t mode) override;
    int32_t GetRecordSize(uint32_t id, int32_t* length) override;
    int32_t GetRecordParent(uint32_t id, uint32_t* parent) override;
    int32_t ReadRecord(uint32_t id, void* buffer) override;
    int32_t WriteRecord(uint32_t id, const void* data, int32_t length) override;
    int32_t AddRecord(uint32_t parent, const void* data, int32_t length, uint32_t* id,
                      uint16_t kind) override;
    int32_t DeleteRecord(uint32_t id, int32_t cascade) override;
    int32_t SetRecordParent(uint32_t id, uint32_t parent) override;
    int32_t SetRecordKind(uint32_t id, uint16_t kind) override;
    int32_t GetRecordKind(uint32_t id, uint16_t* kind) override;
    MArkChangeAccess* GetChangeAccess() override { return nullptr; }
    MArkExtendedAccess* GetExtendedAccess() override { return store_.extended ? this : nullptr; }

    int32_t SetKeyCost(uint32_t, uint32_t) override { return 0; }
    int32_t GetKeyScheme() override { return open_ ? 2 : 0; }
    int32_t Rekey(const char16_t*) override { return Refused() ? kArkReadOnly : 0; }
    void SetClock(uint32_t (*)(void*), void*) override {}
    int32_t LastFailure() override { return lastFailure_; }
    void GetCheckReport(ArkCheckReport* report) override;
    int32_t IsReadOnly() override { return unlocked_ && store_.readOnly ? 1 : 0; }
    int32_t OpenReadOnly(const char16_t* path, uint32_t typeId) override {
        return Open(path, typeId);
    }
    int32_t WriteReadableCopy(const char16_t* path, const char16_t* password) override;
    int32_t CountFreeEntries() override {
        return open_ ? 32767 - static_cast<int32_t>(store_.records.size()) : 0;
    }
    int32_t SetFormat(int32_t format) override {
        createFormat_ = format;
        return 0;
    }
    int32_t GetFormat() override { return open_ ? (store_.format != 0 ? store_.format : 2) : 0; }
    int32_t GetUnverifiedRecords(uint32_t*, int32_t* count) override {
        *count = 0;
        return 0;
    }
    void GetCopies(uint32_t*, uint32_t*, uint32_t*, uint32_t*) override {}
    int32_t OpenChoosing(const char16_t* path, uint32_t typeId, int32_t) override {
        return Open(path, typeId);
    }
    // A stand-in for the data key: the same for every object of one store.
    int32_t DigestWithDataKey(const void* message, int32_t length, uint8_t* digest,
                              int32_t digestLength) override;
    // Deleted records whose entries are given up are forgotten.
    int32_t ReleaseEntries(const uint32_t* ids, int32_t count) override;
    uint32_t GetSaveCounter() override { return 0; }
    int32_t DeferVerification(const uint16_t*, int32_t) override { return 0; }
    int32_t VerifyDeferredRecords() override { return 0; }
    int32_t ExpectRecords(int32_t, int64_t) override { return 0; }
    // The fake keeps no files: a switch of files reopens it.
    int32_t Relocate(const char16_t*) override { return kArkNotOpen; }

private:
    FakeRecord* Live(uint32_t id);
    // A write while the store plays a read-only safe.
    bool Refused();

    FakeStore& store_;
    bool open_ = false;
    // The fake keeps its records as they are given, in either format; the
    // model's tests choose format 3 by setting it (the default stays 2).
    int createFormat_ = 2;
    bool unlocked_ = false;
    int32_t lastFailure_ = 0;
};

// The password every fake safe accepts.
inline constexpr const char16_t* kFakePassword = u"secret";
