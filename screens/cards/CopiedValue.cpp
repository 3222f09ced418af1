/*
 * Keeps one timer for the whole program. Once WatchCopiedValues registers OnCopy, every copy
 * restarts a kCopiedValueLifeMs count-down. When it runs out, or when ForgetCopiedValue is called
 * directly, the timer stops and the copied text is dropped.
 */
#include "screens/cards/CopiedValue.h"

#include "platform/controls/Clipboard.h"
#include "platform/window/WindowApi.h"

namespace cards {
namespace {

UINT_PTR timer = 0;

void StopTimer() {
    if (timer) {
        KillTimer(nullptr, timer);
        timer = 0;
    }
}

void OnTimer(HWND, UINT, uintptr_t, DWORD) {
    ForgetCopiedValue();
}

// Every copy restarts the count-down.
void OnCopy() {
    StopTimer();
    // A timer without a window gets a new id on each call, so the old one is killed first.
    timer = SetTimer(nullptr, 0, kCopiedValueLifeMs, OnTimer);
}

}  // namespace

void WatchCopiedValues() {
    platform::SetCopyListener(OnCopy);
}

bool CopySafeValue(HWND owner, std::u16string_view text) {
    WatchCopiedValues();
    return platform::SetClipboardText(owner, text);
}

void ForgetCopiedValue() {
    StopTimer();
    platform::ForgetCopiedText();
}

}  // namespace cards
