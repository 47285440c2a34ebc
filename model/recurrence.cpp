// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/recurrence.h"

#include "model/extended_log_exp_inline.h"
#include "model/round_to_integer.h"

#include <cfenv>
#include <cmath>
#include <cstdint>

// How the errors are found.
//
// Overflow, invalid operation and division by zero show in the floating-point
// status flags, which are sticky: once set they stay set until cleared. Every
// step is a pure function of its arguments, so it is run in two ways:
//
// 1. The screen: the step's operations in order with no test between them,
//    then one read of the flags that covers all of them. With no error flag
//    set (the usual case) its result is the answer.
// 2. The exact run, only when the screen saw a flag: clear the flags, then
//    run the step again testing the flags right after every operation that
//    can raise one, so the error is raised at the operation that caused it,
//    of that operation's kind, and nothing after it runs. If no operation
//    raises anything, the screen's flag was left over from code outside the
//    model and the exact run's result is the answer.
//
// Reading the flags costs a few nanoseconds (fnstsw); clearing them
// costs far more (feclearexcept reloads the x87 environment and MXCSR), so
// it happens only on the way to the exact run or to an error, never on the
// common path.
//
// The x87 operations and the flag reads have to stay in program order. GCC
// knows nothing of the flags and is free to move arithmetic across an asm
// statement that does not mention it. Every read here is therefore an asm
// statement that takes the value just computed as an in/out operand: the
// operation must be done before the read, and everything that uses the
// value afterwards uses the asm's output, so it cannot be hoisted above the
// read. The reads are volatile, so they also keep their order among
// themselves.
//
// The logarithm and the exponential (extended_log_exp.h) raise their errors
// themselves and leave no error flag set; the flag reads cover the other
// operations, the product y·ln x among them.

