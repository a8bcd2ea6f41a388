// The fault probe's platform part on Windows: committed pages, one of them
// made inaccessible, and any exception code raised through RaiseException.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "fault_probe_platform.hpp"

namespace zeph::testing {

std::uintptr_t page_below_readable() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const SIZE_T page = system.dwPageSize;
  void* pages = VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY);
  DWORD previous = 0;
  if (pages == nullptr || !VirtualProtect(pages, page, PAGE_NOACCESS, &previous)) std::abort();
  return reinterpret_cast<std::uintptr_t>(pages);
}

void fault_on_the_fault_stack(std::uintptr_t) { std::exit(2); }

void handle_fault_signals_first(own_handling) { std::exit(2); }

void send_fault_signal() { std::exit(2); }

std::optional<std::uint32_t> parse_exception_code(const char* text) {
  if (std::strncmp(text, "0x", 2) != 0 || text[2] == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long code = std::strtoul(text + 2, &end, 16);
  if (*end != '\0' || code > 0xFFFFFFFFul) return std::nullopt;
  return static_cast<std::uint32_t>(code);
}

void raise_exception_code(std::uint32_t code) { RaiseException(code, 0, 0, nullptr); }

}  // namespace zeph::testing
