// The owner of an open file: closing at the end of its life, and the rule
// for a close that fails where no failure can propagate.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <zeph/failure.hpp>
#include <zeph/library.hpp>
#include <zeph/text_io.hpp>

namespace zeph {
namespace {

void report(const exception_occurrence& occurrence) {
  std::array<char, max_failure_text> text;
  const std::size_t length = format_failure(occurrence, text);
  // Standard error may refuse bytes; the process ends all the same.
  (void)std::fputc('\n', stderr);
  (void)std::fwrite(text.data(), 1, length, stderr);
  (void)std::fputc('\n', stderr);
}

// As a failure that reaches the top of the program: shutdown first, then
// the report of the first failure that nothing could handle.
[[noreturn]] void end_on_failed_close(const failure& raised) {
  exception_occurrence reported = raised.occurrence();
  try {
    library_shutdown();
  } catch (const failure& from_shutdown) {
    reported = from_shutdown.occurrence();
  }
  report(reported);
  std::exit(1);
}

}  // namespace

unique_text_file& unique_text_file::operator=(unique_text_file&& other) {
  if (this != &other) {
    close();
    file_ = other.release();
  }
  return *this;
}

unique_text_file::~unique_text_file() {
  if (!file_) return;
  try {
    zeph::close(file_);
  } catch (const failure& raised) {
    end_on_failed_close(raised);
  }
}

void unique_text_file::close() {
  if (file_) zeph::close(file_);
}

}  // namespace zeph
