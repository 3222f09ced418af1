// The settings screen: interface language and auto-lock time as two
// choice fields. Done applies and stores both ("Lang", "delay"); Cancel
// and Back change nothing. Run from template 112 over the main window.
#pragma once

#include "platform/Types.h"
#include "ui/ComboControl.h"

class ActivityWatch;

class SettingsDialog {
public:
    static constexpr int kTemplate = 112;
    static constexpr int kLanguageId = 1000;
    static constexpr int kLockTimeId = 1001;

    // watch is borrowed and must outlive the dialog.
    explicit SettingsDialog(ActivityWatch* watch);
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;
    virtual ~SettingsDialog() = default;

    // True exactly when the dialog ended with Done.
    bool Run(HWND owner);

    static BOOL DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Initialise();
    void Layout();
    void Paint();
    void Apply();

    ActivityWatch* watch;
    HWND window = nullptr;
    HWND softKeyBar = nullptr;
    ComboControl languageChoice;
    ComboControl lockTimeChoice;
    int gap;
    int margin;
    int rowHeight;
};
