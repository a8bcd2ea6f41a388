// The global lock: a recursive lock with nothing to build at run time, so
// it works from before main to after exit.
#include "global_lock.hpp"

namespace zeph::detail {
namespace {

constinit recursive_lock global;

}  // namespace

void take_global_lock() noexcept { global.lock(); }

void release_global_lock() noexcept { global.unlock(); }

}  // namespace zeph::detail
