// The card types to make a new card from: one row per template (icon and
// display name), no more templates than the card icon pack has icons.
// Ends with 1 (chosen), 2 (Cancel) or kCmdDone (Back); `choice` is the
// template's index or -1.
#pragma once

#include "screens/cards/ChoiceScreen.h"
#include "ui/IconSet.h"

class TemplateList;

class SelectTypeScreen : public ChoiceScreen {
public:
    explicit SelectTypeScreen(TemplateList* templates);
    int TypeCount() const { return typeCount; }

protected:
    bool FillList(CustomList& list) override;
    void SetListMargins(CustomList& list) override;

private:
    TemplateList* templates;
    PackIconSet icons;
    int typeCount = 0;
};
