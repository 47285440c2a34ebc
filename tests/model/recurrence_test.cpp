// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/extended_log_exp.h"
#include "model/recurrence.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace {

using model::ModelError;
using model::ModelErrorKind;

constexpr ModelErrorKind Overflow = ModelErrorKind::Overflow;
constexpr ModelErrorKind Invalid = ModelErrorKind::InvalidOperation;
constexpr ModelErrorKind DivZero = ModelErrorKind::DivisionByZero;

// What a call gave: a value or the kind of error it raised.
template <class T>
struct Outcome
{
    Outcome(T v)
        : value(v)
    { }
    Outcome(ModelErrorKind kind)
        : error(kind)
    { }
    T value {};
    std::optional<ModelErrorKind> error;
};

template <class F>
auto OutcomeOf(F&& f) -> Outcome<decltype(f())>
{
    try {
        return f();
    } catch (const ModelError& e) {
        return e.kind();
    }
}

std::string Hex(long double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%La", v);
    return buf;
}

const char* Name(ModelErrorKind kind)
{
    switch (kind) {
    case Overflow:
        return "overflow";
    case Invalid:
        return "invalid";
    case DivZero:
        return "division by zero";
    }
    return "?";
}

// Values in hexadecimal, so that rows compare to the last bit and a zero's
// sign shows.
template <class T>
std::string Describe(const Outcome<T>& o)
{
    return o.error ? Name(*o.error) : Hex(o.value);
}

// ---------------------------------------------------------------------------
// The error's messages are what the user reads in the error box.

TEST(ModelError, EachKindCarriesItsFixedMessage)
{
    const struct
    {
        ModelErrorKind kind;
        const char* message;
    } rows[] = {
        {Overflow, "Floating point overflow"},
        {Invalid, "Invalid floating point operation"},
        {DivZero, "Floating point division by zero"},
    };
    for (const auto& row : rows) {
        const ModelError e(row.kind);
        EXPECT_EQ(e.kind(), row.kind);
        EXPECT_STREQ(e.what(), row.message);
    }
}

// ---------------------------------------------------------------------------
// ModelPower's four rules, with exact expected values wherever the rule is
// exact (the integral path multiplies values whose products fit 64 bits).

struct PowerRow
{
    const char* what;
    long double x;
    long double y;
    Outcome<long double> expected;
};

void PrintTo(const PowerRow& row, std::ostream* os)
{
    *os << row.what;
}

class ModelPowerExact : public testing::TestWithParam<PowerRow>
{ };

TEST_P(ModelPowerExact, GivesTheRulesResultOrError)
{
    const PowerRow& row = GetParam();
    const auto got = OutcomeOf([&] { return model::ModelPower(row.x, row.y); });
    EXPECT_EQ(Describe(got), Describe(row.expected))
        << "x = " << Hex(row.x) << ", y = " << Hex(row.y);
}

const long double Huge = 0x1p9000L;  // its square is beyond the extended range

