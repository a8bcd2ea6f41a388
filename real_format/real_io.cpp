// Real-number output and item placement: the layout check, the widening
// of each type to the image routine's input, and the forms to a file, to
// the current output, with a line terminator, into a string and into a
// bounded range.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <zeph/failure.hpp>
#include <zeph/real_io.hpp>

#include "afcb.hpp"
#include "extended_format.hpp"
#include "file_io.hpp"
#include "file_lock.hpp"
#include "image_room.hpp"
#include "image_write.hpp"
#include "raise.hpp"
#include "stream_write.hpp"
#include "text_layer.hpp"

namespace zeph {
namespace {

[[noreturn]] void raise_layout(std::string_view name, int value) {
  constexpr std::string_view range = " outside 0 .. 255";
  std::array<char, 48> text;
  auto* end = std::copy(name.begin(), name.end(), text.begin());
  *end++ = ' ';
  end = std::to_chars(end, text.end(), value).ptr;
  end = std::copy(range.begin(), range.end(), end);
  raise(failure_id::constraint_error, {text.data(), static_cast<std::size_t>(end - text.data())});
}

field checked(int value, std::string_view name) {
  if (value < 0 || value > 255) [[unlikely]]
    raise_layout(name, value);
  return static_cast<field>(value);
}

// What the image routine takes for each type: its extended encoding, found
// in integer code (a float and a double exactly, a long double as
// to_extended_bits gives it), so that no item passes through the x87 on its
// way in.
extended_bits widened(float item) { return to_extended_bits(item); }
extended_bits widened(double item) { return to_extended_bits(item); }
extended_bits widened(extended_bits item) { return item; }
// A long double argument is in memory, stored there by the x87: its top
// two bytes are read on their own, as a wider load would wait for that
// store to retire.
extended_bits widened(const long double& item) {
  if constexpr (detail::long_double_is_extended) {
    return detail::encoding_of_argument(item);
  } else {
    return to_extended_bits(item);
  }
}

// The longest image of an exponent form under any parameters.
constexpr std::size_t longest_exponent_image = exponent_image_room(255, 255, 255);

// An item on an unbounded line of a stream with room for its image (and
// its line terminator) is built in the stream's buffer, which is then a
// write of it with no copy and nothing to place. False, with nothing done,
// where that cannot be: the full road then writes, or raises. The caller
// holds the file's lock and has checked the file, so the buffer is its own.
bool put_in_place(text_afcb* record, extended_bits value, field f, field a, field e, bool line) {
  if (record->line_length != unbounded || record->failed) return false;
  if (line && record->page_length != unbounded) return false;
  char* area = stream_area(record->stream, detail::image_room(value, f, a, e) + (line ? 1 : 0));
  if (area == nullptr) return false;
  char* end = area + set_image_real(value, area, 0, f, a, e);
  if (line) {
    *end++ = '\n';
    record->col = 1;
    advance(record->line, 1);
  } else {
    advance(record->col, static_cast<std::size_t>(end - area));
  }
  stream_commit(record->stream, end);
  return true;
}

void put_item_held(text_afcb* record, std::string_view item);

// The full road: the image in a buffer of the call, then placed and
// written. Kept out of line with its own room, so that the exponent forms'
// frame stays small and the in-place road has no buffer to set up.
template <std::size_t room, class Value>
[[gnu::noinline]] void put_through_buffer(text_afcb* record, Value value, field f, field a, field e,
                                          bool line) {
  std::array<char, room> image;
  const std::size_t length = set_image_real(value, image.data(), 0, f, a, e);
  put_item_held(record, {image.data(), length});
  if (line) new_line_held(record, 1);
}

// An unnormal extended encoding has no image, and is refused as an
// argument out of range, before the file is examined; only the extended
// encoding, and a long double that is one, can hold it.
template <class Item>
void check_encoding(extended_bits bits) {
  constexpr bool may_be_unnormal = std::is_same_v<Item, extended_bits> ||
                                   (std::is_same_v<Item, long double> && detail::long_double_is_extended);
  if constexpr (may_be_unnormal) {
    const int exponent_field = bits.sign_exponent & detail::exponent_mask;
    if (exponent_field != 0 && exponent_field != detail::exponent_mask &&
        (bits.significand & detail::integer_bit) == 0)
      raise(failure_id::constraint_error, "s-imgrea:561 explicit raise");
  }
}

// The item on a file whose lock the caller holds and which it has checked.
// The widening, which cannot fail, comes after the lock is taken, so that
// the value is not held across the call that takes it.
template <class Item>
[[gnu::always_inline]] inline void put_real_held(text_afcb* record, Item item, field f, field a, field e,
                                                 bool line) {
  const extended_bits value = widened(item);
  if (put_in_place(record, value, f, a, e, line)) return;
  if (e > 0) {
    put_through_buffer<longest_exponent_image>(record, value, f, a, e, line);
  } else {
    put_through_buffer<max_image_length>(record, value, f, a, e, line);
  }
}

// The layout and the encoding are checked before the file (the range of an
// argument comes first); then one hold of the lock for the placement, the
// bytes and the counters. A file the caller names is checked before its
// lock is taken: an open file's mode and stream never change, and one open
// for writing has a stream, so its lock needs no test of it. The current
// output is resolved and locked as one step, and checked under that lock.
template <class Target, class Item>
void put_to_file(Target target, Item item, int fore, int aft, int exp, bool line = false) {
  const field f = checked(fore, "Fore"), a = checked(aft, "Aft"), e = checked(exp, "Exp");
  check_encoding<Item>(widened(item));
  if constexpr (std::is_same_v<Target, text_afcb*>) {
    check_write_status(target);
    const file_lock lock(target, checked_for_writing);
    put_real_held(target, item, f, a, e, line);
  } else {
    const file_lock lock(target);
    check_write_status(lock.record());
    put_real_held(lock.record(), item, f, a, e, line);
  }
}

// Largest binary exponent magnitude whose values' decimal exponents have
// at most 1, 2 or 3 digits, with a margin of a few binades.
//
// Claim: every image of a normal value of binade b, |b| <= limits[d], has
// an exponent of at most d digits. Proof: the value lies in
// [2^b, 2^(b+1)), so floor(log10) of it lies between floor(b log10 2) and
// floor((b + 1) log10 2); the image's exponent is that, one more where the
// half carries, or one less where a rounded scaling step ends just below a
// power of ten. The bounds of that range, for b = +-limits[d], are checked
// below: 9, -9; 97, -98; 994, -995.
constexpr int binary_exponent_limits[] = {0, 26, 320, 3300};

// floor(e log10 2) through log10 2 x 2^32 = 1292913986.08, truncated: off
// by less than 10^-6 for |e| below 4000, and no e checked here is so near a
// whole number (e log10 2 is 8.13, -7.83, 96.6, -96.3, 993.7, -993.4).
constexpr int floor_log10_of_two_power(int e) {
  return static_cast<int>((std::int64_t{e} * 1292913986) >> 32);
}

constexpr bool exponent_limits_hold() {
  int most = 9;
  for (int d = 1; d <= 3; ++d, most = 10 * most + 9) {
    const int b = binary_exponent_limits[d];
    if (floor_log10_of_two_power(b + 1) + 1 > most || floor_log10_of_two_power(-b) - 1 < -most) return false;
  }
  return true;
}
static_assert(exponent_limits_hold());

// What each Exp (1 to 255) adds to the exponent form after the Aft digits
// (the point, "E", the sign and the exponent's digits), and the binary
// exponent magnitude whose decimal exponent those digits hold: a table, as
// the string forms look it up for every item.
struct exponent_shape {
  int tail;
  int limit;
};

constexpr auto exponent_shapes = [] {
  std::array<exponent_shape, 256> shapes{};
  for (int e = 1; e < 256; ++e) {
    const int digits = std::max(e - 1, 1);
    const int limit = digits < 4 ? binary_exponent_limits[digits] : std::numeric_limits<int>::max() / 2;
    shapes[static_cast<std::size_t>(e)] = {3 + digits, limit};
  }
  return shapes;
}();

// The Fore under which the image of a finite, normal value of binary
// exponent b is exactly `size` characters and is the Fore 1 image after
// blanks, or 0 where that is not known from b: an exponent that may need
// more digits than Exp gives, an integral part that may not fit, or a Fore
// beyond 255. The exponent form after the point is the point, Aft digits
// (at least one), "E", the sign and its digits; Fore holds the sign and
// first digit. A fixed integral part of a value below 2^(b+1) has at most
// floor((b + 1) log10 2) + 1 digits and a sign; one more digit covers the
// rounding.
[[gnu::always_inline]] inline int justified_fore(int b, std::size_t size, field a, field e) {
  const int digits_after = std::max<int>(a, 1);
  int tail = 1 + digits_after, least = 2;
  if (e > 0) {
    const exponent_shape shape = exponent_shapes[e];
    // |b| beyond the limit, as one unsigned comparison.
    if (static_cast<unsigned>(b + shape.limit) > 2u * static_cast<unsigned>(shape.limit)) return 0;
    tail = digits_after + shape.tail;
  } else {
    if (b > 400) return 0;
    // Three below 1 too, so that no branch follows the magnitude; 0.30103
    // is above log10 2.
    least = (std::max(b, -1) + 1) * 30103 / 100000 + 3;
  }
  if (size > 255 + static_cast<std::size_t>(tail)) return 0;
  const int fore = static_cast<int>(size) - tail;
  return fore >= least ? fore : 0;
}

// The same from the encoding, 0 for zeros, denormals, specials and
// unnormals; a float's binary exponent comes from its own field.
[[gnu::always_inline]] inline int justified_fore(extended_bits bits, std::size_t size, field a, field e) {
  const int exponent_field = bits.sign_exponent & detail::exponent_mask;
  if (exponent_field == 0 || exponent_field == detail::exponent_mask ||
      (bits.significand & detail::integer_bit) == 0)
    return 0;
  return justified_fore(exponent_field - detail::exponent_bias, size, a, e);
}
[[gnu::always_inline]] inline int justified_fore(float item, std::size_t size, field a, field e) {
  const auto bits = std::bit_cast<std::uint32_t>(item);
  if (!detail::normal_single(bits)) return 0;
  return justified_fore(detail::single_exponent_field(bits) - detail::single_bias, size, a, e);
}

// The image right-justified in the target: built there under the Fore that
// fills it where that is known, else after a run of blanks as long as the
// shortest targets, which then take the target's last bytes in one short
// copy; longer ones are filled, then copied to.
constexpr std::size_t short_target = 64;
constexpr auto blank_run = [] {
  std::array<char, short_target> blanks{};
  blanks.fill(' ');
  return blanks;
}();

template <std::size_t room, class Value>
[[gnu::noinline]] void put_through_copy(std::span<char> target, Value value, field a, field e) {
  std::array<char, short_target + room> image;
  std::memcpy(image.data(), blank_run.data(), short_target);
  const std::size_t end = set_image_real(widened(value), image.data(), short_target, 1, a, e);
  const std::size_t length = end - short_target;
  if (length > target.size()) raise(failure_id::layout_error, "a-tiflau:215");
  if (target.size() <= short_target)
    return detail::copy_short(target.data(), image.data() + end - target.size(), target.size());
  const std::size_t blanks = target.size() - length;
  std::fill_n(target.begin(), blanks, ' ');
  std::copy_n(image.begin() + short_target, length, target.begin() + static_cast<std::ptrdiff_t>(blanks));
}

template <std::size_t room, class Item>
[[gnu::always_inline]] inline void put_into(std::span<char> target, Item item, field a, field e) {
  const int fore = justified_fore(item, target.size(), a, e);
  if (fore == 0) return put_through_copy<room>(target, item, a, e);
  set_image_real(widened(item), target.data(), 0, static_cast<field>(fore), a, e);
}

// A float goes as it comes, so that its Fore is decided from its own bits,
// and is widened only for the image: past the Fore's test that it is
// normal, its widening is a few shifts, and the extended entry takes the
// request as one word where the single's entry packs it from three bytes.
// Every other item is widened once, for both the Fore and the image.
template <class Item>
void put_to_string(std::span<char> target, Item item, int aft, int exp) {
  const field a = checked(aft, "Aft"), e = checked(exp, "Exp");
  const auto value = [item] {
    if constexpr (std::is_same_v<Item, float>) {
      return item;
    } else {
      return widened(item);
    }
  }();
  if (e > 0) {
    put_into<longest_exponent_image>(target, value, a, e);
  } else {
    put_into<max_image_length>(target, value, a, e);
  }
}

// Built in place where the range holds any image of the layout, else in a
// buffer of the call and copied only if it fits, so that a short range is
// never written at all.
template <class Item>
std::to_chars_result bounded_image(char* first, char* last, Item item, int fore, int aft, int exp) {
  const field f = checked(fore, "Fore"), a = checked(aft, "Aft"), e = checked(exp, "Exp");
  const std::size_t room = last > first ? static_cast<std::size_t>(last - first) : 0;
  if (room >= (e > 0 ? exponent_image_room(f, a, e) : max_image_length))
    return {first + set_image_real(widened(item), first, 0, f, a, e), std::errc{}};
  std::array<char, max_image_length> image;
  const std::size_t length = set_image_real(widened(item), image.data(), 0, f, a, e);
  if (length > room) return {last, std::errc::value_too_large};
  std::memcpy(first, image.data(), length);
  return {first + length, std::errc{}};
}

// The placement rule, under the caller's hold of the lock.
void place_on_one_line(text_afcb* record, count length) {
  const count limit = record->line_length;
  if (limit == unbounded) return;
  if (length > limit) raise(failure_id::layout_error, "a-tigeau:83");
  // In 64 bits: a column near the top of the range must not wrap.
  if (std::int64_t{record->col} + length > std::int64_t{limit} + 1) new_line_held(record, 1);
}

// Placement and bytes under the caller's hold of the file's lock and its
// check of the status: another thread's item can come before or after
// this one, never between the check and it. A string longer than any line
// is placed as the longest one, so that its length never wraps negative.
void put_item_held(text_afcb* record, std::string_view item) {
  constexpr auto longest = static_cast<std::size_t>(std::numeric_limits<count>::max());
  place_on_one_line(record, static_cast<count>(std::min(item.size(), longest)));
  put_held(record, item);
}

}  // namespace

void put(text_file file, float item, int fore, int aft, int exp) {
  put_to_file(record_of(file), item, fore, aft, exp);
}
void put(text_file file, double item, int fore, int aft, int exp) {
  put_to_file(record_of(file), item, fore, aft, exp);
}
void put(text_file file, long double item, int fore, int aft, int exp) {
  put_to_file(record_of(file), item, fore, aft, exp);
}
void put(text_file file, extended_bits item, int fore, int aft, int exp) {
  put_to_file(record_of(file), item, fore, aft, exp);
}

void put(float item, int fore, int aft, int exp) { put_to_file(current_output_file, item, fore, aft, exp); }
void put(double item, int fore, int aft, int exp) { put_to_file(current_output_file, item, fore, aft, exp); }
void put(long double item, int fore, int aft, int exp) {
  put_to_file(current_output_file, item, fore, aft, exp);
}
void put(extended_bits item, int fore, int aft, int exp) {
  put_to_file(current_output_file, item, fore, aft, exp);
}

void put_line(text_file file, float item, int fore, int aft, int exp) {
  put_to_file(record_of(file), item, fore, aft, exp, true);
}
void put_line(text_file file, double item, int fore, int aft, int exp) {
  put_to_file(record_of(file), item, fore, aft, exp, true);
}
void put_line(text_file file, long double item, int fore, int aft, int exp) {
  put_to_file(record_of(file), item, fore, aft, exp, true);
}
void put_line(text_file file, extended_bits item, int fore, int aft, int exp) {
  put_to_file(record_of(file), item, fore, aft, exp, true);
}

void put_line(float item, int fore, int aft, int exp) {
  put_to_file(current_output_file, item, fore, aft, exp, true);
}
void put_line(double item, int fore, int aft, int exp) {
  put_to_file(current_output_file, item, fore, aft, exp, true);
}
void put_line(long double item, int fore, int aft, int exp) {
  put_to_file(current_output_file, item, fore, aft, exp, true);
}
void put_line(extended_bits item, int fore, int aft, int exp) {
  put_to_file(current_output_file, item, fore, aft, exp, true);
}

void put(std::span<char> target, float item, int aft, int exp) { put_to_string(target, item, aft, exp); }
void put(std::span<char> target, double item, int aft, int exp) { put_to_string(target, item, aft, exp); }
void put(std::span<char> target, long double item, int aft, int exp) {
  put_to_string(target, item, aft, exp);
}
void put(std::span<char> target, extended_bits item, int aft, int exp) {
  put_to_string(target, item, aft, exp);
}

std::to_chars_result to_image(char* first, char* last, float item, int fore, int aft, int exp) {
  return bounded_image(first, last, item, fore, aft, exp);
}
std::to_chars_result to_image(char* first, char* last, double item, int fore, int aft, int exp) {
  return bounded_image(first, last, item, fore, aft, exp);
}
std::to_chars_result to_image(char* first, char* last, long double item, int fore, int aft, int exp) {
  return bounded_image(first, last, item, fore, aft, exp);
}
std::to_chars_result to_image(char* first, char* last, extended_bits item, int fore, int aft, int exp) {
  return bounded_image(first, last, item, fore, aft, exp);
}

void put_item(text_file file, std::string_view item) {
  const file_lock lock(record_of(file));
  check_write_status(lock.record());
  put_item_held(lock.record(), item);
}

void check_on_one_line(text_file file, count length) {
  const file_lock lock(record_of(file));
  check_write_status(lock.record());
  place_on_one_line(lock.record(), length);
}

}  // namespace zeph
