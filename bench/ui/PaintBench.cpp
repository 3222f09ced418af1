// Painting costs of the toolkit on a 480 x 640 screen: a full list paint,
// a list paint after a selection move (the skinned selection from its
// cache), the skinned selection composed afresh, and a scroll bar paint.
#include <benchmark/benchmark.h>

#include "bench/ui/BenchDevice.h"
#include "platform/gfx/Gdi.h"
#include "ui/CustomList.h"
#include "ui/ScrollBar.h"

namespace {

using bench::Device;
using bench::TheDevice;

void Fill(CustomList& list, int rows) {
    list.SetCount(rows);
    for (int i = 0; i < rows; ++i)
        list.SetItemText(i, u"Passports and identity documents");
    list.UpdateLayout();
    list.SetSelection(1);
}

void BM_ListFullPaint(benchmark::State& state) {
    Device& d = TheDevice();
    CustomList list;
    list.Create(d.screen, u"", 0, 0, 480, 640, WS_CHILD | WS_VISIBLE, 0, 1);
    Fill(list, 50);
    for (auto _ : state)
        list.Repaint();
}
BENCHMARK(BM_ListFullPaint);

void BM_ListSelectionMove(benchmark::State& state) {
    Device& d = TheDevice();
    CustomList list;
    list.Create(d.screen, u"", 0, 0, 480, 640, WS_CHILD | WS_VISIBLE, 0, 1);
    Fill(list, 50);
    int row = 1;
    for (auto _ : state) {
        row = row == 1 ? 2 : 1;
        list.SetSelection(row);
        list.Repaint();
    }
}
BENCHMARK(BM_ListSelectionMove);

void BM_SkinnedSelectionComposed(benchmark::State& state) {
    Device& d = TheDevice();
    CustomList list;
    list.Create(d.screen, u"", 0, 0, 480, 640, WS_CHILD | WS_VISIBLE, 0, 1);
    HDC dc = GetDC(list.Handle());
    int width = 400;
    for (auto _ : state) {
        width = width == 400 ? 401 : 400;  // a new size: composed again
        list.DrawSkinSelection(dc, RECT{0, 0, width, 60}, 0);
    }
    ReleaseDC(list.Handle(), dc);
}
BENCHMARK(BM_SkinnedSelectionComposed);

void BM_ScrollBarPaint(benchmark::State& state) {
    Device& d = TheDevice();
    ScrollBar bar;
    bar.Create(d.screen, 450, 0, 640, WS_CHILD);
    bar.SetScrollState(4000, 640, 1000);
    for (auto _ : state)
        bar.Redraw(false);
}
BENCHMARK(BM_ScrollBarPaint);

}  // namespace
