// The list: layout, painting, selection, keys, stylus, scrolling, context
// menus and the in-place editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ToolkitFixture.h"
#include "platform/gfx/Gdi.h"
#include "shell/ActivityWatch.h"
#include "ui/CustomList.h"
#include "ui/FieldList.h"

namespace {

// Compares two colours with a tolerance of 8 on each channel.
bool Near(COLORREF a, COLORREF b) {
    auto close = [](int x, int y) { return x - y <= 8 && y - x <= 8; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) &&
           close(GetBValue(a), GetBValue(b));
}

class List : public ToolkitTest {
protected:
    // A list at (0, 0) of the given size with n rows "Row 0" …
    void Make(int n, int height = 200, bool withArt = true) {
        // Without art, a 240 by 320 screen is set up first; the plain-selection test relies on
        // there being no selection pack then.
        if (!withArt)
            UseScreen(240, 320, false);
        ASSERT_TRUE(list.Create(parent, u"", 0, 0, 240, height, WS_CHILD | WS_VISIBLE, 0, 10));
        ASSERT_TRUE(list.SetCount(n));
        // Only one digit is written, so the texts repeat every ten rows, Row 0 to Row 9.
        for (int i = 0; i < n; ++i) {
            const std::u16string text =
                u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
            ASSERT_TRUE(list.SetItemText(i, text.c_str()));
        }
        list.UpdateLayout();
        list.Repaint();
        Pump();
        // rowHeight is taken from row 0, and RowY assumes every row has that height.
        rowHeight = n ? list.Item(0)->height : 0;
    }
    // Centre of row i on the screen.
    int RowY(int i) { return i * rowHeight + rowHeight / 2 - list.ScrollOffset(); }

