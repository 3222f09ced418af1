// The interface-language choice: the list shared by the first-start
// dialog and the settings screen, and the first-start dialog itself
// (template 130 of the program's own resources).
#pragma once

#include "platform/Types.h"
#include "ui/ComboControl.h"

// Entry 0: the platform's name of language 1033 (value 0); then one entry
// per installed language in id order with the id as value. Selects the
// current language's entry (the later one when English is listed twice).
void FillLanguageList(ComboControl& combo);

class LanguageDialog {
public:
    static constexpr int kTemplate = 130;
    static constexpr int kLabelId = 1008;
    static constexpr int kComboId = 1009;

    LanguageDialog() = default;
    LanguageDialog(const LanguageDialog&) = delete;
    LanguageDialog& operator=(const LanguageDialog&) = delete;
    virtual ~LanguageDialog() = default;

    // Runs the dialog modally; true when the user confirmed a language
    // (it is then loaded and stored as "Lang").
    bool Run(HWND owner);

    static BOOL DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Initialise();

    HWND window = nullptr;
    HWND softKeyBar = nullptr;
    ComboControl combo;
};

// Makes the first-start choice the Localizer's language chooser.
void InstallLanguageChooser();
