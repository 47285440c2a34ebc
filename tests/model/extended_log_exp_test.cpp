// SPDX-License-Identifier: GPL-3.0-or-later
// The extended logarithm and exponential against MPFR, bit for bit: the
// hard cases by name (near 1, the denormals, the range's ends), random
// sweeps over the whole domain, and the slow phase on two threads at once.
#include "extended_log_exp.h"
#include "recurrence.h"

#include "mpfr_extended.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef POPULATION_REFERENCE_SAMPLES
#define POPULATION_REFERENCE_SAMPLES 20000
#endif

namespace {

using model::ModelError;
using model::ModelErrorKind;

enum class Function { Log, Exp };

std::string Hex(long double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%La", v);
    return buf;
}

// A result as text: the value in hexadecimal (a zero's sign shows) or the
// error's kind.
std::string Describe(std::optional<ModelErrorKind> error, long double value)
{
    if (!error)
        return Hex(value);
    switch (*error) {
    case ModelErrorKind::Overflow:
        return "overflow";
    case ModelErrorKind::InvalidOperation:
        return "invalid";
    case ModelErrorKind::DivisionByZero:
        return "division by zero";
    }
    return "?";
}

// The correctly rounded value from MPFR, or the error the model must raise.
std::string Reference(Function f, long double v)
{
    const ExtendedRange range;
    if (f == Function::Log && v < 0)
        return Describe(ModelErrorKind::InvalidOperation, 0);
    if (f == Function::Log && v == 0)
        return Describe(ModelErrorKind::DivisionByZero, 0);
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_set_ld(x, v, MPFR_RNDN);
    const int t = f == Function::Log ? mpfr_log(x, x, MPFR_RNDN) : mpfr_exp(x, x, MPFR_RNDN);
    mpfr_subnormalize(x, t, MPFR_RNDN);
    const bool overflow = mpfr_inf_p(x);
    const long double r = mpfr_get_ld(x, MPFR_RNDN);
    mpfr_clear(x);
    return overflow ? Describe(ModelErrorKind::Overflow, 0) : Describe(std::nullopt, r);
}

constexpr int ErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The model's result, and whether it left an error flag set: the exact run
// of the step tests the flags after the product y·ln x, so a flag left by
// the logarithm would be taken for the product's error.
std::string Model(Function f, long double v, bool& leftFlags)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    std::string got;
    try {
        got = Describe(std::nullopt,
                       f == Function::Log ? model::ExtendedLog(v) : model::ExtendedExp(v));
    } catch (const ModelError& e) {
        got = Describe(e.kind(), 0);
    }
    leftFlags = std::fetestexcept(ErrorFlags) != 0;
    return got;
}

// Compares one argument; returns whether it agreed.
bool Agrees(Function f, long double v)
{
    bool leftFlags = false;
    const std::string got = Model(f, v, leftFlags);
    const std::string want = Reference(f, v);
    EXPECT_EQ(got, want) << (f == Function::Log ? "ln " : "exp ") << Hex(v);
    EXPECT_FALSE(leftFlags) << (f == Function::Log ? "ln " : "exp ") << Hex(v)
                            << " left an error flag set";
    return got == want && !leftFlags;
}

// ---------------------------------------------------------------------------
// The errors where they are named, and the range's ends.

struct Row
{
    const char* what;
    Function f;
    long double v;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.what;
}

class Named : public testing::TestWithParam<Row>
{ };

TEST_P(Named, AgreesWithMpfr)
{
    Agrees(GetParam().f, GetParam().v);
}

