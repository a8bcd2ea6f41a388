// Exact decimal expansion: value = significand x 2^k. For k >= 0 the
// significand is doubled k times; for k < 0 it is multiplied by 5^-k and
// the point placed -k digits from the right. Exact comparison of D x 10^E
// with M x 2^J moves every factor to an integer side, 10^E as 5^E x 2^E,
// and compares the two integers; magnitudes far apart are told first from
// the digit counts, so that no exponent needs numbers of its size.
#include "exact.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace zeph::tool {
namespace {

// Base 10^9 lets a limb print as exactly nine decimal digits, and a limb times a 32-bit factor,
// plus carry, fits in 64 bits.
constexpr std::uint32_t limb_base = 1000000000;

// Little-endian limbs of base 10^9.
using big = std::vector<std::uint32_t>;

void multiply(big& number, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : number) {
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product % limb_base);
    carry = product / limb_base;
  }
  // The factor may exceed the base, as 5^13 does, so the final carry can need more than one new
  // limb.
  while (carry != 0) {
    number.push_back(static_cast<std::uint32_t>(carry % limb_base));
    carry /= limb_base;
  }
}

// Requires chunk = base^chunk_exponent. Big steps come first, then single ones: 5^30 takes two
// multiplications by 5^13 and four by 5. An exponent of zero or less leaves the number unchanged.
void multiply_power(big& number, std::uint32_t base, std::uint32_t chunk, int exponent, int chunk_exponent) {
  for (; exponent >= chunk_exponent; exponent -= chunk_exponent) multiply(number, chunk);
  for (; exponent > 0; --exponent) multiply(number, base);
}

// number = number x 2^64 + word, in base 10^9.
void append_word(big& number, std::uint64_t word) {
  // 2^64 does not fit the 32-bit factor, so it is applied as four factors of 2^16.
  multiply(number, 1u << 16), multiply(number, 1u << 16), multiply(number, 1u << 16),
      multiply(number, 1u << 16);
  // A 64-bit word is below 1.9 x 10^19, so three limbs hold it; the top ones may be zero, and the
  // caller trims them before printing.
  const big low = {static_cast<std::uint32_t>(word % limb_base),
                   static_cast<std::uint32_t>(word / limb_base % limb_base),
                   static_cast<std::uint32_t>(word / limb_base / limb_base)};
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < number.size() || i < low.size() || carry != 0; ++i) {
    if (i == number.size()) number.push_back(0);
    carry += std::uint64_t{number[i]} + (i < low.size() ? low[i] : 0);
    number[i] = static_cast<std::uint32_t>(carry % limb_base);
    carry /= limb_base;
  }
}

// Needs at least one limb and no zero limb on top, or the text would begin with spurious zeros.
// Lower limbs are padded to nine digits, since their leading zeros count.
std::string to_string(const big& number) {
  std::string text = std::to_string(number.back());
  for (auto limb = number.rbegin() + 1; limb != number.rend(); ++limb) {
    const std::string part = std::to_string(*limb);
    text += std::string(9 - part.size(), '0') + part;
  }
  return text;
}

}  // namespace

std::string exact_decimal(std::uint64_t high, std::uint64_t low, std::int64_t k) {
  if (high == 0 && low == 0) return "0";
  // Halving an even significand while raising k keeps the value and drops trailing zeros from the
  // result: 1.5 as 0xC000000000000000 x 2^-63 becomes 3 x 2^-1, then 3 x 5 = 15 with one place,
  // "1.5".
  while ((low & 1) == 0 && k < 0) {
    low = low >> 1 | high << 63;
    high >>= 1;
    ++k;
  }
  big number = {0};
  append_word(number, high);
  append_word(number, low);
  while (number.size() > 1 && number.back() == 0) number.pop_back();
  if (k >= 0) {
    multiply_power(number, 2, 1u << 29, static_cast<int>(k), 29);
    return to_string(number);
  }
  multiply_power(number, 5, 1220703125u, static_cast<int>(-k), 13);  // 5^13
  std::string digits = to_string(number);
  const auto places = static_cast<std::size_t>(-k);
  // Zeros in front leave one digit before the point: 2^-4 gives "625" with 4 places, padded to
  // "00625" and printed as "0.0625".
  if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
  digits.insert(digits.size() - places, ".");
  return digits;
}

std::string exact_decimal(extended_bits value) {
  const std::uint16_t top = value.sign_exponent;
  const int field = top & 0x7FFF;
  const std::string sign = (top & 0x8000) != 0 ? "-" : "";
  // Only the exact infinity significand gives "inf"; any other with this field is "nan", and its
  // sign is dropped.
  if (field == 0x7FFF) return value.significand == 0x8000000000000000u ? sign + "inf" : "nan";
  if (value.significand == 0) return sign + "0";
  // Field 0 shares the exponent of field 1. The extra 63 makes the significand an integer, its
  // integer bit being bit 63.
  return sign + exact_decimal(0, value.significand, (field == 0 ? 1 : field) - 16383 - 63);
}

