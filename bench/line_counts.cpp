// zeph-line-counts CASE N: N lines of one kind into a temporary regular
// file, for bench/line_counts.sh to count under callgrind: the counts of
// runs of 2N and N lines differ by N lines' work alone. A case whose name
// ends in "_threaded" first runs a thread, so that the process has had one.
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <zeph/library.hpp>
#include <zeph/real_io.hpp>

namespace {

// Values of the benchmark's kind: singles of a few magnitudes and signs.
float value(long i) {
  constexpr std::array<float, 8> values = {34.98715f, -0.0123f, 7.5e9f,   1.25e-7f,
                                           -812.5f,   3.0f,     99999.9f, -4.4e20f};
  return values[static_cast<std::size_t>(i) % values.size()];
}

int run(std::string_view kind, long lines) {
  std::FILE* stream = std::tmpfile();
  if (stream == nullptr) return 3;
  if (kind.starts_with("zeph")) {
    zeph::text_file file = zeph::open_text_file(stream);
    const bool fixed = kind.starts_with("zeph_fixed");
    for (long i = 0; i < lines; ++i) zeph::put_line(file, value(i), 2, fixed ? 3 : 5, fixed ? 0 : 3);
    zeph::close(file);
    return 0;
  }
  for (long i = 0; i < lines; ++i) {
    if (kind.starts_with("fprintf")) {
      std::fprintf(stream, "%12.5E\n", static_cast<double>(value(i)));
      continue;
    }
    std::array<char, 32> text;
    char* end = std::to_chars(text.data(), text.data() + 31, static_cast<double>(value(i)),
                              std::chars_format::scientific, 5)
                    .ptr;
    *end++ = '\n';
    std::fwrite(text.data(), 1, static_cast<std::size_t>(end - text.data()), stream);
  }
  return std::fclose(stream) == 0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view cases[] = {"zeph_line",       "zeph_line_threaded",
                                        "zeph_fixed_line", "zeph_fixed_line_threaded",
                                        "fprintf_line",    "to_chars_fwrite_line"};
  const std::string_view kind = argc > 2 ? argv[1] : "";
  bool known = false;
  for (const auto c : cases) known = known || c == kind;
  if (!known) {
    std::fprintf(stderr, "usage: zeph-line-counts CASE N, CASE one of:\n");
    for (const auto c : cases) std::fprintf(stderr, "  %.*s\n", static_cast<int>(c.size()), c.data());
    return 2;
  }
  zeph::library_guard library;
  if (kind.ends_with("_threaded")) std::thread([] {}).join();
  return run(kind, std::atol(argv[2]));
}
