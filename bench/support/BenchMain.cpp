// The main of the benchmarks: every type the engine, framework and game list is registered
// first, as the game's own main does.
#include <benchmark/benchmark.h>

#include "engine/EngineTypes.h"
#include "framework/FrameworkTypes.h"
#include "game/GameTypes.h"

int main(int argc, char** argv) {
    engine::RegisterEngineTypes();
    BriskCore::RegisterFrameworkTypes();
    RegisterGameTypes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
