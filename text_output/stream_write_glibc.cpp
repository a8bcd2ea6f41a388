// Bytes into a C stream of the GNU C library, copied straight into the
// stream's write area when the library's own putc would put them there,
// and otherwise handed to the unlocked standard calls: every caller holds
// the stream's lock already (or the process has one thread).
#include <algorithm>
#include <cstddef>

#include "stream_write.hpp"

namespace zeph {
namespace {

// The inline putc of this C library stores a byte at the write pointer
// whenever the write area has room, and the library keeps that area empty
// wherever a byte must take another way (a line-buffered or unbuffered
// stream, one not writing, one that cannot write); so `size` bytes that
// fit are exactly `size` such stores, which is what fwrite and fputc do
// with them. A wide-oriented stream may show room too: only a stream
// already byte-oriented is filled, so the orientation is still set by the
// standard call. The area is the holder of the stream's lock alone.
bool fits(const std::FILE* stream, std::size_t size) {
  // The room first: an unbuffered stream, as a line-buffered one, has none.
  const std::ptrdiff_t room = stream->_IO_write_end - stream->_IO_write_ptr;
  if (room < 0 || size > static_cast<std::size_t>(room)) return false;
  return stream->_mode < 0 && (stream->_flags & _IO_ERR_SEEN) == 0;
}

}  // namespace

bool stream_failed(const std::FILE* stream) { return (stream->_flags & _IO_ERR_SEEN) != 0; }

char* stream_area(std::FILE* stream, std::size_t size) {
  return fits(stream, size) ? stream->_IO_write_ptr : nullptr;
}

void stream_commit(std::FILE* stream, char* end) { stream->_IO_write_ptr = end; }

bool stream_write(std::FILE* stream, const char* bytes, std::size_t size) {
  if (char* area = stream_area(stream, size)) {
    stream_commit(stream, std::copy_n(bytes, size, area));
    return true;
  }
  if (size == 0) return true;
  return !stream_failed(stream) && fwrite_unlocked(bytes, size, 1, stream) == 1;
}

bool stream_put(std::FILE* stream, char byte) {
  if (fits(stream, 1)) {
    *stream->_IO_write_ptr++ = byte;
    return true;
  }
  return !stream_failed(stream) && fputc_unlocked(static_cast<unsigned char>(byte), stream) != EOF;
}

}  // namespace zeph