INSTANTIATE_TEST_SUITE_P(
    Rules, ModelPowerExact,
    testing::Values(
        // Rule 1 comes first: zero exponent gives one even for 0, -0 and a
        // negative base, where later rules would fail.
        PowerRow {"0^0", 0.0L, 0.0L, 1.0L}, PowerRow {"0^-0", 0.0L, -0.0L, 1.0L},
        PowerRow {"negative^0", -3.0L, 0.0L, 1.0L}, PowerRow {"max^0", LDBL_MAX, 0.0L, 1.0L},
        // Rule 2 precedes the logarithm, which would divide by zero.
        PowerRow {"0^0.5", 0.0L, 0.5L, 0.0L}, PowerRow {"-0^3", -0.0L, 3.0L, 0.0L},
        PowerRow {"0^huge", 0.0L, 1e4000L, 0.0L},
        // Rule 3: sign follows the parity; exactness shows it is squaring and
        // not e^(y ln x).
        PowerRow {"(-2)^2", -2.0L, 2.0L, 4.0L}, PowerRow {"(-2)^3", -2.0L, 3.0L, -8.0L},
        PowerRow {"2^-2", 2.0L, -2.0L, 0.25L}, PowerRow {"(-2)^-3", -2.0L, -3.0L, -0.125L},
        PowerRow {"3^40 exact in 64 bits", 3.0L, 40.0L, 12157665459056928801.0L},
        PowerRow {"0^-1", 0.0L, -1.0L, DivZero}, PowerRow {"-0^-2", -0.0L, -2.0L, DivZero},
        // The limit of the integral path is 2147483647 either way, inclusive.
        PowerRow {"(-1)^2147483647", -1.0L, 2147483647.0L, -1.0L},
        PowerRow {"(-1)^-2147483647", -1.0L, -2147483647.0L, -1.0L},
        PowerRow {"(-1)^2147483648 takes the logarithm", -1.0L, 2147483648.0L, Invalid},
        PowerRow {"(-1)^-2147483648 takes the logarithm", -1.0L, -2147483648.0L, Invalid},
        PowerRow {"1^2147483648 through the logarithm", 1.0L, 2147483648.0L, 1.0L},
        PowerRow {"1.5^2147483647 overflows", 1.5L, 2147483647.0L, Overflow},
        // Overflow and underflow on the integral path.
        PowerRow {"square overflows with a negative exponent", Huge, -2.0L, Overflow},
        PowerRow {"square overflows", Huge, 2.0L, Overflow},
        PowerRow {"product r*s overflows as the last operation", 0x1p6000L, 3.0L, Overflow},
        PowerRow {"no square after the last bit", Huge, 1.0L, Huge},
        PowerRow {"no square after the last bit (n = 3)", 0x1p5000L, 3.0L, 0x1p15000L},
        PowerRow {"underflow to zero passes", 0x1p-9000L, 2.0L, 0.0L},
        PowerRow {"underflow to a denormal passes", 0x1p-8200L, 2.0L, 0x1p-16400L},
        PowerRow {"zero r with a negative exponent", 0x1p-9000L, -2.0L, DivZero},
        PowerRow {"denormal r: its reciprocal overflows", 0x1p-8200L, -2.0L, Overflow},
        PowerRow {"denormal r: its reciprocal still fits", 0x1p-8191L, -2.0L, 0x1p16382L},
        // Rule 4's errors, each at the last operation that could raise it, so a
        // flag read that ran ahead of its operation would miss it.
        PowerRow {"log of a negative", -2.0L, 0.1L, Invalid},
        PowerRow {"log of a negative, even-looking exponent", -2.0L, 0.5L, Invalid},
        PowerRow {"log of zero", 0.0L, -0.5L, DivZero},
        PowerRow {"log of minus zero", -0.0L, -0.5L, DivZero},
        PowerRow {"exp overflows", 2.0L, 20000.5L, Overflow},
        PowerRow {"exp overflows, integral y beyond the 32-bit range", 2.0L, 1e30L, Overflow},
        PowerRow {"y ln x overflows though the true result is tiny", 0.25L, LDBL_MAX, Overflow},
        PowerRow {"exp underflows to zero silently", 0.5L, 20000.5L, 0.0L},
        PowerRow {"exp underflows silently, large integral y", 0.5L, 1e30L, 0.0L}));

// Rule 4 against independent values: the logarithm and exponential are
// correctly rounded, so where y·ln x is exact the result is the correctly
// rounded power.
TEST(ModelPower, LogarithmPathAgreesWithIndependentValues)
{
    const struct
    {
        long double x, y, expected;
    } rows[] = {
        {2.0L, 0.5L, std::sqrt(2.0L)},
        {4.0L, -0.5L, 0.5L},
        {59049.0L, 0.1L, 3.0L},                                   // 3^10, the model's fixed point
        {100.0L, 0.1L, 1.584893192461113485202101373391507013L},  // 10^0.2
        {1e-3L, 2.5L, 3.16227766016837933199889354443271853e-8L},
        {2.0L, -16440.5L, std::ldexp(0.70710678118654752440084436210484904L, -16440)},  // denormal
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("x = " + Hex(row.x) + ", y = " + Hex(row.y));
        const long double got = model::ModelPower(row.x, row.y);
        const long double tolerance = std::fmax(std::fabs(row.expected) * 0x1p-62L, 0x1p-16444L);
        EXPECT_NEAR(got, row.expected, tolerance) << Hex(got) << " vs " << Hex(row.expected);
    }
}

