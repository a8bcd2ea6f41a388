// A program whose own fault becomes a failure: built with the flags of
// the zeph-faults module, a read through a null pointer in a thread that
// holds a fault_scope is caught as program_error and reported on the line.
#include <zeph/zeph.hpp>

int main() {
  zeph::library_guard library;
  const zeph::fault_scope faults;
  int* volatile nowhere = nullptr;
  try {
    const int value = *nowhere;
    zeph::put(static_cast<double>(value));
  } catch (const zeph::program_error& raised) {
    zeph::put(raised.what());  // "EXCEPTION_ACCESS_VIOLATION"
  }
}
