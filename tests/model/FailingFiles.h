// Real files that fail from a chosen write on, for tests that break every
// write of an operation in turn.
#pragma once

#include <cstdint>
#include <memory>

#include "arkstore/Arkstore.h"
#include "arkstore/files/StoreFile.h"

namespace modeltest {

// Files that fail from a chosen write on (every write, truncation,
// flush, rename, removal and folder flush counts), as a full disk or a
// failing card does; with `once`, only that one write fails. Flushes are
// counted but not done: this is about failures, not power losses, and a
// flush of the shared disk would make each round slow.
class FailingFiles final : public ark::StoreFileFactory {
public:
    void Arm(int64_t at, bool once) {
        at_ = at;
        once_ = once;
        count_ = 0;
    }
    int64_t Count() const { return count_; }

    ark::StoreFile* NewFile(ark::FileRole role) override {
        return new File(*this, real_->NewFile(role));
    }
    int32_t Exists(const char16_t* p) override { return real_->Exists(p); }
    int32_t Rename(const char16_t* a, const char16_t* b) override {
        return Fails() ? kArkIoError : real_->Rename(a, b);
    }
    int32_t Remove(const char16_t* p) override { return Fails() ? kArkIoError : real_->Remove(p); }
    int32_t FlushFolder(const char16_t* p) override {
        (void)p;
        return Fails() ? kArkIoError : 0;
    }

private:
    class File final : public ark::StoreFile {
    public:
        File(FailingFiles& owner, ark::StoreFile* file) : owner_(owner), file_(file) {}
        int32_t Create(const char16_t* p) override { return file_->Create(p); }
        int32_t Open(const char16_t* p) override { return file_->Open(p); }
        int32_t OpenReadOnly(const char16_t* p) override { return file_->OpenReadOnly(p); }
        void Close() override { file_->Close(); }
        int32_t Read(int32_t o, void* b, int32_t n) override { return file_->Read(o, b, n); }
        int32_t Write(int32_t o, const void* d, int32_t n) override {
            return owner_.Fails() ? kArkIoError : file_->Write(o, d, n);
        }
        int32_t GetSize(int32_t* size) override { return file_->GetSize(size); }
        int32_t Flush() override { return owner_.Fails() ? kArkIoError : 0; }
        int32_t Truncate(int32_t size) override {
            return owner_.Fails() ? kArkIoError : file_->Truncate(size);
        }

    private:
        FailingFiles& owner_;
        std::unique_ptr<ark::StoreFile> file_;
    };

    bool Fails() {
        ++count_;
        return at_ > 0 && (once_ ? count_ == at_ : count_ >= at_);
    }

    ark::StoreFileFactory* real_ = ark::DefaultFileFactory();
    int64_t at_ = 0;
    bool once_ = false;
    int64_t count_ = 0;
};

}  // namespace modeltest
