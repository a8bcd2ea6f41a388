// Library start-up and shutdown.
#include <zeph/failure.hpp>
#include <zeph/library.hpp>

#include "failure_report.hpp"
#include "file_layer.hpp"
#include "finalization.hpp"
#include "global_lock.hpp"
#include "raise.hpp"
#include "standard_files.hpp"
#include "start_up.hpp"

namespace zeph {
namespace {

bool started = false;  // under the global lock

}  // namespace

void library_start_up(const standard_streams& streams) {
  const global_lock lock;
  // A run that has started and not shut down is left as it is.
  if (started && !runtime_finalized()) return;
  // Standard output and standard error are written without a test of their
  // streams (an open file for writing has one); standard input is never
  // written, and may have none. Refused before anything is set up.
  if (streams.out == nullptr || streams.err == nullptr)
    raise(failure_id::use_error, "no stream under standard output or standard error");
  started = true;
  runtime_start_up();
  file_layer_start_up();
  text_layer_start_up_records();
  text_layer_start_up_files(streams);
}

void library_shutdown() { shutdown(); }

// A destructor must not throw, and a failure of shutdown must not be lost.
// The process may already be inside exit (a static guard).
library_guard::~library_guard() {
  try {
    library_shutdown();
  } catch (const failure& raised) {
    end_with_report(raised.occurrence());
  }
}

}  // namespace zeph
