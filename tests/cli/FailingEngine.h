// An engine object that passes every call to a real one, except that its
// n-th record write (AddRecord, WriteRecord, DeleteRecord, SetRecordParent)
// fails (for showing that a command is all or nothing; with kArkIoError
// unless told otherwise) and, when given,
// CountFreeEntries answers `freeEntries` (a safe near full without adding
// 32767 records).
#pragma once

#include <memory>

#include "arkstore/Arkstore.h"

namespace clitest {

// Every method goes straight to the owned engine except two groups. The four record writes share
// one countdown. GetExtendedAccess hands out the wrapper below instead of the real extended
// object.
class FailingEngine : public MArkDatabase {
public:
    // failure: what the failing write answers.
    FailingEngine(MArkDatabase* real, int failingWrite, int32_t freeEntries = -1,
                  int32_t failure = kArkIoError)
        : real_(real),
          left_(failingWrite),
          failure_(failure),
          extended_(real->GetExtendedAccess(), freeEntries) {}

    // Opening, creating, passwords, header fields and batching are not counted, so they never fail
    // here.
    int32_t Initialize() override { return real_->Initialize(); }
    int32_t Open(const char16_t* p, uint32_t t) override { return real_->Open(p, t); }
    int32_t Create(const char16_t* p, uint32_t t, const char16_t* n, uint16_t v,
                   int16_t b) override {
        return real_->Create(p, t, n, v, b);
    }
    int32_t HasPassword() override { return real_->HasPassword(); }
    int32_t ChangePassword(const char16_t* o, const char16_t* n) override {
        return real_->ChangePassword(o, n);
    }
    int32_t SetPassword(const char16_t* p) override { return real_->SetPassword(p); }
    int32_t CheckPassword(const char16_t* p) override { return real_->CheckPassword(p); }
    const char16_t* GetName() override { return real_->GetName(); }
    int16_t GetPayloadSize() override { return real_->GetPayloadSize(); }
    uint16_t GetReservedWord() override { return real_->GetReservedWord(); }
    uint16_t GetUserWord() override { return real_->GetUserWord(); }
    uint32_t GetCreationTime() override { return real_->GetCreationTime(); }
    uint32_t GetModificationTime() override { return real_->GetModificationTime(); }
    uint32_t GetReservedLong() override { return real_->GetReservedLong(); }
    int32_t SetUserWord(uint16_t v) override { return real_->SetUserWord(v); }
    void BeginBatch() override { real_->BeginBatch(); }
    int32_t EndBatch() override { return real_->EndBatch(); }
    int32_t FindRecords(uint32_t p, uint32_t* ids, int32_t* c, uint16_t v, uint16_t m,
                        int32_t mode) override {
        return real_->FindRecords(p, ids, c, v, m, mode);
    }
    int32_t GetRecordSize(uint32_t id, int32_t* l) override { return real_->GetRecordSize(id, l); }
    int32_t GetRecordParent(uint32_t id, uint32_t* p) override {
        return real_->GetRecordParent(id, p);
    }
    // Reads are not counted either; only the four writes below move the countdown.
    int32_t ReadRecord(uint32_t id, void* b) override { return real_->ReadRecord(id, b); }
    // One counter serves WriteRecord, AddRecord, DeleteRecord and SetRecordParent. With
    // failingWrite 3, the third of these calls fails, in whatever mix they come. The failing call
    // returns failure_ without reaching the real engine, so nothing of it is stored. Later calls
    // reach the engine again because left_ has gone below zero. With failingWrite 0 or less, the
    // first decrement already goes below zero, so no write fails.
    int32_t WriteRecord(uint32_t id, const void* d, int32_t l) override {
        if (--left_ == 0)
            return failure_;
        return real_->WriteRecord(id, d, l);
    }
    int32_t AddRecord(uint32_t p, const void* d, int32_t l, uint32_t* id, uint16_t k) override {
        if (--left_ == 0)
            return failure_;
        return real_->AddRecord(p, d, l, id, k);
    }
    int32_t DeleteRecord(uint32_t id, int32_t c) override {
        if (--left_ == 0)
            return failure_;
        return real_->DeleteRecord(id, c);
    }
    int32_t SetRecordParent(uint32_t id, uint32_t p) override {
        if (--left_ == 0)
            return failure_;
        return real_->SetRecordParent(id, p);
    }
    // Kind changes pass through uncounted, so they cannot be the failing write.
    int32_t SetRecordKind(uint32_t id, uint16_t k) override { return real_->SetRecordKind(id, k); }
    int32_t GetRecordKind(uint32_t id, uint16_t* k) override { return real_->GetRecordKind(id, k); }
    // This is the real engine's own object, so calls made through it are not seen by the
    // countdown.
    MArkChangeAccess* GetChangeAccess() override { return real_->GetChangeAccess(); }
    // Returning the wrapper is what lets a command see the overridden CountFreeEntries; every
    // other extended call reaches the real object.
    MArkExtendedAccess* GetExtendedAccess() override { return &extended_; }

private:
    // Forwards every extended call to the real engine's extended object, except that it may answer
    // CountFreeEntries itself.
    class Extended : public MArkExtendedAccess {
    public:
        Extended(MArkExtendedAccess* real, int32_t freeEntries)
            : real_(real), freeEntries_(freeEntries) {}
        int32_t SetKeyCost(uint32_t p, uint32_t m) override { return real_->SetKeyCost(p, m); }
        int32_t GetKeyScheme() override { return real_->GetKeyScheme(); }
        int32_t Rekey(const char16_t* p) override { return real_->Rekey(p); }
        void SetClock(uint32_t (*now)(void*), void* c) override { real_->SetClock(now, c); }
        int32_t LastFailure() override { return real_->LastFailure(); }
        void GetCheckReport(ArkCheckReport* r) override { real_->GetCheckReport(r); }
        int32_t IsReadOnly() override { return real_->IsReadOnly(); }
        int32_t OpenReadOnly(const char16_t* p, uint32_t t) override {
            return real_->OpenReadOnly(p, t);
        }
        int32_t WriteReadableCopy(const char16_t* p, const char16_t* w) override {
            return real_->WriteReadableCopy(p, w);
        }
        // A negative freeEntries_ (the default -1) asks the real engine. Zero or more is returned
        // as is, so 0 reports a safe with no free entries.
        int32_t CountFreeEntries() override {
            return freeEntries_ >= 0 ? freeEntries_ : real_->CountFreeEntries();
        }
        int32_t SetFormat(int32_t f) override { return real_->SetFormat(f); }
        int32_t GetFormat() override { return real_->GetFormat(); }
        int32_t GetUnverifiedRecords(uint32_t* ids, int32_t* n) override {
            return real_->GetUnverifiedRecords(ids, n);
        }
        void GetCopies(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) override {
            real_->GetCopies(a, b, c, d);
        }
        int32_t OpenChoosing(const char16_t* p, uint32_t t, int32_t c) override {
            return real_->OpenChoosing(p, t, c);
        }
        int32_t DigestWithDataKey(const void* m, int32_t n, uint8_t* d, int32_t k) override {
            return real_->DigestWithDataKey(m, n, d, k);
        }
        int32_t ReleaseEntries(const uint32_t* ids, int32_t count) override {
            return real_->ReleaseEntries(ids, count);
        }
        uint32_t GetSaveCounter() override { return real_->GetSaveCounter(); }
        int32_t DeferVerification(const uint16_t* kinds, int32_t count) override {
            return real_->DeferVerification(kinds, count);
        }
        int32_t VerifyDeferredRecords() override { return real_->VerifyDeferredRecords(); }
        int32_t ExpectRecords(int32_t records, int64_t bytes) override {
            return real_->ExpectRecords(records, bytes);
        }
        int32_t Relocate(const char16_t* path) override { return real_->Relocate(path); }

    private:
        // Not owned. It points into the engine held by the outer real_, which outlives it:
        // extended_ is declared after real_ and is therefore destroyed first.
        MArkExtendedAccess* real_;
        int32_t freeEntries_;
    };

    // Takes ownership of the engine passed in; that engine is deleted with this wrapper.
    std::unique_ptr<MArkDatabase> real_;
    // Writes still to go up to and including the failing one, decremented before each check.
    int left_;
    // Returned unchanged by the failing write, kArkIoError unless the constructor is given another
    // code.
    int32_t failure_;
    // Built in the constructor from real->GetExtendedAccess(), before real_ is used anywhere else.
    Extended extended_;
};

}  // namespace clitest
