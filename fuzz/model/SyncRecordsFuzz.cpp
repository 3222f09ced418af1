// The history, deletions and meta records and the replica file from
// arbitrary bytes. The first byte picks the reader; what reads must write
// back to bytes that read to the same content, and a history that reads must
// restore any of its versions onto a card without harm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/CardHistory.h"
#include "model/DeletionsRecord.h"
#include "model/MetaRecord.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"
#include "model/ReplicaFile.h"

namespace {

template <typename Record>
bool RoundTrip(const uint8_t* data, size_t size, Record& record) {
    RecordReader reader(data, size);
    if (!record.Read(reader))
        return false;
    RecordWriter writer;
    if (!record.Write(writer))
        std::abort();
    Record again;
    RecordReader back(writer.Data(), writer.Length());
    if (!again.Read(back) || !(again == record))
        std::abort();
    return true;
}

void CheckHistory(const uint8_t* data, size_t size) {
    CardHistory history;
    if (!RoundTrip(data, size, history))
        return;
    FiledCard card;
    for (uint16_t id = 1; id < 4; ++id) {
        FieldState field;
        field.id = id;
        card.body.fields.push_back(field);
    }
    for (size_t i = 0; i < history.versions.size(); ++i)
        (void)RestoreVersion(card, history, i);
    history.ApplyCap(2);
}

void CheckDeletions(const uint8_t* data, size_t size) {
    DeletionsRecord record;
    if (!RoundTrip(data, size, record))
        return;
    for (const FolderAlias& alias : record.aliases)
        if (record.Resolve(alias.survivor) != alias.survivor)
            std::abort();
    DeletionsRecord merged = record;
    merged.Merge(record);
    if (!(merged == record))
        std::abort();
}

void CheckMeta(const uint8_t* data, size_t size) {
    MetaRecord meta;
    RoundTrip(data, size, meta);
}

void CheckReplica(const uint8_t* data, size_t size) {
    const auto replica = ReplicaFile::Decode(data, size);
    if (replica && ReplicaFile::Decode(replica->Encode().data(), ReplicaFile::kSize) != replica)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    switch (data[0] & 3) {
        case 0:
            CheckHistory(data + 1, size - 1);
            break;
        case 1:
            CheckDeletions(data + 1, size - 1);
            break;
        case 2:
            CheckMeta(data + 1, size - 1);
            break;
        default:
            CheckReplica(data + 1, size - 1);
            break;
    }
    return 0;
}
