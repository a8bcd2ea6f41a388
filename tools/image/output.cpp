// The pending output and the message line.
#include "output.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <zeph/failure.hpp>

#include "raise.hpp"

namespace zeph::tool {
namespace {

// Collects standard output in one static buffer and builds messages for standard error apart from
// it. A writer asks output_room for space, fills it and calls commit_output; write_output does
// this for ready text, and flush_output empties the buffer. The buffer and its fill count are
// shared by all callers, so room must be committed before it is asked for again.
constexpr std::size_t block = std::size_t{1} << 16;

// The block is written whole when the next write could not fit behind it.
std::array<char, block + max_room> pending;
std::size_t used = 0;

constexpr std::size_t quote_length = 40;

}  // namespace

char* output_room(std::size_t size) {
  // Below block, a request of up to max_room always fits, since the buffer is that much longer.
  if (used + size > pending.size() || used >= block) flush_output();
  return pending.data() + used;
}

void commit_output(std::size_t size) { used += size; }

void write_output(std::string_view text) {
  while (!text.empty()) {
    // 20000 characters go as 8192, 8192 and 3616.
    const std::size_t part = std::min(text.size(), max_room);
    std::memcpy(output_room(part), text.data(), part);
    commit_output(part);
    text.remove_prefix(part);
  }
}

void flush_output() {
  // Reset before the write, so that after a failure no later flush repeats the same bytes.
  const std::size_t size = std::exchange(used, 0);
  if (size != 0 && std::fwrite(pending.data(), 1, size, stdout) != size) {
    raise(failure_id::device_error, std::strerror(write_error(errno)));
  }
  // The C library buffers too, so a refusal may show only here.
  if (std::fflush(stdout) != 0) raise(failure_id::device_error, std::strerror(write_error(errno)));
}

message& message::operator<<(std::string_view text) {
  // size_ stops at 511; the last byte stays unused, so the subtraction cannot wrap.
  const std::size_t part = std::min(text.size(), text_.size() - 1 - size_);
  std::memcpy(text_.data() + size_, text.data(), part);
  size_ += part;
  return *this;
}

message& message::operator<<(long number) {
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "%ld", number);
  return *this << std::string_view(digits, length > 0 ? static_cast<std::size_t>(length) : 0);
}

message& message::operator<<(escaped text) {
  constexpr std::string_view hex = "0123456789abcdef";
  for (const char c : text.text) {
    // A plain char may be negative, which would spoil the comparison and the index into hex.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      const char code[] = {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
      *this << std::string_view(code, sizeof code);
    } else {
      *this << std::string_view(&c, 1);
    }
  }
  return *this;
}

message& message::operator<<(quoted text) {
  *this << "'" << escaped{text.text.substr(0, quote_length)};
  if (text.text.size() > quote_length) *this << "...";
  return *this << "'";
}

void message::send() {
  constexpr std::string_view name = "zeph-image: ";
  std::array<char, name.size() + sizeof text_> line;
  std::memcpy(line.data(), name.data(), name.size());
  std::memcpy(line.data() + name.size(), text_.data(), size_);
  line[name.size() + size_] = '\n';
  (void)std::fwrite(line.data(), 1, name.size() + size_ + 1, stderr);
}

}  // namespace zeph::tool
