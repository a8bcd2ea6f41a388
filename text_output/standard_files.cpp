// The three standard files, static records over the process's standard
// streams, and the current output. Standard output and standard error are
// made unbuffered so that every byte reaches the system when it is written.
#include "standard_files.hpp"

#include <atomic>
#include <thread>
#include <zeph/failure.hpp>

#include "afcb.hpp"
#include "file_io.hpp"
#include "file_layer.hpp"
#include "file_lock.hpp"
#include "global_lock.hpp"
#include "text_layer.hpp"

namespace zeph {
namespace {

text_afcb standard_in_afcb;
text_afcb standard_out_afcb;
text_afcb standard_err_afcb;

constexpr char in_name[] = "*stdin";
constexpr char out_name[] = "*stdout";
constexpr char err_name[] = "*stderr";

// Changed under the global lock; read without it by every operation on
// the current output, inside a reader's count (file_lock.hpp). Both
// sequentially consistent: a reader's count and a closer's change of the
// current output are seen in one order, so either the closer waits for
// the reader or the reader sees the change.
std::atomic<text_afcb*> current_out{nullptr};
std::atomic<unsigned> current_out_readers{0};

void fill_standard(text_afcb& record, std::FILE* stream, const char* name, file_mode mode) {
  record.stream = stream;
  record.name = name;
  record.mode = mode;
  record.is_system_file = true;
}

}  // namespace

file_lock::file_lock(current_output_tag) noexcept {
  if (detail::single_threaded()) {
    record_ = current_out.load(std::memory_order_relaxed);
    return;
  }
  current_out_readers.fetch_add(1);
  record_ = current_out.load();
  if (record_ != nullptr) {
    stream_ = record_->stream;
    if (stream_ != nullptr) take(record_);
  }
  current_out_readers.fetch_sub(1, std::memory_order_release);
}

void wait_for_current_output_readers() noexcept {
  if (detail::single_threaded()) return;
  while (current_out_readers.load() != 0) std::this_thread::yield();
}

void forget_current_output_readers() noexcept { current_out_readers.store(0); }

void text_layer_start_up_records() {
  // A failed shutdown may have left standard records in the list.
  for (text_afcb* record : {&standard_err_afcb, &standard_in_afcb, &standard_out_afcb}) {
    unchain_standard_file(record);
    record->reset();
  }
  current_out.store(&standard_out_afcb);
}

void text_layer_start_up_files(const standard_streams& streams) {
  fill_standard(standard_err_afcb, streams.err, err_name, file_mode::OUT_FILE);
  fill_standard(standard_in_afcb, streams.in, in_name, file_mode::IN_FILE);
  fill_standard(standard_out_afcb, streams.out, out_name, file_mode::OUT_FILE);
  chain_file(&standard_in_afcb);
  chain_file(&standard_out_afcb);
  chain_file(&standard_err_afcb);
  make_unbuffered(&standard_out_afcb);
  make_unbuffered(&standard_err_afcb);
}

text_file standard_input() { return handle_of(&standard_in_afcb); }
text_file standard_output() { return handle_of(&standard_out_afcb); }
text_file standard_error() { return handle_of(&standard_err_afcb); }

text_file current_output() { return handle_of(current_out.load()); }

void set_output(text_file file) {
  const global_lock lock;
  check_write_status(record_of(file));
  current_out.store(record_of(file));
}

void text_afcb::afcb_close() {
  {
    const global_lock lock;
    text_afcb* self = this;
    current_out.compare_exchange_strong(self, nullptr);
  }
  // This file may have been the current output until now, or before a
  // set_output: once no reader is left, none holds this record unlocked.
  wait_for_current_output_readers();
  terminate_line(this);
}

}  // namespace zeph
