// Output of real numbers under Fore, Aft and Exp: to a text file, to the
// current output, as a line of its own, right-justified into a string, and
// into a bounded range in the manner of to_chars, for float, double, long
// double and an extended encoding alike. The image goes to the file as one
// item, placed on a line by `check_on_one_line`; where the stream's own
// buffer has room for this image (the bound of its layout and value) and
// the line is unbounded, it is built there, with the same bytes reaching
// the stream at the same points; elsewhere in a buffer of the call.
// Nothing here allocates.
//
// Threads: a put to a file is atomic on that file. Its placement (the
// line check, and the new line it may start), its bytes and, for put_line,
// its line terminator are one step under the file's lock, so items from
// different threads may follow one another on a line but never tear or
// overrun a bounded line, and a put_line's line holds its item alone. The
// forms into a string take no lock and touch nothing shared. The layout defaults below are plain variables:
// change them before other threads use them, or not at all.
#pragma once

#include <charconv>
#include <concepts>
#include <span>
#include <string_view>
#include <zeph/api.hpp>
#include <zeph/image.hpp>
#include <zeph/text_io.hpp>

namespace zeph {

/// The layout defaults, read at the moment of each call that leaves a
/// parameter out, and checked then like a parameter given.
ZEPH_API inline int default_fore = 2;
ZEPH_API inline int default_aft = 5;
ZEPH_API inline int default_exp = 3;

// Every form takes Fore, Aft and Exp as int and checks them before anything
// else: a value outside 0 to 255 raises constraint_error with the message
// "Fore N outside 0 .. 255" (or Aft, Exp), and is never wrapped.
//
// Each type is laid out at its own precision: float and double are widened
// to the extended format exactly; a long double is taken as the extended
// value it holds (rounded to a 64-bit significand, ties to even, where it
// is wider, and exact where it is double); `extended_bits` is taken as it
// is encoded.

/// Writes the image of `item` on `file`.
ZEPH_API void put(text_file file, float item, int fore = default_fore, int aft = default_aft,
                  int exp = default_exp);
ZEPH_API void put(text_file file, double item, int fore = default_fore, int aft = default_aft,
                  int exp = default_exp);
ZEPH_API void put(text_file file, long double item, int fore = default_fore, int aft = default_aft,
                  int exp = default_exp);
ZEPH_API void put(text_file file, extended_bits item, int fore = default_fore, int aft = default_aft,
                  int exp = default_exp);

/// Writes the image of `item` on the current output.
ZEPH_API void put(float item, int fore = default_fore, int aft = default_aft, int exp = default_exp);
ZEPH_API void put(double item, int fore = default_fore, int aft = default_aft, int exp = default_exp);
ZEPH_API void put(long double item, int fore = default_fore, int aft = default_aft, int exp = default_exp);
ZEPH_API void put(extended_bits item, int fore = default_fore, int aft = default_aft, int exp = default_exp);

/// Writes the image of `item` on `file`, or on the current output, placed
/// as put places it, then a line terminator, as one operation.
ZEPH_API void put_line(text_file file, float item, int fore = default_fore, int aft = default_aft,
                       int exp = default_exp);
ZEPH_API void put_line(text_file file, double item, int fore = default_fore, int aft = default_aft,
                       int exp = default_exp);
ZEPH_API void put_line(text_file file, long double item, int fore = default_fore, int aft = default_aft,
                       int exp = default_exp);
ZEPH_API void put_line(text_file file, extended_bits item, int fore = default_fore, int aft = default_aft,
                       int exp = default_exp);
ZEPH_API void put_line(float item, int fore = default_fore, int aft = default_aft, int exp = default_exp);
ZEPH_API void put_line(double item, int fore = default_fore, int aft = default_aft, int exp = default_exp);
ZEPH_API void put_line(long double item, int fore = default_fore, int aft = default_aft,
                       int exp = default_exp);
ZEPH_API void put_line(extended_bits item, int fore = default_fore, int aft = default_aft,
                       int exp = default_exp);

/// Fills all of `target` with the image, right-justified with blanks (no
/// Fore). An image longer than `target` fails with layout_error and leaves
/// `target` unchanged.
ZEPH_API void put(std::span<char> target, float item, int aft = default_aft, int exp = default_exp);
ZEPH_API void put(std::span<char> target, double item, int aft = default_aft, int exp = default_exp);
ZEPH_API void put(std::span<char> target, long double item, int aft = default_aft, int exp = default_exp);
ZEPH_API void put(std::span<char> target, extended_bits item, int aft = default_aft, int exp = default_exp);

/// Writes the image of `item` into [first, last) as std::to_chars does,
/// under Fore, Aft and Exp, and returns the end of the image with errc{}.
/// When the image is longer than the range it returns {last,
/// std::errc::value_too_large} and leaves the range as it was: nothing is
/// ever written outside [first, last). That is the one outcome reported
/// in the result; as in every form here, a Fore, Aft or Exp outside 0 to
/// 255 raises constraint_error ("Fore N outside 0 .. 255"), and an
/// unnormal extended encoding raises constraint_error "s-imgrea:561
/// explicit raise", before anything is written. The image is the one put
/// writes (see set_image_real in image.hpp, the unchecked primitive under
/// it, for room and rounding). Takes no lock and touches nothing shared.
ZEPH_API std::to_chars_result to_image(char* first, char* last, float item, int fore = default_fore,
                                       int aft = default_aft, int exp = default_exp);
ZEPH_API std::to_chars_result to_image(char* first, char* last, double item, int fore = default_fore,
                                       int aft = default_aft, int exp = default_exp);
ZEPH_API std::to_chars_result to_image(char* first, char* last, long double item, int fore = default_fore,
                                       int aft = default_aft, int exp = default_exp);
ZEPH_API std::to_chars_result to_image(char* first, char* last, extended_bits item, int fore = default_fore,
                                       int aft = default_aft, int exp = default_exp);

/// Integers have no real form and do not compile, rather than silently
/// becoming a character or a real: write `put(file, static_cast<char>(n))`
/// for a character, `put(file, static_cast<double>(n))` for a real. `char`
/// keeps its own form on files (text_io.hpp) and has none into a string
/// or a range.
template <std::integral Integer, class... Layout>
requires(!std::same_as<Integer, char>) void put(text_file file, Integer item, Layout... layout) = delete;
template <std::integral Integer, class... Layout>
requires(!std::same_as<Integer, char>) void put(Integer item, Layout... layout) = delete;
template <std::integral Integer, class... Layout>
void put(std::span<char> target, Integer item, Layout... layout) = delete;
template <std::integral Integer, class... Layout>
std::to_chars_result to_image(char* first, char* last, Integer item, Layout... layout) = delete;
template <std::integral Integer, class... Layout>
requires(!std::same_as<Integer, char>) void put_line(text_file file, Integer item, Layout... layout) = delete;
template <std::integral Integer, class... Layout>
requires(!std::same_as<Integer, char>) void put_line(Integer item, Layout... layout) = delete;

/// Places a finished item on `file` by `check_on_one_line`, then writes it.
ZEPH_API void put_item(text_file file, std::string_view item);

/// The placement rule: fails when the line length is bounded and shorter
/// than `length`; starts a new line when the item would pass the line end.
ZEPH_API void check_on_one_line(text_file file, count length);

}  // namespace zeph
