// Folder editing on the main window: new, rename and delete, the in-place
// name editor's soft keys, the name rules and the folder context menu.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "localization/Localizer.h"
#include "model/Folder.h"
#include "model/FolderList.h"
#include "model/NameText.h"
#include "model/NoCaseCompare.h"
#include "platform/controls/ControlDefs.h"
#include "platform/window/Shell.h"
#include "screens/access/MessageDialog.h"
#include "screens/folders/FolderListWindow.h"
#include "screens/shared/SharedObjects.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"
#include "ui/SoftKeys.h"

namespace {

char16_t* CopyText(const std::u16string& text) {
    auto* out = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (out) {
        std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
        out[text.size()] = 0;
    }
    return out;
}

bool SameNameNoCase(const std::u16string& a, const std::u16string& b) {
    return CompareNoCase(a, b) == 0;
}

}  // namespace

void FolderListWindow::NewFolder() {
    FolderList* folders = Shared().folders.get();
    // No new folder while a name is still being edited: renameIndex would be overwritten and the
    // open editor lost.
    if (!folders || renameIndex >= 0)
        return;
    // The default name is looked up into a 30-character buffer.
    char16_t name[30] = {};
    AppLocalizer().Lookup("IDS_NEW_FOLDER", name, 30);
    auto folder = std::make_unique<Folder>();
    folder->SetName(name);
    if (!folders->Add(std::move(folder))) {
        // Not stored: leave nothing behind that the safe does not hold.
        folders->RemoveAt(folders->Count() - 1);
        ShowMessage(window, "IDS_MSG_ERROR", nullptr, kMessageError);
        return;
    }
    FillList();
    // The new folder is edited as the list's last row; the folders are sorted only once its name
    // is committed.
    const int last = list.Count() - 1;
    list.SetSelection(last);
    list.EnsureVisible(last);
    // Marks the edit as a new folder, so cancelling it removes the folder again.
    renameIsNew = true;
    renameIndex = last;
    list.StartEdit(last);
    list.Repaint();
}

void FolderListWindow::RenameFolder() {
    const int selected = list.Selection();
    // The Attention row, or no selection at all, cannot be renamed, and only one name is edited at
    // a time.
    if (selected < attentionRows || renameIndex >= 0)
        return;
    list.EnsureVisible(selected);
    renameIsNew = false;
    renameIndex = selected;
    list.StartEdit(selected);
}

