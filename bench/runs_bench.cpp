// Doubles, and the images made mostly of one character, against the C
// and C++ libraries on the same values: 10,000 doubles with full 53-bit
// significands (fixed seed, magnitudes 1e-10 to 1e30, both signs) under
// (2,5,3) and under Exp 255 (252 exponent zeros each), the infinities and
// NaNs (stars to the field's width), and subnormal doubles, singles and
// extended values.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <vector>
#include <zeph/image.hpp>
#include <zeph/real_io.hpp>

namespace {

std::vector<double> make_doubles() {
  std::mt19937_64 random(24242);
  std::uniform_real_distribution<double> exponent(-10.0, 30.0), unit(1.0, 10.0);
  std::vector<double> v(10000);
  for (auto& x : v) x = unit(random) * std::pow(10.0, std::floor(exponent(random))) * (random() % 2 ? 1 : -1);
  return v;
}

const std::vector<double>& doubles() {
  static const std::vector<double> values = make_doubles();
  return values;
}

// +Inf, -Inf and NaNs (quiet, negative, with payloads) in random order.
const std::vector<double>& specials() {
  static const std::vector<double> values = [] {
    std::mt19937_64 random(4242);
    const double choices[] = {
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
        std::bit_cast<double>(0x7FF8000000012345ull)};
    std::vector<double> v(10000);
    for (auto& x : v) x = choices[random() % 5];
    return v;
  }();
  return values;
}

// Subnormal doubles, fraction uniform, both signs.
const std::vector<double>& subnormal_doubles() {
  static const std::vector<double> values = [] {
    std::mt19937_64 random(42424);
    std::vector<double> v(10000);
    for (auto& x : v) x = std::bit_cast<double>((random() & 0x800FFFFFFFFFFFFFull) | 1);
    return v;
  }();
  return values;
}

// Subnormal singles, widened to double for the peers (exact).
const std::vector<float>& subnormal_floats() {
  static const std::vector<float> values = [] {
    std::mt19937 random(2424);
    std::vector<float> v(10000);
    for (auto& x : v) x = std::bit_cast<float>((static_cast<std::uint32_t>(random()) & 0x807FFFFFu) | 1);
    return v;
  }();
  return values;
}

// Subnormal extended values (exponent field 0), significand bits below a
// random top bit, both signs: as long doubles for snprintf, as encodings
// for the image.
const std::vector<zeph::extended_bits>& subnormal_extended() {
  static const std::vector<zeph::extended_bits> values = [] {
    std::mt19937_64 random(242424);
    std::vector<zeph::extended_bits> v(10000);
    for (auto& x : v)
      x = {static_cast<std::uint16_t>(random() % 2 ? 0x8000 : 0), (random() >> (random() % 63 + 1)) | 1};
    return v;
  }();
  return values;
}

template <class Value, class Format>
void run_on(benchmark::State& state, const std::vector<Value>& values, Format format) {
  char buffer[zeph::max_image_length];
  std::size_t i = 0, total = 0;
  for (auto _ : state) {
    total += format(values[i], buffer);
    benchmark::DoNotOptimize(buffer);
    if (++i == values.size()) i = 0;
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations());
}

template <class Value>
void zeph_image(benchmark::State& state, const std::vector<Value>& values, zeph::field aft, zeph::field exp) {
  run_on(state, values, [=](Value v, char* out) {
    return zeph::set_image_real(zeph::to_extended_bits(v), out, 0, 2, aft, exp);
  });
}

template <class Value>
void c_printf(benchmark::State& state, const std::vector<Value>& values, const char* format) {
  run_on(state, values, [=](Value v, char* out) {
    return static_cast<std::size_t>(std::snprintf(out, 1000, format, static_cast<double>(v)));
  });
}

void double_image(benchmark::State& state) { zeph_image(state, doubles(), 5, 3); }

// The former road of a double: the long double that holds it, through the
// x87 and memory.
void double_image_via_long_double(benchmark::State& state) {
  run_on(state, doubles(), [](double v, char* out) {
    return zeph::set_image_real(static_cast<long double>(v), out, 0, 2, 5, 3);
  });
}

void double_string(benchmark::State& state) {
  run_on(state, doubles(), [](double v, char* out) {
    zeph::put(std::span<char>(out, 24), v, 5, 3);
    return std::size_t{24};
  });
}

void double_to_chars(benchmark::State& state) {
  run_on(state, doubles(), [](double v, char* out) {
    return static_cast<std::size_t>(std::to_chars(out, out + 1000, v, std::chars_format::scientific, 5).ptr -
                                    out);
  });
}

void double_printf(benchmark::State& state) { c_printf(state, doubles(), "%.5e"); }
void exp255_image(benchmark::State& state) { zeph_image(state, doubles(), 5, 255); }
void special_image(benchmark::State& state) { zeph_image(state, specials(), 5, 3); }
void special_printf(benchmark::State& state) { c_printf(state, specials(), "%.5e"); }
void subnormal_double_image(benchmark::State& state) { zeph_image(state, subnormal_doubles(), 5, 3); }
void subnormal_double_printf(benchmark::State& state) { c_printf(state, subnormal_doubles(), "%.5e"); }
void subnormal_float_image(benchmark::State& state) { zeph_image(state, subnormal_floats(), 5, 3); }
void subnormal_float_printf(benchmark::State& state) { c_printf(state, subnormal_floats(), "%.5e"); }

void subnormal_extended_image(benchmark::State& state) {
  run_on(state, subnormal_extended(),
         [](zeph::extended_bits v, char* out) { return zeph::set_image_real(v, out, 0, 2, 5, 3); });
}

void subnormal_extended_printf(benchmark::State& state) {
  run_on(state, subnormal_extended(), [](zeph::extended_bits v, char* out) {
    long double x = 0;
    std::memcpy(&x, &v.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &v.sign_exponent, 2);
    return static_cast<std::size_t>(std::snprintf(out, 1000, "%.5Le", x));
  });
}

BENCHMARK(double_image);
BENCHMARK(double_image_via_long_double);
BENCHMARK(double_string);
BENCHMARK(double_to_chars);
BENCHMARK(double_printf);
BENCHMARK(exp255_image);
BENCHMARK(special_image);
BENCHMARK(special_printf);
BENCHMARK(subnormal_double_image);
BENCHMARK(subnormal_double_printf);
BENCHMARK(subnormal_float_image);
BENCHMARK(subnormal_float_printf);
BENCHMARK(subnormal_extended_image);
BENCHMARK(subnormal_extended_printf);

}  // namespace
