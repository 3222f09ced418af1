// Test seam of Crypt: tests that derive keys hundreds of times (the engine's
// fault-injection loops) switch the key stretch to a cheap Argon2id cost for
// the whole process. Keys stretched that way differ from real ones, so files
// made under the cheap stretch open only under it. Programs never call this.
#pragma once

#include "crypt/Crypt.h"

extern "C" CRYPT_EXPORT void CryptUseCheapStretchForTesting(int enable);
