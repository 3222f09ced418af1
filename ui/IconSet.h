// How the lists draw item icons.
#pragma once

#include "platform/Types.h"

class IconPack;

class IconSet {
public:
    virtual ~IconSet() = default;
    virtual int Count() = 0;
    // The size of icon `index`; false without icons or without `size`.
    virtual bool IconSize(int index, SIZE* size) = 0;
    virtual void DrawIcon(int index, HDC dc, int x, int y) = 0;
};

// An IconSet over an IconPack it borrows (the pack must outlive the set or
// be detached with Attach(nullptr)).
class PackIconSet : public IconSet {
public:
    explicit PackIconSet(IconPack* pack = nullptr) : pack(pack) {}
    int Count() override;
    // Every icon has the size of icon 0.
    bool IconSize(int index, SIZE* size) override;
    void DrawIcon(int index, HDC dc, int x, int y) override;
    virtual int Attach(IconPack* iconPack);

private:
    IconPack* pack;
};