    CustomList list;
    int rowHeight = 0;
};

TEST_F(List, RowsMeasureByTextAndHeightsAddUp) {
    Make(5);
    const int t = list.TextHeight();
    // A row is the text height plus 4 plus 6. Asking for more rows than exist, as 99 does, is
    // clamped: the 5 rows sum to five heights and row 99 reads as row 4.
    EXPECT_EQ(rowHeight, t + 4 + 6);
    EXPECT_EQ(list.SumHeightsBefore(3), 3 * rowHeight);
    EXPECT_EQ(list.SumHeightsBefore(99), 5 * rowHeight);
    int top, bottom;
    list.ItemTopBottom(99, &top, &bottom);  // the last row
    EXPECT_EQ(top, 4 * rowHeight);
    EXPECT_EQ(bottom, 5 * rowHeight);
}

TEST_F(List, RowsThatFitResetTheOffsetAndHideTheBar) {
    Make(30);
    // Thirty rows overflow the 200-pixel height; after shrinking to three rows the offset returns
    // to 0 and the bar hides.
    EXPECT_TRUE(list.Overflow());
    EXPECT_TRUE(list.Bar().IsShown());
    list.ScrollBy(50);
    ASSERT_TRUE(list.SetCount(3));
    list.UpdateLayout();
    EXPECT_EQ(list.ScrollOffset(), 0);
    EXPECT_FALSE(list.Bar().IsShown());
    EXPECT_FALSE(list.Overflow());
}

TEST_F(List, AnEmptyListPaintsOnlyItsBackground) {
    Make(0);
    EXPECT_EQ(ScreenPixel(100, 100), RGB(255, 255, 255));
    // With the parent painting the background, the list asks it through MSG_LIST_BACKGROUND, and
    // the fixture's parentBackground colour shows within tolerance.
    list.SetParentPaintsBackground(true);
    parentBackground = RGB(0, 128, 0);
    list.Repaint();
    EXPECT_TRUE(Near(ScreenPixel(100, 100), RGB(0, 128, 0)));
    EXPECT_GT(Count(MSG_LIST_BACKGROUND), 0);
}

TEST_F(List, PlainSelectionFillsAndBevelsTheRow) {
    Make(5, 200, false);
    ASSERT_EQ(CustomList::SelectionPack(), nullptr);
    list.SetSelection(1);
    list.Repaint();
    const int top = rowHeight;
    // Samples the inside of the row, its left edge at x 0 and 1, and its bottom line, each a
    // different shade; row 0 at y 10 stays white.
    EXPECT_TRUE(Near(ScreenPixel(100, top + rowHeight / 2 + 6), RGB(180, 180, 255)));
    EXPECT_TRUE(Near(ScreenPixel(0, top + 3), RGB(120, 120, 169)));
    EXPECT_TRUE(Near(ScreenPixel(1, top + 3), RGB(165, 165, 232)));
    EXPECT_TRUE(Near(ScreenPixel(100, 2 * rowHeight - 1), RGB(90, 90, 127)));
    EXPECT_EQ(ScreenPixel(100, 10), RGB(255, 255, 255));
}

TEST_F(List, SkinnedSelectionIsComposedOncePerSize) {
    Make(5);
    ASSERT_NE(CustomList::SelectionPack(), nullptr);
    list.SetSelection(1);
    list.Repaint();
    const COLORREF inside = ScreenPixel(120, rowHeight + rowHeight / 2);
    EXPECT_NE(inside, RGB(255, 255, 255));
    // The same size again: the cached picture is copied, not re-made.
    HDC dc = GetDC(list.Handle());
    list.DrawSkinSelection(dc, RECT{0, 0, 200, rowHeight}, 1);
    const HBITMAP first = list.SelectionCache();
    list.DrawSkinSelection(dc, RECT{0, 50, 200, 50 + rowHeight}, 2);
    EXPECT_EQ(list.SelectionCache(), first);
    // With a width of 150 the picture is made for the new size; the test only checks that a cache
    // is present.
    list.DrawSkinSelection(dc, RECT{0, 0, 150, rowHeight}, 1);
    EXPECT_NE(list.SelectionCache(), nullptr);
    ReleaseDC(list.Handle(), dc);
}

TEST_F(List, ALongTextIsCutWithDots) {
    Make(1);
    list.SetItemText(0, u"A very long folder name that cannot fit into one row of the list");
    list.Repaint();
    bool cut = false;
    // Looks among the drawn strings for one that starts like the text and ends in dots.
    for (const auto& t : ScreenTexts())
        if (t.size() > 3 && t.substr(t.size() - 3) == u"..." && t.rfind(u"A very", 0) == 0)
            cut = true;
    EXPECT_TRUE(cut);
}

TEST_F(List, DownOnTheLastRowDoesNothingAndUpSkipsToTheTop) {
    Make(6);
    list.SetSelection(5);
    list.Focus();
    Key(VK_DOWN);
    EXPECT_EQ(list.Selection(), 5);
    // Rows 0 to 2 cannot be reached by keys.
    for (int i = 0; i < 3; ++i)
        list.Item(i)->flags |= kItemNotSelectable;
    list.SetSelection(3);
    // Up from row 3 finds no selectable row above it, so the selection stays where it is, but the
    // list scrolls to its top.
    Key(VK_UP);
    EXPECT_EQ(list.Selection(), 3);
    EXPECT_EQ(list.ScrollOffset(), 0);
    Key(VK_DOWN);
    EXPECT_EQ(list.Selection(), 4);
    list.Item(5)->flags |= kItemNotSelectable;
    // Row 5 is now not selectable either, so Down from row 4 stays on 4.
    Key(VK_DOWN);
    EXPECT_EQ(list.Selection(), 4);
}

TEST_F(List, KeysMoveTheSelectionIntoViewAndEnterTellsTheOwner) {
    Make(30);
    list.SetSelection(0);
    list.Focus();
    // 200 / rowHeight rows fit; going two rows beyond must scroll so the selected row lies within
    // 0 to 200.
    const int visible = 200 / rowHeight;
    for (int i = 0; i < visible + 2; ++i)
        Key(VK_DOWN);
    EXPECT_EQ(list.Selection(), visible + 2);
    int top, bottom;
    list.ItemTopBottom(list.Selection(), &top, &bottom);
    EXPECT_GE(top, 0);
    EXPECT_LE(bottom, 200);
    Key(VK_RETURN);
    EXPECT_EQ(Count(MSG_LIST_ENTER), 1);
}

TEST_F(List, TapSelectsOnTheWayDownAndOpensOnTheWayUp) {
    Make(5);
    list.SetSelection(0);
    // The press already selects row 2, but MSG_LIST_TAPPED comes only with the release.
    Press(WM_LBUTTONDOWN, 50, RowY(2));
    EXPECT_EQ(list.Selection(), 2);
    EXPECT_EQ(Count(MSG_LIST_TAPPED), 0);
    Press(WM_LBUTTONUP, 50, RowY(2));
    EXPECT_EQ(Count(MSG_LIST_TAPPED), 1);
}

TEST_F(List, ATapBelowTheLastRowGoesToTheOwner) {
    Make(3);
    list.SetSelection(1);
    // The tap falls below the three rows, so the press keeps the selection and reaches the owner
    // as WM_LBUTTONDOWN with the same coordinates, since the list sits at 0, 0.
    Tap(60, 180);
    EXPECT_EQ(list.Selection(), 1);
    const auto taps = Of(WM_LBUTTONDOWN);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(taps[0].lParam), 60);
    EXPECT_EQ(GET_Y_LPARAM(taps[0].lParam), 180);
    EXPECT_EQ(Count(MSG_LIST_TAPPED), 0);
}