namespace {

// Little-endian limbs of base 2^32.
using binary_big = std::vector<std::uint32_t>;

// An empty number counts as zero, so a nonzero addend starts it. The carry stays below 2^32, so
// one new limb is enough.
void multiply_add(binary_big& number, std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (auto& limb : number) {
    carry += std::uint64_t{limb} * factor;
    limb = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  if (carry != 0) number.push_back(static_cast<std::uint32_t>(carry));
}

// Appends digits to those already in the number, so calls for the whole part and then the fraction
// read them as one integer. Nine digits at a time keep the chunk and its power of ten within 32
// bits.
void add_digits(binary_big& number, std::string_view digits) {
  constexpr std::uint32_t powers[] = {1,      10,      100,      1000,      10000,
                                      100000, 1000000, 10000000, 100000000, 1000000000};
  while (!digits.empty()) {
    const std::size_t part = std::min<std::size_t>(digits.size(), 9);
    std::uint32_t chunk = 0;
    for (std::size_t i = 0; i < part; ++i) chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i] - '0');
    multiply_add(number, powers[part], chunk);
    digits.remove_prefix(part);
  }
}

void multiply_by_five(binary_big& number, std::int64_t exponent) {
  for (; exponent >= 13; exponent -= 13) multiply_add(number, 1220703125u, 0);  // 5^13
  for (; exponent > 0; --exponent) multiply_add(number, 5, 0);
}

// Bits must not be negative. Whole limbs are inserted as zeros at the low end and the rest is a
// multiplication: 70 bits are two limbs and a factor of 2^6.
void shift_left(binary_big& number, std::int64_t bits) {
  number.insert(number.begin(), static_cast<std::size_t>(bits / 32), 0);
  const int rest = static_cast<int>(bits % 32);
  if (rest != 0) multiply_add(number, std::uint32_t{1} << rest, 0);
}

// Works on copies so it can strip high zero limbs; only then does the longer number have to be the
// larger.
int compare(binary_big a, binary_big b) {
  while (!a.empty() && a.back() == 0) a.pop_back();
  while (!b.empty() && b.back() == 0) b.pop_back();
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

int bit_length(std::uint64_t high, std::uint64_t low) {
  return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
}

// The comparison when the two magnitudes are more than a binade apart
// (0 when they may be close): the decimal of d significant digits lies in
// [10^(d-1+E), 10^(d+E)), the binary of b bits in [2^(b-1+J), 2^(b+J)).
int compare_by_size(std::int64_t significant, std::int64_t decimal_exponent, int bits,
                    std::int64_t exponent) {
  // The slack of one bit on either side absorbs the rounding of these double products.
  constexpr double log2_10 = 3.321928094887362;
  const double decimal_low = static_cast<double>(significant - 1 + decimal_exponent) * log2_10;
  const double decimal_high = static_cast<double>(significant + decimal_exponent) * log2_10;
  const double binary_low = static_cast<double>(bits - 1 + exponent);
  if (decimal_high + 1 < binary_low) return -1;
  if (decimal_low > binary_low + 2) return 1;
  return 0;
}

}  // namespace

int compare_exact(const decimal_parts& decimal, std::uint64_t high, std::uint64_t low,
                  std::int64_t exponent) {
  binary_big left, right;
  add_digits(left, decimal.whole);
  add_digits(left, decimal.fraction);
  const int bits = bit_length(high, low);
  const bool decimal_zero = compare(left, {}) == 0;
  // Zero is settled here because it has no leading digit or bit for the size estimate below.
  if (decimal_zero || bits == 0) return static_cast<int>(!decimal_zero) - static_cast<int>(bits != 0);
  std::size_t leading = decimal.whole.find_first_not_of('0');
  if (leading == std::string_view::npos)
    leading = decimal.whole.size() + decimal.fraction.find_first_not_of('0');
  const auto significant =
      static_cast<std::int64_t>(decimal.whole.size() + decimal.fraction.size() - leading);
  // The digits were read as one integer, so each fraction digit lowers the power of ten: 12.5e3 is
  // 125 x 10^2.
  const std::int64_t ten = decimal.exponent - static_cast<std::int64_t>(decimal.fraction.size());
  if (const int by_size = compare_by_size(significant, ten, bits, exponent); by_size != 0) return by_size;
  right = {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
           static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(high >> 32)};
  multiply_by_five(ten >= 0 ? left : right, ten >= 0 ? ten : -ten);
  // A negative power of two moves to the other side as a positive one. For 2.5 against 5 x 2^-1,
  // 25 meets 5 x 5 with one two on each side; the common two cancels and the result is 0.
  std::int64_t left_twos = std::max<std::int64_t>(ten, 0) + std::max<std::int64_t>(-exponent, 0);
  std::int64_t right_twos = std::max<std::int64_t>(-ten, 0) + std::max<std::int64_t>(exponent, 0);
  const std::int64_t common = std::min(left_twos, right_twos);
  shift_left(left, left_twos - common);
  shift_left(right, right_twos - common);
  return compare(std::move(left), std::move(right));
}

}  // namespace zeph::tool
