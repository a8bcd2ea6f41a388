// The read test on Windows: the system's description of each page asked
// for (VirtualQuery), and the bytes copied only from pages it calls
// readable, so that the test itself never faults. No state: any thread may
// use it at any time, the fault handler included. No segment base is
// given: the handler never reads a divisor, as the codes tell a zero
// divisor from an overflow.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "fault_decode.hpp"

namespace zeph::detail {
namespace {

// Committed, readable and neither guarded nor inaccessible.
bool region_is_readable(const MEMORY_BASIC_INFORMATION& region) {
  constexpr DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                             PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return region.State == MEM_COMMIT && (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0 &&
         (region.Protect & readable) != 0;
}

}  // namespace

void open_read_probe() {}

std::size_t copy_readable(void* to, std::uintptr_t address, std::size_t size) {
  std::size_t copied = 0;
  while (copied < size) {
    const std::uintptr_t from = address + copied;
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void*>(from), &region, sizeof region) != sizeof region ||
        !region_is_readable(region)) {
      break;
    }
    const std::uintptr_t region_end =
        reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    const std::size_t length = std::min<std::size_t>(size - copied, region_end - from);
    std::memcpy(static_cast<char*>(to) + copied, reinterpret_cast<const void*>(from), length);
    copied += length;
  }
  return copied;
}

bool is_readable(std::uintptr_t address) {
  char byte;
  return copy_readable(&byte, address, 1) == 1;
}

std::optional<std::uint64_t> segment_base(bool) { return std::nullopt; }

}  // namespace zeph::detail
