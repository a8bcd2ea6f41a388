// The translation mode of the process's standard streams. A line ends in
// the single byte 10 on every platform, so where the C library would turn
// it into a carriage return and a line feed, the streams are made binary.
#pragma once

namespace zeph::detail {

/// Puts standard input, output and error into binary mode where the C
/// library has a text mode; does nothing elsewhere.
void make_standard_streams_binary();

}  // namespace zeph::detail
