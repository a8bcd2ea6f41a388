// Instructions per image under callgrind: `zeph-image-counts CASE n` makes
// n images of one case over fixed values; bench/callgrind_counts.sh runs it
// for two n and divides the difference, so that set-up, start-up and the
// value tables cancel. Values are log-uniform from 1e-12 to 1e32, both
// signs, from a fixed seed; the loop is the same for every case, and the
// case empty_loop measures it and the call without an image.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string_view>
#include <vector>
#include <zeph/image.hpp>
#include <zeph/real_io.hpp>

namespace {

constexpr std::size_t value_count = 4096;

std::vector<float> values() {
  std::mt19937_64 random(20241221);
  std::uniform_real_distribution<double> exponent(-12.0, 32.0);
  std::vector<float> v(value_count);
  for (auto& x : v) x = static_cast<float>(std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1));
  return v;
}

struct image_case {
  std::string_view name;
  std::size_t (*make)(float value, char* out);
};

std::size_t image(float v, char* out, zeph::field fore, zeph::field aft, zeph::field exp) {
  return zeph::set_image_real(zeph::to_extended_bits(v), out, 0, fore, aft, exp);
}

const image_case cases[] = {
    // The loop and the call alone, with no image: callgrind_counts.sh takes
    // its count from every other case's for the net figure.
    {"empty_loop", [](float, char*) { return std::size_t{0}; }},
    {"float_image_2_5_3", [](float v, char* out) { return image(v, out, 2, 5, 3); }},
    {"float_image_2_3_0", [](float v, char* out) { return image(v, out, 2, 3, 0); }},
    {"float_image_2_12_3", [](float v, char* out) { return image(v, out, 2, 12, 3); }},
    {"float_image_2_17_3", [](float v, char* out) { return image(v, out, 2, 17, 3); }},
    {"float_string_5_3",
     [](float v, char* out) {
       zeph::put(std::span<char>(out, 48), v, 5, 3);
       return std::size_t{48};
     }},
    {"float_string_3_0",
     [](float v, char* out) {
       zeph::put(std::span<char>(out, 48), v, 3, 0);
       return std::size_t{48};
     }},
    {"long_double_2_5_3",
     [](float v, char* out) { return zeph::set_image_real(static_cast<long double>(v), out, 0, 2, 5, 3); }},
    {"to_chars_double_scientific_5",
     [](float v, char* out) {
       return static_cast<std::size_t>(
           std::to_chars(out, out + 64, static_cast<double>(v), std::chars_format::scientific, 5).ptr - out);
     }},
    {"to_chars_double_fixed_3",
     [](float v, char* out) {
       return static_cast<std::size_t>(
           std::to_chars(out, out + 64, static_cast<double>(v), std::chars_format::fixed, 3).ptr - out);
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: zeph-image-counts CASE n\n", stderr);
    for (const auto& c : cases)
      std::fprintf(stderr, "  %.*s\n", static_cast<int>(c.name.size()), c.name.data());
    return 2;
  }
  const image_case* chosen = nullptr;
  for (const auto& c : cases)
    if (c.name == argv[1]) chosen = &c;
  if (chosen == nullptr) {
    std::fprintf(stderr, "unknown case %s\n", argv[1]);
    return 2;
  }
  const std::vector<float> v = values();
  const std::size_t n = std::strtoull(argv[2], nullptr, 0);
  char out[zeph::max_image_length];
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    total += chosen->make(v[i % value_count], out);
    asm volatile("" : : "r"(out) : "memory");
  }
  std::printf("%zu\n", total);
}
