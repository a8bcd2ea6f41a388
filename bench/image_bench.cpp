// The library against the C library and the C++ standard library on the
// same work: images of 10,000 single-precision values (fixed seed,
// magnitudes 1e-10 to 1e30, both signs) widened to long double, and a
// million values put to a buffered file over /dev/null.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>
#include <zeph/library.hpp>
#include <zeph/real_io.hpp>

#include "extended_format.hpp"
#include "image_detail.hpp"

namespace {

// Built on the first call and kept for the life of the process. The float, wide and far sets are
// derived from this vector element by element, so a change of seed or range here changes them too,
// and index i stands for related values in each set.
const std::vector<long double>& inputs() {
  static const std::vector<long double> values = [] {
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> exponent(-10.0, 30.0);
    std::vector<long double> v(10000);
    for (auto& x : v) {
      // Rounding to single precision first leaves at most 24 significant bits, which makes the
      // later casts back to float or on to double exact. The exponents from -10 to 30 stay inside
      // float's normal range, so nothing becomes zero, subnormal or infinite.
      const float f = static_cast<float>(std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1));
      x = f;
    }
    return v;
  }();
  return values;
}

// The same values as single precision, as they come to the float forms.
const std::vector<float>& float_inputs() {
  static const std::vector<float> values = [] {
    std::vector<float> v;
    for (const long double x : inputs()) v.push_back(static_cast<float>(x));
    return v;
  }();
  return values;
}

// Values with all 64 significand bits in use, for the extended path itself:
// the single-precision values above with random low bits.
const std::vector<long double>& wide_inputs() {
  static const std::vector<long double> values = [] {
    std::mt19937_64 random(54321);
    std::vector<long double> v;
    for (const long double x : inputs()) {
      zeph::extended_bits bits = zeph::to_extended_bits(x);
      // A widened float fills only bits 40 to 63 of the 64-bit significand. The shift by 24 leaves
      // 40 random bits, 0 to 39, so the OR touches just the zero bits below: sign, exponent and
      // leading bit stay as they were.
      bits.significand |= random() >> 24;
      v.push_back(zeph::detail::long_double_of(bits));
    }
    return v;
  }();
  return values;
}

// The same values scaled by 2^300: beyond the single-precision binades, so
// that every one takes the extended arithmetic itself.
const std::vector<long double>& far_inputs() {
  static const std::vector<long double> values = [] {
    std::vector<long double> v;
    // A power of two changes only the exponent, so the significand bits survive. 2^300 is about
    // 2e90, which moves 1e-10 to about 2e80, already past float's largest value of about 3.4e38,
    // and 1e30 to about 2e120, far inside the extended range.
    for (const long double x : wide_inputs()) v.push_back(x * 0x1p300L);
    return v;
  }();
  return values;
}

// The timed loop shared by the in-memory rows. Format is called with a value and the buffer and
// returns a length; values must not be empty, since the first element is read before any test of
// the size.
template <class Format, class Value = long double>
void run_on(benchmark::State& state, const std::vector<Value>& values, Format format) {
  // The snprintf and to_chars rows pass 1000 as their limit, so zeph::max_image_length must not
  // fall below that.
  char buffer[zeph::max_image_length];
  std::size_t i = 0, total = 0;
  for (auto _ : state) {
    total += format(values[i], buffer);
    // Makes the compiler treat the characters as used; without it, stores whose result is never
    // read could be dropped from the measurement.
    benchmark::DoNotOptimize(buffer);
    // Wrapping by comparison keeps a division out of the timed loop.
    if (++i == values.size()) i = 0;
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations());
}

template <class Format>
void run(benchmark::State& state, Format format) {
  run_on(state, inputs(), format);
}

void zeph_image(benchmark::State& state, zeph::field fore, zeph::field aft, zeph::field exp) {
  run(state, [=](long double v, char* out) { return zeph::set_image_real(v, out, 0, fore, aft, exp); });
}

