// Card and folder record bodies of the earlier format (2) from arbitrary
// bytes. The first byte picks the reader; a record that loads must write back
// to bytes that load to the same content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/Card.h"
#include "model/Folder.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"

namespace {

void CheckCard(const uint8_t* data, size_t size) {
    Card card;
    RecordReader reader(data, size);
    if (!card.Load(reader, 2))
        return;
    if (card.Note().size() > Card::kMaxNote)
        std::abort();
    RecordWriter writer;
    if (!card.Serialize(writer, 2))
        std::abort();
    Card again;
    RecordReader back(writer.Data(), writer.Length());
    if (!again.Load(back, 2) || again.FieldCount() != card.FieldCount() ||
        again.Icon() != card.Icon() || again.HasNote() != card.HasNote() ||
        again.Note() != card.Note())
        std::abort();
    for (size_t i = 0; i < card.FieldCount(); ++i) {
        const Field* a = card.FieldAt(i);
        const Field* b = again.FieldAt(i);
        if (a->Type() != b->Type() || a->Name() != b->Name() || a->Value() != b->Value())
            std::abort();
    }
    (void)card.Title();
}

void CheckFolder(const uint8_t* data, size_t size) {
    Folder folder;
    RecordReader reader(data, size);
    if (!folder.Load(reader, 2))
        return;
    if (folder.Name().size() > 255)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 1)
        CheckFolder(data + 1, size - 1);
    else
        CheckCard(data + 1, size - 1);
    return 0;
}
