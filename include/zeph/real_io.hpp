// Output of real numbers under Fore, Aft and Exp: to a text file, to the
// current output, and right-justified into a string. The image is built in
// a buffer of the call and goes to the file as one item, placed on a line
// by `check_on_one_line`. Nothing here allocates.
#pragma once

#include <span>
#include <string_view>
#include <zeph/image.hpp>
#include <zeph/text_io.hpp>

namespace zeph {

/// The layout defaults, read at the moment of each call that leaves a
/// parameter out.
inline field default_fore = 2;
inline field default_aft = 5;
inline field default_exp = 3;

/// Writes the image of `item` on `file`.
void put(text_file file, float item, field fore = default_fore, field aft = default_aft,
         field exp = default_exp);
/// Writes the image of `item` on the current output.
void put(float item, field fore = default_fore, field aft = default_aft, field exp = default_exp);
/// Fills all of `target` with the image, right-justified with blanks (no
/// Fore). An image longer than `target` fails and leaves it unchanged.
void put(std::span<char> target, float item, field aft = default_aft, field exp = default_exp);

/// The extended forms behind the single-precision ones: an extended item
/// as a long double, or as its encoding.
void put(text_file file, long double item, field fore, field aft, field exp);
void put(text_file file, extended_bits item, field fore, field aft, field exp);
void puts(std::span<char> target, long double item, field aft, field exp);
void puts(std::span<char> target, extended_bits item, field aft, field exp);

/// Places a finished item on `file` by `check_on_one_line`, then writes it.
void put_item(text_file file, std::string_view item);

/// The placement rule: fails when the line length is bounded and shorter
/// than `length`; starts a new line when the item would pass the line end.
void check_on_one_line(text_file file, count length);

}  // namespace zeph