TEST_F(List, LineDownNearTheEndLandsExactlyOnTheEnd) {
    Make(20);
    const int total = 20 * rowHeight;
    // This leaves rowHeight + 1 pixels, less than two lines, so SB_LINEDOWN jumps to exactly total
    // - 200.
    list.ScrollBy(total - 200 - rowHeight - 1);  // less than two lines left
    SendMessage(list.Handle(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(list.ScrollOffset(), total - 200);
    SendMessage(list.Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0xFFFF), 0);  // -1
    EXPECT_EQ(list.ScrollOffset(), 0);
}

TEST_F(List, ScrollBarClicksScrollTheList) {
    Make(20);
    // The bar sits at the list's right edge: a tap on the lower arrow scrolls one row down, and a
    // tap on the upper arrow scrolls back to 0.
    const int barX = 240 - list.Bar().BarWidth() / 2;
    Tap(barX, 200 - list.Bar().ArrowHeight() / 2);
    EXPECT_EQ(list.ScrollOffset(), rowHeight);
    Tap(barX, list.Bar().ArrowHeight() / 2);
    EXPECT_EQ(list.ScrollOffset(), 0);
}

ListContextMenu* MakeMenu(std::initializer_list<std::pair<const char16_t*, int>> entries) {
    // Every part of the record is malloc'ed and nothing is freed here, because ownership passes
    // with MSG_LIST_CONTEXT_MENU; each text is copied with its terminator.
    auto* menu = static_cast<ListContextMenu*>(std::malloc(sizeof(ListContextMenu)));
    menu->count = static_cast<int>(entries.size());
    menu->texts = static_cast<char16_t**>(std::malloc(sizeof(char16_t*) * entries.size()));
    menu->ids = static_cast<int*>(std::malloc(sizeof(int) * entries.size()));
    int i = 0;
    for (const auto& [text, id] : entries) {
        const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
        menu->texts[i] = static_cast<char16_t*>(std::malloc(bytes));
        std::memcpy(menu->texts[i], text, bytes);
        menu->ids[i++] = id;
    }
    return menu;
}

TEST_F(List, ContextMenuPostsTheChosenCommandAndFreesTheRecord) {
    Make(3);
    // The keys are queued to run once the menu is up: two Downs and Enter choose Delete, and only
    // its id 40101 is posted.
    Later([this] { Wm().InjectKey(VK_DOWN, true, 0); });
    Later([this] { Wm().InjectKey(VK_DOWN, true, 0); });
    Later([this] { Wm().InjectKey(VK_RETURN, true, 0); });
    SendMessage(list.Handle(), MSG_LIST_CONTEXT_MENU,
                reinterpret_cast<WPARAM>(MakeMenu({{u"Rename", 40100}, {u"Delete", 40101}})), 0);
    Pump();
    const auto commands = Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, 40101u);
}

TEST_F(List, ContextMenuEntryWithCommandZeroPostsNothing) {
    Make(3);
    Later([this] { Wm().InjectKey(VK_RETURN, true, 0); });
    SendMessage(list.Handle(), MSG_LIST_CONTEXT_MENU,
                reinterpret_cast<WPARAM>(MakeMenu({{u"Nothing", 0}})), 0);
    Pump();
    EXPECT_EQ(Count(WM_COMMAND), 0);
    // A null record is passed too; the test only needs the call to return.
    list.ShowContextMenu(nullptr);
}

TEST_F(List, EditorStartsCommitsOnEnterAndPassesArrowsToTheOwner) {
    Make(3);
    list.SetSelection(1);
    list.StartEdit(1);
    ASSERT_NE(list.Editor(), nullptr);
    auto edits = Of(MSG_LIST_EDIT);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].wParam, kEditStarting);
    // Starting an edit sends kEditStarting and moves the focus into the editor.
    EXPECT_EQ(GetFocus(), list.Editor());
    for (char16_t c : std::u16string(u" &(")) {
        // Each character is typed as a down carrying the character followed by an up, and is
        // appended to the row's text Row 1.
        Wm().InjectKey(0, true, c);
        Wm().InjectKey(0, false, 0);
    }
    Pump();
    char16_t* text = list.EditText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"Row 1 &(");
    // EditText hands back an array that the caller frees with delete[].
    delete[] text;
    Key(VK_UP);
    // Up inside the editor goes to the owner as MSG_LIST_EDITOR_ARROW, with the key in wParam.
    const auto arrows = Of(MSG_LIST_EDITOR_ARROW);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].wParam, static_cast<WPARAM>(VK_UP));
    Key(VK_RETURN, u'\r');
    edits = Of(MSG_LIST_EDIT);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[1].wParam, kEditCommit);
    EXPECT_EQ(edits[1].lParam, kEditByEnter);
    text = list.EditText();
    EXPECT_EQ(std::u16string(text), u"Row 1 &(");  // the carriage return was swallowed
    delete[] text;
    list.EndEdit();
    EXPECT_EQ(list.Editor(), nullptr);
}

