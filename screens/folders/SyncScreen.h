// The sync screen, opened from the folder list's menu: whether the safe
// syncs through the storage card, the folder its bundles go to (or that the
// device has no storage card), this device's name, and when each other
// device was last seen. Done stores the settings; a device name that is
// empty or longer than a bundle's label may be is refused with a message
// and the screen stays. Cancel and Back change nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/SyncSettings.h"
#include "ui/BaseWindow.h"
#include "ui/ComboControl.h"

// Another device as its newest bundle named it.
struct SeenDevice {
    std::u16string name;
    int64_t writtenAtMs = 0;  // UTC
};

class SyncScreen : public BaseWindow {
public:
    static constexpr int kSyncChoiceId = 1010;
    static constexpr int kDeviceNameId = 1011;

    // `seen`: the other devices, newest first; `warning`: a text shown under
    // the settings (the device folder lies in a synced folder), or empty.
    SyncScreen(std::vector<SeenDevice> seen, std::u16string warning);
    ~SyncScreen() override;

    // After Done: the settings stored.
    const SyncSettings& Settings() const { return settings; }

    int OnInitDialog() override;
    int OnPaint() override;
    int OnEraseBackground(HDC dc) override;
    int OnCommand(int id, int code) override;
    int OnBackKey(WPARAM wParam, LPARAM lParam) override;
    int OnSize() override;

private:
    bool Apply();
    int LineHeight();
    std::u16string PlaceText() const;

    std::vector<SeenDevice> seen;
    std::u16string warning;
    SyncSettings settings;
    ComboControl syncChoice;
    HWND nameEdit = nullptr;
    HFONT font = nullptr;       // labels
    HFONT smallFont = nullptr;  // what the device knows of sync
    int margin = 0;
    int gap = 0;
    bool compact = false;
    RECT syncLabel{}, placeText{}, nameLabel{}, seenArea{};
};

// The local date of a UTC time in the locale's short pattern ("12/3/2026"),
// and the same with the time ("12/3/2026 14:05").
std::u16string SeenDate(int64_t utcMs);
std::u16string SeenTime(int64_t utcMs);
