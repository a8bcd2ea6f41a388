// Compiled into every target that links zeph::faults where faults cannot
// become failures, to refuse it with the reason.
#error \
    "zeph::faults needs GCC, for this code and for the library: code built by clang cannot unwind from a trapping instruction (only calls throw in it), so its processor faults cannot become failures; build with GCC, or do not link zeph::faults"