// Single-precision values into a string of 48 characters (room for the
// fixed layout of 1e30).
void zeph_float_string(benchmark::State& state, zeph::field aft, zeph::field exp) {
  run_on(state, float_inputs(), [=](float v, char* out) {
    zeph::put(std::span<char>(out, 48), v, aft, exp);
    return std::size_t{48};
  });
}

// Single-precision values through the image routine.
void zeph_float_image(benchmark::State& state, zeph::field fore, zeph::field aft, zeph::field exp) {
  run_on(state, float_inputs(), [=](float v, char* out) {
    return zeph::set_image_real(zeph::to_extended_bits(v), out, 0, fore, aft, exp);
  });
}

// The extended path on values that use every significand bit.
void zeph_image_wide(benchmark::State& state, zeph::field fore, zeph::field aft, zeph::field exp) {
  run_on(state, wide_inputs(),
         [=](long double v, char* out) { return zeph::set_image_real(v, out, 0, fore, aft, exp); });
}

void zeph_image_far(benchmark::State& state, zeph::field fore, zeph::field aft, zeph::field exp) {
  run_on(state, far_inputs(),
         [=](long double v, char* out) { return zeph::set_image_real(v, out, 0, fore, aft, exp); });
}

// The values are passed as long double, so the format needs the L modifier; a plain %e would be
// undefined behaviour.
void c_printf_far(benchmark::State& state, const char* format) {
  run_on(state, far_inputs(),
         [=](long double v, char* out) { return std::size_t(std::snprintf(out, 1000, format, v)); });
}

void c_printf_wide(benchmark::State& state, const char* format) {
  run_on(state, wide_inputs(),
         [=](long double v, char* out) { return std::size_t(std::snprintf(out, 1000, format, v)); });
}

// The software extended path on the same values, for the ratio of the two.
void zeph_image_software(benchmark::State& state, zeph::field fore, zeph::field aft, zeph::field exp) {
  run(state, [=](long double v, char* out) {
    const zeph::extended_bits bits = zeph::detail::encoding_of(v);
    return zeph::detail::set_image_software({bits.sign_exponent, bits.significand}, out, 0, fore, aft, exp);
  });
}

void c_printf(benchmark::State& state, const char* format) {
  run(state, [=](long double v, char* out) { return std::size_t(std::snprintf(out, 1000, format, v)); });
}

// The inputs began as floats, so narrowing to double loses nothing and the digits match those of
// the long double rows. Here the format must not carry an L.
void c_printf_double(benchmark::State& state, const char* format) {
  run(state,
      [=](long double v, char* out) { return std::size_t(std::snprintf(out, 1000, format, double(v))); });
}

// Real selects the to_chars overload. No terminator is written, so the length is the end pointer
// less the start; the longest fixed images with three decimals take about 35 characters, far below
// the limit of 1000.
template <class Real>
void cxx_to_chars(benchmark::State& state, std::chars_format form, int precision) {
  run(state, [=](long double v, char* out) {
    return std::size_t(std::to_chars(out, out + 1000, static_cast<Real>(v), form, precision).ptr - out);
  });
}

void to_chars_long_double(benchmark::State& state, std::chars_format form, int precision) {
  cxx_to_chars<long double>(state, form, precision);
}

void to_chars_double(benchmark::State& state, std::chars_format form, int precision) {
  cxx_to_chars<double>(state, form, precision);
}

// The label is only text in the row's name, here zeph_float_string/aft5_exp3. The numbers after it
// are the arguments that count, so the two must be changed together.
BENCHMARK_CAPTURE(zeph_float_string, aft5_exp3, 5, 3);
BENCHMARK_CAPTURE(zeph_float_string, aft3_exp0, 3, 0);
BENCHMARK_CAPTURE(zeph_float_image, fore2_aft5_exp3, 2, 5, 3);
BENCHMARK_CAPTURE(zeph_float_image, fore2_aft3_exp0, 2, 3, 0);
BENCHMARK_CAPTURE(zeph_image_wide, fore2_aft5_exp3, 2, 5, 3);
BENCHMARK_CAPTURE(c_printf_wide, Le5, "%.5Le");
BENCHMARK_CAPTURE(zeph_image_far, fore2_aft5_exp3, 2, 5, 3);
BENCHMARK_CAPTURE(c_printf_far, Le5, "%.5Le");

