// A format 3 data file's clear bytes, deciphered outside the engine with the
// data key that a password unwraps from the index: what a thief of the files
// who learnt the password later would find, freed blocks included.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "TestDb.h"

namespace arktest {

inline Bytes ClearDataOf(MemFs& fs, const std::u16string& index, const std::u16string& data,
                         const char16_t* password) {
    const ark::DatabaseHeader h = HeaderOf(fs.Contents(index));
    ark::KeyScheme scheme;
    if (!ark::ReadKeyScheme(h, &scheme))
        return {};
    std::unique_ptr<CAlgorithm> keyCipher(CreateCryptAlgorithm(1, 1, 56));
    uint8_t kek[56], key[56], check[16], pageKey[ark::kPageKeySize];
    if (!ark::DeriveKey(keyCipher.get(), scheme, password, kek) ||
        !ark::UnwrapKey(keyCipher.get(), scheme, kek, h.keyBlob, key, check)) {
        return {};
    }
    ark::PageKey(key, pageKey);
    ark::EncryptedPageFile file(fs.NewFile(ark::FileRole::kData), CreateCryptAlgorithm(1, 1, 56));
    file.SetLayout(true, pageKey);
    int32_t size = 0;
    Bytes clear;
    if (ark::SetSchemeKey(file.cipher(), scheme, key) && file.Open(data.c_str()) == 0 &&
        file.GetSize(&size) == 0) {
        clear.resize(static_cast<size_t>(size));
        if (file.Read(0, clear.data(), size) != 0)
            clear.clear();
    }
    file.Close();
    return clear;
}

inline bool Holds(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

}  // namespace arktest
