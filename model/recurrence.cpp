#include "recurrence.h"

#include <cfenv>
#include <cmath>
#include <cstdint>

// How the errors are found. Overflow, invalid operation and division by zero
// are read from the floating-point status flags right after the operation
// that may raise them. The flags are sticky, so a test sees every error since
// the flags were last cleared: each step starts from clear flags (checked on
// entry, and cleared only when something left them set) and, once an error
// is found, clears them again before it throws. Clearing is the expensive
// part (feclearexcept reloads both the x87 environment and MXCSR), reading
// is cheap (fnstsw, stmxcsr), so the common path only reads.
//
// The x87 instructions and the flag reads have to stay in program order. GCC
// knows nothing of the flags and would move an x87 operation across a plain
// fetestexcept. Every flag read here is therefore an asm statement that takes
// the value just computed as an in/out operand: the operation has to be done
// before the read, and everything that uses the value afterwards uses the
// asm's output, so it cannot be hoisted above the read. The reads are
// volatile, so they keep their order among themselves as well.
//
// glibc's logl and expl work on the x87 unit, but logl reports a zero or
// negative argument through SSE arithmetic, in MXCSR. After those calls both
// status registers are read.

namespace model {

namespace {

// The error bits have the same positions in the x87 status word and in MXCSR.
constexpr unsigned ErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08,
              "x87 status word layout");

const char* Message(ModelErrorKind kind)
{
    switch (kind) {
    case ModelErrorKind::Overflow:
        return "Floating point overflow";
    case ModelErrorKind::InvalidOperation:
        return "Invalid floating point operation";
    case ModelErrorKind::DivisionByZero:
        return "Floating point division by zero";
    }
    return "Invalid floating point operation";
}

[[gnu::cold, gnu::noinline]] void ClearErrorFlags()
{
    std::feclearexcept(static_cast<int>(ErrorFlags));
}

// Only one operation has run since the flags were last seen clear, so one
// kind is set; the order below only matters for a caller that broke that.
[[noreturn, gnu::cold, gnu::noinline]] void Raise(unsigned flags)
{
    ClearErrorFlags();
    if (flags & FE_INVALID)
        throw ModelError(ModelErrorKind::InvalidOperation);
    if (flags & FE_DIVBYZERO)
        throw ModelError(ModelErrorKind::DivisionByZero);
    throw ModelError(ModelErrorKind::Overflow);
}

[[gnu::always_inline]] inline unsigned Mxcsr()
{
    unsigned mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}

// The x87 flags once v has been computed; v passes through unchanged.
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

// Both status registers once v has been computed (after a library call).
[[gnu::always_inline]] inline unsigned AllFlagsAfter(long double& v)
{
    return X87FlagsAfter(v) | Mxcsr();
}

[[gnu::always_inline]] inline void Check(unsigned flags)
{
    if (flags & ErrorFlags) [[unlikely]]
        Raise(flags);
}

// Makes sure the flags are clear before the first operation on x and y.
// Something outside the model (or an earlier error) may have left them set;
// only then are they cleared.
[[gnu::always_inline]] inline void BeginChecked(long double& x, long double& y)
{
    if ((X87FlagsAfter(x, y) | Mxcsr()) & ErrorFlags) [[unlikely]]
        ClearErrorFlags();
}

// v rounded to an integer in the current (nearest) rounding mode. The caller
// keeps |v| well inside the int64 range, so fistp raises nothing but inexact.
// Volatile so that it is never run ahead of the caller's range test.
[[gnu::always_inline]] inline std::int64_t RoundToInteger(long double v)
{
    std::int64_t n;
    asm volatile("fistpll %0" : "=m"(n) : "t"(v) : "st");
    return n;
}

// x^n by repeated squaring, 0 < |n| <= 2147483647.
long double IntegerPower(long double x, std::int64_t n)
{
    auto k = static_cast<std::uint32_t>(n < 0 ? -n : n);
    long double r = 1.0L;
    long double s = x;
    for (;;) {
        if (k & 1u) {
            r = r * s;
            Check(X87FlagsAfter(r, s));
        }
        k >>= 1;
        if (k == 0)
            break;
        s = s * s;
        Check(X87FlagsAfter(s, r));
    }
    if (n < 0) {
        // A zero r (x = 0, or an r that underflowed) divides by zero; a
        // denormal r overflows.
        r = 1.0L / r;
        Check(X87FlagsAfter(r));
    }
    return r;
}

// e^(y·ln x). ln raises invalid for x < 0 and division by zero for x = 0;
// the product and the exponential can overflow; underflow passes.
long double ExpLogPower(long double x, long double y)
{
    long double l = logl(x);
    Check(AllFlagsAfter(l));
    long double e = y * l;
    Check(X87FlagsAfter(e));
    long double p = expl(e);
    Check(AllFlagsAfter(p));
    return p;
}

// ModelPower with the flags already known to be clear.
long double Power(long double x, long double y)
{
    // Rule 1: anything to the power zero is one, 0^0 included.
    if (y == 0.0L)
        return 1.0L;
    // Rule 2: zero to a positive power is zero.
    if (x == 0.0L && y > 0.0L)
        return 0.0L;
    // Rule 3: an integral exponent within the 32-bit range, by squaring.
    if (std::fabs(y) <= 2147483647.0L) {
        const std::int64_t n = RoundToInteger(y);
        if (static_cast<long double>(n) == y)
            return IntegerPower(x, n);
    }
    // Rule 4: everything else through the logarithm.
    return ExpLogPower(x, y);
}

}  // namespace

ModelError::ModelError(ModelErrorKind kind) : std::runtime_error(Message(kind)), kind_(kind) {}

long double ModelPower(long double x, long double y)
{
    BeginChecked(x, y);
    return Power(x, y);
}

double StoreDouble(long double v)
{
    // Under round to nearest a value beyond the double range rounds to an
    // infinity, so the stored value itself tells of the overflow (exactly
    // when the x87 overflow flag would). The same test keeps an infinity or
    // a NaN handed in from ever becoming a model value.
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
    // Step 1: the products of two doubles are exact in range at extended
    // precision (at most 2^±2148), so they raise nothing.
    long double x = static_cast<long double>(a) * N;
    BeginChecked(x, b);
    // Step 2.
    const long double p = Power(x, b);
    // Step 3: p is finite, so p + 1 raises nothing.
    const long double d = p + 1.0L;
    // Step 4.
    const long double m = static_cast<long double>(N) * R;
    // Step 5: d = 0 (p = -1) divides by zero, or is 0/0 when m = 0. A
    // non-zero |d| is at least 2^-64, so the quotient cannot overflow.
    long double q = m / d;
    Check(X87FlagsAfter(q));
    // Step 6.
    return StoreDouble(q);
}

}  // namespace model
