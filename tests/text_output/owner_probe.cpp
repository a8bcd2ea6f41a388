// zeph-owner-probe SCENARIO: a program written the ordinary way around a
// file owner whose close fails in its destructor, with and without other
// threads writing, and files opened under the heap limit, so that tests
// can read what it printed and how it ended.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <zeph/failure.hpp>
#include <zeph/library.hpp>
#include <zeph/text_io.hpp>

#include "start_up.hpp"

namespace {

#ifdef _WIN32
constexpr char null_device[] = "NUL";
#else
constexpr char null_device[] = "/dev/null";
#endif

constexpr int writers = 3;
constexpr int lines_each = 2000;

// The program's own file, read only, under an output file: a put fails,
// and the stream having failed, so does the close.
const char* readable = nullptr;

zeph::text_file failing_file() {
  std::FILE* stream = std::fopen(readable, "rb");
  if (stream == nullptr) std::abort();
  zeph::text_file file = zeph::open_text_file(stream);
  try {
    zeph::put_line(file, "refused");
    std::abort();
  } catch (const zeph::device_error&) {
    // The stream refuses output: from now on, so does the file.
  }
  return file;
}

void write_lines(int writer) {
  const std::string text = "writer " + std::to_string(writer);
  for (int i = 0; i < lines_each; ++i) zeph::put_line(text);
}

// Other threads write to the current output while an owner's close fails.
int threaded(bool handle_shutdown) {
  zeph::library_guard library;
  std::vector<std::thread> threads;
  for (int t = 0; t < writers; ++t) threads.emplace_back(write_lines, t);
  { const zeph::unique_text_file owner(failing_file()); }
  for (auto& thread : threads) thread.join();
  if (!handle_shutdown) return 0;
  try {
    zeph::library_shutdown();
  } catch (const zeph::program_error& raised) {
    std::printf("shutdown raised %s\n", raised.what());
  }
  return 0;
}

int single() {
  zeph::library_guard library;
  zeph::put_line("before");
  { const zeph::unique_text_file owner(failing_file()); }
  zeph::put_line("after");  // where the process may have had threads
  return 0;
}

void report(const zeph::failure& raised) {
  const auto& occurrence = raised.occurrence();
  std::printf("%.*s : %.*s\n", static_cast<int>(occurrence.name().size()), occurrence.name().data(),
              static_cast<int>(occurrence.message().size()), occurrence.message().data());
}

// Opens files over the null device until the heap refuses; then closes
// them, after which as many open again.
int records() {
  zeph::library_guard library;
  std::vector<zeph::text_file> files;
  for (int round = 0; round < 2; ++round) {
    try {
      while (files.size() < 200) files.push_back(zeph::open_text_file(std::fopen(null_device, "w")));
    } catch (const zeph::storage_error& raised) {
      std::printf("%zu opened; ", files.size());
      report(raised);
    }
    for (zeph::text_file& file : files) zeph::close(file);
    files.clear();
  }
  return 0;
}

int names() {
  zeph::library_guard library;
  try {
    zeph::text_file file =
        zeph::open_text_file(std::fopen(null_device, "w"), {.name = std::string(100000, 'n')});
    std::printf("opened %zu\n", zeph::name(file).size());
    zeph::close(file);
  } catch (const zeph::storage_error& raised) {
    report(raised);
  }
  return 0;
}

// A buffer of the file's own comes from the same heap.
int buffer() {
  zeph::library_guard library;
  zeph::text_file file = zeph::open_text_file(std::fopen(null_device, "w"));
  try {
    zeph::make_buffered(file, 65536);
    std::printf("buffered\n");
  } catch (const zeph::storage_error& raised) {
    report(raised);
  }
  zeph::put_line(file, "written either way");
  zeph::close(file);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zeph::initialize(nullptr);  // standard streams in binary mode
  readable = argv[0];
  const std::string_view scenario = argc > 1 ? argv[1] : "";
  if (scenario == "threaded") return threaded(false);
  if (scenario == "threaded-handled") return threaded(true);
  if (scenario == "single") return single();
  if (scenario == "records") return records();
  if (scenario == "names") return names();
  if (scenario == "buffer") return buffer();
  return 2;
}
