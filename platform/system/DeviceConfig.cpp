/*
 * Holds the configuration in force in one static DeviceConfig and builds new ones from named
 * variables. FromGetter starts from the struct's defaults and reads each ZAFORA_ variable through
 * the getter in a fixed order, validating each one. The first bad value stops it with a message,
 * and out is written only when every value passed. FromEnvironment passes a getter over the
 * process environment.
 */
#include "platform/system/DeviceConfig.h"

#include <cstdlib>
#include <cstring>

#include "platform/system/Clock.h"
#include "platform/system/Locale.h"
#include "platform/system/TimeZone.h"

namespace platform {

namespace {

// Default-constructed, so CurrentDevice returns the struct's defaults until SetCurrentDevice
// copies a whole new struct over it.
DeviceConfig g_current;

bool ParseInt(const char* text, long min, long max, long* out) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Rejects trailing text and out-of-range values: "3x" stops at 'x', and "9" is above a maximum
    // of 8. An overflowing number is clamped to the long range and then fails the range check when
    // max is smaller.
    if (*end || v < min || v > max)
        return false;
    *out = v;
    return true;
}

}  // namespace

const DeviceConfig& CurrentDevice() {
    return g_current;
}
void SetCurrentDevice(const DeviceConfig& config) {
    g_current = config;
}

bool DeviceConfig::FromEnvironment(DeviceConfig* out, std::string* error) {
    return FromGetter([](const char* name) -> const char* { return std::getenv(name); }, out,
                      error);
}

bool DeviceConfig::FromGetter(Getter get, DeviceConfig* out, std::string* error) {
    DeviceConfig c;
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what;
        return false;
    };
    // ZAFORA_SCRIPT is read first because both the backend default and the check below depend on
    // it.
    c.script = get("ZAFORA_SCRIPT") ? get("ZAFORA_SCRIPT") : "";
    // Without a choice: a real window when there is a display and no script.
    const char* display = get("DISPLAY");
    const char* wayland = get("WAYLAND_DISPLAY");
    // Display variables that are set but empty count as absent, and ZAFORA_BACKEND below overrides
    // this default.
    if (c.script.empty() && ((display && *display) || (wayland && *wayland)))
        c.backend = Backend::Sdl;
    if (const char* b = get("ZAFORA_BACKEND"); b && *b) {
        if (!std::strcmp(b, "headless"))
            c.backend = Backend::Headless;
        else if (!std::strcmp(b, "sdl"))
            c.backend = Backend::Sdl;
        else
            return fail(std::string("ZAFORA_BACKEND must be headless or sdl, not ") + b);
    }
    // Only an explicit sdl choice can reach this, since the default picks Sdl only without a
    // script.
    if (c.backend == Backend::Sdl && !c.script.empty())
        return fail("ZAFORA_SCRIPT needs the headless backend");
    if (const char* s = get("ZAFORA_SCREEN"); s && *s) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        // The trailing %c catches extra text: "240x320" converts three values, while "240x320p"
        // converts four and fails.
        if (std::sscanf(s, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') ||
            w < 100 || h < 100 || w > 2048 || h > 2048)
            return fail(std::string("ZAFORA_SCREEN must be WIDTHxHEIGHT (100 to 2048), not ") + s);
        c.screenWidth = w;
        c.screenHeight = h;
    }
    if (const char* e = get("ZAFORA_EDITION"); e && *e) {
        if (!std::strcmp(e, "pocketpc"))
            c.smartphone = false;
        else if (!std::strcmp(e, "smartphone"))
            c.smartphone = true;
        else
            return fail(std::string("ZAFORA_EDITION must be pocketpc or smartphone, not ") + e);
    }
    if (const char* k = get("ZAFORA_KEYBOARD"); k && *k) {
        if (!std::strcmp(k, "1"))
            c.hasKeyboard = true;
        else if (!std::strcmp(k, "0"))
            c.hasKeyboard = false;
        else
            return fail(std::string("ZAFORA_KEYBOARD must be 1 or 0, not ") + k);
    }
    if (const char* z = get("ZAFORA_ZOOM"); z && *z) {
        long v;
        if (!ParseInt(z, 1, 8, &v))
            return fail(std::string("ZAFORA_ZOOM must be 1 to 8, not ") + z);
        c.zoom = static_cast<int>(v);
    }
    if (const char* l = get("ZAFORA_LOCALE"); l && *l) {
        if (!FindLocaleByTag(l))
            return fail(std::string("ZAFORA_LOCALE is not a known locale: ") + l);
        c.locale = l;
    }
    if (const char* f = get("ZAFORA_FONT"); f && *f)
        c.systemFont = f;
    if (const char* d = get("ZAFORA_DEVICE_DIR"); d && *d) {
        if (d[0] != '/')
            return fail(std::string("ZAFORA_DEVICE_DIR must be an absolute path: ") + d);
        c.deviceDir = d;
    }
    if (const char* d = get("ZAFORA_STORAGE_CARD"); d && *d) {
        if (d[0] != '/')
            return fail(std::string("ZAFORA_STORAGE_CARD must be an absolute path: ") + d);
        c.storageCard = d;
    }
    if (const char* z = get("ZAFORA_TIMEZONE"); z && *z) {
        std::string why;
        if (!IsKnownTimeZone(z, &why))
            return fail("ZAFORA_TIMEZONE is " + why);
        c.timeZone = z;
    }
    if (const char* t = get("ZAFORA_START_TIME"); t && *t) {
        if (!ParseLocalTime(t, &c.startTime))
            return fail(std::string("ZAFORA_START_TIME must look like 2026-12-12T10:00:00, not ") +
                        t);
        c.hasStartTime = true;
    }
    if (const char* s = get("ZAFORA_SEED"); s && *s) {
        char* end = nullptr;
        c.seed = std::strtoull(s, &end, 10);
        // A number followed by other text, such as "12a", leaves end on the text and fails.
        if (*end)
            return fail(std::string("ZAFORA_SEED must be a number, not ") + s);
        c.seedGiven = true;
    }
    *out = c;
    return true;
}

}  // namespace platform