// Flags left set by anything before the model (x87 or SSE) are not taken for
// errors of the model's own operations.
TEST(ModelPower, FlagsLeftSetBeforehandAreNotErrors)
{
    const struct
    {
        const char* what;
        void (*raise)();
    } sources[] = {
        {"all, both units", [] { std::feraiseexcept(FE_ALL_EXCEPT); }},
        {"x87 only",
         [] {
             volatile long double zero = 0.0L;
             volatile long double big = LDBL_MAX;
             volatile long double r = 1.0L / zero + big * big + zero / zero;
             (void)r;
         }},
        {"SSE only",
         [] {
             volatile double zero = 0.0;
             volatile double big = DBL_MAX;
             volatile double r = 1.0 / zero + big * big + zero / zero;
             (void)r;
         }},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.what);
        source.raise();
        EXPECT_EQ(model::ModelPower(-2.0L, 2.0L), 4.0L);
        source.raise();
        EXPECT_EQ(model::ModelPower(4.0L, 0.5L), 2.0L);
        source.raise();
        EXPECT_EQ(model::NextPopulation(3.0, 0.0, 1.0L, 2.0), 6.0);
        source.raise();
        EXPECT_NO_THROW(model::NextPopulation(100.0, 1.0, 0.1L, 4.0));
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

// ---------------------------------------------------------------------------
// StoreDouble: the overflow threshold is the midpoint between DBL_MAX and
// 2^1024, which rounds up (to even) and so overflows.

TEST(StoreDouble, RoundsToNearestAndRefusesWhatDoesNotFit)
{
    const long double midpoint = 0x1p1024L - 0x1p970L;
    const struct
    {
        const char* what;
        long double v;
        Outcome<double> expected;
    } rows[] = {
        {"max", DBL_MAX, DBL_MAX},
        {"just below the midpoint", midpoint - 0x1p960L, DBL_MAX},
        {"midpoint", midpoint, Overflow},
        {"negative midpoint", -midpoint, Overflow},
        {"largest extended", LDBL_MAX, Overflow},
        {"tie to even", 1.0L + 0x1p-53L, 1.0},
        {"above the tie", 1.0L + 0x1p-53L + 0x1p-63L, 1.0 + 0x1p-52},
        {"denormal double", 0x1.8p-1074L, 0x1p-1073},
        {"underflow to zero passes", 0x1p-1080L, 0.0},
        {"infinity", std::numeric_limits<long double>::infinity(), Overflow},
        {"NaN", std::numeric_limits<long double>::quiet_NaN(), Invalid},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Describe(OutcomeOf([&] { return model::StoreDouble(row.v); })),
                  Describe(row.expected));
    }
}

// ---------------------------------------------------------------------------
// NextPopulation's cases, against values worked out by hand.

struct StepRow
{
    const char* what;
    double N, a;
    long double b;
    double R;
    Outcome<double> expected;
};

void PrintTo(const StepRow& row, std::ostream* os)
{
    *os << row.what;
}

class NextPopulationCases : public testing::TestWithParam<StepRow>
{ };

