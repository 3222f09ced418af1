// The program's choice field ("QRVCOMBO"): the chosen entry's text in a
// coloured frame with a pair of arrows at the right. Left and Right (keys,
// or a tap on the left or right half of the arrows) step through the
// entries with wrap-around; Enter or a tap on the text asks the owner to
// open a full choice. It never drops down a list itself.
//
// Notifications are posted to the owner as WM_COMMAND with the control id
// in the low word and the code in the high word, the combo's window in
// lParam.
#pragma once

#include "ui/CustomControl.h"
#include "ui/ItemCollection.h"

constexpr WORD kComboChanged = 1;  // the user stepped to another entry
constexpr WORD kComboOpen = 7;     // the user asks to open the choice

class ComboControl : public CustomControl {
public:
    ComboControl();
    ~ComboControl() override;

    bool AddEntry(const char16_t* text);
    // Ignored for an index not below the count or equal to the selection.
    // No notification.
    void SetSelection(int index);
    int Selection() const { return selected; }
    int SelectedValue();
    void SetEntryValue(int index, int value);
    // `font` is borrowed; null uses the context's default.
    void SetFont(HFONT font, bool redraw);
    ItemCollection& Entries() { return entries; }
    // 3: fewer than two entries; 0 idle; 1 left held; 2 right held.
    int ArrowState() const { return arrowState; }

    int OnKey(UINT key, int down) override;
    int OnGetDlgCode(WPARAM key) override;
    int OnEraseBackground(HDC dc) override;
    int OnPaint() override;
    int OnFocus(int gained, HWND other) override;
    void OnMouse(int x, int y, int kind) override;

    // Paints the field into `dc` (its client size); focus as given.
    void PaintInto(HDC dc, bool focused);

private:
    void Notify(WORD code);
    void DrawArrows(HDC dc, const RECT& area);
    void DrawFrame(HDC dc, bool focused);
    RECT Inner();
    // Acts as OnKey(VK_LEFT / VK_RIGHT) when x lies on the arrows.
    bool ArrowHit(int x, int down);
    HBRUSH ParentBrush(HDC dc);

    ItemCollection entries;
    int selected = -1;
    int arrowState = 3;
    int arrowWidth = 0;
    HFONT font = nullptr;
};
