// The hook table, initialised for a program without tasks: the real lock
// (used once there are threads) and empty routines for the rest. The global
// lock is the same recursive lock each file holds, so it needs nothing
// built at run time and works from before main to after exit.
#include "hooks.hpp"

#include "recursive_lock.hpp"

namespace zeph {
namespace detail {
namespace {

constinit recursive_lock global;

}  // namespace

void take_global_lock() { global.lock(); }

void release_global_lock() { global.unlock(); }

}  // namespace detail

void null_hook() {}

runtime_hooks hooks = {
    &detail::take_global_lock, &detail::release_global_lock, &null_hook, &null_hook, &null_hook, &null_hook};

}  // namespace zeph
