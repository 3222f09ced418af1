/*
 * Runs the Attention screen. It asks the attention model for the open safe's findings, fills an
 * AttentionList with one row per finding, and acts on the selected row. Refill works the findings
 * out again and restores the selection, while FillRows turns each finding into an icon, a title
 * and a localized reason. Open, Enter and taps go through OpenSelected to the card view, and the
 * list is refilled after it; Don't warn writes to the safe through the model and then refills too.
 * Selected maps the list's selection into findings, so the rows must stay in step with that
 * vector.
 */
#include "screens/cards/AttentionScreen.h"

#include <iterator>
#include <map>
#include <string>

#include "localization/Localizer.h"
#include "localization/MenuEntry.h"
#include "model/Card.h"
#include "model/DateText.h"
#include "model/Field.h"
#include "model/FolderList.h"
#include "model/SafeDatabase.h"
#include "model/ShownValue.h"
#include "platform/gfx/Gdi.h"
#include "platform/window/Dialog.h"
#include "screens/access/DamageNotice.h"
#include "screens/access/MessageDialog.h"
#include "screens/cards/CardScreenKit.h"
#include "screens/cards/CardViewScreen.h"
#include "screens/cards/DateValue.h"
#include "shell/ActivityWatch.h"
#include "ui/AppProfile.h"
#include "ui/IconPack.h"
#include "ui/SkinImage.h"
#include "ui/SoftKeys.h"

using namespace cards;
using attention::Finding;
using attention::Reason;

namespace {

constexpr int kCmdDontWarn = 40120;

const MenuEntry kMenu[] = {{kCmdOpen, "IDS_CAP_OPEN"}, {kCmdDontWarn, "IDS_ATTENTION_DONT_WARN"}};

// These are the options given to the model: the device's today, the default window, and the safe's
// meta record (null when no safe is open).
attention::Options Current() {
    const FolderList* folders = Folders();
    const SafeDatabase* safe = folders ? folders->Database() : nullptr;
    return {attention::DeviceToday(), attention::kDefaultWindowDays, safe ? safe->Meta() : nullptr};
}

// Only the first occurrence of mark is replaced. A text without mark comes back unchanged.
std::u16string Replaced(std::u16string text, std::u16string_view mark, std::u16string_view by) {
    if (const size_t at = text.find(mark); at != std::u16string::npos)
        text.replace(at, mark.size(), by);
    return text;
}

}  // namespace

std::u16string AttentionReasonText(const Finding& finding, size_t groupSize) {
    // finding.field must index one of the card's fields, because the name is read for every
    // reason, including the reasons whose text does not show it.
    const std::u16string field = finding.card->FieldAt(finding.field)->Name();
    const Localizer& texts = AppLocalizer();
    switch (finding.reason) {
        case Reason::kExpired:
        case Reason::kExpiresSoon: {
            // Example: days 0 picks the expires-today text, while days 5 picks the plain expires
            // text.
            const char* key = finding.reason == Reason::kExpired ? "IDS_ATTENTION_EXPIRED"
                              : finding.days == 0                ? "IDS_ATTENTION_EXPIRES_TODAY"
                                                                 : "IDS_ATTENTION_EXPIRES";
            // "%1" the field's name, "%2" the date as the device writes dates.
            return Replaced(Replaced(texts.Text(key), u"%1", field), u"%2",
                            datetext::WriteLocaleDate(finding.date));
        }
        case Reason::kWeakPassword:
            return texts.TextWith("IDS_ATTENTION_WEAK", field);
        case Reason::kReusedPassword: {
            // groupSize is the number of findings in this reuse group, counted by FillRows. Its
            // digits are ASCII, so the widening copy is exact.
            const std::string count = std::to_string(groupSize);
            return Replaced(texts.Text("IDS_ATTENTION_REUSED"), u"%1",
                            std::u16string(count.begin(), count.end()));
        }
        case Reason::kTrivialPin:
            return texts.TextWith("IDS_ATTENTION_PIN", field);
        case Reason::kBothFactors:
            break;
    }
    // Both-factors findings arrive here through the break, and so does any reason the switch does
    // not name.
    return texts.Text("IDS_ATTENTION_BOTH");
}

int AttentionScreen::StateOf(const MenuEntry& entry) {
    if (entry.command != kCmdDontWarn)
        return kShow;
    // Every entry other than Don't warn is always shown.
    const Finding* finding = Selected();
    return finding && finding->reason == Reason::kBothFactors ? kShow : kLeaveOut;
}

AttentionScreen::AttentionScreen() : ListScreen(&list, 30, kCmdDone) {
    // The menu asks this object, through StateOf, whether each entry is shown.
    SetMenu(kMenu, std::size(kMenu), this);
}

const Finding* AttentionScreen::Selected() const {
    const int row = list.Selection();
    // Returns null when nothing is selected or when the selected row has no finding.
    if (row < 0 || static_cast<size_t>(row) >= findings.size())
        return nullptr;
    return &findings[static_cast<size_t>(row)];
}

int AttentionScreen::OnInitDialog() {
    BaseWindow::OnInitDialog();
    StartCardRows(icons, [this] { Refill(); });
    return 0;
}

