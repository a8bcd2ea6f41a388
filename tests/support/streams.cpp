// Recording and refusing streams built on fopencookie.
#include "streams.hpp"

#include <algorithm>

namespace zeph::testing {
namespace {

ssize_t record_write(void* cookie, const char* data, std::size_t size) {
  auto& log = *static_cast<stream_log*>(cookie);
  // The min keeps the unsigned subtraction from wrapping when a test lowers the limit below what
  // is already recorded: limit 0 after one byte leaves room 0.
  const std::size_t room = log.accept_limit - std::min(log.accept_limit, log.bytes.size());
  if (room == 0) return 0;  // a cookie write reports an error as 0, never as -1
  // A write that crosses the limit is cut short: with room for 3, "abcde" records "abc" and
  // returns 3.
  const std::size_t taken = std::min(room, size);
  log.bytes.append(data, taken);
  log.writes.emplace_back(data, taken);
  if (log.shared_journal != nullptr) log.shared_journal->push_back(log.name + ":" + std::string(data, taken));
  return static_cast<ssize_t>(taken);
}

int record_close(void* cookie) {
  static_cast<stream_log*>(cookie)->closed = true;
  return 0;
}

ssize_t refuse_write(void*, const char*, std::size_t) { return 0; }

}  // namespace

std::FILE* recording_stream(stream_log& log, int buffering, std::span<char> buffer) {
  // The stream keeps the address of the log, which must stay in place until fclose has run
  // record_close.
  std::FILE* stream = fopencookie(&log, "w", {nullptr, &record_write, nullptr, &record_close});
  char* const area = buffer.empty() ? nullptr : buffer.data();
  if (stream != nullptr && std::setvbuf(stream, area, buffering, buffer.size()) != 0) return nullptr;
  return stream;
}

std::FILE* failing_flush_stream() {
  // No log is needed here, since refuse_write ignores its cookie.
  return fopencookie(nullptr, "w", {nullptr, &refuse_write, nullptr, nullptr});
}

}  // namespace zeph::testing
