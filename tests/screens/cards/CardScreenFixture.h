// The card screens over a fresh real safe seeded with the samples, on the
// headless device of the toolkit tests. Input for the nested modal screens
// is queued with Later() and runs whenever a screen waits.
#pragma once

#include <memory>
#include <string>

#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"
#include "model/TemplateList.h"
#include "tests/ui/toolkit/ToolkitFixture.h"

class CardScreenTest : public ToolkitTest {
protected:
    CardScreenTest();
    ~CardScreenTest() override;

    // Closes and opens the safe again, reading folders and templates back.
    void Reopen();
    Folder* FolderNamed(const std::u16string& name);

    // Queued input for the window that is active when it runs.
    // The modal screen in front.
    HWND TopScreen();
    void LaterCommand(int id);
    void LaterKey(UINT vk, char16_t ch = 0);
    void LaterType(const std::u16string& text);
    void LaterLook();  // remembers the screen's texts in `seen`
    bool Seen(const std::u16string& text) const;

    std::unique_ptr<SafeDatabase> safe;
    std::unique_ptr<FolderList> folders;
    std::unique_ptr<TemplateList> templates;
    std::vector<std::u16string> seen;
};
