// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/extended_log_exp.h"

#include "model/extended_log_exp_inline.h"
#include "model/model_error.h"

#include <mpfr.h>

#include <atomic>
#include <cfenv>

namespace model {

namespace {

std::atomic<std::uint64_t> SlowCalls {0};

// The flags the contract speaks of.
constexpr int ErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The extended exponent range in MPFR's terms (a mantissa in [1/2, 1)): the
// largest value is below 2^16384, the smallest denormal is 0.5 × 2^-16444.
constexpr mpfr_exp_t ExtendedEmax = 16384;
constexpr mpfr_exp_t ExtendedEmin = -16444;

// f(v) correctly rounded in the extended format. MPFR keeps its exponent
// range per thread (it is built thread-local), so setting it here touches no
// other thread; the caller's range is restored, and the constants MPFR
// caches for this thread are freed so that no thread ends holding them.
//
// MPFR's own arithmetic raises floating-point flags of its own: reading an
// extended value above the double range (mpfr_set_ld) raises overflow. The
// caller's flags are restored, as the contract promises.
[[gnu::cold, gnu::noinline]] long double Slow(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t),
                                              long double v)
{
    SlowCalls.fetch_add(1, std::memory_order_relaxed);
    std::fexcept_t flags;
    std::fegetexceptflag(&flags, ErrorFlags);
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    mpfr_set_emin(ExtendedEmin);
    mpfr_set_emax(ExtendedEmax);
    MPFR_DECL_INIT(x, 64);
    mpfr_set_ld(x, v, MPFR_RNDN);  // exact
    const int ternary = f(x, x, MPFR_RNDN);
    mpfr_subnormalize(x, ternary, MPFR_RNDN);
    const bool overflow = mpfr_inf_p(x);
    const long double result = mpfr_get_ld(x, MPFR_RNDN);  // exact
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    std::fesetexceptflag(&flags, ErrorFlags);
    if (overflow)
        throw ModelError(ModelErrorKind::Overflow);
    return result;
}

}  // namespace

long double ExtendedLog(long double x)
{
    return log_exp::Log(x);
}

long double ExtendedExp(long double y)
{
    return log_exp::Exp(y);
}

namespace detail {

Approximation LogApproximation(long double x)
{
    return log_exp::LogApproximation(x);
}

Approximation ExpApproximation(long double y)
{
    return log_exp::ExpApproximation(y);
}

long double SlowLog(long double x)
{
    if (!(x > 0.0L) || x > __LDBL_MAX__) {
        if (x == 0.0L)
            throw ModelError(ModelErrorKind::DivisionByZero);
        throw ModelError(ModelErrorKind::InvalidOperation);
    }
    return Slow(mpfr_log, x);
}

long double SlowExp(long double y)
{
    if (y != y)
        throw ModelError(ModelErrorKind::InvalidOperation);
    return Slow(mpfr_exp, y);
}

std::uint64_t SlowPhaseCalls()
{
    return SlowCalls.load(std::memory_order_relaxed);
}

}  // namespace detail

}  // namespace model
