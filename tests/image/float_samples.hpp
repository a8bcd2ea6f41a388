// Encodings for the sampled check of the fast path. Singles: every k-th
// encoding, the floats next to each power of ten and next to each boundary
// where the added half carries into a new digit (the fast path's fallbacks
// and the edges of its one-product route), and the edges of the format,
// each in both signs. Extended values of the same binades with all 64
// significand bits: random ones, and those within a few last places of the
// same powers and boundaries. Each goes under every served layout, with
// Fore 0 to 3 and Exp 1 to 4 varying among them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "float_path.hpp"
#include "image_detail.hpp"
#include "soft_extended.hpp"

namespace zeph::testing {

inline void add_neighbours(std::vector<std::uint32_t>& out, std::uint32_t bits, int reach) {
  for (int d = -reach; d <= reach; ++d) out.push_back(static_cast<std::uint32_t>(static_cast<int>(bits) + d));
}

inline std::vector<std::uint32_t> float_samples(std::uint32_t stride) {
  std::vector<std::uint32_t> samples;
  for (std::uint64_t bits = 12345; bits < (1ull << 31); bits += stride)
    samples.push_back(static_cast<std::uint32_t>(bits));
  for (int j = -46; j <= 39; ++j) {
    const double power = std::pow(10.0, j);
    add_neighbours(samples, std::bit_cast<std::uint32_t>(static_cast<float>(power)), 2);
    for (int s = 1; s <= 9; ++s)  // the half carries from (10^s - 0.5) x 10^(j-s) on
      add_neighbours(samples,
                     std::bit_cast<std::uint32_t>(static_cast<float>(power * (1 - 0.5 * std::pow(10.0, -s)))),
                     2);
  }
  for (const std::uint32_t edge : {0x00000000u, 0x00000001u, 0x007FFFFFu, 0x00800000u, 0x00800001u,
                                   0x7F7FFFFFu, 0x7F800000u, 0x7FC00000u})
    samples.push_back(edge);
  const std::size_t positive = samples.size();
  for (std::size_t i = 0; i < positive; ++i) samples.push_back(samples[i] | 0x80000000u);
  return samples;
}

// 10^j in the extended format to within a few last places.
inline soft_extended near_power_of_ten(int j) {
  const soft_extended ten = soft_extended::from_integer(10);
  soft_extended x = soft_extended::from_integer(1);
  for (int i = 0; i < (j < 0 ? -j : j); ++i) x = j < 0 ? x / ten : x * ten;
  return x;
}

/// Each 10^j of the range and each (10^s - 0.5) x 10^(j-s), s from 1 to 18,
/// to within a few last places.
inline std::vector<soft_extended> boundary_centres() {
  std::vector<soft_extended> centres;
  const soft_extended half = soft_extended::from_scaled(1, -1);
  for (int j = -37; j <= 38; ++j) {
    centres.push_back(near_power_of_ten(j));
    for (int s = 1; s <= 18; ++s) {
      const auto whole = static_cast<std::uint64_t>(near_power_of_ten(s).truncate());
      centres.push_back(soft_extended::from_integer(2 * whole - 1) * half * near_power_of_ten(j - s));
    }
  }
  return centres;
}

inline std::vector<extended_bits> wide_samples(std::size_t random_count) {
  std::vector<extended_bits> samples;
  std::mt19937_64 random(2024);
  for (std::size_t i = 0; i < random_count; ++i) {
    const auto top = static_cast<std::uint16_t>((16383 - 126 + static_cast<int>(random() % 254)) |
                                                (i % 2 == 0 ? 0 : 0x8000));
    samples.push_back({top, random() | 1ull << 63});
  }
  for (const soft_extended c : boundary_centres())
    for (int d = -3; d <= 3; ++d)
      if (const std::uint64_t sig = c.significand() + static_cast<std::uint64_t>(d); (sig >> 63) != 0)
        samples.push_back({c.sign_exponent(), sig});
  return samples;
}

struct float_layout {
  int fore, aft, exp;
};

/// Fore from four of the encoding's low bits: no blanks, a few, the wide
/// Fores of right-justified strings, and each side of every length where
/// the writers' stores change shape.
inline int fore_of(std::uint32_t bits) {
  constexpr int fores[16] = {0, 1, 2, 3, 5, 24, 44, 64, 9, 10, 11, 17, 18, 23, 65, 4};
  return fores[bits >> 2 & 15];
}

/// Every served layout, Fore and Exp chosen from the encoding's low bits.
inline std::vector<float_layout> float_layouts(std::uint32_t bits) {
  std::vector<float_layout> layouts;
  const int fore = fore_of(bits), exp = 1 + static_cast<int>(bits & 3);
  for (int aft = 0; aft <= detail::exponent_aft_limit; ++aft) layouts.push_back({fore, aft, exp});
  for (int aft = 0; aft <= detail::fixed_aft_limit; ++aft) layouts.push_back({fore, aft, 0});
  return layouts;
}

/// What the helpers below give for an image that wrote outside itself.
inline constexpr std::string_view wrote_outside = "(wrote outside its image)";

/// Whether every byte of `text` but [begin, end) is still the fill byte.
inline bool only_the_image(const std::string& text, std::size_t begin, std::size_t end) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((i < begin || i >= end) && text[i] != '\x7f') return false;
  return true;
}

/// The fast path's image, or "" when it leaves the value to the full
/// routine; built after 16 bytes of a filled buffer, so that a store
/// before or past the image shows.
inline std::string fast_image(extended_bits x, float_layout l) {
  constexpr std::size_t lead = 16;
  std::string text(max_image_length, '\x7f');
  const std::size_t end = detail::float_path_only(x, text.data(), lead, static_cast<field>(l.fore),
                                                  static_cast<field>(l.aft), static_cast<field>(l.exp));
  if (end == detail::not_served) return {};
  if (!only_the_image(text, lead, end)) return std::string(wrote_outside);
  return text.substr(lead, end - lead);
}

inline std::string fast_image(std::uint32_t bits, float_layout l) {
  return fast_image(to_extended_bits(std::bit_cast<float>(bits)), l);
}

}  // namespace zeph::testing
