#include "screens/cards/CopiedValue.h"

#include <cstdlib>

#include "platform/controls/Clipboard.h"
#include "platform/system/SystemApi.h"
#include "platform/window/WindowApi.h"
#include "shell/ActivityWatch.h"

namespace cards {
namespace {

// The lock sequence hides every screen (contentVisible off) before it asks
// for the password, so a check every quarter second notices it.
constexpr UINT kCheckMs = 250;

std::u16string copied;
bool holding = false;
UINT_PTR timer = 0;
DWORD copiedAt = 0;
bool exitHooked = false;

void OnTimer(HWND, UINT, uintptr_t, DWORD) {
    if (!contentVisible || GetTickCount() - copiedAt >= kCopiedValueLifeMs)
        ForgetCopiedValue();
}

}  // namespace

bool CopySafeValue(HWND owner, const std::u16string& text) {
    if (!platform::SetClipboardText(owner, text))
        return false;
    copied = text;
    holding = true;
    if (timer)
        KillTimer(nullptr, timer);
    copiedAt = GetTickCount();
    timer = SetTimer(nullptr, 0, kCheckMs, OnTimer);
    if (!exitHooked) {
        exitHooked = true;
        std::atexit(ForgetCopiedValue);
    }
    return true;
}

void ForgetCopiedValue() {
    if (timer) {
        KillTimer(nullptr, timer);
        timer = 0;
    }
    if (!holding)
        return;
    holding = false;
    std::u16string now;
    if (platform::ClipboardText(&now) && now == copied && OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    copied.assign(copied.size(), u'\0');
    copied.clear();
}

}  // namespace cards
