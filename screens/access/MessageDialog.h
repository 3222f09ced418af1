// The program's own message box: a full-screen dialog with a caption line,
// the message text, an optional picture and soft keys instead of buttons.
//
// Flags are laid out like the platform's message-box flags: bits 0 to 3
// choose the soft keys (0 Done; 1 Done and Cancel), bits 4 to 7 the
// picture (1 and 3 "Yell", 2 and 4 "Info"; others none). The result is
// the command of the key that closed it: 1 (Done) or 2 (Cancel).
// The caption's line and the text grow with the font on dense screens.
//
// It paints only while contentVisible is on; callers that show it while
// the safe is locked switch the flag on around the call. A text longer
// than the screen is shown in a smaller font and, when that is not
// enough, scrolls with a scroll bar and with Up and Down.
#pragma once

#include <string>

#include "platform/Types.h"
#include "platform/window/WindowApi.h"
#include "screens/shared/LockHolders.h"
#include "ui/ScrollBar.h"
#include "ui/SkinImage.h"

constexpr int kMessageDone = 0x00;
constexpr int kMessageDoneCancel = 0x01;
constexpr int kMessageError = 0x10;
constexpr int kMessageQuestion = 0x20;
constexpr int kMessageWarning = 0x30;
constexpr int kMessageInfo = 0x40;

// Template 102 and its controls.
constexpr int kMessageTemplate = 102;
constexpr int kMessageCaptionId = 11000;
constexpr int kMessageTextId = 11001;

class MessageDialog {
public:
    MessageDialog(std::u16string text, std::u16string caption, int flags);
    MessageDialog(const MessageDialog&) = delete;
    MessageDialog& operator=(const MessageDialog&) = delete;
    virtual ~MessageDialog();

    // Runs the dialog modally over owner; its result.
    INT_PTR Run(HWND owner);

    // The picture file name for the flags on a screen class ("Yell.240.png"),
    // empty for none.
    static std::u16string PictureName(int flags, int screenClass);

    // Layout results while the dialog is shown (tests).
    HWND Window() const { return window; }
    int ContentHeight() const { return contentHeight; }
    int TextTop() const { return textTop; }
    const SkinImage& Picture() const { return picture; }
    int TextRole() const { return textRole; }
    int TextScroll() const { return textScroll; }

    static BOOL DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Initialise();
    void Layout();
    void Paint();
    void DrawPictureBehind(HDC dc, int controlLeft, int controlTop);
    void PlaceCaption(int width);
    // Scrolls the text by a scroll bar code (a thumb position for the thumb codes).
    void ScrollText(int code, int thumb);
    int Page();
    int LineHeight();
    static LRESULT TextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The lock: the text (it may name a card) sealed and wiped, then back.
    void ScrubForLock();
    void RestoreAfterUnlock();

    HWND window = nullptr;
    HWND owner = nullptr;
    std::u16string caption;
    std::u16string text;
    int flags;
    int templateTextTop = 0;
    int textTop = 0;
    int captionTop = 0;
    int captionLine = 0;
    int captionBottom = 0;
    int textHeight = 0;
    int contentHeight = 0;
    int textRole = 18;
    int textScroll = 0;
    bool captionPlaced = false;
    ScrollBar scrollBar;  // shown when the text is longer than the screen
    SkinImage source;     // the picture as decoded
    SkinImage picture;    // scaled to the dialog's width
    HFONT textFont = nullptr;
    HFONT captionFont = nullptr;
    SealedText sealedText;
    LockHolder lockHolder{[this] { ScrubForLock(); }, [this] { RestoreAfterUnlock(); }};
};

// Looks both names up in the program's strings (a null name gives an
// empty text) and shows the message.
INT_PTR ShowMessage(HWND owner, const char* textName, const char* captionName, int flags);
// Shows texts made at run time; a null text is empty, a null caption
// "Error". Nothing is cut.
INT_PTR ShowMessageText(HWND owner, const char16_t* text, const char16_t* caption, int flags);
