/*
 * Fills a choice list with one row per card template, taking each row's icon from the card icon
 * pack.
 */
#include "screens/cards/SelectTypeScreen.h"

#include <algorithm>

#include "model/CardTemplate.h"
#include "model/TemplateList.h"
#include "screens/cards/CardScreenKit.h"
#include "ui/IconPack.h"

SelectTypeScreen::SelectTypeScreen(TemplateList* templates)
    : ChoiceScreen("IDS_SELECT_TYPE", IDOK, cards::kCmdDone), templates(templates) {}

void SelectTypeScreen::SetListMargins(CustomList& target) {
    target.SetMargins(0, 5);
}

bool SelectTypeScreen::FillList(CustomList& target) {
    IconPack& pack = cards::CardIcons();
    // The row count is capped by both: a pack of 20 icons and 25 templates gives 20 rows; no
    // template list gives none.
    typeCount = templates ? std::min(pack.Count(), static_cast<int>(templates->Count())) : 0;
    icons.Attach(&pack);
    target.SetIconSet(&icons);
    target.SetCount(typeCount);
    for (int i = 0; i < typeCount; ++i) {
        const CardTemplate* entry = templates->At(static_cast<size_t>(i));
        // Icon() − 1 is used as the pack index, so icon 1 is the pack's first icon.
        target.SetItemIcon(i, entry->Icon() - 1);
        target.SetItemText(i, entry->DisplayName().c_str());
    }
    return true;
}
