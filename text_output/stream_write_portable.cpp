// Bytes into a C stream through the standard calls alone, for C libraries
// whose streams are opaque. Aborts are deferred around the block write.
#include "hooks.hpp"
#include "stream_write.hpp"

namespace zeph {

bool stream_write(std::FILE* stream, const char* bytes, std::size_t size) {
  abort_deferral deferral;
  return size == 0 || std::fwrite(bytes, size, 1, stream) == 1;
}

// An opaque stream has no area to build in.
char* stream_area(std::FILE*, std::size_t) { return nullptr; }

void stream_commit(std::FILE*, char*) {}

bool stream_put(std::FILE* stream, char byte) {
  return std::fputc(static_cast<unsigned char>(byte), stream) != EOF;
}

}  // namespace zeph
