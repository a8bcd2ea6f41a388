// Where the plain binary search of the scaling steps ends, for every pair of
// crossing points. Products are monotone in m, so each probe's comparison is
// fixed by the first m whose product reaches P(s-1) and the first that
// reaches P(s); a search that finds those two from a few candidate products
// can take the plain search's result from this table: its last probe, and
// the correction by ten applied to that probe's product. Internal.
#pragma once

#include <array>
#include <cstdint>

#include "image_detail.hpp"

namespace zeph::detail {

enum class correction : std::uint8_t { none, times_ten, divide_ten };

struct search_end {
  std::int8_t m;      // the search's result
  std::int8_t probe;  // its last probe, whose product t is
  correction fix;     // then applied to t
};

// The plain search run on outcomes alone. outcome(m) is -1 when the probe's
// product lies below P(s-1), +1 at or above P(s), 0 in between; `up`
// chooses the scaling direction.
template <class Outcome>
constexpr search_end simulate_search(bool up, Outcome outcome) {
  int lo = 1, hi = top_power;
  for (;;) {
    const int m = (lo + hi) / 2;
    const int o = outcome(m);
    const auto at = [](int v) { return static_cast<std::int8_t>(v); };
    if (o == 0) return {at(m), at(m), correction::none};
    if (lo >= hi) {
      if (o < 0) return {at(up ? m + 1 : m - 1), at(m), correction::times_ten};
      return {at(up ? m - 1 : m + 1), at(m), correction::divide_ten};
    }
    if ((o < 0) == up) {
      lo = m + 1;
    } else {
      hi = m - 1;
    }
  }
}

inline constexpr int crossings = top_power + 2;  // crossing points 0 to 23
using search_table = std::array<std::array<search_end, crossings>, crossings>;

// Scaling up, products grow with m: below until `first`, in range, then at
// or above from `second` on. Scaling down they shrink: at or above until
// `first`, in range, then below from `second` on.
constexpr search_table make_search_table(bool up) {
  search_table table{};
  for (int first = 0; first < crossings; ++first) {
    for (int second = first; second < crossings; ++second) {
      const int before = up ? -1 : 1;
      table[first][second] = simulate_search(up, [=](int m) {
        return m < first ? before : m < second ? 0 : -before;
      });
    }
  }
  return table;
}

inline constexpr search_table up_table = make_search_table(true);
inline constexpr search_table down_table = make_search_table(false);

}  // namespace zeph::detail
