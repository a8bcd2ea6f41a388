// The three standard files, static records over the process's standard
// streams, and the current files. Standard output and standard error are
// made unbuffered so that every byte reaches the system when it is written.
#include "standard_files.hpp"

#include <atomic>
#include <zeph/failure.hpp>

#include "afcb.hpp"
#include "file_io.hpp"
#include "file_layer.hpp"
#include "hooks.hpp"
#include "text_layer.hpp"

namespace zeph {
namespace {

text_afcb standard_in_afcb;
text_afcb standard_out_afcb;
text_afcb standard_err_afcb;

constexpr char in_name[] = "*stdin";
constexpr char out_name[] = "*stdout";
constexpr char err_name[] = "*stderr";

// Changed under the global lock; current_out is also read without it, by
// every operation on the current output.
text_file current_in = nullptr;
std::atomic<text_file> current_out{nullptr};
text_file current_err = nullptr;

void fill_standard(text_afcb& record, std::FILE* stream, const char* name, file_mode mode) {
  record.stream = stream;
  record.name = name;
  record.mode = mode;
  record.is_regular_file = is_regular_file(stream);
  record.is_system_file = true;
}

}  // namespace

void text_layer_start_up_records() {
  standard_err_afcb.reset();
  standard_in_afcb.reset();
  standard_out_afcb.reset();
  current_in = handle_of(&standard_in_afcb);
  current_out.store(handle_of(&standard_out_afcb), std::memory_order_release);
  current_err = handle_of(&standard_err_afcb);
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

text_file current_output() { return current_out.load(std::memory_order_acquire); }

void set_output(text_file file) {
  global_lock lock;
  check_write_status(record_of(file));
  current_out.store(file, std::memory_order_release);
}

void text_afcb::afcb_close() {
  {
    global_lock lock;
    // At most one of the current files refers to this one.
    const text_file handle = handle_of(this);
    text_file expected = handle;
    if (handle == current_in) {
      current_in = nullptr;
    } else if (!current_out.compare_exchange_strong(expected, nullptr) && handle == current_err) {
      current_err = nullptr;
    }
  }
  terminate_line(this);
}

}  // namespace zeph
