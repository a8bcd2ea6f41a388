// The hook table, initialised for a program without tasks: the real lock
// (used once there are threads) and empty routines for the rest.
#include "hooks.hpp"

namespace zeph {

void null_hook() {}

runtime_hooks hooks = {
    &detail::take_global_lock, &detail::release_global_lock, &null_hook, &null_hook, &null_hook, &null_hook};

}  // namespace zeph
