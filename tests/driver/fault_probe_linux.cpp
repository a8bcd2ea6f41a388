// The fault probe's platform part on Linux: mapped pages, and no exception
// codes (faults arrive as signals).
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "fault_probe_platform.hpp"
#include "provoke.hpp"

namespace zeph::testing {

// Supplies the memory and the signal actions behind the probe's kinds. Handlers installed here
// write straight to descriptor 2, and handle_fault_signals_first has to run before the library
// starts, so that the library finds them in place.
std::uintptr_t page_below_readable() {
  const long page = sysconf(_SC_PAGESIZE);
  void* pages = mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED || mprotect(pages, page, PROT_NONE) != 0) std::abort();
  return reinterpret_cast<std::uintptr_t>(pages);
}

namespace {
// Carries the address to the handler, which receives only the signal number.
std::uintptr_t fault_address = 0;
}  // namespace

void fault_on_the_fault_stack(std::uintptr_t address) {
  fault_address = address;
  struct sigaction action {};
  action.sa_handler = [](int) { store_to(fault_address); };
  // Runs the handler on the thread's alternate stack if one is set, so its store faults there.
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  raise(SIGUSR1);
}

namespace {

void say(const char* text) { (void)!write(2, text, std::strlen(text)); }

void exits(int, siginfo_t* info, void*) {
  // The kernel gives a processor fault a positive si_code; raise() gives a negative one.
  say(info->si_code > 0 ? "[own handler: fault]" : "[own handler: sent]");
  // Skips exit handlers, so no shutdown completes the open output line.
  _exit(3);
}

void returns(int) { say("[own handler]"); }

}  // namespace

void handle_fault_signals_first(own_handling how) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (how == own_handling::exits) {
    action.sa_sigaction = exits;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  } else if (how == own_handling::ignores) {
    action.sa_handler = SIG_IGN;
  } else {
    action.sa_handler = returns;
    // SA_RESETHAND restores the default action on delivery, so a second SIGSEGV ends the process.
    action.sa_flags = how == own_handling::returns_once ? SA_RESETHAND : 0;
  }
  for (int signal : {SIGSEGV, SIGFPE}) {
    if (sigaction(signal, &action, nullptr) != 0) std::abort();
  }
}

void send_fault_signal() { raise(SIGSEGV); }

std::optional<std::uint32_t> parse_exception_code(const char*) { return std::nullopt; }

// Not reached from main, which picks this call only after a code was parsed.
void raise_exception_code(std::uint32_t) { std::abort(); }

}  // namespace zeph::testing
