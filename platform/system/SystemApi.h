// System queries: screen metrics, the platform type, version, tick count,
// local time, the pseudo-random generator and process ids.
#pragma once

#include <cstdint>

#include "platform/Messages.h"
#include "platform/Types.h"
#include "platform/system/ErrorState.h"

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char16_t szCSDVersion[128] = {};
};

int GetSystemMetrics(int index);
// SPI_GETPLATFORMTYPE: "PocketPC" or "SmartPhone" into `param` (uiParam:
// its size in bytes); SPI_GETWORKAREA: the RECT below the top bar.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);
BOOL GetVersionEx(OSVERSIONINFO* info);  // 5.2
DWORD GetTickCount();
void GetLocalTime(SYSTEMTIME* out);   // in the device's time zone
void GetSystemTime(SYSTEMTIME* out);  // UTC
// The platform's pseudo-random generator (not for keys).
DWORD Random();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
// Virtual clock: time moves on at once; real clock: the thread sleeps.
void Sleep(DWORD ms);

namespace platform {
void SeedRandom(uint64_t seed);
}  // namespace platform
