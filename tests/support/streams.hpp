// Streams of the tests' own: memory streams that record each write the C
// library hands them, and that can refuse bytes from a chosen point on.
#pragma once

#include <cstddef>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace zeph::testing {

/// What a recording stream saw, and how much it will accept.
struct stream_log {
  std::string bytes;                // every byte accepted
  std::vector<std::string> writes;  // one entry per write call
  std::size_t accept_limit = std::numeric_limits<std::size_t>::max();
  bool closed = false;
  std::vector<std::string>* shared_journal = nullptr;  // "name:bytes" across streams
  std::string name;
};

/// A stream over `log`, unbuffered unless told otherwise (`buffering` as
/// setvbuf takes it, over `buffer`, which must outlive the stream): so by
/// default every fputc or fwrite becomes one write.
std::FILE* recording_stream(stream_log& log, int buffering = _IONBF, std::span<char> buffer = {});

/// A fully buffered stream whose flushes always fail.
std::FILE* failing_flush_stream();

}  // namespace zeph::testing
