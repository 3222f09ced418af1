// Reading JSON objects of many members: the time must grow with the members
// (duplicate names are found through a hash set), up to the reader's cap.
#include <benchmark/benchmark.h>

#include <string>

#include "cli/Json.h"

namespace {

std::string WideObject(int64_t members) {
    std::string text = "{";
    for (int64_t i = 0; i < members; ++i)
        text += (i ? ",\"member" : "\"member") + std::to_string(i) + "\": \"value\"";
    return text + "}";
}

void BM_ParseWideObject(benchmark::State& state) {
    const std::string text = WideObject(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(cli::ParseJson(text, "bench.json"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseWideObject)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

}  // namespace
