// The image routine over soft_extended, the extended format in integer
// code: the same bytes as the x87 path, on any platform.
#include <array>
#include <bit>

#include "extended_format.hpp"
#include "float_path.hpp"
#include "image_steps.hpp"

namespace zeph::detail {
namespace {

// 10^k is 5^k x 2^k, and 5^22 fits 64 bits: every entry is exact.
constexpr soft_extended exact_power_of_ten(int k) {
  std::uint64_t five = 1;
  for (int i = 0; i < k; ++i) five *= 5;
  // The odd factor is never zero, so length is at least 1 and the shift stays within 0 to 63,
  // moving the top bit to the integer bit. For k = 1, five is 5 and length 3: the field is the
  // bias plus 3 and the significand 5 << 61, that is 1.25 x 2^3 = 10.
  const int length = 64 - std::countl_zero(five);
  return {static_cast<std::uint16_t>(exponent_bias + k + length - 1), five << (64 - length)};
}

constexpr auto make_powers() {
  std::array<soft_extended, top_power + 1> powers{};
  for (int k = 0; k <= top_power; ++k) powers[k] = exact_power_of_ten(k);
  return powers;
}

struct software {
  using real = soft_extended;
  // With false, scale_up and scale_down compile in the plain search alone, and the estimate they
  // are given goes unread.
  static constexpr bool table_search = false;  // its divisions cost more than the branches

  static constexpr std::array<soft_extended, top_power + 1> powten = make_powers();

  static soft_extended power(int k) { return powten[k]; }
  static void free_registers() {}  // nothing is held in a unit
  // One below the bias with only the integer bit set is 1.0 x 2^-1.
  static constexpr soft_extended half() { return {exponent_bias - 1, integer_bit}; }
  static constexpr soft_extended ten() { return powten[1]; }
  static soft_extended abs(soft_extended value) {
    return {static_cast<std::uint16_t>(value.sign_exponent() & exponent_mask), value.significand()};
  }
  struct unit_scope {  // integer code: no floating-point state to prepare
    explicit unit_scope(const soft_extended&) {}
  };

  // full_image_body sorts out infinities, NaNs, zeros and unnormals from these fields before it
  // does any arithmetic on the value.
  static encoding decode(soft_extended value) {
    return {(value.sign_exponent() & sign_bit) != 0,
            static_cast<std::uint16_t>(value.sign_exponent() & exponent_mask), value.significand()};
  }

  static std::uint64_t truncate(soft_extended value) { return value.truncate(); }
};

}  // namespace

template <>
soft_extended adjust_scale<soft_extended>(image_state& st, soft_extended work_value, int s) {
  return adjust<software>(st, work_value, s, 0);  // any estimate gives the same result
}

template <>
search_probe<soft_extended> plain_search<soft_extended>(soft_extended work_value, int s, bool up) {
  // Left unset here: the search assigns m at its first probe, so it has to finish before the pair
  // is built. For 5 with s = 3 going up, the probes 11, 5 and 2 end with t = 500 and m = 2.
  int m;
  const soft_extended t =
      up ? search_up<software>(work_value, s, m) : search_down<software>(work_value, s, m);
  return {t, m};
}

template <>
search_probe<soft_extended> table_search<soft_extended>(soft_extended work_value, int s, bool up,
                                                        int estimate) {
  int m;
  // Called directly, so the candidate search runs here although software::table_search is false.
  // For 5 with s = 3 and estimate 0 going up, the candidates are 5 to 50000: two lie below 100 and
  // three below 1000, which selects up_table[2][3].
  const soft_extended t = up ? search_up_from<software>(work_value, s, m, estimate)
                             : search_down_from<software>(work_value, s, m, estimate);
  return {t, m};
}

[[gnu::noinline]] std::size_t full_image_software(soft_extended value, char* buffer, std::size_t fill,
                                                  field fore, field aft, field exp) {
  return full_image<software>(value, buffer, fill, fore, aft, exp);
}

[[gnu::noinline]] std::size_t full_image_software_encoding(extended_bits value, char* buffer,
                                                           std::size_t fill, field fore, field aft,
                                                           field exp) {
  // The two fields are taken over bit for bit, so no rounding or normalizing comes between the
  // encoding and the image.
  return full_image_software({value.sign_exponent, value.significand}, buffer, fill, fore, aft, exp);
}

std::size_t set_image_software(soft_extended value, char* buffer, std::size_t fill, field fore, field aft,
                               field exp) {
  return float_path_image({value.sign_exponent(), value.significand()}, buffer, fill, fore, aft, exp,
                          full_image_software_encoding);
}

}  // namespace zeph::detail
