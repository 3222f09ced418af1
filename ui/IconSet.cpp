/*
 * PackIconSet forwards to the IconPack it borrows and gives zero or false without one; every index
 * reports the pack's size.
 */
#include "ui/IconSet.h"

#include "ui/IconPack.h"

int PackIconSet::Count() {
    return pack ? pack->Count() : 0;
}

bool PackIconSet::IconSize(int, SIZE* size) {
    if (!pack || !size)
        return false;
    size->cx = pack->IconWidth();
    size->cy = pack->IconHeight();
    return true;
}

void PackIconSet::DrawIcon(int index, HDC dc, int x, int y) {
    if (pack)
        pack->DrawIcon(dc, x, y, index);
}

int PackIconSet::Attach(IconPack* iconPack) {
    pack = iconPack;
    return 1;
}
