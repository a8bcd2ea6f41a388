// The image routine against a model written for this test alone: the same
// steps spelled out plainly over a software number whose every product,
// quotient and sum is rounded to a 64-bit significand, ties to even. The
// model shares no code with the library, so hardware rounding, the search
// path and every buffer size are checked on many random encodings.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "expect.hpp"
#include "values.hpp"
#include "wide_integer.hpp"

namespace zeph {
namespace {

using u128 = detail::wide;  // exact 128-bit products

// sig x 2^exp, with sig's top bit set, or sig 0 for zero.
struct soft {
  std::uint64_t sig = 0;
  int exp = 0;
};

int bit_length(u128 w) {
  const auto high = static_cast<std::uint64_t>(w >> 64);
  return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(w));
}

// Rounds w x 2^e (plus a positive amount below w's last bit when sticky).
soft round64(u128 w, int e, bool sticky) {
  if (w == 0) return {};
  const int length = bit_length(w);
  // Up to 64 bits the shift is exact and sticky is ignored; add and div, which pass it, give at
  // least 65 bits for a nonzero result.
  if (length <= 64) return {static_cast<std::uint64_t>(w << (64 - length)), e - (64 - length)};
  const int shift = length - 64;
  u128 keep = w >> shift;
  const u128 rest = w & ((u128{1} << shift) - 1);
  const u128 half = u128{1} << (shift - 1);
  if (rest > half || (rest == half && (sticky || (keep & 1) != 0))) ++keep;
  // Rounding up a significand of all ones gives 2^64, and halving that is exact.
  if (bit_length(keep) > 64) return {static_cast<std::uint64_t>(keep >> 1), e + shift + 1};
  return {static_cast<std::uint64_t>(keep), e + shift};
}

soft mul(soft a, soft b) {
  if (a.sig == 0 || b.sig == 0) return {};
  return round64(u128{a.sig} * b.sig, a.exp + b.exp, false);
}

soft div(soft a, soft b) {
  // Both top bits are set, so for a nonzero a the quotient has 64 or 65 bits. With 64, one more
  // bit is drawn from the remainder, so that round64 has a bit to round on and r != 0 tells a tie
  // from a value above it.
  u128 q = (u128{a.sig} << 64) / b.sig;
  u128 r = (u128{a.sig} << 64) % b.sig;
  int e = a.exp - b.exp - 64;
  if (bit_length(q) <= 64) {  // one more quotient bit for the rounding
    q = q * 2 + (r * 2 >= b.sig ? 1 : 0);
    r = r * 2 >= b.sig ? r * 2 - b.sig : r * 2;
    --e;
  }
  return round64(q, e, r != 0);
}

soft add(soft a, soft b) {
  if (a.sig == 0) return b;
  if (a.exp < b.exp) std::swap(a, b);
  const int d = a.exp - b.exp;
  // Shifted by 62, both operands stay below 2^126, so the sum fits 128 bits; what the alignment
  // pushes out of small survives as sticky.
  const u128 big = u128{a.sig} << 62;
  u128 small = u128{b.sig} << 62;
  bool sticky = false;
  if (d >= 126) {
    sticky = b.sig != 0;
    small = 0;
  } else if (d > 0) {
    sticky = (small & ((u128{1} << d) - 1)) != 0;
    small >>= d;
  }
  return round64(big + small, b.exp - 62 + d, sticky);
}

bool less(soft a, soft b) {
  // Zero is settled first: its exponent of 0 would rank it above fractions, whose exponents are
  // negative.
  if (a.sig == 0 || b.sig == 0) return a.sig == 0 && b.sig != 0;
  if (a.exp != b.exp) return a.exp < b.exp;  // both normalized
  return a.sig < b.sig;
}

std::uint64_t truncate(soft a) {
  // At -64 or less the value is below one, and a shift by 64 would be undefined.
  if (a.sig == 0 || a.exp <= -64) return 0;
  return a.exp >= 0 ? a.sig << a.exp : a.sig >> -a.exp;
}

// 10^k is 5^k x 2^k, so the exponent takes the twos. 5^k fits 64 bits up to k = 27 and the model
// asks for at most 22, so its powers are exact.
soft power_of_ten(int k) {
  std::uint64_t five = 1;
  for (int i = 0; i < k; ++i) five *= 5;
  return round64(five, k, false);
}

soft from_int(std::uint64_t v) { return round64(v, 0, false); }

// The steps of the image routine, over soft numbers, building a string.
struct model {
  int fore, aft, exp, frac;
  char sign = '+';
  soft w;
  int scale = 0;
  std::string digits, out;

