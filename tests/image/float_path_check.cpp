// Exhaustive check of the single-precision path: for every one of the 2^32
// encodings (or every k-th) and every layout class the path serves, the
// path's image against the full routine's on the x87 unit. Fore (0 to 3)
// and Exp (1 to 4 in the exponent layout) vary with the encoding's low
// bits, so that every pair meets every kind of value. Usage:
// zeph-float-check [threads [stride]]. Exit status 1 on any difference.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "float_path.hpp"
#include "image_detail.hpp"

namespace {

struct layout {
  int aft;
  int exp;
};

std::vector<layout> served_layouts() {
  std::vector<layout> layouts;
  for (int aft = 0; aft <= 17; ++aft) layouts.push_back({aft, 3});
  for (int aft = 0; aft <= 9; ++aft) layouts.push_back({aft, 0});
  return layouts;
}

struct tally {
  std::atomic<std::uint64_t> served{0}, fallbacks{0}, differences{0};
};

long double widened(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// One encoding under one layout; prints the first few differences.
void check_one(std::uint32_t bits, layout l, tally& count, std::uint64_t& served, std::uint64_t& fallbacks) {
  const zeph::extended_bits x = zeph::to_extended_bits(widened(bits));
  char fast[zeph::max_image_length], full[zeph::max_image_length];
  const int fore = static_cast<int>(bits >> 2 & 3);
  const int exp = l.exp == 0 ? 0 : 1 + static_cast<int>(bits & 3);
  zeph::detail::image_state st(fast, 0, fore, l.aft, exp);
  if (!zeph::detail::float_path_image(st, x.sign_exponent, x.significand)) {
    ++fallbacks;
    return;
  }
  ++served;
  const std::size_t length =
      zeph::detail::full_image_hardware(widened(bits), full, 0, static_cast<zeph::field>(fore),
                                        static_cast<zeph::field>(l.aft), static_cast<zeph::field>(exp));
  if (length == st.fill && std::memcmp(fast, full, length) == 0) return;
  if (count.differences++ < 20)
    std::printf("0x%08X fore %d aft %d exp %d: fast \"%.*s\" full \"%.*s\"\n", bits, fore, l.aft, exp,
                static_cast<int>(st.fill), fast, static_cast<int>(length), full);
}

void check_range(std::uint64_t begin, std::uint64_t end, std::uint64_t stride,
                 const std::vector<layout>& layouts, tally& count) {
  std::uint64_t served = 0, fallbacks = 0;
  for (std::uint64_t bits = begin; bits < end; bits += stride)
    for (const layout l : layouts) check_one(static_cast<std::uint32_t>(bits), l, count, served, fallbacks);
  count.served += served;
  count.fallbacks += fallbacks;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 6;
  const std::uint64_t stride = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 1;
  if (threads == 0 || stride == 0) {
    std::fputs("usage: zeph-float-check [threads [stride]]\n", stderr);
    return 2;
  }
  const auto layouts = served_layouts();
  tally count;
  // Chunks handed out in turn, so that threads finish together.
  constexpr std::uint64_t chunk = 1u << 20, total = 1ull << 32;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (std::uint64_t at; (at = next.fetch_add(chunk)) < total;) {
        const std::uint64_t first = (at + stride - 1) / stride * stride;
        check_range(first, at + chunk, stride, layouts, count);
      }
    });
  for (auto& t : pool) t.join();
  std::printf("layouts %zu, served %llu, fallbacks %llu, differences %llu\n", layouts.size(),
              static_cast<unsigned long long>(count.served.load()),
              static_cast<unsigned long long>(count.fallbacks.load()),
              static_cast<unsigned long long>(count.differences.load()));
  return count.differences == 0 ? 0 : 1;
}
