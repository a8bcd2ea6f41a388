// The last road to a failure report: the C++ terminate handler. It runs when
// an exception leaves the program uncaught, and when the C++ run-time cannot
// allocate an exception at all (malloc refused and its emergency pool
// empty); the report itself needs no allocation.
#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "failure_report.hpp"

namespace zeph {
namespace {

[[noreturn]] void report_and_exit(const exception_occurrence& occurrence) {
  write_failure_report(occurrence);
  std::exit(1);
}

std::atomic<unhandled_failure_handler> on_unhandled{&report_and_exit};
std::terminate_handler previous_terminate = nullptr;
std::atomic<bool> inspecting{false};

bool is_bad_alloc(const std::type_info& type) {
  return type == typeid(std::bad_alloc) || type == typeid(std::bad_array_new_length);
}

// The exception in flight, if it is a named failure. Rethrowing needs a
// little exception storage; a second terminate while inspecting (none left)
// goes straight on to the previous handler.
void pass_uncaught_failure() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr || inspecting.exchange(true)) return;
  if (is_bad_alloc(*type)) on_unhandled.load()(make_occurrence(failure_id::storage_error, "heap exhausted"));
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const failure& uncaught) {
    on_unhandled.load()(uncaught.occurrence());
  } catch (...) {
    // Not a failure of ours: the previous handler decides.
  }
}

// With no exception in flight, terminate because the heap refuses even one
// byte is (as good as certainly) a std::bad_alloc that found no storage.
// The call goes through a volatile pointer: a compiler may otherwise drop
// a malloc whose block is only freed, and assume it succeeded.
bool heap_refuses() {
  static void* (*volatile const allocate)(std::size_t) = &std::malloc;
  void* probe = allocate(1);
  std::free(probe);
  return probe == nullptr;
}

[[noreturn]] void terminate_handler() {
  if (const exception_occurrence* unthrown = take_failure_being_raised()) {
    const exception_occurrence occurrence = *unthrown;
    on_unhandled.load()(occurrence);
  }
  pass_uncaught_failure();
  if (abi::__cxa_current_exception_type() == nullptr && heap_refuses()) {
    on_unhandled.load()(make_occurrence(failure_id::storage_error, "heap exhausted"));
  }
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

}  // namespace

void end_with_report(const exception_occurrence& occurrence) {
  write_failure_report(occurrence);
  (void)std::fflush(nullptr);  // the status tells what went wrong; a refused flush adds nothing
  std::_Exit(1);
}

void set_unhandled_failure_handler(unhandled_failure_handler handler) { on_unhandled.store(handler); }

void install_unhandled_failure_fallback() {
  static const bool installed = (previous_terminate = std::set_terminate(&terminate_handler), true);
  (void)installed;
}

}  // namespace zeph
