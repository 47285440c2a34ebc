// SPDX-License-Identifier: GPL-3.0-or-later
// The fast phase of ExtendedLog and ExtendedExp, inline, for the model's own
// code to compile into its callers (the step calls both once). Everyone
// else uses extended_log_exp.h.
#pragma once

#include "model/extended_log_exp.h"
#include "model/model_error.h"
#include "model/round_to_integer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

// How the results are made exact.
//
// Each function has two phases. The fast phase computes the result as an
// unevaluated sum s + tail of two extended values, about 30 bits more
// precise than the format, with a bound eps on its error. If s + (tail + eps)
// and s + (tail - eps) round to the same value, so does the exact result,
// and that value is the answer. Otherwise (about once in 10^7 calls, more
// often for ln x with x within 2^-45 of 1) the slow phase asks MPFR for the
// correctly rounded value.
//
// The fast phase is built from error-free transformations: FastTwoSum and
// TwoSum give a sum and its exact rounding error, Dekker's product a product
// and its exact error. The terms that decide the leading bits are combined
// that way; only terms already far below the last bit are added plainly.
// Every table value comes from MPFR through log_exp_tables_generator.
//
// None of it may reorder or contract (the build uses -ffp-contract=off and no
// fast-math), and it assumes the x87 precision control at 64 bits and
// rounding to nearest, as the whole model does.

