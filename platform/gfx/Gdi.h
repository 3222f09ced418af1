// The drawing calls the screens use, with the handheld platform's names and
// documented behaviour.
//
// Ownership: objects made by Create* belong to the caller until DeleteObject
// (or DeleteDC for contexts). Stock objects belong to the layer. Invalid or
// stale handles are refused with the call's failure value.
#pragma once

#include "platform/Types.h"
#include "platform/gfx/GdiDefs.h"

// Contexts.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);  // saved < 0: relative to the latest
int GetDeviceCaps(HDC dc, int index);

// Objects.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
int GetObject(HGDIOBJ object, int size, void* out);  // BITMAP, DIBSECTION, LOGFONT

// Bitmaps.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);  // 16-bit like the screen
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);

// Brushes and pens.
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH GetSysColorBrush(int index);
COLORREF GetSysColor(int index);
HPEN CreatePen(int style, int width, COLORREF colour);

// State.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

// Clipping.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC dc, HRGN region);
int GetClipBox(HDC dc, RECT* out);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);

// Pixels, fills and lines.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
int FillRect(HDC dc, const RECT* r, HBRUSH brush);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL InvertRect(HDC dc, const RECT* r);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);

// Block copies.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int sWidth,
                int sHeight, DWORD rop);
// Copies every source pixel except those of colour `transparent`.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy,
                    int sWidth, int sHeight, UINT transparent);
// The same, with the source given as a context or as a bitmap.
BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy,
                      int sWidth, int sHeight, COLORREF transparent);
BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HBITMAP src, int sx, int sy,
                      int sWidth, int sHeight, COLORREF transparent);

// Fonts and text. Fonts come from fontconfig and FreeType; an empty face
// name means the layer's system face (SetSystemFontFace, "DejaVu Sans" by
// default). lfHeight < 0 is the character (em) height in pixels, > 0 the
// cell height, 0 a default of 12 pixels.
HFONT CreateFontIndirect(const LOGFONT* description);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* out);
// Extent of `count` characters (count < 0: up to the terminator). With
// `fit` given, *fit receives how many characters fit in `maxExtent`; with
// `dx`, the extent after each character.
BOOL GetTextExtentExPoint(HDC dc, LPCTSTR text, int count, int maxExtent, int* fit, int* dx,
                          SIZE* size);
BOOL GetTextExtentPoint32(HDC dc, LPCTSTR text, int count, SIZE* size);
// Returns the height of the drawn text (0 on failure).
int DrawText(HDC dc, LPCTSTR text, int count, RECT* r, UINT format);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* r, LPCTSTR text, UINT count,
                const int* dx);
BOOL TextOut(HDC dc, int x, int y, LPCTSTR text, int count);