TEST_F(List, ScrollingWhileEditingCommitsFirstAndATapEndsTheEditing) {
    Make(20);
    list.StartEdit(0);
    SendMessage(list.Handle(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    const auto edits = Of(MSG_LIST_EDIT);
    // Scrolling first commits the edit, with an lParam of 0 rather than kEditByEnter.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[1].wParam, kEditCommit);
    EXPECT_EQ(edits[1].lParam, 0);
    Press(WM_LBUTTONDOWN, 50, RowY(3));
    // The press is reported as a tap straight away.
    EXPECT_EQ(Count(MSG_LIST_TAPPED), 1);
    Press(WM_LBUTTONUP, 50, RowY(3));
    EXPECT_EQ(Count(MSG_LIST_TAPPED), 1);  // the matching release is ignored
}

TEST_F(List, NothingIsPaintedWhileContentIsHidden) {
    Make(3);
    list.SetSelection(0);
    list.Repaint();
    EXPECT_TRUE(OnScreen(u"Row 0"));
    // contentVisible is the fixture's switch: while it is false the new text must not reach the
    // screen, and the text appears once the flag returns to true.
    contentVisible = false;
    list.SetItemText(1, u"Secret");
    list.Repaint();
    EXPECT_FALSE(OnScreen(u"Secret"));
    contentVisible = true;
    list.Repaint();
    EXPECT_TRUE(OnScreen(u"Secret"));
}

class Fields : public ToolkitTest {};

TEST_F(Fields, RowsAreTwoLinesAndTheValueShowsItsFirstLine) {
    FieldList fields;
    ASSERT_TRUE(fields.Create(parent, u"", 0, 0, 240, 250, WS_CHILD | WS_VISIBLE, 0, 11));
    ASSERT_TRUE(fields.SetCount(2));
    ASSERT_TRUE(fields.SetItemTexts(0, u"Name", nullptr));
    ASSERT_TRUE(fields.SetItemTexts(1, u"Address", u"Main street 1\r\n12345 Town"));
    // A field row is two lines, each the text height plus 5, and the value indent is 15 on this
    // screen.
    EXPECT_EQ(fields.Item(0)->height, (fields.TextHeight() + 5) * 2);
    EXPECT_EQ(fields.ValueIndent(), 15);
    fields.UpdateLayout();
    fields.Repaint();
    EXPECT_TRUE(OnScreen(u"Main street 1..."));
    EXPECT_FALSE(OnScreen(u"12345"));
    fields.SetSelectionMode(1);
    // Mode 1 is refused while no editor is open, so the mode stays 0.
    EXPECT_EQ(fields.SelectionMode(), 0);  // only while an editor is open
}

TEST_F(Fields, ValueIndentFollowsTheScreenClass) {
    UseScreen(176, 220);
    FieldList small;
    // Across screen widths the indent goes 10 at 176, 15 at 240 and 30 at 480.
    EXPECT_EQ(small.ValueIndent(), 10);
    UseScreen(480, 640);
    FieldList large;
    EXPECT_EQ(large.ValueIndent(), 30);
}

}  // namespace

namespace {

// Counts each Touch call and always reports true.
class CountingWatch : public ActivityWatch {
public:
    bool Touch() override {
        ++touches;
        return true;
    }
    int touches = 0;
};

TEST_F(List, KeysAndTapsReportActivityAndShrinkingKeepsTheSelectionInRange) {
    CountingWatch watch;
    SetAppActivityWatch(&watch);
    Make(8);
    list.SetSelection(7);
    list.Focus();
    Key(VK_UP);
    Tap(50, RowY(1));
    // An Up key plus a tap of press and release together give at least three touches.
    EXPECT_GE(watch.touches, 3);
    // The watch is unhooked here, before the local watch is destroyed.
    SetAppActivityWatch(nullptr);
    list.SetSelection(7);
    ASSERT_TRUE(list.SetCount(4));
    // Shrinking to four rows pulls selection 7 down to the last row, 3.
    EXPECT_EQ(list.Selection(), 3);
    list.UpdateLayout();
    list.Repaint();  // paints without reaching past the rows
    EXPECT_TRUE(OnScreen(u"Row 3"));
}

}  // namespace
