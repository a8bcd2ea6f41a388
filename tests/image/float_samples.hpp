// Single-precision encodings for the sampled check of the fast path: every
// k-th encoding, the floats next to each power of ten and next to each
// boundary where the added half carries into a new digit (the fast path's
// fallbacks and the edges of its one-product route), and the edges of the
// format. Each comes in both signs, under every served layout with Fore 0
// to 3 and Exp 1 to 4 varying among them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "float_path.hpp"
#include "image_detail.hpp"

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

struct float_layout {
  int fore, aft, exp;
};

/// Every served layout, Fore and Exp chosen from the encoding's low bits.
inline std::vector<float_layout> float_layouts(std::uint32_t bits) {
  std::vector<float_layout> layouts;
  const int fore = static_cast<int>(bits >> 2 & 3), exp = 1 + static_cast<int>(bits & 3);
  for (int aft = 0; aft <= 17; ++aft) layouts.push_back({fore, aft, exp});
  for (int aft = 0; aft <= 9; ++aft) layouts.push_back({fore, aft, 0});
  return layouts;
}

/// The fast path's image, or "" when it leaves the value to the full routine.
inline std::string fast_image(std::uint32_t bits, float_layout l) {
  const extended_bits x = to_extended_bits(std::bit_cast<float>(bits));
  std::string text(max_image_length, '\0');
  detail::image_state st(text.data(), 0, l.fore, l.aft, l.exp);
  if (!detail::float_path_image(st, x.sign_exponent, x.significand)) return {};
  text.resize(st.fill);
  return text;
}

}  // namespace zeph::testing
