// Nothing on the output road takes heap storage: malloc is counted for the
// whole test binary, and the output calls run with the count watched.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <string>
#include <zeph/real_io.hpp>

#include "demonstration.hpp"
#include "session.hpp"

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

// Atomics, not plain variables: a compiler that sees these change only in
// this file's malloc may assume a call into another library (which reaches
// that malloc through the dynamic linker) leaves them as they were, and
// fold the count to its value before the call.
namespace {
std::atomic<bool> counting = false;
std::atomic<int> allocations = 0;
void note() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" void* malloc(std::size_t size) {
  note();
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
  note();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, std::size_t size) {
  note();
  return __libc_realloc(block, size);
}

namespace zeph {
namespace {

class counted {
 public:
  counted() {
    allocations = 0;
    counting = true;
  }
  ~counted() { counting = false; }
};

TEST(output_road, allocates_nothing) {
  // Memory streams opened beforehand: recording would allocate itself.
  static char in[16], out[4096], err[16];
  std::FILE* streams[] = {fmemopen(in, sizeof in, "r"), fmemopen(out, sizeof out, "w"),
                          fmemopen(err, sizeof err, "w")};
  {
    testing::library_session session({streams[0], streams[1], streams[2]});
    const float a = std::bit_cast<float>(0x420BF2D7u);
    char target[40];
    {
      counted watch;
      demonstration();
      new_line();
      put(standard_output(), -a, 255, 255, 0);
      put(std::span<char>(target), a, 30, 3);
      set_line_length(standard_output(), 300);
      put(a, 2, 200, 0);
      EXPECT_EQ(allocations.load(), 0);
    }
    shutdown();
  }
  EXPECT_EQ(std::string(out, 55), " 3.49871E+01\n 3.49871E+01\n 3.499E+01\n 3.499E+01\n34.987\n");
  for (std::FILE* stream : streams) std::fclose(stream);
}

// The string's storage escapes through a volatile pointer: a compiler may
// drop an allocation that nothing observes, and the count would be zero.
const char* volatile seen_storage = nullptr;

TEST(output_road, counter_sees_allocations) {
  counted watch;
  std::string heap(1000, 'x');
  seen_storage = heap.data();
  EXPECT_GT(allocations.load(), 0);
}

}  // namespace
}  // namespace zeph
