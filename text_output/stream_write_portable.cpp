// Bytes into a C stream through the standard calls alone, for C libraries
// whose streams are opaque (the C run-time of Windows among them).
#include "stream_write.hpp"

namespace zeph {

bool stream_failed(const std::FILE* stream) { return std::ferror(const_cast<std::FILE*>(stream)) != 0; }

bool stream_write(std::FILE* stream, const char* bytes, std::size_t size) {
  if (size == 0) return true;
  return !stream_failed(stream) && std::fwrite(bytes, size, 1, stream) == 1;
}

// An opaque stream has no area to build in.
char* stream_area(std::FILE*, std::size_t) { return nullptr; }

void stream_commit(std::FILE*, char*) {}

bool stream_put(std::FILE* stream, char byte) {
  return !stream_failed(stream) && std::fputc(static_cast<unsigned char>(byte), stream) != EOF;
}

}  // namespace zeph
