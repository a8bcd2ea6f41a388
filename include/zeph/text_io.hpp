// Text files: the three standard files, writing characters, strings and
// line terminators with their column, line and page counters, the limits,
// the current output, and text files over streams of the caller's own.
// Every operation without a file argument works on the current output.
#pragma once

#include <cstdio>
#include <string_view>
#include <zeph/afcb.hpp>
#include <zeph/file_io.hpp>

namespace zeph {

/// The C streams under the three standard files.
struct standard_streams {
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

/// The standard files, fixed for the whole run.
text_file standard_input();
text_file standard_output();
text_file standard_error();

/// The file used by every output operation without a file argument.
text_file current_output();
/// Makes an open output file the current output.
void set_output(text_file file);

/// Options for a text file over a stream of the caller's own.
struct stream_options {
  file_mode mode = file_mode::OUT_FILE;
  shared_status_type shared = shared_status_type::NO;
  std::string_view name = "";
};

/// Opens a text file over `stream`, which the file then owns: closing the
/// file closes the stream, unless another open file shares it (sharing YES).
text_file open_text_file(std::FILE* stream, const stream_options& options = {});

/// Closes `file` (completing an unfinished last line) and nulls the reference.
void close(text_file& file);

/// Writes one character; it is not inspected and counts as one column.
void put(text_file file, char item);
void put(char item);
/// Writes a string: in one write on an unbounded line, else by characters.
void put(text_file file, std::string_view item);
void put(std::string_view item);

/// Writes `spacing` line terminators (with page terminators as the page
/// length requires) and returns to column 1.
void new_line(text_file file, positive_count spacing = 1);
void new_line(positive_count spacing = 1);

/// Writes one byte and updates no counter; the caller has checked the file.
int putc(int code, text_file file);

/// Completes the last line of a file being closed.
void terminate_line(text_file file);

/// The counters of an open file.
count col(text_file file);
count col();
count line(text_file file);
count line();
count page(text_file file);
count page();

/// The limits of an open output file; 0 (unbounded) means no limit.
count line_length(text_file file);
count line_length();
count page_length(text_file file);
count page_length();
void set_line_length(text_file file, count to);
void set_line_length(count to);
void set_page_length(text_file file, count to);
void set_page_length(count to);

/// The mode of an open file.
file_mode mode(text_file file);

/// Flushes an open output file's stream.
void flush(text_file file);
void flush();

}  // namespace zeph
