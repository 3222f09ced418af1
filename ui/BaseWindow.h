// Base of every screen: a modal full-screen dialog run from a blank
// template, whose dialog procedure turns window messages into virtual
// slots with unpacked arguments.
//
// The caller creates the screen object, runs DoModal and deletes the
// object afterwards; the dialog window and its soft-key bar are gone by
// then. The object must outlive DoModal.
#pragma once

#include "platform/Types.h"
#include "platform/window/WindowApi.h"

// The blank template every screen runs from.
constexpr int kScreenTemplate = 110;

class BaseWindow {
public:
    BaseWindow() = default;
    BaseWindow(const BaseWindow&) = delete;
    BaseWindow& operator=(const BaseWindow&) = delete;
    virtual ~BaseWindow() = default;

    // 0: the dialog manager erases.
    virtual int OnEraseBackground(HDC dc);
    virtual int OnPaint();
    // 1 (IDOK) and 2 (IDCANCEL) end the dialog with that result.
    virtual int OnCommand(int id, int code);
    // Nonzero lets OnCommand run.
    virtual int FilterCommand(WPARAM wParam, LPARAM lParam);
    // Full-screen initialisation; returns 0.
    virtual int OnInitDialog();
    virtual int OnKey(UINT key, int down);
    virtual int OnGetDlgCode(WPARAM wParam);
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // For the menu soft key of a kind-90002 bar, index is 40019.
    virtual int OnInitMenuPopup(int index, HMENU menu);
    virtual void ShowChild(int id, bool show);
    // The Back key (a WM_HOTKEY for VK_ESCAPE) after OverrideBackKey.
    virtual int OnBackKey(WPARAM wParam, LPARAM lParam);
    // Tells the activity watch; active is 1 only for WA_ACTIVE.
    virtual int OnActivate(int active, LPARAM lParam);
    virtual int OnSize();

    // Runs template `templateId` of the program's resources modally, owned
    // by parent. The value the dialog ended with, or -1 when it could not
    // be shown.
    INT_PTR DoModal(HWND parent, int templateId);
    int ClientWidth();
    int ClientHeight();
    // The child's window rectangle in the dialog's client coordinates;
    // nothing is written when there is no such child.
    void ChildRect(int id, RECT* out);
    // Delivers Back to the screen as WM_HOTKEY instead of closing it.
    void OverrideBackKey();

    HWND Window() const { return window; }
    HWND SoftKeyBar() const { return softKeyBar; }

    static BOOL DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    HWND window = nullptr;
    HWND softKeyBar = nullptr;
};
