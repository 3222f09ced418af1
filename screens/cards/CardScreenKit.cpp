/*
 * Keeps, at file scope, the state the card screens share: a context of borrowed objects set by
 * SetCardScreenContext, and an icon pack and list background opened here only when neither the
 * context nor the program's shared objects supply them. Each lookup tries the context first, then
 * Shared(), then the object owned here. ResetCardScreenContext empties the context and frees the
 * owned objects. The remaining functions draw the header band and list background, scroll the
 * selection into view, post context menus, and wrap a card change so a refusal shows an error.
 */
#include "screens/cards/CardScreenKit.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "localization/Localizer.h"
#include "model/Card.h"
#include "model/SafeDatabase.h"
#include "platform/gfx/Gdi.h"
#include "platform/gfx/ScopedGdi.h"
#include "screens/access/MessageDialog.h"
#include "screens/shared/SharedObjects.h"
#include "ui/AppFont.h"
#include "ui/AppProfile.h"
#include "ui/CustomList.h"
#include "ui/FitText.h"
#include "ui/IconPack.h"
#include "ui/SkinImage.h"

namespace cards {
namespace {

CardScreenContext context;
std::unique_ptr<IconPack> ownIcons;
std::unique_ptr<SkinImage> ownBackground;
// Set once the background has been tried, so a missing or unreadable picture is looked for only
// once until ResetCardScreenContext.
bool backgroundTried = false;

}  // namespace

void SetCardScreenContext(const CardScreenContext& value) {
    context = value;
}

void ResetCardScreenContext() {
    context = {};
    ownIcons.reset();
    ownBackground.reset();
    backgroundTried = false;
}

FolderList* Folders() {
    return context.folders ? context.folders : Shared().folders.get();
}

TemplateList* Templates() {
    return context.templates ? context.templates : Shared().templates.get();
}

// The owned pack is made even when the file is not found, so the result is never null and the file
// is looked up only once. Scale(1) equal to 1 picks the low file, any other value the high one.
IconPack& CardIcons() {
    if (context.cardIcons)
        return *context.cardIcons;
    if (Shared().iconPack)
        return *Shared().iconPack;
    if (!ownIcons) {
        ownIcons = std::make_unique<IconPack>();
        char16_t path[260];
        const char16_t* name = AppProfile().Scale(1) == 1 ? u"icon.low.pak" : u"icon.hgh.pak";
        if (AppProfile().ResourcePath(name, path, false, false))
            ownIcons->Open(path);
    }
    return *ownIcons;
}

SkinImage* ListBackground() {
    if (context.listBackground)
        return context.listBackground;
    if (Shared().listBackground)
        return Shared().listBackground.get();
    // The flag is set before loading, so a failed load also counts as tried and later calls return
    // null without retrying.
    if (!backgroundTried) {
        backgroundTried = true;
        auto picture = std::make_unique<SkinImage>();
        char16_t path[260];
        if (AppProfile().ResourcePath(u"listbk.png", path, true, true) && picture->LoadFile(path))
            ownBackground = std::move(picture);
    }
    return ownBackground.get();
}

// The title is fitted into x 5 to right - 10 and drawn as one vertically centred line from x 5 to
// right. A null title is drawn as empty text. select is declared after font, so it is destroyed
// first, before the font it selected is freed.
void PaintHeader(HDC dc, int width, int height, int fillLeft, const char16_t* title, int right) {
    RECT band{fillLeft, 0, width, height};
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    platform::GdiOwner<HFONT> font(CreateAppFont(kFontRoleTitle, true, false));
    platform::ScopedSelect select(dc, font);
    RECT fit{5, 0, right - 10, height};
    const std::u16string shown = FitText(title ? title : u"", dc, fit);
    RECT r{5, 0, right, height};
    SetTextColor(dc, RGB(86, 181, 250));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, shown.c_str(), -1, &r,
             DT_NOPREFIX | DT_NOCLIP | DT_WORDBREAK | DT_VCENTER | DT_SINGLELINE);
}

// A null record draws nothing. Without a picture the record's rectangle is filled white. Otherwise
// the picture's source point moves down by the record's yOffset plus the header height, so the
// background scrolls with the rows.
void PaintListBackground(HWND, const ::ListBackground* record, int header) {
    if (!record)
        return;
    const RECT& r = record->rect;
    if (SkinImage* picture = ListBackground()) {
        picture->Draw(record->dc, r.left, r.top, r.right - r.left, r.bottom - r.top, r.left + 1,
                      r.top + record->yOffset + header + 1);
    } else {
        FillRect(record->dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
}

// With no selection nothing moves. The top is read once, before any scroll. Example: top 250,
// bottom 330 and visibleHeight 300 scroll down by 30; a top of -20 scrolls by -20.
void BringSelectionIntoView(CustomList& list, int visibleHeight) {
    const int row = list.Selection();
    if (row < 0)
        return;
    int top = 0, bottom = 0;
    list.ItemTopBottom(row, &top, &bottom);
    if (bottom > visibleHeight)
        list.ScrollBy(bottom - visibleHeight);
    if (top < 0)
        list.ScrollBy(top);
    list.UpdateLayout();
    list.SyncScrollPos();
}

// The menu and its text and id arrays are malloc'ed and passed to the list with the posted
// message; nothing is freed here after posting. If any of the three allocations fails, all three
// are freed and no menu is posted. A text whose copy fails stays null in its array slot.
void PostContextMenu(CustomList& list, std::initializer_list<std::pair<int, const char*>> rows) {
    const int count = static_cast<int>(rows.size());
    auto* menu = static_cast<ListContextMenu*>(std::malloc(sizeof(ListContextMenu)));
    auto* texts = static_cast<char16_t**>(std::malloc(sizeof(char16_t*) * count));
    auto* ids = static_cast<int*>(std::malloc(sizeof(int) * count));
    if (!menu || !texts || !ids) {
        std::free(menu), std::free(texts), std::free(ids);
        return;
    }
    int i = 0;
    for (const auto& [command, key] : rows) {
        const std::u16string text = AppLocalizer().Text(key);
        texts[i] = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
        if (texts[i])
            std::memcpy(texts[i], text.c_str(), (text.size() + 1) * sizeof(char16_t));
        ids[i] = command;
        ++i;
    }
    menu->count = count;
    menu->texts = texts;
    menu->ids = ids;
    PostMessage(list.Window(), MSG_LIST_CONTEXT_MENU, reinterpret_cast<WPARAM>(menu), 0);
}

bool StoreCardChange(HWND owner, Card* card, const std::function<void()>& change,
                     const std::function<void()>& undo) {
    // On success no message is shown. On refusal, the same key serves as both text and caption.
    if (card->ChangeAndSave(change, undo))
        return true;
    ShowMessage(owner, "IDS_MSG_ERROR", "IDS_MSG_ERROR", kMessageError);
    return false;
}

}  // namespace cards