  soft p(int k) const { return power_of_ten(k); }
  // n is the room before the digits, sign included. A minus is written even when n is 0 or less,
  // so a narrow Fore widens the image.
  void blanks_and_sign(int n) {
    if (sign == '-') {
      out.append(std::max(n - 1, 0), ' ');
      out += '-';
    } else {
      out.append(std::max(n, 0), ' ');
    }
  }
  // Bisects for the power m that brings w into [10^(s-1), 10^s). Each trial starts from the
  // unchanged w, so it is rounded once. Going up from 34.9871 with s = 6, m runs 11, 5, 2, 3, 4
  // and stops at 349871, with scale lowered by 4.
  void search(int s, bool up) {
    int lo = 1, hi = 22, m;
    soft t;
    for (;;) {
      m = (lo + hi) / 2;
      t = up ? mul(w, p(m)) : div(w, p(m));
      if (less(t, p(s - 1))) {
        if (lo >= hi) {
          // The interval closed one power away: m moves by one and t takes the ten itself, at the
          // cost of a second rounding.
          m += up ? 1 : -1;
          t = mul(t, from_int(10));
          break;
        }
        up ? lo = m + 1 : hi = m - 1;
      } else if (!less(t, p(s))) {
        if (lo >= hi) {
          m += up ? -1 : 1;
          t = div(t, from_int(10));
          break;
        }
        up ? hi = m - 1 : lo = m + 1;
      } else {
        break;
      }
    }
    w = t;
    scale += up ? -m : m;
  }
  void adjust(int s) {
    if (less(w, p(s - 1))) {
      // search covers 22 powers at most, so wider gaps are first closed in steps of 10^22. A step
      // is kept only while w is still too small after it, which leaves the last stretch to search.
      for (soft t; t = mul(w, p(22)), less(t, p(s - 1)) && scale >= -5000; scale -= 22) w = t;
      search(s, true);
    } else if (!less(w, p(s))) {
      for (soft t; t = div(w, p(22)), !less(t, p(s)) && scale <= 5000; scale += 22) w = t;
      search(s, false);
    }
    // Adds one half, 2^63 x 2^-64, so that truncation rounds to nearest. This can reach 10^s: with
    // s = 6, 999999.7 becomes 1000000.2 and is divided back to 100000.02, with scale one higher.
    w = add(w, soft{1ull << 63, -64});
    if (!less(w, p(s))) {
      w = div(w, from_int(10));
      ++scale;
    }
  }
  void convert() { digits = std::to_string(truncate(w)); }
  void exponent_form() {
    adjust(std::min(frac + 1, 18));
    convert();
    // Digits past the 18th are zeros, each paid for by scale: frac = 20 gives 18 digits and three
    // zeros.
    for (int i = 18; i <= frac; ++i, --scale) digits += '0';
    blanks_and_sign(fore - 1);
    out += digits.substr(0, 1) + "." + digits.substr(1) + "E";
    const int e = scale + frac;
    out += e < 0 ? '-' : '+';
    const std::string magnitude = std::to_string(e < 0 ? -e : e);
    out.append(std::max(exp - 1 - static_cast<int>(magnitude.size()), 0), '0');
    out += magnitude;
  }
  void fixed_form() {
    int remaining = frac;
    bool done = false;
    // Multiplies by 10^frac in parts of at most 10^22 until none is left or w reaches 10^18. With
    // frac 3, 34.9871 becomes 34987.1, then 34987.6, and the digits are 34987.
    while (less(w, p(18)) && !done) {
      if (remaining == 0) {
        w = add(w, soft{1ull << 63, -64});
        convert();
        done = true;
      } else if (remaining > 21) {
        w = mul(w, p(22));
        remaining -= 22;
      } else {
        w = mul(w, p(remaining));
        remaining = 0;
      }
    }
    if (!done) {
      // w is cut to 18 digits; the powers divided out (scale) and those not yet applied
      // (remaining) come back as zeros.
      adjust(18);
      convert();
      digits.append(std::max(scale + remaining, 0), '0');
    }
    // The last frac digits follow the point: 34987 with frac 3 leaves two before it, while 4 gives
    // -2 and so 0.004.
    const int integral = static_cast<int>(digits.size()) - frac;
    if (integral > 0) {
      blanks_and_sign(fore - integral);
      out += digits.substr(0, integral) + "." + digits.substr(integral);
    } else {
      blanks_and_sign(fore - 1);
      out += "0." + std::string(-integral, '0') + digits;
    }
  }
};

std::string model_image(std::uint16_t top, std::uint64_t significand, int fore, int aft, int exp) {
  model m{fore, aft, exp, aft == 0 ? 1 : aft, '+', {}, 0, {}, {}};
  const int field = top & 0x7FFF;
  const bool negative = (top & 0x8000) != 0;
  if (field == 0x7FFF) {
    const bool infinity = significand == 0x8000000000000000u;
    const std::string text = !infinity ? "NaN" : negative ? "-Inf" : "+Inf";
    const int fill = fore + 1 + aft - static_cast<int>(text.size()) + (exp != 0 ? exp + 1 : 0);
    return text + std::string(std::max(fill, 0), '*');
  }
  // Tested before zero, so a zero significand under a nonzero exponent is unnormal too.
  if (field != 0 && (significand >> 63) == 0) return "unnormal";
  m.sign = negative ? '-' : '+';
  if (significand == 0) {
    m.blanks_and_sign(fore - 1);
    m.out += "0." + std::string(m.frac, '0');
    if (exp != 0) m.out += "E+" + std::string(std::max(exp - 1, 1), '0');
    return m.out;
  }
  // Field 0 shares the exponent of field 1. The significand is taken as an integer, hence the
  // extra 63: field 0x4004 gives 2^-58. round64 only normalizes here.
  m.w = round64(significand, std::max(field, 1) - 16383 - 63, false);
  exp != 0 ? m.exponent_form() : m.fixed_form();
  return m.out;
}

std::string library_image(std::uint16_t top, std::uint64_t significand, int fore, int aft, int exp) {
  try {
    return testing::image(testing::extended(top, significand), fore, aft, exp);
  } catch (const constraint_error&) {
    // A raise becomes the model's own word for it, so both outcomes compare as strings.
    return "unnormal";
  }
}

TEST(image_model, agrees_on_the_demonstration_value) {
  const std::uint64_t sig = 0x8BF2D70000000000u;  // 0x420BF2D7 widened
  EXPECT_EQ(model_image(0x4004, sig, 2, 5, 3), " 3.49871E+01");
  EXPECT_EQ(model_image(0x4004, sig, 2, 3, 0), "34.987");
}

// Layouts that exercise both forms, the 18-digit limit and wide fields.
int random_field(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0:
      return static_cast<int>(random() % 4);
    case 1:
      return static_cast<int>(random() % 24);
    case 2:
      return static_cast<int>(random() % 256);
    default:
      return 255;
  }
}

