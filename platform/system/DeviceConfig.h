// The simulated device: screen, edition, keyboard, locale, backend and the
// device folder, read from the environment (see the README's "Running and
// driving the program").
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct DeviceConfig {
    enum class Backend { Headless, Sdl };
    Backend backend = Backend::Headless;
    int screenWidth = 240;
    int screenHeight = 320;
    bool smartphone = false;
    bool hasKeyboard = true;
    int zoom = 2;                  // SDL window pixels per device pixel
    std::string locale = "en-US";  // default and user locale
    std::string systemFont = "DejaVu Sans";
    std::string deviceDir;    // empty: the per-user default
    std::string storageCard;  // host folder of "\\Storage Card"; empty: no card
    std::string script;       // headless only
    std::string timeZone;     // an IANA zone name; empty: the host's zone
    bool hasStartTime = false;
    int64_t startTime = 0;  // local seconds since 1970, read in timeZone
    uint64_t seed = 1;      // the pseudo-random generator's seed
    bool seedGiven = false;

    // Reads ZAFORA_* variables over the defaults. False with a message in
    // `error` for a value that cannot be used (nothing is guessed).
    static bool FromEnvironment(DeviceConfig* out, std::string* error);
    // The same from a getter (tests).
    using Getter = const char* (*)(const char* name);
    static bool FromGetter(Getter get, DeviceConfig* out, std::string* error);
};

// The configuration in force (set by the program's start, read by the
// system calls). Defaults until Set.
const DeviceConfig& CurrentDevice();
void SetCurrentDevice(const DeviceConfig& config);

}  // namespace platform