TEST_P(NextPopulationCases, GivesTheWorkedOutResult)
{
    const StepRow& r = GetParam();
    EXPECT_EQ(Describe(OutcomeOf([&] { return model::NextPopulation(r.N, r.a, r.b, r.R); })),
              Describe(r.expected));
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, NextPopulationCases,
    testing::Values(
        StepRow {"a = 0: N' = R N", 3.0, 0.0, 0.5L, 2.0, 6.0},
        StepRow {"N = 0", 0.0, 1.0, 0.5L, 2.0, 0.0},
        StepRow {"b = 0: N' = R N / 2", 3.0, 5.0, 0.0L, 2.0, 3.0},
        StepRow {"b = 0 and a N = 0", 3.0, 0.0, 0.0L, 2.0, 3.0},
        StepRow {"a N = -2, b = 2: integral path", 2.0, -1.0, 2.0L, 5.0, 2.0},
        StepRow {"a N = -2, b = 0.1", 2.0, -1.0, 0.1L, 5.0, Invalid},
        StepRow {"a N = 0, b = -1", 3.0, 0.0, -1.0L, 2.0, DivZero},
        StepRow {"a N = 0, b = -0.5", 3.0, 0.0, -0.5L, 2.0, DivZero},
        // d = 0: the division is the last operation before the store.
        StepRow {"p = -1 with N R != 0", 1.0, -1.0, 1.0L, 1.0, DivZero},
        StepRow {"p = -1 with N R = 0", 1.0, -1.0, 1.0L, 0.0, Invalid},
        StepRow {"N' beyond the double range", 1e300, 0.0, 1.0L, 1e300, Overflow},
        // (a N)^-16 squares a N up to 2^32000 before taking the reciprocal: the
        // overflow counts although the true power would be tiny and N' = R N.
        StepRow {"intermediate square overflows, negative b", 0x1p1000, 0x1p1000, -16.0L, 2.0,
                 Overflow},
        StepRow {"intermediate squares fit, negative b", 0x1p1000, 0x1p1000, -8.0L, 2.0, 0x1p1001},
        // From the MPFR sweep: m / d must be one correctly rounded division
        // (m · (1/d) gives the next double up).
        StepRow {"one rounding of the quotient", 0xa.fa5b8df2c01e8p+1, 0xb.941a29bf66d6p-3, 17.0L,
                 0xe.80e153b2b2e1p+17, 0xb.34dd14aa1c5a8p-63},
        // N R = 1e600 only fits because the intermediates are extended.
        StepRow {"N R beyond double, N' back in range", 1e300, 1.0, 1.0L, 1e300, 1e300}));

TEST(NextPopulation, StartingParametersFromOneHundred)
{
    // 400 / (1 + 10^0.2): 10^0.2 = 1.5848931924611134852...
    const double got = model::NextPopulation(100.0, 1.0, 0.1L, 4.0);
    EXPECT_GT(got, 154.7);
    EXPECT_LT(got, 154.8);
    EXPECT_NEAR(got, 154.7452719387427859, 3e-14);
}

TEST(NextPopulation, FixedPointOfTheStartingParameters)
{
    // (a N)^b = R - 1 at N = 3^10 / a, so the step returns N within rounding.
    for (const double a : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(a);
        const double N = 59049.0 / a;
        EXPECT_NEAR(model::NextPopulation(N, a, 0.1L, 4.0), N, 2 * (std::nextafter(N, 1e300) - N));
    }
}

TEST(NextPopulation, UnboundedGrowthEndsInOverflowWithEveryResultFinite)
{
    double N = 100.0;
    int steps = 0;
    try {
        for (; steps < 2000; ++steps) {
            N = model::NextPopulation(N, 1.0, -1.0L, 4.0);
            ASSERT_TRUE(std::isfinite(N));
        }
        FAIL() << "no overflow after " << steps << " steps";
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), Overflow);
        EXPECT_GT(N, 1e300);  // it failed at the store, not earlier
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// An independent reference: the same sequence of operations in MPFR at 64-bit
// precision over the x87 extended exponent range, denormals emulated, on many
// random inputs. Every operation of the model is correctly rounded, the
// logarithm and exponential included, so the results must agree to the last
// bit on every path. POPULATION_REFERENCE_SAMPLES (a CMake cache variable)
// sets the number of random inputs; the default keeps the run short.

#include "tests/support/mpfr_extended.h"

#include <random>

#ifndef POPULATION_REFERENCE_SAMPLES
#define POPULATION_REFERENCE_SAMPLES 20000
#endif

