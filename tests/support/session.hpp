// A library run inside a test: start-up over the given standard streams,
// and shutdown at the end of the scope unless the test ran it.
#pragma once

#include <zeph/failure.hpp>

#include "finalization.hpp"
#include "program.hpp"

namespace zeph::testing {

class library_session {
 public:
  explicit library_session(const standard_streams& streams) { library_start_up(streams); }
  ~library_session() {
    try {
      shutdown();
    } catch (const failure&) {
      // A test that leaves a failing file open has already checked it.
    }
  }
  library_session(const library_session&) = delete;
  library_session& operator=(const library_session&) = delete;
};

}  // namespace zeph::testing
