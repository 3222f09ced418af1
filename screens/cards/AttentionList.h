// The Attention list's rows: the card's icon, its title on the first line
// (cut to the row like every card name) and below it the reason, wrapped
// over as many lines as the screen's width needs, never cut.
#pragma once

#include "ui/CustomList.h"

class AttentionList : public CustomList {
public:
    // text: the card's title; subText: the reason.
    int SetItemTexts(int index, const char16_t* text, const char16_t* subText) override;
    void MeasureItem(int index) override;
    void DrawItem(HDC dc, int index, int y) override;

private:
    // Where a row's texts start, right of its icon.
    int TextLeft(const ListItem& item);
    int TextRight();
};
