// A full-screen list of two-line rows (a name over its value) under a title
// band: the base of the history, version and Recently deleted screens. The
// left soft key, Enter and a tap on the selected row run the screen's main
// command; the right soft key ends the screen, or opens a menu when the
// screen has one. With no rows, one row says so and the main command does
// nothing. The rows are wiped at the lock and filled again after it.
#pragma once

#include <cstddef>
#include <string>

#include "localization/MenuEntry.h"
#include "screens/cards/ListScreen.h"
#include "screens/shared/LockHolders.h"
#include "ui/FieldList.h"

class RowsScreen : public ListScreen {
public:
    // mainKey / mainCommand: the left soft key. menu (may be null): the
    // right soft key's entries; without one the right key is Back.
    RowsScreen(const char* mainKey, int mainCommand, const MenuEntry* menu = nullptr,
               size_t menuCount = 0);
    ~RowsScreen() override;

    int OnInitDialog() override;
    int OnPaint() override;
    int OnCommand(int id, int code) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnActivate(int active, LPARAM lParam) override;
    void OnDefaultAction() override;

    FieldList& List() { return list; }
    // The row selected, or -1 (also when the list shows only its empty row).
    int SelectedRow() const;

protected:
    virtual std::u16string Title() = 0;
    // Sets the rows (SetRowCount, SetRow); none: the empty row is shown.
    virtual void FillRows() = 0;
    // The text of the empty row.
    virtual const char* EmptyKey() const = 0;
    // A command of the soft keys or the menu (the main one among them).
    virtual void Run(int command) = 0;
    // At the lock, after the rows are wiped: wipe what the screen holds.
    virtual void Scrub() {}

    void SetRowCount(int count);
    void SetRow(int index, const std::u16string& name, const std::u16string& value);
    // Fills the rows again, keeping the selection where it can.
    void Refill();

    FieldList list;

private:
    const char* mainKey;
    int mainCommand;
    const MenuEntry* menu;
    size_t menuCount;
    int rows = 0;
    LockHolder lockHolder{[this] {
                              list.ScrubTexts();
                              Scrub();
                          },
                          [this] { Refill(); }};
};

// The command number the right soft key sends without a menu.
constexpr int kCmdRowsBack = 40152;
