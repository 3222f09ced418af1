// Passwords and the key blob.
#include <sodium.h>

#include <cstring>

#include "arkstore/crypto/Integrity.h"
#include "arkstore/crypto/KeyWrap.h"
#include "arkstore/records/ArkDatabase.h"
#include "crypt/Crypt.h"

namespace ark {

int32_t ArkDatabase::HasPassword() {
    return (header_.flags & kFlagHasKeyBlob) != 0 ? 1 : 0;
}

int32_t ArkDatabase::StoreKey(const uint8_t* kek, const uint8_t* dataKey, const uint8_t* check) {
    uint8_t blob[kKeyBlobSize];
    if (!WrapKey(keyCipher_.get(), scheme_, kek, dataKey, check, blob)) {
        Wipe(blob, sizeof blob);
        return kArkNoMemory;
    }
    std::memcpy(header_.keyBlob, blob, sizeof blob);
    Wipe(blob, sizeof blob);
    if (int32_t r = SaveIndex())
        return r;
    header_.flags |= kFlagHasKeyBlob;
    return SaveIndex();
}

// Unwraps the key blob with the password and checks it against the stored
// check value; true (and the data key) only when they agree. *noMemory tells
// a stretch that could not get its memory, which says nothing of the
// password.
bool ArkDatabase::OpenKeyBlob(const char16_t* password, uint8_t* dataKey, bool* noMemory) {
    if (noMemory != nullptr)
        *noMemory = false;
    if (keyCipher_ == nullptr || digest_ == nullptr || password == nullptr)
        return false;
    if (HasPassword() == 0)
        return false;
    uint8_t kek[kKeySize], check[kCheckSize], computed[kCheckSize];
    if (!DeriveKey(keyCipher_.get(), scheme_, password, kek)) {
        Wipe(kek, sizeof kek);
        if (noMemory != nullptr)
            *noMemory = true;
        return false;
    }
    bool ok = UnwrapKey(keyCipher_.get(), scheme_, kek, header_.keyBlob, dataKey, check);
    if (ok) {
        KeyDigest(digest_.get(), dataKey, computed);
        ok = sodium_memcmp(computed, check, kCheckSize) == 0;
    }
    Wipe(kek, sizeof kek);
    Wipe(check, sizeof check);
    Wipe(computed, sizeof computed);
    if (!ok)
        Wipe(dataKey, kKeySize);
    return ok;
}

int32_t ArkDatabase::SetPassword(const char16_t* password) {
    if (keyCipher_ == nullptr || digest_ == nullptr || dataFile_ == nullptr)
        return kArkNotOpen;
    if (int32_t r = WriteAllowed())
        return r;
    if (password == nullptr)
        password = u"";
    const KeyScheme previous = scheme_;
    scheme_ = NewKeyScheme(costPasses_, costMemoryKiB_);
    uint8_t kek[kKeySize], dataKey[kKeySize], check[kCheckSize];
    if (!DeriveKey(keyCipher_.get(), scheme_, password, kek)) {
        scheme_ = previous;
        return kArkNoMemory;
    }
    WriteKeyScheme(scheme_, &header_);
    keyCipher_->GenerateKey(dataKey);
    KeyDigest(digest_.get(), dataKey, check);
    std::memcpy(installedCheck_, check, kCheckSize);
    int32_t r = integrityKey_.Allocate(kIntegrityKeySize) ? 0 : kArkNoMemory;
    if (r == 0) {
        IntegrityKey(dataKey, integrityKey_.data());
        r = StoreKey(kek, dataKey, check);
    }
    if (!SetSchemeKey(dataFile_->cipher(), scheme_, dataKey) && r == 0)
        r = kArkNoMemory;
    if (!InstallFormatKeys(dataKey) && r == 0)
        r = kArkNoMemory;
    dataFile_->Forget();
    unlocked_ = checked_ = true;
    Wipe(kek, sizeof kek);
    Wipe(dataKey, sizeof dataKey);
    Wipe(check, sizeof check);
    return r;
}

// Puts the other copy's key fields (0x64..0xD3) in place of those in use,
// and those in use into the other copy; false when the swapped-in fields
// are not a key scheme after all.
bool ArkDatabase::SwapKeyFields() {
    uint8_t* fields = reinterpret_cast<uint8_t*>(&header_) + kKeyFieldsOffset;
    for (size_t i = 0; i < sizeof otherKeyFields_; ++i)
        std::swap(fields[i], otherKeyFields_[i]);
    return ReadKeyScheme(header_, &scheme_);
}

// Unwraps with the key fields in use and, when they refuse the password and
// the other copy differs, with the other copy's. A wrong password costs one
// stretch, or two exactly when the copies differ.
bool ArkDatabase::UnwrapEitherCopy(const char16_t* password, uint8_t* dataKey, bool* noMemory,
                                   bool* usedOther) {
    *usedOther = false;
    if (OpenKeyBlob(password, dataKey, noMemory))
        return true;
    // Only the integrity code can vouch for the other copy: never once the
    // database passed its check, nor in the first scheme, which has none.
    if (*noMemory || !hasOtherKeyFields_ || checked_ || scheme_.version != kSchemeCurrent)
        return false;
    const KeyScheme inUse = scheme_;
    if (SwapKeyFields() && scheme_.version == kSchemeCurrent &&
        OpenKeyBlob(password, dataKey, noMemory)) {
        *usedOther = true;
        return true;
    }
    (void)SwapKeyFields();
    scheme_ = inUse;
    return false;
}

// The password opened only the other copy's key fields, and the integrity
// code vouches for the copy in use, which refused it: a password those
// fields no longer take. Everything goes back to before the unlock.
void ArkDatabase::ForgetStaleUnlock(const Deferred& before) {
    (void)SwapKeyFields();
    deferred_ = before;
    hasOtherKeyFields_ = true;
    usingOtherKeyFields_ = staleKeyFields_ = false;
    unlocked_ = false;
    integrityKey_.Reset();
    recordKey_.Reset();
    deriveKey_.Reset();
    dataFile_->cipher()->ClearKey();
    dataFile_->Forget();
    Wipe(installedCheck_, sizeof installedCheck_);
    report_ = {};
}

int32_t ArkDatabase::CheckPassword(const char16_t* password) {
    lastFailure_ = 0;
    uint8_t dataKey[kKeySize];
    bool noMemory = false, usedOther = false;
    if (dataFile_ == nullptr || !UnwrapEitherCopy(password, dataKey, &noMemory, &usedOther)) {
        // Damaged key fields refuse every password: say that it is the file.
        // A stretch without memory says nothing of the password.
        if (noMemory)
            lastFailure_ = kArkNoMemory;
        else if (!deferred_.keyFieldsOk)
            lastFailure_ = kArkDamaged;
        return 0;
    }
    const Deferred before = deferred_;
    if (usedOther) {
        // The other copy opened: it is used from now on (and written into
        // both files when the database settles), unless the integrity code
        // vouches for the copy that refused the password (see RunCheck).
        hasOtherKeyFields_ = false;
        usingOtherKeyFields_ = true;
        KeyChecksum(header_, header_.keyChecksum);
        deferred_.keyFieldsOk = true;
        deferred_.keyFieldsRepaired = true;
    }
    uint8_t check[kCheckSize];
    KeyDigest(digest_.get(), dataKey, check);
    // The key in use already passed the check.
    if (checked_ && sodium_memcmp(check, installedCheck_, kCheckSize) == 0) {
        Wipe(dataKey, sizeof dataKey);
        Wipe(check, sizeof check);
        return 1;
    }
    bool installed =
        SetSchemeKey(dataFile_->cipher(), scheme_, dataKey) && InstallFormatKeys(dataKey);
    // The check deciphers on two cores: the helper cipher gets the key too
    // (scheme 2 only: the first scheme would stretch it a second time).
    helperKeyed_ = installed && scheme_.version == kSchemeCurrent &&
                   dataFile_->helperCipher() != nullptr &&
                   dataFile_->helperCipher()->SetKey(dataKey) == kCryptOk;
    dataFile_->Forget();
    if (installed && scheme_.version == kSchemeCurrent) {
        installed = integrityKey_.Allocate(kIntegrityKeySize);
        if (installed)
            IntegrityKey(dataKey, integrityKey_.data());
    }
    std::memcpy(installedCheck_, check, kCheckSize);
    Wipe(dataKey, sizeof dataKey);
    Wipe(check, sizeof check);
    if (!installed) {
        lastFailure_ = kArkNoMemory;
        return 0;
    }
    unlocked_ = true;
    RunCheck();
    if (staleKeyFields_) {
        ForgetStaleUnlock(before);
        return 0;
    }
    checked_ = true;
    if ((report_.problems & ~kArkProblemsRepaired) != 0) {
        readOnly_ = true;
    } else if (!readOnlyOpen_) {
        if (int32_t r = Settle()) {
            readOnly_ = true;
            lastFailure_ = r;
        }
    }
    usingOtherKeyFields_ = false;
    return 1;
}

int32_t ArkDatabase::ChangePassword(const char16_t* oldPassword, const char16_t* newPassword) {
    // The old password is verified: re-wrapping what a
    // wrong password unwraps would store a garbage key and lose every record.
    if (int32_t r = WriteAllowed())
        return r;
    uint8_t dataKey[kKeySize], check[kCheckSize], kek[kKeySize];
    if (!OpenKeyBlob(oldPassword, dataKey, nullptr))
        return kArkNotFound;
    if (newPassword == nullptr)
        newPassword = u"";
    // The data key stays, so the data file's scheme stays. (Rekey changes the
    // data key and the salt too.)
    // The salt stays: it names this database (a journal copy is recognised by
    // it); the cost is this object's.
    KeyScheme next = scheme_;
    if (next.version == kSchemeCurrent) {
        next.passes = costPasses_;
        next.memoryKiB = costMemoryKiB_;
    }
    KeyDigest(digest_.get(), dataKey, check);
    int32_t r = kArkNoMemory;
    if (DeriveKey(keyCipher_.get(), next, newPassword, kek)) {
        const DatabaseHeader before = header_;
        const KeyScheme previous = scheme_;
        scheme_ = next;
        WriteKeyScheme(scheme_, &header_);
        r = StoreKey(kek, dataKey, check);
        if (r != 0 && std::memcmp(header_.keyBlob, before.keyBlob, kKeyBlobSize) != 0) {
            // The header in memory goes back to the last one saved whole (a
            // journal marked complete may still carry the new one to disk).
            std::memcpy(header_.keyBlob, before.keyBlob, kKeyBlobSize);
            scheme_ = previous;
            WriteKeyScheme(scheme_, &header_);
        }
    }
    Wipe(dataKey, sizeof dataKey);
    Wipe(check, sizeof check);
    Wipe(kek, sizeof kek);
    return r;
}

int32_t ArkDatabase::SetKeyCost(uint32_t passes, uint32_t memoryKiB) {
    if (!CostAllowed(passes, memoryKiB))
        return kArkOpenFailed;
    costPasses_ = passes;
    costMemoryKiB_ = memoryKiB;
    return 0;
}

int32_t ArkDatabase::GetKeyScheme() {
    if (!open_ || HasPassword() == 0)
        return 0;
    return scheme_.version;
}

}  // namespace ark
