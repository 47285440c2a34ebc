// SPDX-License-Identifier: GPL-3.0-or-later
// The extended logarithm and exponential against MPFR, bit for bit: the
// hard cases by name (near 1, the denormals, the range's ends), random
// sweeps over the whole domain, and the slow phase on two threads at once.
#include "model/extended_log_exp.h"
#include "model/recurrence.h"

#include "tests/support/mpfr_extended.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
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
// The hardest arguments to round: the exact result a tiny fraction of an ulp
// from a rounding midpoint, where only the slow phase can tell the rounding,
// and for contrast a tiny fraction from an extended value, half an ulp from
// any midpoint, where the fast phase decides on its own.
//
// exp: worst cases for the binary80 exponential published by the CORE-MATH
// project (https://core-math.gitlabpages.inria.fr/, src/binary80/exp/expl.wc:
// the arguments in [2^-65, 0x1.484p+9), and their negatives, whose results
// have at least 54 identical bits after the round bit, found with BaCSeL,
// the lattice search of Hanrot, Lefevre, Stehle and Zimmermann), the hardest
// of a sample from three of its regions.
// ln: no such list for the 64-bit format was found (CORE-MATH's binary80
// functions have log2l, not logl; Lefevre and Muller's published tables are
// for double precision). These are the closest to a midpoint of our own
// search: 5.2·10^9 random arguments, over the whole range and over 2^-10 to
// 2^20 where populations lie, filtered through the fast phase's
// approximation and confirmed with MPFR at 400 bits.

struct HardCase
{
    Function f;
    long double v;
    int run;        // identical bits after the round bit, at least
    bool midpoint;  // the round bit differs from them: the result is near a midpoint
};

const HardCase HardCases[] = {
    // exp, near a midpoint.
    {Exp, 0x8.393fd6c00f471bp-4L, 57, true},
    {Exp, 0x8.45dda34b02be77ep-4L, 57, true},
    {Exp, 0x8.05ad478210a45c3p-4L, 56, true},
    {Exp, 0x8.103f7fffffbefbp-47L, 57, true},
    {Exp, 0x8.09617fffffbf699p-47L, 57, true},
    {Exp, -0xd.3277cffc403557p+0L, 57, true},
    {Exp, -0x8.80003b9f8dc3d26p+0L, 56, true},
    {Exp, -0xd.1447e279d621543p+0L, 56, true},
    // exp, near an extended value.
    {Exp, 0x8.07ffffffffbf7fcp-47L, 69, false},
    {Exp, 0xa.ffffffffff87p-47L, 68, false},
    {Exp, -0xd.1870aacba36f5f8p+0L, 58, false},
    {Exp, 0x8.46fd163317b1667p-4L, 58, false},
    // ln, near a midpoint. The two of 2^13901 and 2^15060 are also where the
    // slow phase once left MPFR's overflow flag behind.
    {Log, 0xb.dc858db7332379fp+8217L, 32, true},
    {Log, 0xf.1aa9c8a5f0ea17bp+16351L, 31, true},
    {Log, 0xb.60d4c36bc186cfp+2L, 30, true},
    {Log, 0xa.3f48ba836b12f76p+4L, 30, true},
    {Log, 0xc.de0f3fd26bf3428p+4689L, 29, true},
    {Log, 0xf.abaa0e0dda976fcp+7930L, 29, true},
    {Log, 0xa.ff0d847d4fe26dap-107L, 29, true},
    {Log, 0xf.55b5d73da3508e1p+8L, 29, true},
    {Log, 0xd.2250a9f5a6f9801p+1L, 29, true},
    {Log, 0xf.a1edbb3205157b3p+7L, 29, true},
    {Log, 0xf.7991ea2c79b965dp+15060L, 28, true},
    {Log, 0x9.76a43aa6a0fd636p+13901L, 27, true},
};