namespace {

class Extended
{
public:
    Extended() { mpfr_init2(v_, 64); }
    explicit Extended(long double x)
        : Extended()
    {
        mpfr_set_ld(v_, x, MPFR_RNDN);
    }
    Extended(const Extended&) = delete;
    Extended& operator=(const Extended&) = delete;
    ~Extended() { mpfr_clear(v_); }
    mpfr_ptr get() { return v_; }
    long double ld() const { return mpfr_get_ld(v_, MPFR_RNDN); }

private:
    mpfr_t v_;
};

// The reference's answer.
struct Reference
{
    std::optional<ModelErrorKind> error;
    long double value = 0;
};

// One correctly rounded operation: round into the denormal range too, then
// tell which error flag (if any) MPFR raised.
template <class Op>
std::optional<ModelErrorKind> Operate(Extended& r, Op op)
{
    mpfr_clear_flags();
    const int ternary = op(r.get());
    mpfr_subnormalize(r.get(), ternary, MPFR_RNDN);
    if (mpfr_nanflag_p())
        return Invalid;
    if (mpfr_divby0_p())
        return DivZero;
    if (mpfr_overflow_p())
        return Overflow;
    return std::nullopt;
}

// The reference ModelPower, writing into out.
std::optional<ModelErrorKind> ReferencePower(long double x, long double y, Extended& out)
{
    Extended X(x), Y(y);
    if (y == 0) {
        mpfr_set_ui(out.get(), 1, MPFR_RNDN);
        return std::nullopt;
    }
    if (x == 0 && y > 0) {
        mpfr_set_ui(out.get(), 0, MPFR_RNDN);
        return std::nullopt;
    }
    if (mpfr_integer_p(Y.get()) && std::fabs(y) <= 2147483647.0L) {
        const long n = static_cast<long>(y);
        unsigned long k = static_cast<unsigned long>(n < 0 ? -n : n);
        Extended r(1.0L), s(x);
        for (;;) {
            if (k & 1) {
                if (auto err = Operate(
                        r, [&](mpfr_ptr d) { return mpfr_mul(d, r.get(), s.get(), MPFR_RNDN); }))
                    return err;
            }
            k >>= 1;
            if (k == 0)
                break;
            if (auto err = Operate(s, [&](mpfr_ptr d) { return mpfr_sqr(d, s.get(), MPFR_RNDN); }))
                return err;
        }
        if (n < 0) {
            if (auto err
                = Operate(r, [&](mpfr_ptr d) { return mpfr_ui_div(d, 1, r.get(), MPFR_RNDN); }))
                return err;
        }
        mpfr_set(out.get(), r.get(), MPFR_RNDN);
        return std::nullopt;
    }
    Extended l, e;
    if (auto err = Operate(l, [&](mpfr_ptr d) { return mpfr_log(d, X.get(), MPFR_RNDN); }))
        return err;
    if (auto err = Operate(e, [&](mpfr_ptr d) { return mpfr_mul(d, Y.get(), l.get(), MPFR_RNDN); }))
        return err;
    // Underflow to zero or a denormal is no error; MPFR raises no other flag.
    return Operate(out, [&](mpfr_ptr d) { return mpfr_exp(d, e.get(), MPFR_RNDN); });
}

Reference ReferenceModelPower(long double x, long double y)
{
    Reference ref;
    Extended out;
    ref.error = ReferencePower(x, y, out);
    if (!ref.error)
        ref.value = out.ld();
    return ref;
}

Reference ReferenceNextPopulation(double N, double a, long double b, double R)
{
    Reference ref;
    Extended x, p, d, m, q;
    Extended EN(N), Ea(a), ER(R);
    if ((ref.error
         = Operate(x, [&](mpfr_ptr r) { return mpfr_mul(r, Ea.get(), EN.get(), MPFR_RNDN); })))
        return ref;
    if ((ref.error = ReferencePower(x.ld(), b, p)))
        return ref;
    if ((ref.error = Operate(d, [&](mpfr_ptr r) { return mpfr_add_ui(r, p.get(), 1, MPFR_RNDN); })))
        return ref;
    if ((ref.error
         = Operate(m, [&](mpfr_ptr r) { return mpfr_mul(r, EN.get(), ER.get(), MPFR_RNDN); })))
        return ref;
    if ((ref.error
         = Operate(q, [&](mpfr_ptr r) { return mpfr_div(r, m.get(), d.get(), MPFR_RNDN); })))
        return ref;
    // The store: one correct rounding of the extended q to double.
    const double stored = mpfr_get_d(q.get(), MPFR_RNDN);
    if (std::isinf(stored))
        ref.error = Overflow;
    else
        ref.value = stored;
    return ref;
}

// Random inputs that reach every rule and error: mostly ordinary sizes,
// some across the whole range, integral exponents near the 32-bit limit.
class Inputs
{
public:
    explicit Inputs(std::uint64_t seed)
        : rng_(seed)
    { }

