// File operations counted under the engine's StoreFile seam, over the
// in-memory file system of the tests, so that the figures depend neither on
// the disk nor on the machine's load: writes, bytes, flushes and truncations
// per file role, and the folder's renames and flushes.
#pragma once

#include <cstdio>

#include "MemFs.h"
#include "arkstore/files/StoreFile.h"

namespace benchio {

// Tallies for one file role; bytes adds the requested length of each write, whatever the write
// then returns.
struct Counts {
    long writes = 0, bytes = 0, flushes = 0, truncs = 0;
};

class CountingFiles final : public ark::StoreFileFactory {
public:
    arktest::MemFs fs;
    // Indexed by the role's integer value; Print reads slots 0 to 2 as index, journal and data.
    Counts roles[7];
    long renames = 0, folderFlushes = 0;

    ark::StoreFile* NewFile(ark::FileRole role) override {
        // The wrapper keeps a reference to its role's slot, so Reset reaches files already open
        // and the factory must outlive them; the caller owns the wrapper, which owns the MemFs
        // file.
        return new File(fs.NewFile(role), roles[static_cast<int>(role)]);
    }
    int32_t Exists(const char16_t* p) override { return fs.Exists(p); }
    int32_t Rename(const char16_t* a, const char16_t* b) override {
        ++renames;
        return fs.Rename(a, b);
    }
    int32_t Remove(const char16_t* p) override { return fs.Remove(p); }
    int32_t FlushFolder(const char16_t* p) override {
        ++folderFlushes;
        return fs.FlushFolder(p);
    }

    // Zeroes every slot in place; open files keep counting into the same slots.
    void Reset() {
        for (Counts& c : roles)
            c = Counts();
        renames = folderFlushes = 0;
    }
    long Flushes() const {
        // Sums folder flushes and the flushes of all seven roles, while Print totals only the
        // first three.
        long f = folderFlushes;
        for (const Counts& c : roles)
            f += c.flushes;
        return f;
    }
    // One line: the index, journal and data files' counts, then the totals.
    void Print(const char* what) const {
        const char* names[] = {"index", "journal", "data"};
        // These totals cover only the three printed roles, not all seven slots.
        long w = 0, b = 0, f = 0, t = 0;
        std::printf("%-26s", what);
        for (int i = 0; i < 3; ++i) {
            std::printf(" %s w%ld/%ldB f%ld t%ld |", names[i], roles[i].writes, roles[i].bytes,
                        roles[i].flushes, roles[i].truncs);
            w += roles[i].writes;
            b += roles[i].bytes;
            f += roles[i].flushes;
            t += roles[i].truncs;
        }
        std::printf(" total: %ld writes, %ld bytes, %ld flushes, %ld truncates", w, b, f, t);
        std::printf(", %ld renames, %ld folder flushes\n", renames, folderFlushes);
    }

private:
    class File final : public ark::StoreFile {
    public:
        // f_ is owned and deleted with the wrapper; c_ is a slot of the factory.
        File(ark::StoreFile* file, Counts& counts) : f_(file), c_(counts) {}
        ~File() override { delete f_; }
        int32_t Create(const char16_t* p) override { return f_->Create(p); }
        int32_t Open(const char16_t* p) override { return f_->Open(p); }
        int32_t OpenReadOnly(const char16_t* p) override { return f_->OpenReadOnly(p); }
        void Close() override { f_->Close(); }
        int32_t Read(int32_t o, void* b, int32_t n) override { return f_->Read(o, b, n); }
        int32_t Write(int32_t o, const void* d, int32_t n) override {
            // Counted before forwarding, so a failed write still counts.
            c_.writes++;
            c_.bytes += n;
            return f_->Write(o, d, n);
        }
        int32_t GetSize(int32_t* s) override { return f_->GetSize(s); }
        // Each file flush counts here; folder flushes are counted separately by FlushFolder.
        int32_t Flush() override {
            c_.flushes++;
            return f_->Flush();
        }
        int32_t Truncate(int32_t s) override {
            c_.truncs++;
            return f_->Truncate(s);
        }

    private:
        ark::StoreFile* f_;
        Counts& c_;
    };
};

}  // namespace benchio
