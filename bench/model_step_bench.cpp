// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one checked generation, against the same extended arithmetic
// written plainly with glibc's logl and expl and no error detection, and
// against a plain double std::pow step.
//
//   BM_Step/<kind>/<parameters>   ns per step of each kind on its own
//   BM_StepRatio/<parameters>     the three kinds interleaved in one loop, so
//                                 that they share clock and cache conditions;
//                                 counters give ns per step and the ratios
//
//   BM_LogExp                     ns per ln and per exp, ours against glibc's
//                                 logl/expl, interleaved the same way
//
// The counter slow_per_million is how many calls in a million took the
// slow phase (MPFR) during the ratio runs.
//
// Parameters: 0 = the window's starting values (a = 1, b = 0.1, R = 4: the
// logarithm path), 1 = b = 2 (the integral path). Each loop runs a
// trajectory, N = step(N), as the time series does.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "model/extended_log_exp.h"
#include "model/recurrence.h"

namespace {

struct Parameters
{
    double a;
    double b;
    double R;
};

constexpr Parameters Sets[] = {
    {1.0, 0.1, 4.0},
    {1.0, 2.0, 4.0},
};

// The baseline: the same operations, rules and integer test as the model's
// step, with glibc's logl and expl (within an ulp, not correctly rounded)
// and nothing that looks at the floating-point flags.
long double UncheckedPower(long double x, long double y)
{
    if (y == 0.0L)
        return 1.0L;
    if (x == 0.0L && y > 0.0L)
        return 0.0L;
    if (std::fabs(y) <= 2147483647.0L) {
        std::int64_t n;
        asm("fistpll %0" : "=m"(n) : "t"(y) : "st");
        if (static_cast<long double>(n) == y) {
            auto k = static_cast<std::uint32_t>(n < 0 ? -n : n);
            long double r = 1.0L;
            long double s = x;
            for (;;) {
                if (k & 1u)
                    r = r * s;
                k >>= 1;
                if (k == 0)
                    break;
                s = s * s;
            }
            return n < 0 ? 1.0L / r : r;
        }
    }
    return expl(y * logl(x));
}

[[gnu::noinline]] double UncheckedStep(double N, double a, long double b, double R)
{
    const long double x = static_cast<long double>(a) * N;
    const long double d = UncheckedPower(x, b) + 1.0L;
    const long double m = static_cast<long double>(N) * R;
    return static_cast<double>(m / d);
}

[[gnu::noinline]] double PowStep(double N, double a, double b, double R)
{
    return R * N / (1.0 + std::pow(a * N, b));
}

double CheckedStep(double N, double a, double b, double R)
{
    return model::NextPopulation(N, a, b, R);
}

double UncheckedStepD(double N, double a, double b, double R)
{
    return UncheckedStep(N, a, b, R);
}

double SlowPerMillion(std::uint64_t before, double calls)
{
    return static_cast<double>(model::detail::SlowPhaseCalls() - before) / calls * 1e6;
}

using Step = double (*)(double, double, double, double);
constexpr Step Steps[] = {CheckedStep, UncheckedStepD, PowStep};
constexpr const char* StepNames[] = {"checked", "unchecked", "double_pow"};

void BM_Step(benchmark::State& state)
{
    const Step step = Steps[state.range(0)];
    const Parameters p = Sets[state.range(1)];
    double N = 100.0;
    for (auto _ : state) {
        N = step(N, p.a, p.b, p.R);
        benchmark::DoNotOptimize(N);
    }
    state.SetLabel(StepNames[state.range(0)]);  // the time column is ns per step
}
BENCHMARK(BM_Step)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"kind", "params"});

void BM_StepRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int Batch = 256;
    const Parameters p = Sets[state.range(0)];
    double total[3] = {};
    double N[3] = {100.0, 100.0, 100.0};
    const std::uint64_t slowBefore = model::detail::SlowPhaseCalls();
    for (auto _ : state) {
        for (int kind = 0; kind < 3; ++kind) {
            const Step step = Steps[kind];
            double n = N[kind];
            const auto start = Clock::now();
            for (int i = 0; i < Batch; ++i) {
                n = step(n, p.a, p.b, p.R);
                benchmark::DoNotOptimize(n);
            }
            total[kind] += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            N[kind] = n;
        }
    }
    const double steps = static_cast<double>(state.iterations()) * Batch;
    state.counters["slow_per_million"] = SlowPerMillion(slowBefore, steps);
    const double checked = total[0] / steps;
    const double unchecked = total[1] / steps;
    const double pow = total[2] / steps;
    state.counters["checked_ns"] = checked;
    state.counters["unchecked_ns"] = unchecked;
    state.counters["double_pow_ns"] = pow;
    state.counters["checked_vs_unchecked"] = checked / unchecked;
    state.counters["checked_vs_double_pow"] = checked / pow;
}
BENCHMARK(BM_StepRatio)->Arg(0)->Arg(1)->ArgName("params");

// Latency of one call: each argument depends on the previous result (through
// a product with zero, which the compiler must keep), over arguments of the
// sizes the step meets: ln of populations from 10^-3 to 10^6, exp of
// 0.1·ln of them.
void BM_LogExp(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int Count = 1024;
    static long double logArgs[Count], expArgs[Count];
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < Count; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const long double u = static_cast<long double>(seed >> 11) * 0x1p-53L;  // [0, 1)
        logArgs[i] = std::pow(10.0L, -3.0L + 9.0L * u);
        expArgs[i] = 0.1L * std::log(logArgs[i]);
    }
    using Function = long double (*)(long double);
    const Function functions[4] = {model::ExtendedLog, [](long double x) { return logl(x); },
                                   model::ExtendedExp, [](long double y) { return expl(y); }};
    double total[4] = {};
    const std::uint64_t slowBefore = model::detail::SlowPhaseCalls();
    for (auto _ : state) {
        for (int f = 0; f < 4; ++f) {
            const long double* args = f < 2 ? logArgs : expArgs;
            const Function function = functions[f];
            long double v = 0;
            const auto start = Clock::now();
            for (int i = 0; i < Count; ++i) {
                v = function(args[i] + v * 0.0L);
                benchmark::DoNotOptimize(v);
            }
            total[f] += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        }
    }
    const double calls = static_cast<double>(state.iterations()) * Count;
    state.counters["ln_ns"] = total[0] / calls;
    state.counters["logl_ns"] = total[1] / calls;
    state.counters["exp_ns"] = total[2] / calls;
    state.counters["expl_ns"] = total[3] / calls;
    state.counters["ln_vs_logl"] = total[0] / total[1];
    state.counters["exp_vs_expl"] = total[2] / total[3];
    state.counters["slow_per_million"] = SlowPerMillion(slowBefore, 2 * calls);
}
BENCHMARK(BM_LogExp);

}  // namespace
