// Exact decimal expansion: value = significand x 2^k. For k >= 0 the
// significand is doubled k times; for k < 0 it is multiplied by 5^-k and
// the point placed -k digits from the right.
#include "exact.hpp"

#include <cstdint>
#include <vector>

namespace zeph::tool {
namespace {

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
  while (carry != 0) {
    number.push_back(static_cast<std::uint32_t>(carry % limb_base));
    carry /= limb_base;
  }
}

void multiply_power(big& number, std::uint32_t base, std::uint32_t chunk, int exponent, int chunk_exponent) {
  for (; exponent >= chunk_exponent; exponent -= chunk_exponent) multiply(number, chunk);
  for (; exponent > 0; --exponent) multiply(number, base);
}

std::string to_string(const big& number) {
  std::string text = std::to_string(number.back());
  for (auto limb = number.rbegin() + 1; limb != number.rend(); ++limb) {
    const std::string part = std::to_string(*limb);
    text += std::string(9 - part.size(), '0') + part;
  }
  return text;
}

}  // namespace

std::string exact_decimal(extended_bits value) {
  std::uint64_t significand = value.significand;
  const std::uint16_t top = value.sign_exponent;
  const bool negative = (top & 0x8000) != 0;
  const int field = top & 0x7FFF;
  const std::string sign = negative ? "-" : "";
  if (field == 0x7FFF) return significand == 0x8000000000000000u ? sign + "inf" : "nan";
  if (significand == 0) return sign + "0";
  int k = (field == 0 ? 1 : field) - 16383 - 63;
  while (significand != 0 && (significand & 1) == 0 && k < 0) {
    significand >>= 1;
    ++k;
  }
  big number = {static_cast<std::uint32_t>(significand % limb_base),
                static_cast<std::uint32_t>(significand / limb_base % limb_base),
                static_cast<std::uint32_t>(significand / limb_base / limb_base)};
  while (number.size() > 1 && number.back() == 0) number.pop_back();
  if (k >= 0) {
    multiply_power(number, 2, 1u << 29, k, 29);
    return sign + to_string(number);
  }
  multiply_power(number, 5, 1220703125u, -k, 13);  // 5^13
  std::string digits = to_string(number);
  const auto places = static_cast<std::size_t>(-k);
  if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
  digits.insert(digits.size() - places, ".");
  return sign + digits;
}

}  // namespace zeph::tool
