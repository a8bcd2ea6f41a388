// One failure object read by many threads at once, as a program shares an
// exception (std::exception_ptr) among the threads that report it: what()
// and the occurrence are plain reads, which the thread sanitizer checks.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <thread>
#include <vector>
#include <zeph/failure.hpp>

#include "raise.hpp"

namespace zeph {
namespace {

TEST(threads_sharing_a_failure, each_reads_its_message) {
  std::exception_ptr shared;
  try {
    raise(failure_id::device_error, "s-fileio:1083");
  } catch (...) {
    shared = std::current_exception();
  }
  ASSERT_TRUE(shared);
  std::vector<std::string> seen(8);
  std::vector<std::thread> readers;
  for (std::string& text : seen) {
    readers.emplace_back([&shared, &text] {
      try {
        std::rethrow_exception(shared);
      } catch (const failure& raised) {
        for (int round = 0; round < 1000; ++round) text = raised.what();
        text += raised.occurrence().name();
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (const std::string& text : seen) EXPECT_EQ(text, "s-fileio:1083ZEPH.IO_EXCEPTIONS.DEVICE_ERROR");
}

}  // namespace
}  // namespace zeph
