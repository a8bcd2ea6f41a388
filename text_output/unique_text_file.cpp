// The owner of an open file: closing at the end of its life, and the rule
// for a close that fails where no failure can propagate.
#include <zeph/failure.hpp>
#include <zeph/library.hpp>
#include <zeph/text_io.hpp>

#include "failure_report.hpp"

namespace zeph {
namespace {

// As a failure that reaches the top of the program: shutdown first, then
// the report of the first failure that nothing could handle. The owner may
// be a static object destroyed inside exit, so the process ends at once.
[[noreturn]] void end_on_failed_close(const failure& raised) {
  exception_occurrence reported = raised.occurrence();
  try {
    library_shutdown();
  } catch (const failure& from_shutdown) {
    reported = from_shutdown.occurrence();
  }
  end_with_report(reported);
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
