// Writes the seed corpus of arkstore_fuzz: small valid databases in the input
// layout of ArkstoreFuzz.h. Usage: arkstore_fuzz_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>

#include "ArkstoreFuzz.h"
#include "arkstore/records/ArkDatabase.h"

namespace {

using arktest::Bytes;

// Writes one fuzzer input: the index and journal sizes as little-endian uint16 values (low byte
// first), followed by the index, journal and data bytes, in the order that arkfuzz::Split reads
// them back.
void Save(arktest::MemFs& fs, const std::string& path) {
    arktest::Disk d = fs.Current();
    const Bytes& ind = d[u"/f.ind"];
    const Bytes& tmp = d[u"/f.tmp"];
    const Bytes& dat = d[u"/f.dat"];
    std::ofstream out(path, std::ios::binary);
    const uint8_t head[4] = {uint8_t(ind.size()), uint8_t(ind.size() >> 8), uint8_t(tmp.size()),
                             uint8_t(tmp.size() >> 8)};
    out.write(reinterpret_cast<const char*>(head), 4);
    for (const Bytes* b : {&ind, &tmp, &dat}) {
        out.write(reinterpret_cast<const char*>(b->data()),
                  static_cast<std::streamsize>(b->size()));
    }
}

// The returned id stays 0 if AddRecord does not set it.
uint32_t Add(ark::ArkDatabase& db, size_t n, uint32_t parent, uint16_t kind, char fill) {
    std::string s(n, fill);
    uint32_t id = 0;
    db.AddRecord(parent, s.data(), static_cast<int32_t>(n), &id, kind);
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::string dir = argv[1];
    // The seeds build on one another. Seed 0 has no records. Seeds 1 to 4 add a folder of kind 1
    // with two children. Seeds 2 to 4 also leave a deleted record and a record rewritten from 800
    // bytes to 5. Seed 3 adds a journal. Seed 4 passes 30 instead of 256 as Create's last
    // argument.
    for (int seed = 0; seed < 5; ++seed) {
        arktest::MemFs fs;
        ark::ArkDatabase db(&fs);
        db.Initialize();
        db.Create(u"/f", arkfuzz::kType, u"Fuzz", 1, seed == 4 ? 30 : 256);
        // Passes 1 and memory 8 are within the fuzzer's caps of 1 pass and 64 KiB, so seeds are
        // read without their cost being lowered.
        db.SetKeyCost(1, 8);
        db.SetPassword(u"fuzz");
        if (seed >= 1) {
            uint32_t folder = Add(db, 10, 0, 1, 'f');
            Add(db, 300, folder, 0, 'a');
            Add(db, 40, folder, 2, 'b');
        }
        if (seed >= 2) {
            uint32_t gone = Add(db, 600, 0, 0, 'g');
            uint32_t big = Add(db, 800, 0, 0, 'h');
            db.DeleteRecord(gone, 0);
            db.WriteRecord(big, "short", 5);
        }
        if (seed == 3) {
            // Leave a complete journal behind, as an interrupted save would.
            arktest::Bytes& tmp = fs.Contents(u"/f.tmp");
            // The journal starts as a copy of the index, with bit 0 of its byte 0x4C then set.
            tmp = fs.Contents(u"/f.ind");
            tmp[0x4C] |= 1;
        }
        Save(fs, dir + "/seed" + std::to_string(seed));
    }
    return 0;
}
