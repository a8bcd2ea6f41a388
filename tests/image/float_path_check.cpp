// Exhaustive check of the single-precision path: for every one of the 2^32
// encodings (or every k-th) and every layout class the path serves, the
// path's images against the full routine's on the x87 unit, and that
// the path writes nothing outside its image. Fore (sixteen values from 0
// to 65) and Exp (1 to 4 in the exponent layout) vary with the encoding's
// low bits, so that every pair meets every kind of value.
// With --wide, n extended values with all 64 significand bits instead:
// half at random in the served binades, half within 64 last places of a
// power of ten or of a boundary where the half carries. With a stride,
// the encodings are offset + i x stride; CI runs a stride with an offset
// that changes every day, and the offset is printed, so that a failure can
// be run again. Usage:
//   zeph-float-check [threads [stride [offset]]]
//   zeph-float-check --range first end [threads]   (encodings first to end - 1)
//   zeph-float-check --wide n [threads]
// Any of these may follow a first --fixed or --exponent, which keeps the
// layout classes of that layout alone (a change to one road's writer is
// then checked over every encoding in a fraction of the whole run).
// Exit status 1 on any difference.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "extended_format.hpp"
#include "float_path.hpp"
#include "float_samples.hpp"
#include "image_detail.hpp"

namespace {

struct layout {
  int aft;
  int exp;
};

enum class classes { all, fixed, exponent };

classes chosen_classes = classes::all;

std::vector<layout> served_layouts() {
  std::vector<layout> layouts;
  if (chosen_classes != classes::fixed)
    for (int aft = 0; aft <= zeph::detail::exponent_aft_limit; ++aft) layouts.push_back({aft, 3});
  if (chosen_classes != classes::exponent)
    for (int aft = 0; aft <= zeph::detail::fixed_aft_limit; ++aft) layouts.push_back({aft, 0});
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

// The path writes its image and nothing else: it is built after `lead`
// bytes of a buffer filled with a byte no image holds, and the bytes
// before it and the `margin` after its end must still be that byte (a
// store that strays lands within a word or two of the image).
constexpr char untouched = '\x7f';
constexpr std::size_t lead = 16, margin = 64, path_room = 256;
static_assert(lead <= margin);
constexpr auto untouched_run = [] {
  std::array<char, margin> run{};
  run.fill(untouched);
  return run;
}();

bool only_the_image(const char* buffer, std::size_t begin, std::size_t end) {
  return std::memcmp(buffer, untouched_run.data(), begin) == 0 &&
         std::memcmp(buffer + end, untouched_run.data(), std::min(margin, path_room - end)) == 0;
}

// One encoding under one layout, its Fore and Exp chosen by `bits`;
// prints the first few differences.
void check_one(zeph::extended_bits x, std::uint32_t bits, layout l, tally& count, std::uint64_t& served,
               std::uint64_t& fallbacks) {
  char fast[path_room], full[zeph::max_image_length];
  std::memset(fast, untouched, path_room);
  const auto fore = static_cast<zeph::field>(zeph::testing::fore_of(bits));
  const auto aft = static_cast<zeph::field>(l.aft);
  const auto exp = static_cast<zeph::field>(l.exp == 0 ? 0 : 1 + static_cast<int>(bits & 3));
  const std::size_t end = zeph::detail::float_path_only(x, fast, lead, fore, aft, exp);
  if (end == zeph::detail::not_served) {
    ++fallbacks;
    return;
  }
  ++served;
  const std::size_t length =
      zeph::detail::full_image_hardware(zeph::detail::long_double_of(x), full, 0, fore, aft, exp);
  const std::size_t at = end - lead;
  const char* text = fast + lead;
  const bool inside = only_the_image(fast, lead, end);
  if (inside && length == at && std::memcmp(text, full, length) == 0) return;
  if (count.differences++ < 20)
    std::printf("%04X %016llX fore %d aft %d exp %d: fast \"%.*s\"%s full \"%.*s\"\n", x.sign_exponent,
                static_cast<unsigned long long>(x.significand), fore, aft, exp, static_cast<int>(at), text,
                inside ? "" : " (wrote outside its image)", static_cast<int>(length), full);
}

void check_range(std::uint64_t begin, std::uint64_t end, std::uint64_t stride,
                 const std::vector<layout>& layouts, tally& count) {
  std::uint64_t served = 0, fallbacks = 0;
  for (std::uint64_t bits = begin; bits < end; bits += stride)
    for (const layout l : layouts) {
      const auto single = static_cast<std::uint32_t>(bits);
      check_one(zeph::to_extended_bits(widened(single)), single, l, count, served, fallbacks);
    }
  count.served += served;
  count.fallbacks += fallbacks;
}

std::uint64_t mix(std::uint64_t z) {  // a fixed scramble of the index
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

zeph::extended_bits wide_value(std::uint64_t i, const std::vector<zeph::soft_extended>& centres) {
  const std::uint64_t r = mix(i), t = mix(r);
  const auto sign = static_cast<std::uint16_t>((t & 1) << 15);
  if ((i & 1) == 0)
    return {static_cast<std::uint16_t>(sign | (16383 - 126 + (t >> 1) % 254)), r | 1ull << 63};
  const zeph::soft_extended c = centres[(t >> 1) % centres.size()];
  const std::uint64_t sig = c.significand() + (r % 129) - 64;
  return {static_cast<std::uint16_t>(sign | c.sign_exponent()), sig | 1ull << 63};
}

int check_wide(std::uint64_t n, unsigned threads) {
  const auto layouts = served_layouts();
  const auto centres = zeph::testing::boundary_centres();
  tally count;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      std::uint64_t served = 0, fallbacks = 0;
      for (std::uint64_t i = t; i < n; i += threads) {
        const zeph::extended_bits x = wide_value(i, centres);
        for (const layout l : layouts)
          check_one(x, static_cast<std::uint32_t>(x.significand >> 11), l, count, served, fallbacks);
      }
      count.served += served;
      count.fallbacks += fallbacks;
    });
  for (auto& t : pool) t.join();
  std::printf("wide values %llu, layouts %zu, served %llu, fallbacks %llu, differences %llu\n",
              static_cast<unsigned long long>(n), layouts.size(),
              static_cast<unsigned long long>(count.served.load()),
              static_cast<unsigned long long>(count.fallbacks.load()),
              static_cast<unsigned long long>(count.differences.load()));
  return count.differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::string_view(argv[1]) == "--fixed" || std::string_view(argv[1]) == "--exponent")) {
    chosen_classes = std::string_view(argv[1]) == "--fixed" ? classes::fixed : classes::exponent;
    std::printf("%s layout classes only\n", argv[1] + 2);
    --argc;
    ++argv;
  }
  if (argc > 2 && std::string_view(argv[1]) == "--wide")
    return check_wide(std::strtoull(argv[2], nullptr, 0),
                      argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 6);
  const bool range = argc > 3 && std::string_view(argv[1]) == "--range";
  const std::uint64_t first = range ? std::strtoull(argv[2], nullptr, 0) : 0;
  const std::uint64_t last = range ? std::min(std::strtoull(argv[3], nullptr, 0), 1ull << 32) : 1ull << 32;
  const int at_threads = range ? 4 : 1;
  const unsigned threads = argc > at_threads ? static_cast<unsigned>(std::atoi(argv[at_threads])) : 6;
  const std::uint64_t stride = !range && argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 1;
  if (threads == 0 || stride == 0) {
    std::fputs("usage: zeph-float-check [--fixed | --exponent] [threads [stride [offset]]]\n", stderr);
    return 2;
  }
  const std::uint64_t offset = !range && argc > 3 ? std::strtoull(argv[3], nullptr, 0) % stride : 0;
  if (stride > 1)
    std::printf("stride %llu, offset %llu\n", static_cast<unsigned long long>(stride),
                static_cast<unsigned long long>(offset));
  if (range)
    std::printf("encodings %#llx to %#llx\n", static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(last - 1));
  const auto layouts = served_layouts();
  tally count;
  // Chunks handed out in turn, so that threads finish together.
  constexpr std::uint64_t chunk = 1u << 20;
  std::atomic<std::uint64_t> next{first};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (std::uint64_t at; (at = next.fetch_add(chunk)) < last;) {
        const std::uint64_t begin = at + (offset + stride - at % stride) % stride;
        check_range(begin, std::min(at + chunk, last), stride, layouts, count);
      }
    });
  for (auto& t : pool) t.join();
  std::printf("layouts %zu, served %llu, fallbacks %llu, differences %llu\n", layouts.size(),
              static_cast<unsigned long long>(count.served.load()),
              static_cast<unsigned long long>(count.fallbacks.load()),
              static_cast<unsigned long long>(count.differences.load()));
  return count.differences == 0 ? 0 : 1;
}
