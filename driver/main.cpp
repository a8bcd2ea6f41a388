// Process entry of zeph-demo: arm the main thread's faults, initialise,
// then run the frame around the demonstration routine. Arguments and
// environment are not read here.
#include <zeph/fault_scope.hpp>

#include "demonstration.hpp"
#include "program.hpp"
#include "start_up.hpp"

int main(int, char**, char**) {
  const zeph::fault_scope main_thread;
  zeph::fault_registration registration;
  zeph::initialize(&registration);
  return zeph::run_program(&zeph::demonstration);
}
