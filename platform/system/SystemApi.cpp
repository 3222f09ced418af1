/*
 * Implements the system queries on top of the window manager, the clock and the device
 * configuration. Screen metrics, the work area and the process id come from the WindowManager
 * singleton; ticks, local time and Sleep go through Clock, which may be virtual. The random
 * generator keeps one process-wide state, which SeedRandom resets.
 */
#include "platform/system/SystemApi.h"

#include <unistd.h>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/system/Clock.h"
#include "platform/system/DeviceConfig.h"
#include "platform/window/WindowManager.h"

namespace {

// Each thread sees its own last error; SetLastError on one thread does not change what another
// reads.
thread_local DWORD t_lastError = 0;
uint64_t g_random = 0x9E3779B97F4A7C15ull;

// Tick counts of real devices start well above zero; so do ours.
constexpr int64_t kTickBase = 60000;

}  // namespace

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD error) {
    t_lastError = error;
}

int GetSystemMetrics(int index) {
    auto& wm = platform::WindowManager::Instance();
    switch (index) {
        case SM_CXSCREEN:
            return wm.ScreenWidth();
        case SM_CYSCREEN:
            return wm.ScreenHeight();
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            // Scroll bars, borders and icons have fixed sizes; any index not listed gives 0.
            return 13;
        case SM_CYCAPTION:
        case SM_CYMENU:
            return wm.TopBarHeight();
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        default:
            return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT) {
    if (action == SPI_GETPLATFORMTYPE) {
        const char16_t* type = platform::CurrentDevice().smartphone ? u"SmartPhone" : u"PocketPC";
        // Byte count including the terminator: "PocketPC" needs 18 bytes and "SmartPhone" 22, so
        // uiParam must be at least that.
        const size_t bytes = (std::char_traits<char16_t>::length(type) + 1) * sizeof(char16_t);
        if (!param || uiParam < bytes) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::memcpy(param, type, bytes);
        return TRUE;
    }
    if (action == SPI_GETWORKAREA) {
        // A null RECT fails without setting the last error.
        if (!param)
            return FALSE;
        *static_cast<RECT*>(param) = platform::WindowManager::Instance().WorkArea();
        return TRUE;
    }
    // Any other action fails with ERROR_INVALID_PARAMETER.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL GetVersionEx(OSVERSIONINFO* info) {
    if (!info)
        return FALSE;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 2;
    info->dwBuildNumber = 21234;
    info->dwPlatformId = 3;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

DWORD GetTickCount() {
    // Truncating to DWORD makes the count wrap to zero after 2^32 milliseconds.
    return static_cast<DWORD>(platform::Clock::NowMs() + kTickBase);
}

void GetLocalTime(SYSTEMTIME* out) {
    platform::Clock::LocalTime(out);
}
void GetSystemTime(SYSTEMTIME* out) {
    platform::Clock::UtcTime(out);
}

DWORD Random() {
    // splitmix64: small, fast and good enough for layout and ids.
    uint64_t z = (g_random += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // The top bit is cleared, so results lie in 0..0x7FFFFFFF.
    return static_cast<DWORD>((z ^ (z >> 31)) >> 1) & 0x7FFFFFFF;
}

DWORD GetCurrentProcessId() {
    return platform::WindowManager::Instance().processId;
}
DWORD GetCurrentThreadId() {
    // The same value for whichever thread calls.
    return 1;
}

void Sleep(DWORD ms) {
    if (platform::Clock::IsVirtual())
        platform::Clock::Advance(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace platform {
// The state changes only here and in Random, so the same seed makes Random repeat the same
// sequence.
void SeedRandom(uint64_t seed) {
    g_random = seed;
}
}  // namespace platform
