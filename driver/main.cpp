// Process entry of zeph-demo: arm the main thread's faults, initialise,
// then run the frame around the demonstration routine. Arguments and
// environment are not read here.
#include <pthread.h>

#include <cerrno>
#include <zeph/fault_scope.hpp>

#include "demonstration.hpp"
#include "program.hpp"
#include "start_up.hpp"

// The demonstration never starts a thread, so it never reads a thread's
// stack attributes. With ZEPH_DEMO_MINIMAL_LINK the static link points the
// thread library's attribute reader here (see driver/CMakeLists.txt): the
// real one pulls in the C library's scanning code, and with it about 130
// KiB of peak resident memory (716 KiB against 588 KiB). Callers already
// treat a refusal as "bounds unknown".
extern "C" [[gnu::used]] int zeph_demo_no_thread_attributes(pthread_t, pthread_attr_t*) { return ENOSYS; }

int main(int, char**, char**) {
  const zeph::fault_scope main_thread;
  zeph::fault_registration registration;
  zeph::initialize(&registration);
  return zeph::run_program(&zeph::demonstration);
}
