// Modal dialogs: nested loops, end values, quit, the dialog-message filter.
#include "tests/platform/core/WindowTestKit.h"

#include "platform/system/SystemApi.h"
#include "platform/window/Shell.h"

using namespace testkit;

namespace {

// A 100 by 100 captioned popup with no items, the base for each dialog below.
DLGTEMPLATE Blank() {
    DLGTEMPLATE t;
    t.style = WS_POPUP | WS_CAPTION;
    t.cx = 100;
    t.cy = 100;
    t.title = u"Screen";
    return t;
}

// What each test's dialogs do, by the LPARAM they were started with.
struct Script {
    std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> proc;
};

// The WM_INITDIALOG lParam is kept in DWL_USER; messages before it, or without a script, are
// answered FALSE.
BOOL ScriptedDialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG)
        SetWindowLong(h, DWL_USER, l);
    auto* s = reinterpret_cast<Script*>(GetWindowLong(h, DWL_USER));
    return s && s->proc ? s->proc(h, m, w, l) : FALSE;
}

class DialogTest : public WindowTest {};

// The outer dialog opens the inner one from its own modal loop; the inner one ends on its timer
// with 22, and only then does the outer end with 11.
TEST_F(DialogTest, NestedModalLoopsEndInsideOut) {
    HWND main = TopLevel(u"main");
    std::vector<std::string> events;
    DLGTEMPLATE t = Blank();
    Script inner{[&](HWND h, UINT m, WPARAM w, LPARAM) -> BOOL {
        if (m == WM_INITDIALOG) {
            SetTimer(h, 1, 500, nullptr);
            return TRUE;
        }
        if (m == WM_TIMER && w == 1) {
            events.push_back("inner ends");
            EndDialog(h, 22);
            return TRUE;
        }
        return FALSE;
    }};
    Script outer{[&](HWND h, UINT m, WPARAM, LPARAM) -> BOOL {
        if (m == WM_INITDIALOG) {
            // Posting lets the inner dialog start after initialisation, from within the outer
            // dialog's running loop.
            PostMessage(h, WM_USER, 0, 0);
            return TRUE;
        }
        if (m == WM_USER) {
            EXPECT_FALSE(IsWindowEnabled(main));
            const INT_PTR r = DialogBoxIndirectParam(nullptr, &t, h, ScriptedDialogProc,
                                                     reinterpret_cast<LPARAM>(&inner));
            events.push_back("inner returned " + std::to_string(r));
            EXPECT_EQ(GetActiveWindow(), h);  // activation came back to the outer screen
            EndDialog(h, 11);
            return TRUE;
        }
        return FALSE;
    }};
    const INT_PTR r = DialogBoxIndirectParam(nullptr, &t, main, ScriptedDialogProc,
                                             reinterpret_cast<LPARAM>(&outer));
    EXPECT_EQ(r, 11);
    EXPECT_EQ(events, (std::vector<std::string>{"inner ends", "inner returned 22"}));
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetActiveWindow(), main);
}

// A quit posted in the inner dialog ends both modal loops, each returning 0, and then reaches the
// outer loop, which returns the exit code 5.
TEST_F(DialogTest, QuitEndsEveryModalLoopAndReachesTheOuterLoop) {
    HWND main = TopLevel(u"main");
    DLGTEMPLATE t = Blank();
    std::vector<INT_PTR> results;
    Script inner{[&](HWND h, UINT m, WPARAM, LPARAM) -> BOOL {
        if (m == WM_INITDIALOG)
            PostMessage(h, WM_USER, 0, 0);
        if (m == WM_USER)
            PostQuitMessage(5);  // Exit chosen deep inside
        return FALSE;
    }};
    Script outer{[&](HWND h, UINT m, WPARAM, LPARAM) -> BOOL {
        if (m == WM_INITDIALOG)
            PostMessage(h, WM_USER, 0, 0);
        if (m == WM_USER) {
            results.push_back(DialogBoxIndirectParam(nullptr, &t, h, ScriptedDialogProc,
                                                     reinterpret_cast<LPARAM>(&inner)));
            return TRUE;
        }
        return FALSE;
    }};
    // The handler returns false so the message is still handled as usual after the dialog has run.
    Handlers()[main] = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_USER)
            results.push_back(DialogBoxIndirectParam(nullptr, &t, h, ScriptedDialogProc,
                                                     reinterpret_cast<LPARAM>(&outer)));
        return false;
    };
    PostMessage(main, WM_USER, 0, 0);
    EXPECT_EQ(RunLoop(), 5);
    EXPECT_EQ(results, (std::vector<INT_PTR>{0, 0}));  // neither screen chose a result
}