namespace model::log_exp {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// Doubles where they are exact or precise enough: an 8-byte load is
// cheaper than a 10-byte one.
struct LogLevel1Entry
{
    std::uint32_t c;
    double hi, lo;
};

struct LogLevel2Entry
{
    std::uint32_t c;
    double hi;
    long double lo;
};

struct ExpEntry
{
    double hi;
    long double lo;
};

#include "model/log_exp_tables.inc"

struct Pair
{
    long double hi, lo;
};

// a + b exactly, when |a| >= |b| or a = 0.
[[gnu::always_inline]] inline Pair FastTwoSum(long double a, long double b)
{
    const long double s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly, any order.
[[gnu::always_inline]] inline Pair TwoSum(long double a, long double b)
{
    const long double s = a + b;
    const long double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a as two halves of at most 32 bits each (Veltkamp), so that products of
// halves are exact.
[[gnu::always_inline]] inline Pair Split(long double a)
{
    const long double g = a * 4294967297.0L;  // 2^32 + 1
    const long double h = g - (g - a);
    return {h, a - h};
}

// a·b exactly (Dekker), a and b given as their halves.
[[gnu::always_inline]] inline Pair TwoProduct(Pair a, Pair b)
{
    const long double p = (a.hi + a.lo) * (b.hi + b.lo);
    return {p, ((a.hi * b.hi - p) + a.hi * b.lo + a.lo * b.hi) + a.lo * b.lo};
}

// v is computed here, before what follows in the source. GCC otherwise
// moves a value used once to its use, and everything it is made of stays
// live meanwhile: with eight x87 registers the rest goes to memory and back.
// model_step_bench shows what it buys: without the four below, the step
// takes about 8 % longer and exp alone about 12 % (GCC 12).
[[gnu::always_inline]] inline void Settle(long double& v)
{
    asm("" : "+t"(v));
}

// Adding and subtracting it rounds a value below 2^33 to a multiple of
// 2^-30: its ulp. A float, a 4-byte operand.
inline constexpr float Grid30 = 0x1.8p33f;
// And to a multiple of 2^-31, below 2^32.
inline constexpr float Grid31 = 0x1.8p32f;
// The same for integers, below 2^62.
constexpr long double Grid1 = 0x1.8p63L;

// ln's coefficients. r^3/3 is within 2^-33 of r, where ln x is r itself, so
// 1/3 needs all 64 bits; for r^5 and r^6 a double's 2^-54 stays below 2^-110
// of the result, and an 8-byte load is cheaper than a 10-byte one.
constexpr long double Third = 1.0L / 3;
constexpr long double Fifth = 1.0 / 5;
constexpr long double Sixth = 1.0 / 6;

// 2^q for a normal power, -16382 <= q <= 16383, built from its bits: as a
// double where it fits, since an 8-byte store is read back at once.
[[gnu::always_inline]] inline long double Power2(int q)
{
    if (q >= -1022 && q <= 1023) [[likely]]
        return static_cast<long double>(std::bit_cast<double>(std::uint64_t(q + 1023) << 52));
    struct
    {
        std::uint64_t mantissa;
        std::uint16_t exponent;
    } bits = {std::uint64_t(1) << 63, static_cast<std::uint16_t>(q + 16383)};
    long double v;
    std::memcpy(&v, &bits, 10);
    return v;
}

// The bits of an extended value in memory: the 64-bit mantissa and the sign
// with the biased exponent.
struct ExtendedBits
{
    std::uint64_t mantissa;
    std::uint32_t biased;
};

[[gnu::always_inline]] inline ExtendedBits BitsOf(const long double& x)
{
    std::uint16_t biased;
    ExtendedBits bits;
    std::memcpy(&bits.mantissa, &x, 8);
    std::memcpy(&biased, reinterpret_cast<const char*>(&x) + 8, 2);
    bits.biased = biased;
    return bits;
}

// ln x as s + tail within eps, for the x > 0 the caller has checked;
// +infinity excluded.
[[gnu::always_inline]] inline detail::Approximation LogApproximation(ExtendedBits bits)
{
    // Step 1: x = M · 2^(e - 63) with the top bit of M set, denormals
    // normalised.
    std::uint64_t M = bits.mantissa;
    const std::uint32_t biased = bits.biased;
    int e = int(biased) - 16383;
    if (biased == 0) [[unlikely]] {
        const int zeros = __builtin_clzll(M);
        M <<= zeros;
        e = -16382 - zeros;
    }

    // Step 2: level 1, from the top fraction bits: t1 = m·c1 within about
    // 2^-8 of 1 (2^-7 next to m = 1, where c1 = 1). Mantissas above about
    // sqrt 2 are halved, so that ln m never cancels against e·ln 2.
    const int b = int(M >> 56) - 128;
    const LogLevel1Entry& level1 = LogLevel1[b];
    const int E = e + (b >= LogHalvedFrom ? 1 : 0);
    const UInt128 t1 = UInt128(M) * level1.c;  // t1 · 2^-(63 + 12)

    // Step 3: level 2, indexed by t1 - 1 rounded to a multiple of 2^-15.
    constexpr int Shift2 = 63 + LogLevel1Scale - LogLevel2Step;
    const Int128 d1 = Int128(t1) - (Int128(1) << (63 + LogLevel1Scale));
    const int j = int((d1 + (Int128(1) << (Shift2 - 1))) >> Shift2);
    const LogLevel2Entry& level2 = LogLevel2[j - LogLevel2First];

    // Step 4: r = t1·c2 - 1, exact in integers (|r| < 2^-15.99), as the
    // exact pair rh + rl: the integer's top and bottom parts scaled as they
    // are converted, and -r/2 rounded the same way beside it (a scale by a
    // power of 2 commutes with the rounding), so that -r^2/2 is one product
    // away from rh.
    constexpr int RScale = 63 + LogLevel1Scale + LogLevel2Scale;
    const Int128 q = Int128(t1 * level2.c) - (Int128(1) << RScale);
    static_assert(RScale == 99);
    const long double top = static_cast<long double>(static_cast<std::int64_t>(q >> 32));
    const long double bottom = static_cast<long double>(static_cast<std::uint32_t>(q));
    const Pair r = FastTwoSum(top * 0x1p-67L, bottom * 0x1p-99L);
    const long double rh = r.hi;
    const long double rl = r.lo;

    // Step 5: ln x = E·ln 2 + ln(1/c1) + ln(1/c2) + ln(1 + r), with
    // ln(1 + r) = r - r^2/2 + r^3/3 - ... The high parts of the first three
    // lie on the grid 2^-48, so their sum S is exact; S + r and - r^2/2 are
    // added exactly. r^2 needs to be an exact pair only when E = 0, where
    // ln x can be as small as r itself; elsewhere |ln x| > 0.34.
    const long double Ed = static_cast<long double>(E);
    const long double S = Ed * Ln2Part0 + level1.hi + level2.hi;
    const long double rr = rh * rh;
    const long double h2 = -0.5L * rr;
    const Pair u = FastTwoSum(S, rh);  // |S| > |r| unless S = 0
    const Pair s = FastTwoSum(u.hi, h2);
    const long double lows = u.lo + s.lo;
    long double small = (Ed * Ln2Part1 + level1.lo) + (level2.lo + rl) - rh * rl;
    if (E == 0) {
        const Pair rs = Split(rh);
        small -= 0.5L * TwoProduct(rs, rs).lo;
    }
    const long double poly = (rr * rh) * ((Third - 0.25L * rh) + rr * (Fifth - Sixth * rh));
    const long double tail = lows + (small + poly);

    // Step 6: the error is below 2^-92 |s|: the first level's low part as a
    // double, the polynomial's rounding and truncation, E·ln 2's last part.
    return {s.hi, tail, std::fabs(s.hi) * 0x1p-90L, 0};
}

[[gnu::always_inline]] inline detail::Approximation LogApproximation(const long double& x)
{
    return LogApproximation(BitsOf(x));
}

[[gnu::always_inline]] inline long double FastLog(long double x, ExtendedBits bits)
{
    // The rounding test.
    const detail::Approximation a = LogApproximation(bits);
    const long double up = a.hi + (a.lo + a.bound);
    const long double down = a.hi + (a.lo - a.bound);
    if (up == down) [[likely]]
        return up;
    return detail::SlowLog(x);
}

// 256/ln2 as a double: an 8-byte operand.
constexpr double InverseLn2By256D = static_cast<double>(InverseLn2By256);

// e^y as (s + tail)·2^q within eps·2^q, for y in (-11400, 11357),
// |y| >= 2^-66, given yh = y/2 and an integer kd with |y·256/ln2 - kd| <=
// 1/2 + 2^-20.
[[gnu::always_inline]] inline detail::Approximation ExpApproximation(long double y, long double yh,
                                                                     long double kd)
{
    // Step 1: y = k·ln2/256 + r, |r| <= ln2/512 (a little more), r exact as
    // rh + rl up to the third part of ln2/256. k·part0 and k·part1 are exact
    // (|k| < 2^23), and so is a = y - k·part0: for k = 0 it is y; otherwise
    // |y| >= 2^-10, so y and k·part0 (on the grid 2^-48) lie on the grid
    // 2^-73, and |a| < 2^-9 has at most 64 bits there. k·part2 is below
    // 2^-70, where a double's 2^-53 is lost. k's integer goes through
    // memory beside the arithmetic.
    constexpr double Ln2By256Part2D = static_cast<double>(Ln2By256Part2);
    const std::int64_t k = RoundToInteger(kd);
    const long double a = y - kd * Ln2By256Part0;
    // a/2 beside it, from y/2 and k·part0/2 (both exact): what step 2 needs
    // of it halved comes one multiplication earlier.
    long double ah = yh - kd * (0.5L * Ln2By256Part0);
    Settle(ah);
    const Pair r0 = TwoSum(a, -(kd * Ln2By256Part1));
    const long double rh = r0.hi;
    const long double rl = r0.lo - kd * Ln2By256Part2D;
    const ExpEntry& T = ExpTable[k & 255];
    const int q = static_cast<int>(k >> 8);

    // Step 2: p = e^r - 1 as pg + pl, pg on the grid 2^-30 (at most 21
    // bits: |p| < 2^-9), so that its product with T's 34-bit high part is
    // exact and lies on the grid 2^-63. With rg = a on the grid 2^-30 (w =
    // Grid30 + rg exactly; ties alike in both roundings, so hg = rg/2
    // exactly) and d = r - rg (|d| <= 0.89·2^-28, k·part1 included), v =
    // rg^2/2 = rg·hg is exact, and pg is rg + v rounded to the grid, in one
    // rounding W of w + v. Then
    //   p - pg = e2 + d + d·(rg + rh)/2 + rh·rl + r^3/6 + ... + r^8/8!,
    // with e2 = v - (pg - rg) = (w - W) + v exact (|e2| <= 2^-31) and r^2/2
    // = v + d·(rg + rh)/2 + rh·rl + rl^2/2 (the last below 2^-140).
    const long double w = a + Grid30;
    const long double rg = w - Grid30;
    const long double hg = (ah + Grid31) - Grid31;
    const long double d = rh - rg;
    long double R = d + (rl + (d * (hg + 0.5L * rh) + rh * rl));
    Settle(R);
    const long double v = rg * hg;
    const long double W = w + v;
    const long double pg = W - Grid30;
    long double e2 = (w - W) + v;
    Settle(e2);
    // The rest R, below 1.02·2^-28: r^3/6 + ... + r^8/8! in two parts,
    // r^3·(1/6 + r/24) and r^5·(...) below 2^-53, each a few steps from r.
    // From r^4 on, a double coefficient's 2^-54 is below 2^-96 of the
    // result, and an 8-byte operand needs no register.
    const long double rr = rh * rh;
    long double c = (1.0 / 5040) + (1.0 / 40320) * rh;
    c = ((1.0 / 120) + (1.0 / 720) * rh) + rr * c;
    const long double r3 = rr * rh;
    R += r3 * (1.0L / 6 + (1.0 / 24) * rh);
    R += (r3 * rr) * c;
    Settle(R);

    // Step 3: 2^(j/256)·(1 + p) = s + T·(e2 + R) + T.lo·(1 + pg), with s =
    // T.hi + T.hi·pg exact (both on the grid 2^-63, s < 2) and T = T.hi +
    // T.lo rounded (within 2^-64) for the small parts.
    const long double Tf = T.hi + T.lo;
    const long double s = T.hi + T.hi * pg;
    const long double tail = (T.lo * (1.0L + pg) + Tf * e2) + Tf * R;

    // Step 4: the error is at most 8.7·2^-92 < 0.55·2^-88, below 2^-88·s
    // (s >= 0.998). Its parts: R's last two sums round within 2^-92 each and
    // its first within 2^-93, its polynomial within 2^-93 (the truncation
    // 2^-104); T's rounding adds 2^-64·|e2 + R| < 2^-91.8; T·R and the sum
    // in tail (below 2^-26.9) round within 2^-91 each; the products with
    // T.lo and e2 are below 2^-30 and round within 2^-94.
    return {s, tail, s * 0x1p-88L, q};
}

// The same, kd taken here: y·256/ln2 rounded on the grid 1. 256/ln2 as a
// double moves kd only where y·256/ln2 is within 2^-30 of a half.
[[gnu::always_inline]] inline detail::Approximation ExpApproximation(long double y)
{
    const long double kd = (y * InverseLn2By256D + Grid1) - Grid1;
    return ExpApproximation(y, 0.5L * y, kd);
}

[[gnu::always_inline]] inline long double FastExp(long double y)
{
    // The rounding test. s·2^q is normal unless q is at the bottom of the
    // range.
    const detail::Approximation a = ExpApproximation(y);
    const long double s = a.hi, tail = a.lo, eps = a.bound;
    const int q = a.scale;
    if (q >= -16382) [[likely]] {
        const long double up = s + (tail + eps);
        const long double down = s + (tail - eps);
        if (up != down) [[unlikely]]
            return detail::SlowExp(y);
        // up lies in [0.99, 2.01]: away from the range's ends up·2^q is a
        // normal value.
        if (q >= -16381 && q <= 16382) [[likely]]
            return up * Power2(q);
        // At the ends up's own exponent (-1, 0 or 1) decides: overflow, or
        // below 1 at q = -16382 a denormal, rounded below.
        const int exponent = up >= 2.0L ? 1 : (up >= 1.0L ? 0 : -1);
        if (q + exponent > 16383)
            throw ModelError(ModelErrorKind::Overflow);
        if (q > 16383)
            return (up * 2.0L) * Power2(q - 1);
        if (q + exponent >= -16382)
            return up * Power2(q);
    }

    // Step 5: a denormal result, rounded directly in units of the smallest
    // denormal 2^-16445: the result is n·2^-16445 for the integer n nearest
    // to (s + tail)·2^(q + 16445), which is below 2^63 here. Renormalised,
    // s is below 1 where q = -16382, so S = s·2^(q + 16445) < 2^63.
    const Pair sum = FastTwoSum(s, tail);
    const long double scale = Power2(q + 16445);  // q + 16445 >= -2
    const long double S = sum.hi * scale;
    const std::int64_t n0 = RoundToInteger(S);
    const long double g = (S - static_cast<long double>(n0)) + sum.lo * scale;  // S - n0 exact
    const long double bound = eps * scale + std::fabs(g) * 0x1p-63L;            // also g's rounding
    const std::int64_t m = RoundToInteger(g);
    const long double md = static_cast<long double>(m);
    if (!(g - bound > md - 0.5L && g + bound < md + 0.5L)) [[unlikely]]
        return detail::SlowExp(y);
    return static_cast<long double>(static_cast<std::uint64_t>(n0 + m)) * 0x1p-16445L;
}

// e^(y·ln x) as the step takes it, ln x and the product each rounded to
// extended: t = RN(ln x), u = RN(y·t), RN(e^u), with both fast phases
// compiled into one piece. True with the result in out; false, with out
// untouched, where either rounding test cannot decide or x or u lies outside
// what the fast phases take here: x not a positive normal value, |u| below
// 2^-66 or above 11000 (so that 2^q stays far from the range's ends). The
// caller then takes the separate functions, which also raise the errors.
[[gnu::always_inline]] inline bool FastPow(long double x, long double y, long double& out)
{
    const ExtendedBits bits = BitsOf(x);
    if (bits.biased - 1u >= 0x7ffeu) [[unlikely]]
        return false;
    // Each rounding test beside its value: where s + (tail ± eps) round
    // alike, s + tail rounds the same way, and the value need not wait for
    // the test.
    //
    // exp's k comes from ln x's leading part, before the tail is added and
    // the product rounded, some steps ahead of u; it is checked against u
    // before it is used. Where ln x is within a few times 2^-33 of a
    // multiple of ln2/(256 y) the check can fail.
    const long double yk = y * InverseLn2By256D;
    const detail::Approximation l = LogApproximation(bits);
    const long double kd = (yk * l.hi + Grid1) - Grid1;
    const long double t = l.hi + l.lo;
    if (l.hi + (l.lo + l.bound) != l.hi + (l.lo - l.bound)) [[unlikely]]
        return false;
    const long double u = y * t;
    const long double uh = (0.5L * y) * t;  // u/2 exactly
    const long double au = std::fabs(u);
    if (!(au <= 11000.0L) || au < 0x1p-66L) [[unlikely]]
        return false;
    // |u·256/ln2 - kd| <= 1/2 + 2^-20: the test's own product rounds within
    // 2^-42, and 256/ln2 as a double moves it by 2^-32 at most.
    if (!(std::fabs(u * InverseLn2By256D - kd) <= 0x1.00001p-1L)) [[unlikely]]
        return false;
    const detail::Approximation e = ExpApproximation(u, uh, kd);
    if (e.hi + (e.lo + e.bound) != e.hi + (e.lo - e.bound)) [[unlikely]]
        return false;
    out = (e.hi + e.lo) * Power2(e.scale);
    return true;
}

[[gnu::always_inline]] inline long double Log(long double x)
{
    // Positive normal values pass one integer test; zeros, negatives,
    // denormals, infinities and NaNs are sorted out after it.
    const ExtendedBits bits = BitsOf(x);
    const std::uint64_t mantissa = bits.mantissa;
    const std::uint32_t biased = bits.biased;
    if (biased - 1u >= 0x7ffeu) [[unlikely]] {
        if ((biased & 0x7fff) == 0 && mantissa == 0)
            throw ModelError(ModelErrorKind::DivisionByZero);
        if (biased >= 0x7fff)  // negative (the sign bit), infinite or NaN
            throw ModelError(ModelErrorKind::InvalidOperation);
    }
    return FastLog(x, bits);
}

[[gnu::always_inline]] inline long double Exp(long double y)
{
    // e^y overflows from y = 16384 ln 2 = 11356.52 on; below -11400 it is
    // under half the smallest denormal and rounds to 0.
    if (!(y < 11357.0L)) [[unlikely]] {
        if (y != y)
            throw ModelError(ModelErrorKind::InvalidOperation);
        throw ModelError(ModelErrorKind::Overflow);
    }
    if (!(y > -11400.0L)) [[unlikely]] {
        if (y != y)
            throw ModelError(ModelErrorKind::InvalidOperation);
        return 0.0L;
    }
    // Within 2^-66 of 0, e^y is within a quarter of an ulp of 1.
    if (std::fabs(y) < 0x1p-66L) [[unlikely]]
        return 1.0L;
    return FastExp(y);
}

}  // namespace model::log_exp
