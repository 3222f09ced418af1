/*
 * Picks a pixel size per font role for a narrow or wide screen, converts it to a LOGFONT height at
 * the foreground window's dpi, and fills in a face name. The face is read once from the registry
 * and cached in file state until ResetAppFontFace clears the flag.
 */
#include "ui/AppFont.h"

#include <cstring>

#include "platform/gfx/Gdi.h"
#include "platform/system/Registry.h"
#include "platform/window/WindowApi.h"
#include "ui/AppProfile.h"

namespace {

struct RoleSizes {
    int narrow;
    int wide;
};

// Indexed by role; e.g. role 1 is 18 pixels up to a width of 400 and 26 above it.
constexpr RoleSizes kSizes[] = {
    {18, 18}, {18, 26}, {16, 20}, {16, 22}, {16, 16}, {16, 16}, {14, 14},
    {18, 18}, {14, 14}, {18, 18}, {16, 16}, {14, 14}, {20, 20}, {18, 18},
    {20, 20}, {16, 16}, {16, 16}, {20, 20}, {16, 16},
};
constexpr int kRoleCount = sizeof(kSizes) / sizeof(kSizes[0]);

char16_t faceName[64] = {};
bool faceRead = false;

void ReadFaceName() {
    // Set before reading, so a missing key or value is not retried until ResetAppFontFace.
    faceRead = true;
    faceName[0] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"System\\GDI\\SysFnt", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    char16_t buffer[65] = {};
    // In bytes: 64 UTF-16 characters, leaving buffer[64] for the terminator.
    DWORD size = 128;
    DWORD type = 0;
    if (RegQueryValueEx(key, u"Nm", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        buffer[64] = 0;
        std::memcpy(faceName, buffer, sizeof(faceName));
        faceName[63] = 0;
    }
    RegCloseKey(key);
}

}  // namespace

int FontSizeFor(int role, int screenWidth) {
    if (role < 0 || role >= kRoleCount)
        return 0;
    return screenWidth > 400 ? kSizes[role].wide : kSizes[role].narrow;
}

int FontSize(int role) {
    return FontSizeFor(role, AppProfile().ScreenWidth());
}

long FontHeightFor(int size, int dpi) {
    if (dpi <= 0)
        return size;
    const unsigned product = static_cast<unsigned>(size) * static_cast<unsigned>(dpi);
    // E.g. size 16 at 192 dpi gives 3072 / 120 = 25, so -25; at 120 dpi the height is -16. A
    // negative height asks for a character height.
    return -static_cast<long>(product / 120u);
}

HFONT CreateAppFont(int role, bool bold, bool underline) {
    LOGFONT lf;
    int dpi = 0;
    if (HWND front = GetForegroundWindow()) {
        if (HDC dc = GetDC(front)) {
            dpi = GetDeviceCaps(dc, LOGPIXELSY);
            ReleaseDC(front, dc);
        }
    }
    lf.lfHeight = FontHeightFor(FontSize(role), dpi);
    lf.lfWeight = bold ? FW_BOLD : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfQuality = CLEARTYPE_QUALITY;
    if (!faceRead)
        ReadFaceName();
    for (int i = 0; i < LF_FACESIZE - 1 && faceName[i]; ++i)
        lf.lfFaceName[i] = faceName[i];
    return CreateFontIndirect(&lf);
}

void ResetAppFontFace() {
    faceRead = false;
}