    double Double()
    {
        switch (Pick(10)) {
        case 0:
            return 0.0;
        case 1:
            return Sign() * 1.0;
        case 2:  // anywhere, denormals included
            return Sign() * std::ldexp(Mantissa53(), Between(-1075, 1023));
        default:
            return Sign(0.15) * std::ldexp(Mantissa53(), Between(-12, 24));
        }
    }

    long double Extended()
    {
        switch (Pick(8)) {
        case 0:
            return Sign() * 0.0L;
        case 1:
            return Sign() * std::ldexp(Mantissa64(), Between(-16446, 16383));
        case 2:
            return Sign() * std::ldexp(Mantissa64(), Between(-64, 64));
        default:
            return Sign(0.2) * std::ldexp(Mantissa64(), Between(-12, 24));
        }
    }

    long double Exponent()
    {
        switch (Pick(12)) {
        case 0:
            return 0.0L;
        case 1:
        case 2:
            return static_cast<long double>(Between(-40, 40));
        case 3:  // the integral path's limit, both sides
            return Sign() * (2147483647.0L - Between(-2, 2));
        case 4:
            return static_cast<long double>(Between(-40, 40)) + 0.5L;
        case 5:
            return static_cast<long double>(Between(1, 10)) / 10.0L;
        case 6:
            return Sign() * std::ldexp(Mantissa53(), Between(-60, 80));
        default:
            return std::ldexp(Mantissa53(), 2) - 2.0;  // [-2, 2)
        }
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double Sign(double negative = 0.5)
    {
        return std::bernoulli_distribution(negative)(rng_) ? -1.0 : 1.0;
    }
    // In [1/2, 1) with every mantissa bit random.
    double Mantissa53()
    {
        return std::ldexp(static_cast<double>((rng_() >> 11) | (1ull << 52)), -53);
    }
    long double Mantissa64()
    {
        return std::ldexp(static_cast<long double>(rng_() | (1ull << 63)), -64);
    }

    std::mt19937_64 rng_;
};

template <class T>
bool Agrees(const Reference& ref, const Outcome<T>& got)
{
    if (ref.error || got.error)
        return ref.error == got.error;
    return Hex(ref.value) == Hex(got.value);
}

constexpr int MaxReported = 10;

TEST(Reference, ModelPowerMatchesMpfr)
{
    const ExtendedRange range;
    Inputs in(0x5eed0001);
    int failures = 0;
    for (long i = 0; i < POPULATION_REFERENCE_SAMPLES && failures < MaxReported; ++i) {
        const long double x = in.Extended();
        const long double y = in.Exponent();
        const Reference ref = ReferenceModelPower(x, y);
        const auto got = OutcomeOf([&] { return model::ModelPower(x, y); });
        if (!Agrees(ref, got)) {
            ++failures;
            ADD_FAILURE() << "ModelPower(" << Hex(x) << ", " << Hex(y) << ") = " << Describe(got)
                          << ", reference " << (ref.error ? Name(*ref.error) : Hex(ref.value));
        }
    }
}

TEST(Reference, NextPopulationMatchesMpfr)
{
    const ExtendedRange range;
    Inputs in(0x5eed0002);
    int failures = 0;
    for (long i = 0; i < POPULATION_REFERENCE_SAMPLES && failures < MaxReported; ++i) {
        const double N = in.Double();
        const double a = in.Double();
        const double R = in.Double();
        const long double b = in.Exponent();
        const Reference ref = ReferenceNextPopulation(N, a, b, R);
        const auto got = OutcomeOf([&] { return model::NextPopulation(N, a, b, R); });
        if (!Agrees(ref, got)) {
            ++failures;
            ADD_FAILURE() << "NextPopulation(" << Hex(N) << ", " << Hex(a) << ", " << Hex(b) << ", "
                          << Hex(R) << ") = " << Describe(got) << ", reference "
                          << (ref.error ? Name(*ref.error) : Hex(ref.value));
        }
    }
}

// Where the step's fused ln and exp cannot tell a rounding (ln x for x
// within 2^-45 of 1 often cannot), it hands over to the separate functions;
// that road, rare elsewhere, must give the same bits. Each row must take the
// slow phase at least once, or it tests nothing.
TEST(Reference, ModelPowerNextToOneMatchesMpfr)
{
    const ExtendedRange range;
    const long double ys[] = {0.1L, 0.5L, -0.75L, 3.5L, 1e-3L};
    for (const long double y : ys) {
        const std::uint64_t slowBefore = model::detail::SlowPhaseCalls();
        for (int i = 1; i <= 200; ++i) {
            for (const long double x : {1.0L + std::ldexp(i, -60), 1.0L - std::ldexp(i, -61)}) {
                const Reference ref = ReferenceModelPower(x, y);
                const auto got = OutcomeOf([&] { return model::ModelPower(x, y); });
                ASSERT_TRUE(Agrees(ref, got))
                    << "ModelPower(" << Hex(x) << ", " << Hex(y) << ") = " << Describe(got)
                    << ", reference " << (ref.error ? Name(*ref.error) : Hex(ref.value));
            }
        }
        EXPECT_GT(model::detail::SlowPhaseCalls(), slowBefore) << "y = " << Hex(y);
    }
}

// The fused piece takes exp's k from ln x's leading part, before the tail is
// added, and checks it against y·ln x. Next to 1 that part is off by up to
// some 2^-33 of ln x, so with y·ln x near ±10000 and y·ln x·256/ln2 within
// 2^-16 of a half the early k is the neighbour that leaves the reduced
// argument beyond the bound, and the piece hands over to the separate
// functions: that road must give the same bits.
TEST(Reference, ModelPowerWithExpArgumentNextToAHalfStepMatchesMpfr)
{
    const ExtendedRange range;
    const long double InverseLn2By256 = 256.0L / std::log(2.0L);
    for (const long double x : {1.0L + 0x1p-17L, 1.0L - 0x1p-18L, 1.0L + 0x1.4p-16L}) {
        for (int m = 0; m < 16; ++m) {
            for (const long double offset : {0x1p-16L, -0x1p-16L, 0x1p-40L}) {
                for (const long double sign : {1.0L, -1.0L}) {
                    // y·ln x·256/ln2 = sign·(3700000.5 + m + offset), within 2^-40.
                    const long double steps = sign * (3'700'000.5L + m + offset);
                    const long double y = steps / (InverseLn2By256 * std::log(x));
                    const Reference ref = ReferenceModelPower(x, y);
                    const auto got = OutcomeOf([&] { return model::ModelPower(x, y); });
                    ASSERT_TRUE(Agrees(ref, got))
                        << "ModelPower(" << Hex(x) << ", " << Hex(y) << ") = " << Describe(got)
                        << ", reference " << (ref.error ? Name(*ref.error) : Hex(ref.value));
                }
            }
        }
    }
}

// The same step in MPFR agrees with the worked-out values above, so the
// reference itself is trusted only as far as it is checked.
TEST(Reference, ReferenceReproducesKnownValues)
{
    const ExtendedRange range;
    EXPECT_EQ(ReferenceModelPower(3.0L, 40.0L).value, 12157665459056928801.0L);
    EXPECT_EQ(ReferenceModelPower(0x1p-8200L, 2.0L).value, 0x1p-16400L);
    EXPECT_EQ(ReferenceModelPower(0x1p-8200L, -2.0L).error, Overflow);
    EXPECT_EQ(ReferenceModelPower(0.0L, -0.5L).error, DivZero);
    EXPECT_EQ(ReferenceModelPower(-2.0L, 0.5L).error, Invalid);
    EXPECT_EQ(ReferenceNextPopulation(1.0, -1.0, 1.0L, 0.0).error, Invalid);
    EXPECT_EQ(ReferenceNextPopulation(1e300, 0.0, 1.0L, 1e300).error, Overflow);
    EXPECT_NEAR(ReferenceNextPopulation(100.0, 1.0, 0.1L, 4.0).value, 154.7452719387427859L,
                3e-14L);
}

}  // namespace