void FolderListWindow::MakeEditBar() {
    bar = CreateSoftKeyBar(window, kBarTwoKeys, true);
    SetLeftSoftKey(bar, true, "IDS_CAP_DONE", IDOK);
    SetRightSoftKey(bar, true, "IDS_CAP_CANCEL", IDCANCEL);
    // Escape is overridden so the bar reports it to the window instead of acting by default, which
    // keeps Back from leaving the edit.
    if (bar)
        SendMessage(bar, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                    MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    AppProfile().ShowInputPanel(true);
}

bool FolderListWindow::CommitName() {
    FolderList* folders = Shared().folders.get();
    // Nothing is being edited: there is nothing to refuse, so the caller may go on.
    if (!folders || renameIndex < 0)
        return true;
    std::unique_ptr<char16_t[]> buffer(list.EditText());
    // Blanks around a name are dropped; a name of blanks only is empty.
    const std::u16string text = TrimName(buffer ? std::u16string_view(buffer.get()) : u"");
    bool duplicate = false;
    // List rows include the Attention row, so with one Attention row the edited row 3 is folder 2.
    const int renamed = renameIndex - attentionRows;
    // The comparison ignores case and skips the folder being renamed, so a folder can keep its own
    // name or change only its case.
    for (size_t i = 0; i < folders->Count(); ++i)
        if (static_cast<int>(i) != renamed && SameNameNoCase(folders->At(i)->Name(), text))
            duplicate = true;
    // A refused name keeps the editor open: the edit bar is rebuilt and the editor refocused, and
    // false tells the caller to stop.
    if (text.empty() || duplicate) {
        list.SetSelection(renameIndex);
        ShowMessage(window,
                    text.empty() ? "IDS_FOLDER_NAME_CANNOT_BE_FILLED" : "IDS_MSG_OTHER_NAME",
                    "IDS_MSG_ERROR", kMessageError);
        if (bar)
            DestroyWindow(bar);
        MakeEditBar();
        list.FocusEditor();
        return false;
    }
    if (bar)
        DestroyWindow(bar);
    MakeMainBar();
    Folder* folder = folders->At(static_cast<size_t>(renamed));
    // The id is kept because Sort moves the folder; it is used after the sort to select the same
    // folder again.
    const uint32_t id = folder->Id();
    if (!folder->SetName(text.c_str()))
        ShowMessage(window, "IDS_MSG_ERROR", nullptr, kMessageError);
    folders->Sort();
    list.SaveInputMode();
    TouchActivity();
    FillList();
    list.EndEdit();
    // The editor had the keys; they go back to the list with it gone.
    list.Focus();
    // Finds the renamed folder's new position after the sort and selects its row, counting the
    // Attention row.
    for (size_t i = 0; i < folders->Count(); ++i)
        if (folders->At(i)->Id() == id)
            list.SetSelection(attentionRows + static_cast<int>(i));
    list.Repaint();
    renameIndex = -1;
    AppProfile().ShowInputPanel(false);
    return true;
}

void FolderListWindow::CancelName() {
    if (bar)
        DestroyWindow(bar);
    MakeMainBar();
    // A folder made by NewFolder and cancelled is removed, and the selection goes to the first
    // folder row.
    if (renameIsNew && renameIndex >= 0 && Shared().folders) {
        Shared().folders->RemoveAt(static_cast<size_t>(renameIndex - attentionRows));
        FillList();
        list.SetSelection(attentionRows);
    }
    list.SaveInputMode();
    TouchActivity();
    list.EndEdit();
    list.Focus();
    list.Repaint();
    renameIndex = -1;
    AppProfile().ShowInputPanel(false);
}

void FolderListWindow::DeleteFolder() {
    FolderList* folders = Shared().folders.get();
    const int row = list.Selection();
    // Turns the list row into a folder index; the Attention row and rows past the last folder are
    // ignored.
    const int selected = row - attentionRows;
    if (!folders || selected < 0 || selected >= static_cast<int>(folders->Count()))
        return;
    list.EnsureVisible(row);
    const std::u16string format = AppLocalizer().Text("IDS_DELETE_FOLDER");
    const std::u16string name = folders->At(static_cast<size_t>(selected))->Name();
    std::u16string text = format;
    // The first "%s" of the localized question is replaced by the folder's name; without one, the
    // text is used as it is.
    const size_t at = format.find(u"%s");
    if (at != std::u16string::npos)
        text = format.substr(0, at) + name + format.substr(at + 2);
    const INT_PTR answer =
        ShowMessageText(window, text.c_str(), u"Zafora", kMessageQuestion | kMessageDoneCancel);
    list.Repaint();
    TouchActivity();
    // Only Done deletes; Cancel or closing the question leaves the folder.
    if (answer != IDOK)
        return;
    folders->RemoveAt(static_cast<size_t>(selected));
    FillList();
    list.SetSelection(attentionRows);
    list.Repaint();
}

void FolderListWindow::ShowFolderMenu() {
    if (renameIndex >= 0) {
        if (bar) {
            DestroyWindow(bar);
            bar = nullptr;
        }
        // An open name edit is committed first, and a refused name shows no menu.
        if (!CommitName())
            return;
    }
    static const struct {
        const char* key;
        int command;
    } kEntries[] = {{"IDS_POPUP_MENU_OPEN", kCommandOpen},
                    {"IDS_POPUP_MENU_RENAME", kCommandRename},
                    {"IDS_POPUP_MENU_DELETE", kCommandDelete}};
    // The Attention row can only be opened.
    const int count = list.Selection() < attentionRows ? 1 : 3;
    // The menu, its texts and its ids are allocated with malloc and handed to the list window by
    // pointer in the posted message; this function keeps no reference to them.
    auto* menu = static_cast<ListContextMenu*>(std::malloc(sizeof(ListContextMenu)));
    menu->count = count;
    menu->texts = static_cast<char16_t**>(std::malloc(count * sizeof(char16_t*)));
    menu->ids = static_cast<int*>(std::malloc(count * sizeof(int)));
    for (int i = 0; i < count; ++i) {
        menu->texts[i] = CopyText(AppLocalizer().Text(kEntries[i].key));
        menu->ids[i] = kEntries[i].command;
    }
    PostMessage(list.Handle(), MSG_LIST_CONTEXT_MENU, reinterpret_cast<WPARAM>(menu), 0);
    // Cleared so that the tap ending the menu does not open the folder.
    openOnActivate = false;
    list.Repaint();
}