void AttentionScreen::Refill() {
    // The card and the reason are copied out first, because before points into the vector that the
    // next lines replace.
    const Finding* before = Selected();
    const Card* card = before ? before->card : nullptr;
    const Reason reason = before ? before->reason : Reason::kExpired;
    FolderList* folders = Folders();
    findings = folders ? attention::FindAttention(*folders, Current()) : std::vector<Finding>();
    FillRows();
    // The selection lands on the first row of the old card, or on a later row of that card with
    // the old reason. When the card is gone, row 0 is selected. Example: the card is on rows 2 and
    // 3 and row 3 has the old reason, so selection becomes 2 and then 3.
    int selection = 0;
    for (size_t i = 0; i < findings.size(); ++i)
        if (findings[i].card == card && (selection == 0 || findings[i].reason == reason))
            selection = static_cast<int>(i);
    if (!findings.empty())
        list.SetSelection(selection);
    // An empty list is hidden, so that OnPaint's text saying nothing needs a look shows in its
    // place.
    ShowWindow(list.Handle(), findings.empty() ? SW_HIDE : SW_SHOW);
    InvalidateRect(window, nullptr, FALSE);
}

void AttentionScreen::FillRows() {
    // The members of each reuse group are counted first, so every row of a group shows the same
    // count.
    std::map<size_t, size_t> groupSizes;
    for (const Finding& f : findings)
        if (f.reason == Reason::kReusedPassword)
            ++groupSizes[f.group];
    const bool canonicalDates = CanonicalDates();
    const int count = static_cast<int>(findings.size());
    list.SetCount(count);
    for (int i = 0; i < count; ++i) {
        const Finding& f = findings[static_cast<size_t>(i)];
        list.SetItemIcon(i, f.card->Icon() - 1);
        const std::u16string reason =
            AttentionReasonText(f, f.reason == Reason::kReusedPassword ? groupSizes[f.group] : 0);
        list.SetItemTexts(i, ShownTitle(*f.card, canonicalDates).c_str(), reason.c_str());
    }
    list.UpdateLayout();
    list.Repaint();
}

int AttentionScreen::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // Nothing is drawn while content is hidden.
    if (contentVisible) {
        const int width = ClientWidth(), height = ClientHeight(), header = Header();
        const std::u16string title = AppLocalizer().Text("IDS_ATTENTION");
        PaintHeader(dc, width, header, 0, title.c_str(), width);
        if (findings.empty()) {
            // Everything was seen to: a line that says so where the rows were.
            RECT below{0, header, width, height};
            FillRect(dc, &below, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            const std::u16string text = AppLocalizer().Text("IDS_ATTENTION_NONE");
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            RECT area{5, header + AppProfile().Scale(10), width - 5, height};
            DrawText(dc, text.c_str(), -1, &area, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        }
    }
    EndPaint(window, &ps);
    return 1;
}

void AttentionScreen::OnDefaultAction() {
    OpenSelected();
}

int AttentionScreen::OnCommand(int id, int) {
    // An id of 0 does not count as user activity.
    if (id != 0)
        TouchActivity();
    switch (id) {
        case IDOK:
        case kCmdOpen:
            OpenSelected();
            break;
        case IDCANCEL:
        case kCmdDone:
            // Cancel and Done both end the screen with kCmdDone, and RunAttention ignores the
            // result.
            EndDialog(window, kCmdDone);
            break;
        case kCmdDontWarn:
            DontWarn();
            break;
        default:
            break;
    }
    return 1;
}

LRESULT AttentionScreen::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header && header->code == static_cast<UINT>(GN_CONTEXTMENU)) {
                const Finding* finding = Selected();
                // Tap and hold offers Don't warn only for a both-factors finding, the same rule
                // that StateOf applies to the menu.
                if (finding && finding->reason == Reason::kBothFactors)
                    PostContextMenu(list, {{kCmdOpen, "IDS_POPUP_MENU_OPEN"},
                                           {kCmdDontWarn, "IDS_ATTENTION_DONT_WARN"}});
                else
                    PostContextMenu(list, {{kCmdOpen, "IDS_POPUP_MENU_OPEN"}});
                tapOpens = false;
                list.Repaint();
            }
            return 0;
        }
        case MSG_LIST_TAPPED:
            if (tapOpens)
                OpenSelected();
            // After each tap the flag goes back on, so only the one tap that ends a hold is
            // ignored.
            tapOpens = true;
            return 0;
        default:
            return ListScreen::OnMessage(message, wParam, lParam);
    }
}

void AttentionScreen::OpenSelected() {
    const Finding* finding = Selected();
    if (!finding)
        return;
    CardViewScreen view(const_cast<Card*>(finding->card), false);
    // The call is modal and returns when the card view ends; the card may have been changed there.
    view.DoModal(window, kScreenTemplate);
    // Exit at the lock screen: the texts are wiped and the program ends.
    if (LockHoldersScrubbed())
        return;
    // Content is shown again, and the findings are worked out anew against the edited card.
    contentVisible = true;
    Refill();
    list.Focus();
    TouchActivity();
}

void AttentionScreen::DontWarn() {
    const Finding* finding = Selected();
    FolderList* folders = Folders();
    SafeDatabase* safe = folders ? folders->Database() : nullptr;
    // Only a both-factors finding in an open safe can be silenced.
    if (!finding || finding->reason != Reason::kBothFactors || !safe)
        return;
    // Nothing is written when the safe refuses changes.
    if (RefuseWhileReadOnly(window, safe))
        return;
    // A failure shows an error, and the list is refilled either way.
    if (!attention::SilenceBothFactors(*safe, *finding->card))
        ShowMessage(window, "IDS_MSG_ERROR", nullptr, kMessageError);
    Refill();
    list.Focus();
}

int RunAttention(HWND owner) {
    AttentionScreen screen;
    screen.DoModal(owner, kScreenTemplate);
    // Content is turned back on and the owner is repainted, whatever state the screen left behind.
    contentVisible = true;
    if (owner)
        InvalidateRect(owner, nullptr, TRUE);
    // Always returns 1.
    return 1;
}