constexpr Function Log = Function::Log;
constexpr Function Exp = Function::Exp;
constexpr long double Denormal = 0x1p-16445L;
const long double Infinity = std::numeric_limits<long double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, Named,
    testing::Values(
        // Errors: ln of a negative is invalid, ln of either zero divides by
        // zero, e^y beyond the range overflows; underflow is silent.
        Row {"ln -1", Log, -1.0L}, Row {"ln of a negative denormal", Log, -Denormal},
        Row {"ln 0", Log, 0.0L}, Row {"ln -0", Log, -0.0L},
        Row {"exp beyond the range", Exp, 11357.0L}, Row {"exp of the largest", Exp, LDBL_MAX},
        Row {"exp of an infinity (an overflowed product)", Exp, Infinity},
        Row {"exp to zero", Exp, -11400.0L}, Row {"exp of the most negative", Exp, -LDBL_MAX},
        Row {"exp of minus infinity", Exp, -Infinity},
        // Exact values.
        Row {"ln 1 is +0", Log, 1.0L}, Row {"exp 0", Exp, 0.0L}, Row {"exp -0", Exp, -0.0L},
        // Next to 1, where ln x is r - r^2/2 + ... and r^2/2 can put it on a
        // rounding midpoint.
        Row {"ln of 1 + ulp", Log, 1.0L + 0x1p-63L}, Row {"ln of 1 - ulp", Log, 1.0L - 0x1p-64L},
        Row {"ln of 1 + 6 ulp (a midpoint of r - r^2/2)", Log, 1.0L + 6 * 0x1p-63L},
        Row {"ln of 1 + 2^-40", Log, 1.0L + 0x1p-40L},
        Row {"ln of 1 - 2^-40", Log, 1.0L - 0x1p-40L},
        Row {"ln of 1 + 2^-8 (level 1 bucket edge)", Log, 1.0L + 0x1p-7L},
        Row {"ln just below sqrt 2", Log, 0x1.6ap0L}, Row {"ln just below 2", Log, 2.0L - 0x1p-62L},
        // The ends of the range and the denormals.
        Row {"ln of the smallest denormal", Log, Denormal},
        Row {"ln of the largest denormal", Log, 0x1p-16382L - Denormal},
        Row {"ln of the smallest normal", Log, 0x1p-16382L},
        Row {"ln of the largest", Log, LDBL_MAX}, Row {"exp of a tiny argument", Exp, 0x1p-70L},
        Row {"exp of a tiny negative", Exp, -0x1p-70L},
        Row {"exp near 2^-66", Exp, 0x1.fffffffffffffffep-66L},
        Row {"exp of ln 2", Exp, 0xb.17217f7d1cf79acp-4L},
        Row {"exp into the denormals", Exp, -11390.0L},
        Row {"exp to the smallest denormal", Exp, -11398.8L}));

// Near the thresholds every argument for a few thousand ulps on each side:
// the last value that does not overflow and the first that does, the border
// between normal and denormal results, and the last that does not round to 0.
TEST(ExtendedExp, AgreesAroundEveryThreshold)
{
    const long double thresholds[] = {
        16384 * 0.693147180559945309417232121458176568L,   // e^y = 2^16384
        -16382 * 0.693147180559945309417232121458176568L,  // the smallest normal
        -16446 * 0.693147180559945309417232121458176568L,  // half the smallest denormal
    };
    for (const long double t : thresholds) {
        SCOPED_TRACE(Hex(t));
        long double v = t;
        for (int i = 0; i < 2000; ++i)
            v = std::nextafter(v, -Infinity);
        for (int i = 0; i < 4000 && Agrees(Exp, v); ++i)
            v = std::nextafter(v, Infinity);
    }
}

// ---------------------------------------------------------------------------
// Random sweeps. POPULATION_REFERENCE_SAMPLES sets the count of each kind of
// argument; the default keeps the run short.

// Every mantissa bit random, the binary exponent uniform in [lo, hi].
long double LogUniform(std::mt19937_64& rng, int lo, int hi)
{
    const long double m = std::ldexp(static_cast<long double>(rng() | (1ull << 63)), -64);
    return std::ldexp(m, std::uniform_int_distribution<int>(lo, hi)(rng));
}

struct Sweep
{
    const char* what;
    Function f;
    long double (*argument)(std::mt19937_64&);
};

const Sweep Sweeps[] = {
    {"ln over the whole range, denormals included", Log,
     [](std::mt19937_64& rng) { return LogUniform(rng, -16445, 16384); }},
    {"ln of moderate values", Log, [](std::mt19937_64& rng) { return LogUniform(rng, -20, 40); }},
    {"ln within 2^-7 of 1, where only the second table level applies", Log,
     [](std::mt19937_64& rng) {
         const long double d = LogUniform(rng, -20, -8);
         return rng() & 1 ? 1.0L + d : 1.0L - d;
     }},
    {"ln within 2^-20 of 1", Log,
     [](std::mt19937_64& rng) {
         const long double d = LogUniform(rng, -63, -20);
         return rng() & 1 ? 1.0L + d : 1.0L - d;
     }},
    {"ln within a few ulps of 1", Log,
     [](std::mt19937_64& rng) {
         const long double k = static_cast<long double>(rng() % 4096 + 1);
         return rng() & 1 ? 1.0L + k * 0x1p-63L : 1.0L - k * 0x1p-64L;
     }},
    {"exp over its whole domain", Exp,
     [](std::mt19937_64& rng) {
         return std::uniform_real_distribution<long double>(-11400.0L, 11357.0L)(rng);
     }},
    {"exp of small and moderate arguments", Exp,
     [](std::mt19937_64& rng) {
         const long double y = LogUniform(rng, -70, 4);
         return rng() & 1 ? y : -y;
     }},
    {"exp into the denormals", Exp,
     [](std::mt19937_64& rng) {
         return std::uniform_real_distribution<long double>(-11400.0L, -11355.0L)(rng);
     }},
};

