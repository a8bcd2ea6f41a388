// The tests' entry on Windows: GoogleTest's run, then a wait until every
// thread of the process has finished starting. GoogleTest starts a thread
// that watches each thread that first uses its thread-local state (a trace,
// a skip, a failure), and wine's 32-bit loader dies of SIGSEGV when the
// process ends while a thread is still in its start-up, before the loader
// ran its attach callbacks; under load a test ending a few milliseconds
// after such a start dies at exit.
#include <gtest/gtest.h>
#include <windows.h>
// The thread list's header needs the types of <windows.h> first.
#include <tlhelp32.h>

#include <atomic>

#include "threads_started_windows.hpp"

namespace zeph::testing {
namespace {

std::atomic<long> started{0};

void NTAPI on_thread_event(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) started.fetch_add(1);
  if (reason == DLL_THREAD_DETACH) started.fetch_sub(1);
}

// The loader calls the executable's TLS callbacks in each new thread once
// that thread is set up, before its start routine; the C run-time's table
// runs from .CRT$XLA to .CRT$XLZ.
[[gnu::section(".CRT$XLB"), gnu::used]] PIMAGE_TLS_CALLBACK thread_event_callback = &on_thread_event;

// The threads of this process in the system's list, which holds a thread
// from its creation on, still starting or not; -1 when it cannot be read.
long threads_of_process() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  const DWORD process = GetCurrentProcessId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  long count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process) ++count;
  }
  (void)CloseHandle(snapshot);  // a handle left open costs nothing at exit
  return count;
}

}  // namespace

long threads_started() { return started.load(); }

// The count of started threads is read before the list: a thread that
// starts in between is counted as still starting, and waited for once more.
// One reading of the list takes about 9 ms under wine.
bool wait_until_threads_started(unsigned max_ms) {
  const ULONGLONG begin = GetTickCount64();
  for (;;) {
    const long ready = 1 + started.load();  // the main thread started before main
    const long threads = threads_of_process();
    if (threads >= 0 && threads <= ready) return true;
    if (threads < 0 || GetTickCount64() - begin >= max_ms) return false;
    Sleep(1);
  }
}

}  // namespace zeph::testing

// A thread still starting after ten seconds is not waited for: the process
// ends, and if wine dies of it the test shows the signal.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  (void)zeph::testing::wait_until_threads_started(10000);
  return status;
}