// The bits of the exact result after its 64th: the round bit, then the run
// of bits equal to the one after it.
struct ExactTail
{
    bool roundBit = false;
    bool runBit = false;
    int run = 0;
};

ExactTail TailOf(Function f, long double v)
{
    mpfr_t y;
    mpfr_init2(y, 400);
    mpfr_set_ld(y, v, MPFR_RNDN);
    f == Log ? mpfr_log(y, y, MPFR_RNDN) : mpfr_exp(y, y, MPFR_RNDN);
    // |y|·2^(64 - e) holds the result's 64 bits before the point.
    mpfr_mul_2si(y, y, 64 - mpfr_get_exp(y), MPFR_RNDN);
    mpfr_abs(y, y, MPFR_RNDN);
    mpfr_frac(y, y, MPFR_RNDN);
    ExactTail tail;
    for (int i = 0; i < 300; ++i) {
        mpfr_mul_2ui(y, y, 1, MPFR_RNDN);
        const bool bit = mpfr_cmp_ui(y, 1) >= 0;
        if (bit)
            mpfr_sub_ui(y, y, 1, MPFR_RNDN);
        if (i == 0) {
            tail.roundBit = bit;
        } else if (i == 1 || bit == tail.runBit) {
            tail.runBit = bit;
            ++tail.run;
        } else {
            break;
        }
    }
    mpfr_clear(y);
    return tail;
}

TEST(ExtendedLogExp, HardestToRoundCases)
{
    for (const HardCase& c : HardCases) {
        SCOPED_TRACE((c.f == Log ? "ln " : "exp ") + Hex(c.v));
        // The row is as hard as it says.
        const ExactTail tail = TailOf(c.f, c.v);
        EXPECT_GE(tail.run, c.run);
        EXPECT_EQ(tail.roundBit != tail.runBit, c.midpoint);

        const std::uint64_t before = model::detail::SlowPhaseCalls();
        Agrees(c.f, c.v);
        const bool slow = model::detail::SlowPhaseCalls() != before;
        // The slow phase runs exactly where the fast phase's rounding test
        // cannot decide.
        const model::detail::Approximation a = c.f == Log ? model::detail::LogApproximation(c.v)
                                                          : model::detail::ExpApproximation(c.v);
        EXPECT_EQ(slow, a.hi + (a.lo + a.bound) != a.hi + (a.lo - a.bound));
        // Far below the fast phase's resolution (its bound is 2^-88 of the
        // result or less, some 2^-25 ulp), a midpoint is never decided fast,
        // and a result half an ulp from every midpoint always is.
        if (c.run >= 40) {
            EXPECT_EQ(slow, c.midpoint);
        }
    }
}

// The slow phase leaves the caller's flags as they were: none of its own (MPFR
// reading an extended value above the double range raises overflow), and the
// caller's own kept. A flag left behind would be taken by the step's exact
// run for an error of the product y·ln x.
TEST(ExtendedLogExp, SlowPhaseKeepsTheCallersFlags)
{
    const struct
    {
        const char* what;
        Function f;
        long double v;
    } rows[] = {
        {"ln of the largest value", Log, LDBL_MAX},
        {"ln of 2^16000", Log, 0x1p16000L},
        {"ln of a value just above the double range", Log, 0x1p1024L},
        {"ln of the smallest denormal", Log, Denormal},
        {"exp to near the largest value", Exp, 11356.0L},
        {"exp into the denormals", Exp, -11390.0L},
        {"exp of 1", Exp, 1.0L},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const int before : {0, FE_DIVBYZERO}) {
            std::feclearexcept(FE_ALL_EXCEPT);
            if (before != 0)
                std::feraiseexcept(before);
            row.f == Log ? model::detail::SlowLog(row.v) : model::detail::SlowExp(row.v);
            EXPECT_EQ(std::fetestexcept(ErrorFlags), before);
        }
    }
    std::feclearexcept(FE_ALL_EXCEPT);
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
