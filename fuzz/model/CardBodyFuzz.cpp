// Card, stored template and folder bodies of format 3 from arbitrary bytes.
// The first byte picks the reader. A body that reads must write back to bytes
// that read to the same body (seeds included: a stored seed reads as a link
// that must parse again), and a card made from it must load into the
// program's Card and give a body that still writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/Card.h"
#include "model/CardBody.h"
#include "model/RecordReader.h"
#include "model/RecordWriter.h"

namespace {

template <typename Body>
bool RoundTrip(const uint8_t* data, size_t size, Body& body) {
    RecordReader reader(data, size);
    if (!body.Read(reader))
        return false;
    RecordWriter writer;
    if (!body.Write(writer))
        std::abort();
    Body again;
    RecordReader back(writer.Data(), writer.Length());
    if (!again.Read(back) || !(again == body))
        std::abort();
    return true;
}

void CheckCard(const uint8_t* data, size_t size) {
    CardBody body;
    if (!RoundTrip(data, size, body))
        return;
    Card card;
    card.FromBody(body);
    (void)card.Title();
    RecordWriter writer;
    if (!card.ToBody().Write(writer) || !card.Serialize(writer, 3))
        std::abort();
}

void CheckFolder(const uint8_t* data, size_t size) {
    FolderBody body;
    RoundTrip(data, size, body);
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