TEST(image_model, agrees_on_random_encodings_and_layouts) {
  std::mt19937_64 random(20261220);
  constexpr int cases = 60000;
  int checked = 0;
  for (int i = 0; i < cases; ++i) {
    std::uint64_t significand = random();
    std::uint16_t top = static_cast<std::uint16_t>(random());
    switch (i % 8) {
      case 0:
        top = static_cast<std::uint16_t>((top & 0x8000) | (0x3FFF + random() % 128 - 64));
        break;
      case 1:
        top &= 0x8000;
        break;  // subnormal, pseudo-denormal
      case 2:
        top = static_cast<std::uint16_t>((top & 0x8000) | (0x7FFE - random() % 64));
        break;
      case 3:
        significand &= 0xFFFFFFFFFF000000u;
        break;  // widened singles look so
      case 4:
        significand = (significand & 0xFFF0000000000000u) | 0x8000000000000000u;
        break;
      default:
        break;
    }
    // Half the random significands lack the top bit and would only test the raise; one case in 64
    // stays as drawn to keep some unnormals.
    if ((top & 0x7FFF) != 0 && (top & 0x7FFF) != 0x7FFF && i % 64 != 0) significand |= 1ull << 63;
    const int fore = random_field(random), aft = random_field(random);
    const int exp = i % 3 == 0 ? 0 : random_field(random);
    const std::string expected = model_image(top, significand, fore, aft, exp);
    ASSERT_EQ(library_image(top, significand, fore, aft, exp), expected)
        << std::hex << "top " << top << " significand " << significand << std::dec << " layout " << fore
        << ',' << aft << ',' << exp;
    ++checked;
  }
  EXPECT_EQ(checked, cases);
}

}  // namespace
}  // namespace zeph
