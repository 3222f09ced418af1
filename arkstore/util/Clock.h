// Time and the id-base generator of the engine.
#pragma once

#include <cstdint>

namespace ark {

// Now: local calendar time as seconds since 1970-01-01 00:00,
// or 0 when the conversion fails.
uint32_t LocalNow();

// A uniformly random number in 0..32767 from libsodium's random source.
uint32_t RandomIdBaseSeed();

}  // namespace ark