namespace model {

namespace {

// The error bits have the same positions in the x87 status word and in MXCSR.
constexpr unsigned ErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08,
              "x87 status word layout");

[[gnu::cold, gnu::noinline]] void ClearErrorFlags()
{
    std::feclearexcept(static_cast<int>(ErrorFlags));
}

// In the exact run only one operation has run since the flags were last seen
// clear, so one kind is set; the order below is only a tie-break.
[[noreturn, gnu::cold, gnu::noinline]] void Raise(unsigned flags)
{
    ClearErrorFlags();
    if (flags & FE_INVALID)
        throw ModelError(ModelErrorKind::InvalidOperation);
    if (flags & FE_DIVBYZERO)
        throw ModelError(ModelErrorKind::DivisionByZero);
    throw ModelError(ModelErrorKind::Overflow);
}

// The x87 status word once v has been computed; v passes through unchanged.
[[gnu::always_inline]] inline unsigned X87FlagsAfter(long double& v)
{
    unsigned short sw;
    asm volatile("fnstsw %0" : "=a"(sw), "+t"(v));
    return sw;
}

// The same, holding a second live value so that nothing computed from it
// moves above the read either.
[[gnu::always_inline]] inline unsigned X87FlagsAfter(long double& v, long double& w)
{
    unsigned short sw;
    asm volatile("fnstsw %0" : "=a"(sw), "+t"(v), "+u"(w));
    return sw;
}

// The x87 status word once the double v has been stored.
[[gnu::always_inline]] inline unsigned X87FlagsAfterStore(double& v)
{
    unsigned short sw;
    asm volatile("fnstsw %0" : "=a"(sw), "+x"(v));
    return sw;
}

[[gnu::always_inline]] inline void Check(unsigned flags)
{
    if (flags & ErrorFlags) [[unlikely]]
        Raise(flags);
}

// The start of an exact run: clear flags, and the arguments pass through an
// asm after the clearing, so no operation on them is done before it.
[[gnu::always_inline]] inline void BeginExact(long double& x, long double& y)
{
    ClearErrorFlags();
    asm volatile("" : "+t"(x), "+u"(y));
}

// Which rule of ModelPower applies. Rule 3 also yields its integer.
enum class Rule { One, Zero, Integral, Logarithm };

[[gnu::always_inline]] inline Rule PowerRule(long double x, long double y, std::int64_t& n)
{
    // Rule 1: anything to the power zero is one, 0^0 included.
    if (y == 0.0L)
        return Rule::One;
    // Rule 2: zero to a positive power is zero.
    if (x == 0.0L && y > 0.0L)
        return Rule::Zero;
    // Rule 3: an integral exponent within the 32-bit range, by squaring.
    if (std::fabs(y) <= 2147483647.0L) {
        n = RoundToInteger(y);
        if (static_cast<long double>(n) == y)
            return Rule::Integral;
    }
    // Rule 4: everything else through the logarithm.
    return Rule::Logarithm;
}

// ---------------------------------------------------------------------------
// ModelPower's rules, written once. What happens after each operation that
// can raise an error is the policy: the screen does nothing there (its caller
// reads the flags once at the end), the exact run tests the flags at once.
// Both run the same operations in the same order, so they give the same bits.

// The screen: no test between the operations.
struct Screening
{
    static constexpr bool Screen = true;
    void after(long double&) { }
    void after(long double&, long double&) { }
};

// The exact run: a flag test right after each operation that can raise.
struct Checking
{
    static constexpr bool Screen = false;
    void after(long double& v) { Check(X87FlagsAfter(v)); }
    void after(long double& v, long double& w) { Check(X87FlagsAfter(v, w)); }
};

// x^n by repeated squaring, 0 < |n| <= 2147483647. On the screen an overflow
// only lets the loop go on with infinities; the flag it left sends the caller
// to the exact run, which stops at it.
template <class Checks>
[[gnu::always_inline]] inline long double IntegerPower(long double x, std::int64_t n,
                                                       Checks& checks)
{
    auto k = static_cast<std::uint32_t>(n < 0 ? -n : n);
    long double r = 1.0L;
    long double s = x;
    for (;;) {
        if (k & 1u) {
            r = r * s;
            checks.after(r, s);
        }
        k >>= 1;
        if (k == 0)
            break;
        s = s * s;
        checks.after(s, r);
    }
    if (n < 0) {
        // A zero r (x = 0, or an r that underflowed) divides by zero; a
        // denormal r overflows.
        r = 1.0L / r;
        checks.after(r);
    }
    return r;
}

// e^(y·ln x). ln raises invalid for x < 0 and division by zero for x = 0;
// the product and the exponential can overflow; underflow passes. On the
// screen an overflowing product is an infinity: the exponential then raises
// the same overflow the exact run finds at the product, or gives 0 and
// leaves the flag to send the caller to the exact run. Both functions are
// compiled into this one call, kept out of line so that the integral path
// stays small.
template <class Checks>
[[gnu::noinline]] long double ExpLogPower(long double x, long double y, Checks& checks)
{
    const long double l = log_exp::Log(x);
    long double e = y * l;
    checks.after(e);
    return log_exp::Exp(e);
}

// The screen's e^(y·ln x): the fused fast phases, and where they cannot
// decide, ln and exp one after the other. Out of line like ExpLogPower.
[[gnu::noinline]] long double ScreenedExpLogPower(long double x, long double y)
{
    long double p;
    if (log_exp::FastPow(x, y, p)) [[likely]]
        return p;
    Screening screen;
    return ExpLogPower(x, y, screen);
}

template <class Checks>
[[gnu::always_inline]] inline long double Power(long double x, long double y, Checks& checks)
{
    std::int64_t n = 0;
    switch (PowerRule(x, y, n)) {
    case Rule::One:
        return 1.0L;
    case Rule::Zero:
        return 0.0L;
    case Rule::Integral:
        return IntegerPower(x, n, checks);
    case Rule::Logarithm:
        break;
    }
    if constexpr (Checks::Screen)
        return ScreenedExpLogPower(x, y);
    else
        return ExpLogPower(x, y, checks);
}

[[gnu::cold, gnu::noinline]] long double ExactModelPower(long double x, long double y)
{
    BeginExact(x, y);
    Checking checks;
    return Power(x, y, checks);
}

[[gnu::cold, gnu::noinline]] double ExactNextPopulation(double N, double a, long double b, double R)
{
    // Step 1: the product of two doubles always fits the extended range
    // (at most 2^±2148), so it raises nothing and may precede the clearing.
    long double x = static_cast<long double>(a) * N;
    BeginExact(x, b);
    // Step 2.
    Checking checks;
    const long double p = Power(x, b, checks);
    // Step 3: p is finite, so p + 1 raises nothing.
    const long double d = p + 1.0L;
    // Step 4: exact in range, like step 1.
    const long double m = static_cast<long double>(N) * R;
    // Step 5: d = 0 (p = -1) divides by zero, or is 0/0 when m = 0. A
    // non-zero |d| is at least 2^-64, so the quotient cannot overflow.
    long double q = m / d;
    checks.after(q);
    // Step 6.
    return StoreDouble(q);
}

}  // namespace

long double ModelPower(long double x, long double y)
{
    Screening screen;
    long double p = Power(x, y, screen);
    if (X87FlagsAfter(p) & ErrorFlags) [[unlikely]]
        return ExactModelPower(x, y);
    return p;
}

double StoreDouble(long double v)
{
    // Under round to nearest a value beyond the double range rounds to an
    // infinity, so the stored value itself tells of the overflow (exactly
    // when the x87 overflow flag would be set). The same test keeps an
    // infinity or a NaN handed in from ever becoming a model value.
    const double stored = static_cast<double>(v);
    if (!std::isfinite(stored)) [[unlikely]] {
        ClearErrorFlags();  // the overflowing store set the x87 flag
        throw ModelError(std::isnan(stored) ? ModelErrorKind::InvalidOperation
                                            : ModelErrorKind::Overflow);
    }
    return stored;
}

double NextPopulation(double N, double a, long double b, double R)
{
    // Steps 1 to 6, screened: every error flag any of them raises, the store
    // included, is still set at the one read at the end.
    Screening screen;
    const long double x = static_cast<long double>(a) * N;
    const long double d = Power(x, b, screen) + 1.0L;
    const long double m = static_cast<long double>(N) * R;
    double stored = static_cast<double>(m / d);
    // The finiteness test catches non-finite arguments, which raise nothing.
    if ((X87FlagsAfterStore(stored) & ErrorFlags) || !std::isfinite(stored)) [[unlikely]]
        return ExactNextPopulation(N, a, b, R);
    return stored;
}

}  // namespace model
