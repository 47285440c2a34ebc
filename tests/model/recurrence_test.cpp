#include "recurrence.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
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
struct Outcome {
    Outcome(T v) : value(v) {}
    Outcome(ModelErrorKind kind) : error(kind) {}
    T value{};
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
    const struct {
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

struct PowerRow {
    const char* what;
    long double x;
    long double y;
    Outcome<long double> expected;
};

void PrintTo(const PowerRow& row, std::ostream* os)
{
    *os << row.what;
}

class ModelPowerExact : public testing::TestWithParam<PowerRow> {};

TEST_P(ModelPowerExact, GivesTheRulesResultOrError)
{
    const PowerRow& row = GetParam();
    const auto got = OutcomeOf([&] { return model::ModelPower(row.x, row.y); });
    EXPECT_EQ(Describe(got), Describe(row.expected)) << "x = " << Hex(row.x) << ", y = " << Hex(row.y);
}

const long double Huge = 0x1p9000L;  // its square is beyond the extended range

INSTANTIATE_TEST_SUITE_P(Rules, ModelPowerExact, testing::Values(
    // Rule 1 comes first: zero exponent gives one even for 0, -0 and a
    // negative base, where later rules would fail.
    PowerRow{"0^0", 0.0L, 0.0L, 1.0L},
    PowerRow{"0^-0", 0.0L, -0.0L, 1.0L},
    PowerRow{"negative^0", -3.0L, 0.0L, 1.0L},
    PowerRow{"max^0", LDBL_MAX, 0.0L, 1.0L},
    // Rule 2 precedes the logarithm, which would divide by zero.
    PowerRow{"0^0.5", 0.0L, 0.5L, 0.0L},
    PowerRow{"-0^3", -0.0L, 3.0L, 0.0L},
    PowerRow{"0^huge", 0.0L, 1e4000L, 0.0L},
    // Rule 3: sign follows the parity; exactness shows it is squaring and
    // not e^(y ln x).
    PowerRow{"(-2)^2", -2.0L, 2.0L, 4.0L},
    PowerRow{"(-2)^3", -2.0L, 3.0L, -8.0L},
    PowerRow{"2^-2", 2.0L, -2.0L, 0.25L},
    PowerRow{"(-2)^-3", -2.0L, -3.0L, -0.125L},
    PowerRow{"3^40 exact in 64 bits", 3.0L, 40.0L, 12157665459056928801.0L},
    PowerRow{"0^-1", 0.0L, -1.0L, DivZero},
    PowerRow{"-0^-2", -0.0L, -2.0L, DivZero},
    // The limit of the integral path is 2147483647 either way, inclusive.
    PowerRow{"(-1)^2147483647", -1.0L, 2147483647.0L, -1.0L},
    PowerRow{"(-1)^-2147483647", -1.0L, -2147483647.0L, -1.0L},
    PowerRow{"(-1)^2147483648 takes the logarithm", -1.0L, 2147483648.0L, Invalid},
    PowerRow{"(-1)^-2147483648 takes the logarithm", -1.0L, -2147483648.0L, Invalid},
    PowerRow{"1^2147483648 through the logarithm", 1.0L, 2147483648.0L, 1.0L},
    PowerRow{"1.5^2147483647 overflows", 1.5L, 2147483647.0L, Overflow},
    // Overflow and underflow on the integral path.
    PowerRow{"square overflows with a negative exponent", Huge, -2.0L, Overflow},
    PowerRow{"square overflows", Huge, 2.0L, Overflow},
    PowerRow{"product r*s overflows as the last operation", 0x1p6000L, 3.0L, Overflow},
    PowerRow{"no square after the last bit", Huge, 1.0L, Huge},
    PowerRow{"no square after the last bit (n = 3)", 0x1p5000L, 3.0L, 0x1p15000L},
    PowerRow{"underflow to zero passes", 0x1p-9000L, 2.0L, 0.0L},
    PowerRow{"underflow to a denormal passes", 0x1p-8200L, 2.0L, 0x1p-16400L},
    PowerRow{"zero r with a negative exponent", 0x1p-9000L, -2.0L, DivZero},
    PowerRow{"denormal r: its reciprocal overflows", 0x1p-8200L, -2.0L, Overflow},
    PowerRow{"denormal r: its reciprocal still fits", 0x1p-8191L, -2.0L, 0x1p16382L},
    // Rule 4's errors, each at the last operation that could raise it, so a
    // flag read that ran ahead of its operation would miss it.
    PowerRow{"log of a negative", -2.0L, 0.1L, Invalid},
    PowerRow{"log of a negative, even-looking exponent", -2.0L, 0.5L, Invalid},
    PowerRow{"log of zero", 0.0L, -0.5L, DivZero},
    PowerRow{"log of minus zero", -0.0L, -0.5L, DivZero},
    PowerRow{"exp overflows", 2.0L, 20000.5L, Overflow},
    PowerRow{"exp overflows, integral y beyond the 32-bit range", 2.0L, 1e30L, Overflow},
    PowerRow{"y ln x overflows though the true result is tiny", 0.25L, LDBL_MAX, Overflow},
    PowerRow{"exp underflows to zero silently", 0.5L, 20000.5L, 0.0L},
    PowerRow{"exp underflows silently, large integral y", 0.5L, 1e30L, 0.0L}));

// Rule 4 against independent values, within a few units in the last place
// (glibc's logl and expl are not correctly rounded).
TEST(ModelPower, LogarithmPathAgreesWithIndependentValues)
{
    const struct {
        long double x, y, expected;
    } rows[] = {
        {2.0L, 0.5L, std::sqrt(2.0L)},
        {4.0L, -0.5L, 0.5L},
        {59049.0L, 0.1L, 3.0L},  // 3^10, the model's fixed point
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
    const struct {
        const char* what;
        void (*raise)();
    } sources[] = {
        {"all, both units", [] { std::feraiseexcept(FE_ALL_EXCEPT); }},
        {"x87 only", [] {
             volatile long double zero = 0.0L;
             volatile long double big = LDBL_MAX;
             volatile long double r = 1.0L / zero + big * big + zero / zero;
             (void)r;
         }},
        {"SSE only", [] {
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
    const struct {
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
        EXPECT_EQ(Describe(OutcomeOf([&] { return model::StoreDouble(row.v); })), Describe(row.expected));
    }
}

// ---------------------------------------------------------------------------
// NextPopulation's cases, against values worked out by hand.

struct StepRow {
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

class NextPopulationCases : public testing::TestWithParam<StepRow> {};

TEST_P(NextPopulationCases, GivesTheWorkedOutResult)
{
    const StepRow& r = GetParam();
    EXPECT_EQ(Describe(OutcomeOf([&] { return model::NextPopulation(r.N, r.a, r.b, r.R); })), Describe(r.expected));
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, NextPopulationCases, testing::Values(
    StepRow{"a = 0: N' = R N", 3.0, 0.0, 0.5L, 2.0, 6.0},
    StepRow{"N = 0", 0.0, 1.0, 0.5L, 2.0, 0.0},
    StepRow{"b = 0: N' = R N / 2", 3.0, 5.0, 0.0L, 2.0, 3.0},
    StepRow{"b = 0 and a N = 0", 3.0, 0.0, 0.0L, 2.0, 3.0},
    StepRow{"a N = -2, b = 2: integral path", 2.0, -1.0, 2.0L, 5.0, 2.0},
    StepRow{"a N = -2, b = 0.1", 2.0, -1.0, 0.1L, 5.0, Invalid},
    StepRow{"a N = 0, b = -1", 3.0, 0.0, -1.0L, 2.0, DivZero},
    StepRow{"a N = 0, b = -0.5", 3.0, 0.0, -0.5L, 2.0, DivZero},
    // d = 0: the division is the last operation before the store.
    StepRow{"p = -1 with N R != 0", 1.0, -1.0, 1.0L, 1.0, DivZero},
    StepRow{"p = -1 with N R = 0", 1.0, -1.0, 1.0L, 0.0, Invalid},
    StepRow{"N' beyond the double range", 1e300, 0.0, 1.0L, 1e300, Overflow},
    // (a N)^-16 squares a N up to 2^32000 before taking the reciprocal: the
    // overflow counts although the true power would be tiny and N' = R N.
    StepRow{"intermediate square overflows, negative b", 0x1p1000, 0x1p1000, -16.0L, 2.0, Overflow},
    StepRow{"intermediate squares fit, negative b", 0x1p1000, 0x1p1000, -8.0L, 2.0, 0x1p1001},
    // N R = 1e600 only fits because the intermediates are extended.
    StepRow{"N R beyond double, N' back in range", 1e300, 1.0, 1.0L, 1e300, 1e300}));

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
