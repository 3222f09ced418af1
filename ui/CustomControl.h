// Base of every self-drawn control and of the main window.
//
// Registers its window class on first use, creates the window with the
// object as the creation parameter and routes window messages to virtual
// slots with unpacked arguments. The object owns its window: the
// destructor destroys it. A control is created once; the object must
// outlive its window (destroy the window through the object).
#pragma once

#include "platform/Types.h"
#include "platform/window/WindowApi.h"

class CustomControl {
public:
    // `className` must be a string that lives as long as the program (a
    // literal); null means the control cannot be created.
    explicit CustomControl(const char16_t* className = nullptr);
    CustomControl(const CustomControl&) = delete;
    CustomControl& operator=(const CustomControl&) = delete;

    // Invalidates the whole window and updates it at once.
    virtual void Redraw(bool erase);
    virtual void ClientRect(RECT* out);
    // False when the class cannot be registered or the window not made.
    virtual bool Create(HWND parent, LPCTSTR text, int x, int y, int width, int height, DWORD style,
                        DWORD exStyle, int id);
    virtual void Show(bool show);
    // Moves without repainting.
    virtual void Move(int x, int y, int width, int height);
    virtual int Height();
    virtual int Width();
    virtual ~CustomControl();
    // The receiver of the control's notifications.
    virtual HWND Parent();
    virtual int OnWindowPosChanged(LPARAM lParam);
    virtual int OnKey(UINT key, int down);
    virtual int OnGetDlgCode(WPARAM wParam);
    virtual int OnEraseBackground(HDC dc);
    virtual int OnPaint();
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Ends the program's message loop (the main window's behaviour).
    virtual int OnClose();
    virtual int OnCommand(int id, int code);
    virtual int OnInitMenuPopup(int index, HMENU menu);
    virtual int OnActivate(int active, LPARAM lParam);
    virtual int OnBackKey(WPARAM wParam, LPARAM lParam);
    virtual int OnSize();
    virtual int OnFocus(int gained, HWND other);
    // kind 0 move, 1 button down, 2 button up; client coordinates.
    virtual void OnMouse(int x, int y, int kind);

    bool EnsureClassRegistered();
    void Focus();
    void Invalidate(const RECT* rect, bool erase);
    void Update();
    HWND Handle() const { return window; }

    // Shows the wait cursor (on) or the cursor shown before (off).
    static void SetWaitCursor(bool on);
    // A bottom-up section of the depth (16: 5-6-5; 24; 8: one grey byte),
    // owned by the caller; null when it cannot be made.
    static HBITMAP CreateDib(int width, int height, int bitsPerPixel);

    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    const char16_t* className;
    HWND window = nullptr;
    HWND parentWindow = nullptr;
};