constexpr int MaxReported = 10;

TEST(ExtendedLogExp, RandomSweepsAgreeWithMpfr)
{
    std::mt19937_64 rng(0x5eed0003);
    for (const Sweep& sweep : Sweeps) {
        SCOPED_TRACE(sweep.what);
        int failures = 0;
        for (long i = 0; i < POPULATION_REFERENCE_SAMPLES && failures < MaxReported; ++i)
            failures += Agrees(sweep.f, sweep.argument(rng)) ? 0 : 1;
    }
}

// The fast phase's own claim, which a correct result alone cannot show: the
// exact value lies within the bound it reports, so the rounding test never
// accepts a wrong rounding. A term dropped or computed too coarsely breaks
// the claim on ordinary arguments, long before it shows in a result.
TEST(ExtendedLogExp, FastPhaseStaysWithinItsErrorBound)
{
    std::mt19937_64 rng(0x5eed0005);
    mpfr_t exact, approx;
    mpfr_inits2(512, exact, approx, static_cast<mpfr_ptr>(nullptr));
    for (const Sweep& sweep : Sweeps) {
        SCOPED_TRACE(sweep.what);
        int failures = 0;
        for (long i = 0; i < POPULATION_REFERENCE_SAMPLES / 4 && failures < MaxReported; ++i) {
            const long double v = sweep.argument(rng);
            if (sweep.f == Exp && (v <= -11400.0L || v >= 11357.0L || std::fabs(v) < 0x1p-66L))
                continue;
            const model::detail::Approximation a = sweep.f == Log
                ? model::detail::LogApproximation(v)
                : model::detail::ExpApproximation(v);
            // exact·2^-scale - (hi + lo), at 512 bits: exact enough.
            mpfr_set_ld(exact, v, MPFR_RNDN);
            sweep.f == Log ? mpfr_log(exact, exact, MPFR_RNDN) : mpfr_exp(exact, exact, MPFR_RNDN);
            mpfr_div_2si(exact, exact, a.scale, MPFR_RNDN);
            mpfr_set_ld(approx, a.hi, MPFR_RNDN);
            mpfr_sub(exact, exact, approx, MPFR_RNDN);
            mpfr_set_ld(approx, a.lo, MPFR_RNDN);
            mpfr_sub(exact, exact, approx, MPFR_RNDN);
            const long double error = std::fabs(mpfr_get_ld(exact, MPFR_RNDU));
            if (!(error <= a.bound)) {
                ++failures;
                ADD_FAILURE() << Hex(v) << ": error " << Hex(error) << " beyond the bound "
                              << Hex(a.bound);
            }
        }
    }
    mpfr_clears(exact, approx, static_cast<mpfr_ptr>(nullptr));
}

// ---------------------------------------------------------------------------
// The slow phase sets MPFR's exponent range; Debian's MPFR keeps it per
// thread, so the calculation's worker and the window's thread can both be in
// it at once. Each thread here also keeps a range of its own, which the
// slow phase must restore.

TEST(ExtendedLogExp, SlowPhaseOnTwoThreadsAtOnce)
{
    ASSERT_TRUE(mpfr_buildopt_tls_p()) << "MPFR's exponent range is shared between threads";
    std::vector<long double> args;
    std::vector<std::string> wantLog, wantExp;
    std::mt19937_64 rng(0x5eed0004);
    for (int i = 0; i < 300; ++i) {
        args.push_back(LogUniform(rng, -16445, 13));
        wantLog.push_back(Reference(Log, args.back()));
        wantExp.push_back(Reference(Exp, i % 3 ? -args.back() : args.back()));
    }
    auto run = [&](mpfr_exp_t ownEmin, int& mismatches) {
        mpfr_set_emin(ownEmin);
        for (int round = 0; round < 20; ++round) {
            for (std::size_t i = 0; i < args.size(); ++i) {
                const long double e = i % 3 ? -args[i] : args[i];
                std::string got;
                try {
                    got = Describe(std::nullopt, model::detail::SlowExp(e));
                } catch (const ModelError& error) {
                    got = Describe(error.kind(), 0);
                }
                mismatches += Describe(std::nullopt, model::detail::SlowLog(args[i])) != wantLog[i];
                mismatches += got != wantExp[i];
                mismatches += mpfr_get_emin() != ownEmin;
            }
        }
    };
    int first = 0, second = 0;
    std::thread a(run, -100, std::ref(first));
    std::thread b(run, -16000, std::ref(second));
    a.join();
    b.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
}

}  // namespace
