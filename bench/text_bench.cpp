// Lines of text into real files, the library against the C library, the
// C++ standard library and {fmt}: a float (2,5,3) and its line terminator
// per line, the same 10,000 single-precision values for every contender.
// Rows run in two phases, since a process that has had a thread stays so:
// single-threaded first, then, after a thread has run, the same line again
// and the rows with eight threads. Every file is a temporary regular file,
// rewound every 65,536 lines by every contender alike. Last, eight threads
// put 2 x 10^6 lines on one file, and every line is checked.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <zeph/library.hpp>
#include <zeph/real_io.hpp>

#if __has_include(<fmt/format.h>)
#include <fmt/format.h>
constexpr bool have_fmt = true;
#else
constexpr bool have_fmt = false;
#endif

namespace {

constexpr std::size_t rewind_every = 65536;

const std::vector<float>& values() {
  static const std::vector<float> v = [] {
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> exponent(-10.0, 30.0);
    std::vector<float> out(10000);
    for (auto& x : out) x = static_cast<float>(std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1));
    return out;
  }();
  return v;
}

// A temporary regular file with the C library's own buffering for it.
std::FILE* real_file() {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) std::abort();
  return file;
}

template <class Line>
void run_lines(benchmark::State& state, std::FILE* stream, Line line) {
  const auto& v = values();
  std::size_t i = 0, n = 0;
  for (auto _ : state) {
    line(v[i]);
    if (++i == v.size()) i = 0;
    if (++n % rewind_every == 0) std::rewind(stream);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(n));
}

void zeph_lines(benchmark::State& state) {
  std::FILE* stream = real_file();
  zeph::text_file file = zeph::open_text_file(stream);
  run_lines(state, stream, [&](float x) { zeph::put_line(file, x, 2, 5, 3); });
  zeph::close(file);
}

void fprintf_lines(benchmark::State& state) {
  std::FILE* stream = real_file();
  run_lines(state, stream, [&](float x) { std::fprintf(stream, "%12.5E\n", static_cast<double>(x)); });
  std::fclose(stream);
}

void to_chars_lines(benchmark::State& state) {
  std::FILE* stream = real_file();
  run_lines(state, stream, [&](float x) {
    std::array<char, 32> text;
    char* end =
        std::to_chars(text.data(), text.data() + 31, static_cast<double>(x), std::chars_format::scientific, 5)
            .ptr;
    *end++ = '\n';
    std::fwrite(text.data(), 1, static_cast<std::size_t>(end - text.data()), stream);
  });
  std::fclose(stream);
}

// One file shared by every thread of a multi-threaded row.
std::FILE* shared_stream = nullptr;
zeph::text_file shared_file;

void zeph_shared_lines(benchmark::State& state) {
  run_lines(state, shared_stream, [](float x) { zeph::put_line(shared_file, x, 2, 5, 3); });
}

void fmt_shared_lines(benchmark::State& state) {
#if __has_include(<fmt/format.h>)
  run_lines(state, shared_stream,
            [](float x) { fmt::print(shared_stream, "{:12.5E}\n", static_cast<double>(x)); });
#else
  state.SkipWithError("{fmt} not installed");
#endif
}

void open_shared(const benchmark::State&) {
  shared_stream = real_file();
  shared_file = zeph::open_text_file(shared_stream);
}
void close_shared(const benchmark::State&) { zeph::close(shared_file); }  // and its stream

BENCHMARK(zeph_lines)->Name("single/zeph_put_line");
BENCHMARK(fprintf_lines)->Name("single/c_fprintf");
BENCHMARK(to_chars_lines)->Name("single/to_chars_fwrite");
BENCHMARK(zeph_lines)->Name("threaded/zeph_put_line");
BENCHMARK(to_chars_lines)->Name("threaded/to_chars_fwrite");
BENCHMARK(zeph_lines)->Name("threaded/own_files/zeph_put_line")->Threads(8)->UseRealTime();
BENCHMARK(to_chars_lines)->Name("threaded/own_files/to_chars_fwrite")->Threads(8)->UseRealTime();
BENCHMARK(zeph_shared_lines)
    ->Name("threaded/shared_file/zeph_put_line")
    ->Threads(8)
    ->UseRealTime()
    ->Setup(open_shared)
    ->Teardown(close_shared);
BENCHMARK(fmt_shared_lines)
    ->Name("threaded/shared_file/fmt_print")
    ->Threads(8)
    ->UseRealTime()
    ->Setup(open_shared)
    ->Teardown(close_shared);

// 8 threads, 250,000 lines each on one file, then every line read back:
// each must be the image of one thread's value, whole.
int malformed_lines() {
  constexpr int threads = 8, each = 250000;
  std::FILE* stream = real_file();
  zeph::text_file file = zeph::open_text_file(stream);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([file, t] {
      for (int i = 0; i < each; ++i) zeph::put_line(file, static_cast<float>(t) + 0.5f, 2, 5, 3);
    });
  }
  for (auto& worker : workers) worker.join();
  zeph::flush(file);
  std::rewind(stream);
  std::array<std::string, threads> expected;
  for (int t = 0; t < threads; ++t) {
    std::array<char, 12> image;
    zeph::put(image, static_cast<float>(t) + 0.5f, 5, 3);
    expected[static_cast<std::size_t>(t)] = std::string(image.data(), image.size()) + "\n";
  }
  int bad = 0, lines = 0;
  std::array<char, 64> line;
  while (std::fgets(line.data(), line.size(), stream) != nullptr) {
    ++lines;
    bool known = false;
    for (const auto& e : expected) known = known || e == line.data();
    bad += known ? 0 : 1;
  }
  zeph::close(file);
  std::printf("shared file: %d lines of %d, %d malformed\n", lines, threads * each, bad);
  return bad != 0 || lines != threads * each ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  zeph::library_guard library;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!have_fmt) std::printf("{fmt} is not installed: its row is skipped\n");
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter, "^single/");
  std::thread([] {}).join();  // from here on the process has had a thread
  benchmark::RunSpecifiedBenchmarks(&reporter, "^threaded/");
  benchmark::Shutdown();
  return malformed_lines();
}
