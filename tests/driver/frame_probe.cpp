// zeph-frame-probe SCENARIO: runs the real program frame around a routine
// that ends in a chosen failure, so that tests can read the report, the
// standard output before it and the exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <zeph/failure.hpp>
#include <zeph/library.hpp>
#include <zeph/real_io.hpp>

#include "demonstration.hpp"
#include "program.hpp"
#include "raise.hpp"
#include "start_up.hpp"
#include "stream_mode.hpp"

namespace {

#ifdef _WIN32
constexpr char null_device[] = "NUL";
#else
constexpr char null_device[] = "/dev/null";
#endif

// Standard output over a copy of descriptor 1, until told to refuse: then
// the copy is replaced by a descriptor open for reading only, which the
// system refuses every write to, on every platform.
std::FILE* out = nullptr;

void refuse_output() {
  const int read_only = ::open(null_device, O_RDONLY);
  if (read_only < 0 || ::dup2(read_only, fileno(out)) < 0) std::abort();
}

struct marker {
  ~marker() { std::fputs("[destructor]", stderr); }
};

struct scenario {
  const char* name;
  void (*routine)();
};

constexpr scenario scenarios[] = {
    {"refuse-terminator",
     [] {
       zeph::demonstration();
       refuse_output();
     }},
    {"empty-message",
     [] {
       zeph::put("x");
       zeph::new_line();
       zeph::raise(zeph::failure_id::program_error, "");
     }},
    {"carriage-returns",
     [] {
       zeph::put("x");
       zeph::new_line();
       zeph::raise(zeph::failure_id::constraint_error, "a\r\nb\r c\r");
     }},
    {"long-message",
     [] {
       zeph::put("x");
       zeph::new_line();
       zeph::raise(zeph::failure_id::storage_error, std::string(250, 'm'));
     }},
    {"failure-then-shutdown-fails",
     [] {
       zeph::put("x");
       refuse_output();
       zeph::raise(zeph::failure_id::constraint_error, "first");
     }},
    {"foreign-exception",
     [] {
       zeph::put("x");
       zeph::new_line();
       throw std::runtime_error("not a named failure");
     }},
    {"destructor-runs",
     [] {
       zeph::put("x");
       zeph::new_line();
       marker m;
       zeph::raise(zeph::failure_id::constraint_error, "inner");
     }},
};

}  // namespace

// A library_guard whose shutdown fails: the unfinished line cannot be ended.
int guard_shutdown_fails(std::FILE* out) {
  const zeph::library_guard library({stdin, out, stderr});
  zeph::put("x");
  refuse_output();
  return 0;
}

// A program of its own with a library_guard, and no program frame: no
// `initialize`, nothing but the guard between its failures and the C++
// run-time.
int guard_only(std::FILE* out) {
  const zeph::library_guard library({stdin, out, stderr});
  zeph::put("x");
  zeph::new_line();
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const bool guard_alone = std::strcmp(argv[1], "guard-only") == 0;
  zeph::fault_registration registration;
  if (guard_alone) {
    zeph::detail::make_standard_streams_binary();  // the bytes compared are the same everywhere
  } else {
    zeph::initialize(&registration);
  }
  out = fdopen(::dup(1), "wb");
  if (out == nullptr) return 2;
  if (guard_alone) return guard_only(out);
  if (std::strcmp(argv[1], "guard-shutdown-fails") == 0) return guard_shutdown_fails(out);
  for (const auto& s : scenarios) {
    if (std::strcmp(argv[1], s.name) == 0) return zeph::run_program(s.routine, {stdin, out, stderr});
  }
  std::fprintf(stderr, "zeph-frame-probe: unknown scenario '%s'\n", argv[1]);
  return 2;
}
