#pragma once
// GMP integers to and from 64-bit words. GMP's word functions (_si, _ui)
// take a C long, which is 64 bits on x86-64 Linux but 32 on wasm32: there
// these go through the limbs instead, and where long is wide enough they
// are GMP's own word functions, with no cost.
#include <gmp.h>

#include <climits>
#include <cstdint>

namespace quorin {

inline constexpr bool kLongIs64 = sizeof(long) * CHAR_BIT >= 64;
// The bits of one GMP limb (64 on x86-64, 32 on wasm32).
inline constexpr std::uint64_t kLimbBits = GMP_LIMB_BITS;

// Whether `v` is a value of GMP's signed (unsigned) word functions.
constexpr bool fitsLong(std::int64_t v) { return kLongIs64 || (v >= LONG_MIN && v <= LONG_MAX); }
constexpr bool fitsULong(std::uint64_t v) { return kLongIs64 || v <= ULONG_MAX; }

// Whether z is from 0 to 2^64 - 1.
inline bool mpzFitsU64(mpz_srcptr z) {
  if constexpr (kLongIs64) return mpz_fits_ulong_p(z) != 0;
  return mpz_sgn(z) >= 0 && mpz_sizeinbase(z, 2) <= 64;
}

// The low 64 bits of |z|.
inline std::uint64_t mpzLowU64(mpz_srcptr z) {
  if constexpr (kLongIs64) return mpz_getlimbn(z, 0);
  std::uint64_t v = 0;
  for (std::uint64_t i = 0; i * kLimbBits < 64 && static_cast<mp_size_t>(i) < static_cast<mp_size_t>(mpz_size(z)); ++i)
    v |= std::uint64_t{mpz_getlimbn(z, static_cast<mp_size_t>(i))} << (i * kLimbBits);
  return v;
}

// Whether z is from -2^63 to 2^63 - 1.
inline bool mpzFitsI64(mpz_srcptr z) {
  if constexpr (kLongIs64) return mpz_fits_slong_p(z) != 0;
  const std::size_t bits = mpz_sizeinbase(z, 2);
  return bits <= 63 || (bits == 64 && mpz_sgn(z) < 0 && mpz_scan1(z, 0) == 63);
}

// z as a word; z fits (mpzFitsI64).
inline std::int64_t mpzGetI64(mpz_srcptr z) {
  if constexpr (kLongIs64) return mpz_get_si(z);
  const std::uint64_t mag = mpzLowU64(z);
  return static_cast<std::int64_t>(mpz_sgn(z) < 0 ? 0 - mag : mag);
}

inline void mpzSetU64(mpz_ptr z, std::uint64_t v) {
  if (fitsULong(v)) {
    mpz_set_ui(z, static_cast<unsigned long>(v));
    return;
  }
  mpz_set_ui(z, static_cast<unsigned long>(v >> 32));
  mpz_mul_2exp(z, z, 32);
  mpz_add_ui(z, z, static_cast<unsigned long>(v & 0xFFFFFFFFu));
}

inline void mpzSetI64(mpz_ptr z, std::int64_t v) {
  if (fitsLong(v)) {
    mpz_set_si(z, static_cast<long>(v));
    return;
  }
  mpzSetU64(z, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
  if (v < 0) mpz_neg(z, z);
}

}  // namespace quorin
