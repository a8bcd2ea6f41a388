// Bytes into a C stream, private to the library: every byte that a text
// file writes goes through these calls, so that a C library whose stream
// buffers may be filled in place can have its own way of taking them, one
// file per C library, always with the effect of the standard calls. The
// stream's own recursive lock is the file's lock.
#pragma once

#include <cstddef>
#include <cstdio>

namespace zeph {

/// Takes and releases the stream's own lock, the one the C library takes
/// in each of its calls on the stream; its holder may take it again.
void stream_lock(std::FILE* stream) noexcept;
void stream_unlock(std::FILE* stream) noexcept;

/// Takes the stream's lock where that needs no wait (it is free, or the
/// caller's already) and returns true; else false, with nothing taken. A
/// platform with no such test takes the lock, waiting, and returns true.
bool stream_try_lock(std::FILE* stream) noexcept;

/// True once the stream has failed: its error indicator is set.
bool stream_failed(const std::FILE* stream);

// The calls below are made by the holder of the stream's lock, or in a
// process that has one thread.

/// Hands `size` bytes to `stream` with the effect of one fwrite of them;
/// false when the stream refuses any, and at once, writing nothing, when
/// the stream has already failed (its error indicator is set). A size of
/// 0 never fails.
bool stream_write(std::FILE* stream, const char* bytes, std::size_t size);

/// Hands one byte to `stream` with the effect of fputc; false when refused
/// or when the stream has already failed.
bool stream_put(std::FILE* stream, char byte);

/// Where up to `size` bytes may be built in place, so that a producer needs
/// no buffer of its own: the next free byte of the stream's buffer when it
/// has room for `size`, the stream has not failed, and a write of them
/// would only store them there; else null (then write through
/// `stream_write`). Bytes stored there are written only by `stream_commit`;
/// until then the stream has not changed.
char* stream_area(std::FILE* stream, std::size_t size);

/// Writes the bytes built in the area from its start to `end`, which is at
/// most `size` bytes past it, as one fwrite of them would.
void stream_commit(std::FILE* stream, char* end);

}  // namespace zeph
