// arkstore_iocount: the file operations of one durable update and one insert
// at 1,000 and 10,000 records of 300 bytes, counted under the StoreFile seam
// (over MemFs, so the figures do not depend on the disk or the machine load).
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "MemFs.h"
#include "arkstore/records/ArkDatabase.h"

namespace {

using arktest::MemFs;

struct Counts {
    long writes = 0, bytes = 0, flushes = 0, truncs = 0;
};
Counts g[7];
class Counting final : public ark::StoreFile {
public:
    Counting(ark::StoreFile* f, int role) : f_(f), r_(role) {}
    ~Counting() override { delete f_; }
    int32_t Create(const char16_t* p) override { return f_->Create(p); }
    int32_t Open(const char16_t* p) override { return f_->Open(p); }
    int32_t OpenReadOnly(const char16_t* p) override { return f_->OpenReadOnly(p); }
    void Close() override { f_->Close(); }
    int32_t Read(int32_t o, void* b, int32_t n) override { return f_->Read(o, b, n); }
    int32_t Write(int32_t o, const void* d, int32_t n) override {
        g[r_].writes++;
        g[r_].bytes += n;
        return f_->Write(o, d, n);
    }
    int32_t GetSize(int32_t* s) override { return f_->GetSize(s); }
    int32_t Flush() override {
        g[r_].flushes++;
        return f_->Flush();
    }
    int32_t Truncate(int32_t s) override {
        g[r_].truncs++;
        return f_->Truncate(s);
    }

private:
    ark::StoreFile* f_;
    int r_;
};
class Factory final : public ark::StoreFileFactory {
public:
    MemFs fs;
    ark::StoreFile* NewFile(ark::FileRole role) override {
        return new Counting(fs.NewFile(role), (int)role);
    }
    int32_t Exists(const char16_t* p) override { return fs.Exists(p); }
    int32_t Rename(const char16_t* a, const char16_t* b) override { return fs.Rename(a, b); }
    int32_t Remove(const char16_t* p) override { return fs.Remove(p); }
    int32_t FlushFolder(const char16_t* p) override { return fs.FlushFolder(p); }
};
void Report(const char* what) {
    const char* names[] = {"index", "journal", "data"};
    long w = 0, b = 0, f = 0, t = 0;
    printf("%-26s", what);
    for (int i = 0; i < 3; ++i) {
        printf(" %s w%ld/%ldB f%ld t%ld |", names[i], g[i].writes, g[i].bytes, g[i].flushes,
               g[i].truncs);
        w += g[i].writes;
        b += g[i].bytes;
        f += g[i].flushes;
        t += g[i].truncs;
    }
    printf(" total: %ld writes, %ld bytes, %ld flushes, %ld truncates\n", w, b, f, t);
    for (auto& c : g)
        c = Counts();
}
}  // namespace

int main() {
    for (int n : {1000, 10000}) {
        Factory fac;
        ark::ArkDatabase db(&fac);
        db.Initialize();
        db.Create(u"/b", 1, u"B", 1, 256);
        db.SetKeyCost(1, 8);
        db.SetPassword(u"pw");
        std::vector<uint8_t> data(300, 7);
        std::vector<uint32_t> ids;
        db.BeginBatch();
        for (int i = 0; i < n; ++i) {
            uint32_t id = 0;
            db.AddRecord(0, data.data(), 300, &id, 0);
            ids.push_back(id);
        }
        db.EndBatch();
        for (auto& c : g)
            c = Counts();
        printf("== %d records\n", n);
        uint32_t id = 0;
        db.AddRecord(0, data.data(), 300, &id, 0);
        Report("insert (file grows)");
        for (int i = 0; i < 10; ++i)
            db.WriteRecord(ids[i * 7], data.data(), 300);
        for (auto& c : g)
            c = Counts();
        db.WriteRecord(ids[n / 2], data.data(), 300);
        Report("update (300 B)");
        id = 0;
        db.AddRecord(0, data.data(), 300, &id, 0);
        Report("insert (reuses a holder)");
    }
}
