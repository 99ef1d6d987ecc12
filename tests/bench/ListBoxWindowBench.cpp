// Items added one by one to a sorted list box, in an order that is not sorted: each one is
// placed among those already there.

#include "kx/KXCtrls.h"
#include "platform/Forms.h"
#include "platform/TestHost.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Names of patients in a scrambled order, Polish letters among them.
std::vector<AnsiString> Names(int Count)
{
    std::vector<AnsiString> Result;
    Result.reserve(std::size_t(Count));
    std::uint32_t Seed = 12345;
    for (int i = 0; i < Count; ++i) {
        Seed = Seed * 1103515245u + 12345u;
        Result.push_back(AnsiString("Pacjent \xC5\xBB" + std::to_string(Seed % 1000000u) +
                                    " " + std::to_string(i)));
    }
    return Result;
}

void SortedAdds(benchmark::State& State)
{
    TForm Form(nullptr);
    auto* Box = new TKxCustomListBox(&Form);
    Box->SetParent(&Form);
    Box->SetBounds(0, 0, 200, 300);
    Box->SetSorted(true);
    const std::vector<AnsiString> Items = Names(int(State.range(0)));
    for (auto _ : State) {
        State.PauseTiming();
        Box->Items()->Clear();
        State.ResumeTiming();
        for (const AnsiString& Item : Items)
            Box->Items()->Add(Item);
        benchmark::DoNotOptimize(Box->Items()->Count());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Items.size()));
}
BENCHMARK(SortedAdds)
    ->ArgNames({"items"})
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    StartTestHost(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
