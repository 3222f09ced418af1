// The model's loading over an engine that serves arbitrary records: kinds,
// parents, record bytes and the lengths the engine claims for them (up to
// 2 GiB) come from the input. Loading must neither crash nor allocate by a
// length it has not checked, and every live record is either shown (as a
// folder, a card or a template) or counted as not shown.
//
// Input: records back to back, each a header of 8 bytes (kind selector,
// parent selector, flags, unused, uint16 body length, uint16 claimed-length
// word) and the body. Flags bit 0: the engine claims
// body length + claimed word * 65536 bytes instead of the body's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arkstore/Arkstore.h"
#include "model/Card.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/SafeDatabase.h"
#include "model/TemplateList.h"

namespace {

struct Record {
    uint32_t id;
    uint32_t parent;
    uint16_t kind;
    int32_t claimed;
    std::vector<uint8_t> body;
};

// Serves the records read-only; every write fails.
class RecordsEngine final : public MArkDatabase {
public:
    explicit RecordsEngine(const std::vector<Record>& records) : records_(records) {}
    int32_t Initialize() override { return 0; }
    int32_t Open(const char16_t*, uint32_t) override { return 0; }
    int32_t Create(const char16_t*, uint32_t, const char16_t*, uint16_t, int16_t) override {
        return kArkOpenFailed;
    }
    int32_t HasPassword() override { return 1; }
    int32_t ChangePassword(const char16_t*, const char16_t*) override { return kArkIoError; }
    int32_t SetPassword(const char16_t*) override { return kArkIoError; }
    int32_t CheckPassword(const char16_t*) override { return 1; }
    const char16_t* GetName() override { return u"Safe"; }
    int16_t GetPayloadSize() override { return 252; }
    uint16_t GetReservedWord() override { return 0; }
    uint16_t GetUserWord() override { return 0; }
    uint32_t GetCreationTime() override { return 0; }
    uint32_t GetModificationTime() override { return 0; }
    uint32_t GetReservedLong() override { return 0; }
    int32_t SetUserWord(uint16_t) override { return kArkIoError; }
    void BeginBatch() override {}
    int32_t EndBatch() override { return 0; }
    int32_t FindRecords(uint32_t, uint32_t* ids, int32_t* count, uint16_t, uint16_t,
                        int32_t) override {
        const int32_t capacity = *count;
        int32_t n = 0;
        for (const Record& r : records_) {
            if (ids) {
                if (n >= capacity)
                    break;
                ids[n] = r.id;
            }
            ++n;
        }
        *count = n;
        return 0;
    }
    int32_t GetRecordSize(uint32_t id, int32_t* length) override {
        const Record* r = Find(id);
        if (!r)
            return kArkNotFound;
        *length = r->claimed;
        return 0;
    }
    int32_t GetRecordParent(uint32_t id, uint32_t* parent) override {
        const Record* r = Find(id);
        if (!r)
            return kArkNotFound;
        *parent = r->parent;
        return 0;
    }
    // Fills the claimed length, as the contract says: the body, then zeros.
    int32_t ReadRecord(uint32_t id, void* buffer) override {
        const Record* r = Find(id);
        if (!r || r->claimed < 0)
            return kArkNotFound;
        const size_t claimed = static_cast<size_t>(r->claimed);
        const size_t copied = r->body.size() < claimed ? r->body.size() : claimed;
        if (copied > 0)
            std::memcpy(buffer, r->body.data(), copied);
        std::memset(static_cast<uint8_t*>(buffer) + copied, 0, claimed - copied);
        return 0;
    }
    int32_t WriteRecord(uint32_t, const void*, int32_t) override { return kArkIoError; }
    int32_t AddRecord(uint32_t, const void*, int32_t, uint32_t*, uint16_t) override {
        return kArkIoError;
    }
    int32_t DeleteRecord(uint32_t, int32_t) override { return kArkIoError; }
    int32_t SetRecordParent(uint32_t, uint32_t) override { return kArkIoError; }
    int32_t SetRecordKind(uint32_t, uint16_t) override { return kArkIoError; }
    int32_t GetRecordKind(uint32_t id, uint16_t* kind) override {
        const Record* r = Find(id);
        if (!r)
            return kArkNotFound;
        *kind = r->kind;
        return 0;
    }
    MArkChangeAccess* GetChangeAccess() override { return nullptr; }
    MArkExtendedAccess* GetExtendedAccess() override { return nullptr; }

private:
    const Record* Find(uint32_t id) const {
        return id >= 1 && id <= records_.size() ? &records_[id - 1] : nullptr;
    }
    const std::vector<Record>& records_;
};

std::vector<Record> Split(const uint8_t* data, size_t size) {
    std::vector<Record> records;
    while (size >= 8 && records.size() < 64) {
        Record r;
        r.id = static_cast<uint32_t>(records.size() + 1);
        r.kind = data[0] % 4;                                // card, folder, template, unknown
        r.parent = data[1] % 8 == 7 ? 0xDEAD : data[1] % 8;  // mostly an earlier record
        const size_t length = data[4] | (data[5] << 8);
        const uint32_t word = data[6] | (data[7] << 8);
        const bool lying = data[2] & 1;
        data += 8, size -= 8;
        const size_t body = length < size ? length : size;
        r.body.assign(data, data + body);
        data += body, size -= body;
        const int64_t claimed =
            lying ? static_cast<int64_t>(body) + (int64_t{word} << 16) : static_cast<int64_t>(body);
        // Beyond 2 GiB: a negative length, which an engine must never give.
        r.claimed =
            claimed > INT32_MAX ? -static_cast<int32_t>(word) : static_cast<int32_t>(claimed);
        records.push_back(std::move(r));
    }
    return records;
}

// A card that loaded writes back to bytes that load to the same card.
void CheckRoundTrip(const Card& card) {
    RecordWriter writer;
    if (!card.Serialize(writer))
        std::abort();
    Card again;
    RecordReader back(writer.Data(), writer.Length());
    if (!again.Load(back) || again.FieldCount() != card.FieldCount() || again.Note() != card.Note())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Record> records = Split(data, size);
    SafeDatabase safe([&records] { return new RecordsEngine(records); });
    if (!safe.Open(u"Safe") || !safe.CheckPassword(u"x"))
        std::abort();
    FolderList folders;
    if (!safe.LoadFolders(folders))
        std::abort();
    TemplateList templates;
    if (!safe.LoadCustomTemplates(templates))
        std::abort();
    size_t shown = folders.Count() + templates.Count();
    for (size_t f = 0; f < folders.Count(); ++f) {
        const Folder* folder = folders.At(f);
        if (folder->Name().size() > 255)
            std::abort();
        shown += folder->CardCount();
        for (size_t c = 0; c < folder->CardCount(); ++c)
            CheckRoundTrip(*folder->CardAt(c));
    }
    // Never dropped silently: shown, or counted as not shown.
    const SafeDamage damage = safe.Damage();
    if (shown + static_cast<size_t>(damage.unshownRecords) != records.size())
        std::abort();
    return 0;
}
