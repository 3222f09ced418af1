// The 5-6-5 opacity blend: one icon of each pack size, and a full
// 480 x 640 screen, with an anti-aliased opacity plane (a quarter clear,
// a quarter opaque, the rest in between).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ui/pack/Blend565.h"

namespace {

void BM_BlendInto(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<std::uint16_t> target(w * h, 0x7BEF), colour(w * h);
    std::vector<std::uint8_t> opacity(w * h);
    for (int i = 0; i < w * h; ++i) {
        colour[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
        opacity[i] = static_cast<std::uint8_t>(i % 4 == 0 ? 0 : i % 4 == 1 ? 255 : i * 37);
    }
    for (auto _ : state) {
        ui::pack::BlendInto({reinterpret_cast<std::uint8_t*>(target.data()), 2 * w, w, h},
                            {reinterpret_cast<const std::uint8_t*>(colour.data()), 2 * w, w, h},
                            {opacity.data(), w, w, h});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_BlendInto)->Args({28, 28})->Args({56, 56})->Args({480, 640});

}  // namespace