BENCHMARK_CAPTURE(zeph_image, fore2_aft5_exp3, 2, 5, 3);
BENCHMARK_CAPTURE(zeph_image_software, fore2_aft5_exp3, 2, 5, 3);
BENCHMARK_CAPTURE(c_printf, Le5, "%.5Le");
BENCHMARK_CAPTURE(to_chars_long_double, scientific5, std::chars_format::scientific, 5);
BENCHMARK_CAPTURE(c_printf_double, e5_double, "%.5e");
BENCHMARK_CAPTURE(to_chars_double, scientific5_double, std::chars_format::scientific, 5);

// The fixed-layout group: Exp 0 is set against %.3Lf and to_chars in fixed form, with three
// decimals throughout.
BENCHMARK_CAPTURE(zeph_image, fore2_aft3_exp0, 2, 3, 0);
BENCHMARK_CAPTURE(zeph_image_software, fore2_aft3_exp0, 2, 3, 0);
BENCHMARK_CAPTURE(c_printf, Lf3, "%.3Lf");
BENCHMARK_CAPTURE(to_chars_long_double, fixed3, std::chars_format::fixed, 3);
BENCHMARK_CAPTURE(to_chars_double, fixed3_double, std::chars_format::fixed, 3);

BENCHMARK_CAPTURE(zeph_image, fore2_aft17_exp3, 2, 17, 3);
BENCHMARK_CAPTURE(zeph_image_software, fore2_aft17_exp3, 2, 17, 3);
BENCHMARK_CAPTURE(c_printf, Le17, "%.17Le");

// Keep this a multiple of the 10,000 inputs. The file loops write whole passes, 100 of them here;
// 1,005,000 would write 1,010,000 lines yet report the smaller number.
constexpr int file_values = 1000000;

void zeph_file_put(benchmark::State& state) {
  const auto& values = inputs();
  // Start-up stands outside the timed loop, whereas opening, buffering and closing the file are
  // timed, as in c_fprintf.
  zeph::library_start_up();
  for (auto _ : state) {
    zeph::text_file file = zeph::open_text_file(std::fopen("/dev/null", "w"));
    zeph::make_buffered(file, 1 << 16);
    for (int done = 0; done < file_values; done += static_cast<int>(values.size())) {
      for (const long double v : values) {
        zeph::put(file, v, 2, 5, 3);
        zeph::new_line(file, 1);
      }
    }
    // Closing inside the iteration charges the output of the last, partly filled buffer to this
    // row.
    zeph::close(file);
  }
  state.SetItemsProcessed(state.iterations() * file_values);
}

void c_fprintf(benchmark::State& state) {
  const auto& values = inputs();
  for (auto _ : state) {
    std::FILE* file = std::fopen("/dev/null", "w");
    // setvbuf has to come before the first output on the stream. The size equals the one given to
    // make_buffered, so neither side gains from a larger buffer.
    std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    for (int done = 0; done < file_values; done += static_cast<int>(values.size())) {
      // Width 12 leaves a blank where a positive value has no sign. With the newline a line takes
      // 13 bytes, so a million lines make 13 MB, or about 198 buffers of 65,536 bytes.
      for (const long double v : values) std::fprintf(file, "%12.5LE\n", v);
    }
    std::fclose(file);
  }
  state.SetItemsProcessed(state.iterations() * file_values);
}

BENCHMARK(zeph_file_put)->Unit(benchmark::kMillisecond);
BENCHMARK(c_fprintf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
