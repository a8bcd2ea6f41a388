// The owner of an open file: closing at the end of its life, and the rule
// for a close that fails where no failure can propagate.
#include <zeph/failure.hpp>
#include <zeph/library.hpp>
#include <zeph/text_io.hpp>

#include "failure_report.hpp"
#include "file_layer.hpp"
#include "recursive_lock.hpp"
#include "stream_write.hpp"

namespace zeph {
namespace {

// With one thread, as a failure that reaches the top of the program:
// shutdown first, then the report of the first failure that nothing could
// handle. The owner may be a static object destroyed inside exit, so the
// process ends at once.
[[noreturn]] void end_on_failed_close(const failure& raised) {
  exception_occurrence reported = raised.occurrence();
  try {
    library_shutdown();
  } catch (const failure& from_shutdown) {
    reported = from_shutdown.occurrence();
  }
  end_with_report(reported);
}

// Once there have been threads, ending the process would pull the files
// from under the others, and shutting down would free them: the report
// goes to standard error now, in one piece, and the failure is kept for
// the next shutdown to raise.
void report_failed_close(const failure& raised) {
  stream_lock(stderr);
  write_failure_report(raised.occurrence());
  stream_unlock(stderr);
  keep_close_failure(raised.occurrence());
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
    if (detail::single_threaded()) end_on_failed_close(raised);
    report_failed_close(raised);
  }
}

void unique_text_file::close() {
  if (file_) zeph::close(file_);
}

}  // namespace zeph
