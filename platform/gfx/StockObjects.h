// The layer's stock objects (GetStockObject) and system colours.
// They live for the whole process and ignore DeleteObject.
#pragma once

#include "platform/Types.h"
#include "platform/gfx/GdiObject.h"

namespace platform {

class Bitmap;
class Brush;
class Font;
class Pen;

GdiObject* StockObject(int which);  // null for an unknown index
Bitmap* StockBitmap();              // the 1 x 1 bitmap of a fresh memory context
Brush* StockBrush(int which);
Pen* StockPen(int which);
Font* StockFont();  // the system face at the default size

// System colours and their brushes; an unknown index gives black / null.
COLORREF SysColour(int index);
Brush* SysColourBrush(int index);

}  // namespace platform
