// The input layout of arkstore_fuzz: a little-endian uint16 length of the
// index file, a uint16 length of the journal, the index bytes, the journal
// bytes, and the data file as the rest. Seeds are made by arkstore_fuzz_seeds
// with the password "fuzz" under Crypt's cheap stretch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MemFs.h"

namespace arkfuzz {

inline bool Split(const uint8_t* data, size_t size, arktest::Disk* disk) {
    if (size < 4)
        return false;
    const size_t ind = data[0] | (data[1] << 8);
    const size_t tmp = data[2] | (data[3] << 8);
    if (4 + ind + tmp > size)
        return false;
    (*disk)[u"/f.ind"] = arktest::Bytes(data + 4, data + 4 + ind);
    (*disk)[u"/f.tmp"] = arktest::Bytes(data + 4 + ind, data + 4 + ind + tmp);
    (*disk)[u"/f.dat"] = arktest::Bytes(data + 4 + ind + tmp, data + size);
    return true;
}

inline constexpr uint32_t kType = 0x46555A5A;

}  // namespace arkfuzz
