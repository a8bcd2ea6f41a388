// The hook table, initialised for a program without tasks.
#include "hooks.hpp"

namespace zeph {

void null_hook() {}

runtime_hooks hooks = {&null_hook, &null_hook, &null_hook, &null_hook, &null_hook, &null_hook};

}  // namespace zeph
