// The test build of Crypt (library CryptTesting, built from the same
// sources with CRYPT_TESTING): the shipped library has none of this.
#pragma once

#include <cstdint>

#include "crypt/Crypt.h"

// Argon2id runs since the process started, through either stretch export.
extern "C" CRYPT_EXPORT uint64_t CryptTestingStretchCount();
// The first key scheme's stretch at libsodium's least cost instead of its
// format constants, for tests that make and upgrade many databases of that
// scheme. Files made so open only under the same switch.
extern "C" CRYPT_EXPORT void CryptTestingUseCheapLegacyStretch(int enable);
// The next count stretches fail the way Argon2id fails when it cannot get
// its memory (0 ends it).
extern "C" CRYPT_EXPORT void CryptTestingFailStretches(int count);
