// zeph-frame-probe SCENARIO: runs the real program frame around a routine
// that ends in a chosen failure, so that tests can read the report, the
// standard output before it and the exit status.
#include <unistd.h>

#include <cstdio>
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

namespace {

bool refusing = false;

// Standard output that forwards to descriptor 1 until told to refuse.
ssize_t forward(void*, const char* data, std::size_t size) {
  if (refusing) return 0;
  return ::write(1, data, size);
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
       refusing = true;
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
       refusing = true;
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
  refusing = true;
  return 0;
}

int main(int argc, char** argv) {
  zeph::fault_registration registration;
  zeph::initialize(&registration);
  if (argc != 2) return 2;
  if (std::strcmp(argv[1], "guard-shutdown-fails") == 0) {
    return guard_shutdown_fails(fopencookie(nullptr, "w", {nullptr, &forward, nullptr, nullptr}));
  }
  for (const auto& s : scenarios) {
    if (std::strcmp(argv[1], s.name) != 0) continue;
    std::FILE* out = fopencookie(nullptr, "w", {nullptr, &forward, nullptr, nullptr});
    return zeph::run_program(s.routine, {stdin, out, stderr});
  }
  std::fprintf(stderr, "zeph-frame-probe: unknown scenario '%s'\n", argv[1]);
  return 2;
}
