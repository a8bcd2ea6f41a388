// The wait of the tests' entry on Windows: a thread counts as started once
// the loader ran its attach callbacks, one created suspended is seen as
// still starting, and one that ended leaves the count. No trace here: its
// first use starts GoogleTest's watcher thread, which the counts would see.
#include <gtest/gtest.h>
#include <windows.h>

#include "threads_started_windows.hpp"

namespace zeph::testing {
namespace {

DWORD WINAPI wait_for_event(void* event) { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); }

TEST(threads_started, a_new_thread_is_waited_for_until_it_has_started) {
  ASSERT_TRUE(wait_until_threads_started(10000));
  const long before = threads_started();
  const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(release, nullptr);
  for (const bool suspended : {false, true}) {
    const HANDLE thread =
        CreateThread(nullptr, 0, &wait_for_event, release, suspended ? CREATE_SUSPENDED : 0, nullptr);
    ASSERT_NE(thread, nullptr);
    if (suspended) {
      EXPECT_FALSE(wait_until_threads_started(50)) << "a suspended thread counted as started";
      EXPECT_EQ(threads_started(), before);
      EXPECT_NE(ResumeThread(thread), static_cast<DWORD>(-1));
    }
    EXPECT_TRUE(wait_until_threads_started(10000));
    EXPECT_EQ(threads_started(), before + 1) << (suspended ? "resumed" : "running");
    EXPECT_TRUE(SetEvent(release));
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(ResetEvent(release));
    EXPECT_TRUE(wait_until_threads_started(10000));
    EXPECT_EQ(threads_started(), before);
  }
  EXPECT_TRUE(CloseHandle(release));
}

}  // namespace
}  // namespace zeph::testing
