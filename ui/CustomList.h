// The program's scrolling list ("QRVCUSTOMLIST"): owns its rows, lays out
// rows of varying height, paints each row off screen and copies it in one
// operation, draws the selected row skinned ("selection.pak") or plain,
// slides the selection between rows, and can let its parent paint the
// background behind the rows.
//
// Input: keys and stylus, scrolling with its own scroll bar, tap-and-hold
// context menus supplied by the owner, and an in-place editor. The list
// never acts on a row itself; it tells its owner (Parent()) with the
// messages below, and the owner decides.
#pragma once

#include <memory>
#include <vector>

#include "shell/AppMessages.h"
#include "ui/CustomControl.h"
#include "ui/ListItem.h"
#include "ui/ScrollBar.h"

class IconSet;
class SkinPack;

// Messages between the list and its owner: MSG_LIST_* in shell/AppMessages.h.

constexpr WPARAM kEditStarting = 5555;
constexpr WPARAM kEditCommit = 1;
constexpr WPARAM kEditCancel = 2;
constexpr LPARAM kEditByEnter = 123456;

// What the parent is asked to paint for MSG_LIST_BACKGROUND: `rect` in
// `dc`'s coordinates shows the list's area at (rect.left, rect.top + yOffset).
struct ListBackground {
    HDC dc;
    RECT rect;
    int yOffset;
};

// A context menu the owner posts to the list with MSG_LIST_CONTEXT_MENU.
// Every part (each text, both arrays, the record) comes from malloc; the
// list frees all of them, also when nothing is chosen.
struct ListContextMenu {
    int count;
    char16_t** texts;
    int* ids;
};

// The input mode text editors were last left in (666: none yet), shared
// by every list's editors and the card view's field editors.
LRESULT& SharedInputMode();

class CustomList : public CustomControl {
public:
    CustomList();
    ~CustomList() override;

    // Also creates the scroll bar at the right edge.
    bool Create(HWND parent, LPCTSTR text, int x, int y, int width, int height, DWORD style,
                DWORD exStyle, int id) override;
    int OnEraseBackground(HDC dc) override;  // 1: the list never erases
    int OnPaint() override;
    int OnGetDlgCode(WPARAM key) override;
    int OnKey(UINT key, int down) override;
    // The open editor's EN_CHANGE goes to the owner as MSG_LIST_EDITOR_CHANGED.
    int OnCommand(int id, int code) override;
    void OnMouse(int x, int y, int kind) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void MeasureItem(int index);
    virtual int SetItemTexts(int index, const char16_t* text, const char16_t* subText);
    virtual bool SetItemText(int index, const char16_t* text);
    // Invalidates without erasing and updates at once.
    virtual void Repaint();
    // The editor's text in a new buffer of 260 characters (caller deletes
    // with delete[]); null without an editor.
    virtual char16_t* EditText();
    virtual void CommitEdit();
    virtual void FinishEdit(int kind);
    virtual void StartEdit(int index);
    virtual void EndEdit();
    virtual void FocusEditor();
    virtual void ClearEditor();
    virtual void SetMargins(int left, int gap);
    virtual HWND Window();
    virtual void PlaceEditor(int index);
    virtual void MoveList(int x, int y, int width, int height);
    virtual void FollowScroll();
    virtual void DrawItem(HDC dc, int index, int y);
    virtual void DrawSelection(HDC dc, const RECT& rect, int index);
    virtual int TextHeight();
    virtual void OnLButtonDown(int x, int y);
    virtual void OnLButtonUp(int x, int y);
    virtual void NotifyTapped();
    virtual bool BeginEdit(int index);
    virtual void OnVScroll(WPARAM wParam);
    virtual int CanLeaveEdit();
    virtual int CommitForScroll();
    virtual void ShowContextMenu(ListContextMenu* menu);
    virtual int TileImage(HDC dc, int image, int x, int y, int length, int height);
    virtual void DrawSkinSelection(HDC dc, const RECT& rect, int index);

    // Rows.
    bool SetCount(int n);
    // Wipes every row's texts in place, keeping rows, heights, selection and
    // scrolling (the program locks); the owner sets the texts again.
    void ScrubTexts();
    void SetItemIcon(int index, int icon);
    int Count() const { return static_cast<int>(items.size()); }
    int Selection() const { return selected; }
    ListItem* Item(int index);
    void ItemTopBottom(int index, int* top, int* bottom);
    int FirstVisibleIndex();
    int SumHeightsBefore(int n);

    // Setup.
    void SetIconSet(IconSet* icons) { iconSet = icons; }
    void SetParentPaintsBackground(bool flag) { parentPaintsBackground = flag; }
    void UpdateLayout();

    // Selection and scrolling.
    void SetSelection(int index);
    void EnsureVisible(int index);
    void ScrollBy(int delta);
    int ClampScroll();
    void SyncScrollPos();
    void SaveInputMode();
    void AnimateSelection(int from, int to);

    int ScrollOffset() const { return scrollOffset; }
    bool Overflow() const { return overflow; }
    ScrollBar& Bar() { return scrollBar; }
    HWND Editor() const { return editor; }
    bool LayoutDirty() const { return layoutDirty; }
    HBITMAP SelectionCache() const { return selectionCache; }

    // The shared selection pack (null when missing); ResetSharedPack makes
    // the next list look again (tests, screen changes).
    static SkinPack* SelectionPack();
    static void ResetSharedPack();

protected:
    void FillBackground(HDC dc, const RECT& rect, int yOffset);
    int DrawRow(HDC dc, int index, int y);
    void DrawPlainSelection(HDC dc, const RECT& rect);
    int RowAt(int y);  // the row under window y, or -1
    void MoveTo(int index);
    int ScrollBarWidth() { return scrollBar.BarWidth(); }
    static LRESULT EditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    std::vector<std::unique_ptr<ListItem>> items;
    bool layoutDirty = false;
    bool overflow = false;
    int scrollOffset = 0;
    int rowWidth = 0;
    int selected = -1;
    HFONT normalFont = nullptr;
    HFONT boldFont = nullptr;
    bool parentPaintsBackground = false;
    HBRUSH backgroundBrush = nullptr;
    IconSet* iconSet = nullptr;
    HBITMAP selectionCache = nullptr;
    int cacheWidth = 0, cacheHeight = 0;
    HWND editor = nullptr;
    bool holdPending = false;
    bool holdLift = false;  // a hold was recognised; its lift is still to come
    HBRUSH editorBrush = nullptr;
    int editScroll = 0, editX = 0, editY = 0, editWidth = 0, editHeight = 0;
    int leftMargin = 0;
    int iconGap = 0;
    bool layoutValid = false;
    int tapX = 0, tapY = 0;
    ScrollBar scrollBar;
};
