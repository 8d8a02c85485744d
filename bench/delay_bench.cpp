// Accuracy of the calibrated busy wait: one real calibration, then each DelayMs length is
// timed on the monotonic clock and reported as measured/requested (1.00 is exact): the mean,
// and the best and worst single wait (a busy wait only grows when the machine preempts it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/busy_pointer.h"
#include "platform/calibrated_delay.h"
#include "platform/clock.h"

namespace {

kyrin::CalibratedDelay* calibrated = nullptr;

void BM_DelayMs(benchmark::State& state) {
    const float ms = static_cast<float>(state.range(0)) / 10.0f;  // argument in tenths of a ms
    double total = 0.0;
    double worst = 0.0;
    double best = 1e300;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        calibrated->DelayMs(ms);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        worst = std::max(worst, seconds);
        best = std::min(best, seconds);
    }
    const double requested = ms / 1000.0;
    state.counters["measured/requested"] = total / static_cast<double>(state.iterations()) / requested;
    state.counters["best/requested"] = best / requested;
    state.counters["worst/requested"] = worst / requested;
}

BENCHMARK(BM_DelayMs)->Arg(1)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayMs)->Arg(10)->Iterations(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayMs)->Arg(100)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayMs)->Arg(1000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayMs)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kyrin::SystemClock clock;
    kyrin::NoBusyPointer busy;
    kyrin::CalibratedDelay delay(clock, busy, false);
    const double start = clock.MonotonicSeconds();
    delay.CalibrateDelay();
    std::printf("calibration: %.2f s, LoopsPer10us = %d\n", clock.MonotonicSeconds() - start,
                static_cast<int>(delay.LoopsPer10us()));
    calibrated = &delay;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
