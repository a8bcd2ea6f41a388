// Process entry of zeph-demo: initialise, then run the frame around the
// demonstration routine. Arguments and environment are not read here.
#include "demonstration.hpp"
#include "program.hpp"
#include "start_up.hpp"

int main(int, char**, char**) {
  zeph::fault_registration registration;
  zeph::initialize(&registration);
  return zeph::run_program(&zeph::demonstration);
}