// Traced: Enter on the first probe gives IDOK, Down moves the focus to the second, which asks for
// all keys and so receives Enter as key and character, and Escape gives IDCANCEL; the posted 77 is
// the third command and ends the dialog.
TEST_F(DialogTest, DialogMessageFilterRoutesEnterEscapeAndWantedKeys) {
    DLGTEMPLATE t = Blank();
    platform::DialogItemTemplate edit;
    edit.style = WS_VISIBLE | WS_TABSTOP;
    edit.id = 100;
    edit.className = u"Probe";
    edit.cx = 40;
    edit.cy = 10;
    platform::DialogItemTemplate list = edit;
    list.id = 101;
    list.y = 20;
    platform::DialogItemTemplate label = edit;
    label.id = 102;
    label.style = WS_VISIBLE;
    label.className = u"NoSuchControlClass";  // becomes a plain window
    t.items = {edit, list, label};
    std::vector<WPARAM> commands;
    HWND dialog = nullptr;
    Script s{[&](HWND h, UINT m, WPARAM w, LPARAM) -> BOOL {
        if (m == WM_INITDIALOG) {
            dialog = h;
            EXPECT_NE(GetDlgItem(h, 102), nullptr);
            return TRUE;  // focus to the first tab stop
        }
        if (m == WM_COMMAND) {
            commands.push_back(LOWORD(w));
            // The third command ends the dialog with 1.
            if (commands.size() == 3)
                EndDialog(h, 1);
            return TRUE;
        }
        return FALSE;
    }};
    platform::WindowManager& wm = platform::WindowManager::Instance();
    // Each action runs when the dialog's loop is idle, one after another, so each sees the keys of
    // the one before handled.
    idle.actions.push_back([&] {
        HWND first = GetDlgItem(dialog, 100);
        HWND second = GetDlgItem(dialog, 101);
        EXPECT_EQ(GetFocus(), first);
        // Only the second probe asks for every key, so Enter on the first still becomes IDOK.
        Handlers()[second] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
            if (m != WM_GETDLGCODE)
                return false;
            *r = DLGC_WANTALLKEYS;
            return true;
        };
        wm.InjectKey(VK_RETURN, true, 0);  // IDOK
        wm.InjectKey(VK_DOWN, true, 0);    // moves the focus to the list
    });
    idle.actions.push_back([&] {
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
        // Clearing the log makes the counts below cover only this Enter.
        Log().clear();
        wm.InjectKey(VK_RETURN, true, 0);  // the list wants it
    });
    idle.actions.push_back([&] {
        EXPECT_EQ(Of(GetDlgItem(dialog, 101), WM_KEYDOWN).size(), 1u);
        EXPECT_EQ(Of(GetDlgItem(dialog, 101), WM_CHAR).size(), 1u);
        SetFocus(GetDlgItem(dialog, 100));
        wm.InjectKey(VK_ESCAPE, true, 0);  // IDCANCEL
        PostMessage(dialog, WM_COMMAND, 77, 0);
    });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, ScriptedDialogProc,
                                     reinterpret_cast<LPARAM>(&s)),
              1);
    EXPECT_EQ(commands, (std::vector<WPARAM>{IDOK, IDCANCEL, 77}));
}

// Ending during WM_INITDIALOG returns the value at once and never shows the dialog.
TEST_F(DialogTest, EndDuringInitialisationNeverShowsTheDialog) {
    DLGTEMPLATE t = Blank();
    bool shown = false;
    Script s{[&](HWND h, UINT m, WPARAM w, LPARAM) -> BOOL {
        if (m == WM_INITDIALOG)
            EndDialog(h, 3);
        if (m == WM_SHOWWINDOW && w)
            shown = true;
        return FALSE;
    }};
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, ScriptedDialogProc,
                                     reinterpret_cast<LPARAM>(&s)),
              3);
    EXPECT_FALSE(shown);
    // Without a template no dialog is made and -1 is returned.
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, nullptr, nullptr, ScriptedDialogProc, 0), -1);
}

// A full-screen dialog is resized when SHHandleWMSettingChange handles the settings change that
// turning the screen sends: 240 by 320 before, 320 by 240 after.
TEST_F(DialogTest, FullScreenDialogsFollowTheScreenWhenItTurns) {
    DLGTEMPLATE t = Blank();
    RECT before{}, after{};
    Script s{[&](HWND h, UINT m, WPARAM w, LPARAM l) -> BOOL {
        if (m == WM_INITDIALOG) {
            // The fields are, in order, the mask, the dialog and the flags.
            SHINITDLGINFO info{SHIDIM_FLAGS, h, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
            SHInitDialog(&info);
            GetWindowRect(h, &before);
            // Turning is posted so it happens after initialisation has finished and the dialog has
            // its full-screen size.
            PostMessage(h, WM_USER, 0, 0);
            return TRUE;
        }
        if (m == WM_USER) {
            platform::WindowManager::Instance().Rotate();
            return TRUE;
        }
        if (m == WM_SETTINGCHANGE) {
            SHHandleWMSettingChange(h, w, l, nullptr);
            GetWindowRect(h, &after);
            EndDialog(h, 1);
            return TRUE;
        }
        return FALSE;
    }};
    DialogBoxIndirectParam(nullptr, &t, nullptr, ScriptedDialogProc, reinterpret_cast<LPARAM>(&s));
    EXPECT_EQ(before.right - before.left, 240);
    EXPECT_EQ(before.bottom, 320);
    EXPECT_EQ(after.right - after.left, 320);
    EXPECT_EQ(after.bottom, 240);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
}

}  // namespace
