// Named failures: the records that name them, the occurrence that describes
// one raised failure, and the C++ types through which callers catch them.
// The library raises every failure it reports through one internal
// function; the one-line report text is formatted only by `format_failure`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string_view>
#include <zeph/api.hpp>

namespace zeph {

enum class failure_id : std::uint8_t {
  constraint_error,
  numeric_error,
  program_error,
  storage_error,
  tasking_error,
  status_error,
  mode_error,
  name_error,
  use_error,
  device_error,
  end_error,
  data_error,
  layout_error,
};

/// The identity of one named failure: its upper-case full name.
struct exception_data {
  std::uint32_t name_length;  // characters of full_name plus its NUL
  const char* full_name;
};

inline constexpr std::size_t max_message_length = 200;

/// One raised failure: which it is and its message (cut to 200 characters).
struct exception_occurrence {
  const exception_data* id = nullptr;
  std::uint32_t msg_length = 0;
  char msg[max_message_length] = {};

  std::string_view message() const { return {msg, msg_length}; }
  /// The failure's full name; empty for an occurrence of no failure.
  std::string_view name() const {
    return id != nullptr ? std::string_view{id->full_name, id->name_length - 1} : std::string_view{};
  }
};

/// The identity record of `id`.
ZEPH_API const exception_data& data_of(failure_id id);

/// Base of every named failure: `catch (const zeph::failure&)` takes them all.
class ZEPH_API failure : public std::exception {
 public:
  explicit failure(const exception_occurrence& occurrence);
  failure(const failure&) = default;
  failure& operator=(const failure&) = default;
  /// Also gives back the room that a caught stack overflow used (see
  /// <zeph/fault_scope.hpp>).
  ~failure() override;
  const exception_occurrence& occurrence() const noexcept { return occurrence_; }
  /// The message, NUL-terminated; built with the object, so any number of
  /// threads may read it.
  const char* what() const noexcept override;

 private:
  exception_occurrence occurrence_;
  char what_[max_message_length + 1] = {};
};

/// Base of the eight input-output failures: catches any one of them.
class ZEPH_API io_failure : public failure {
 public:
  using failure::failure;
  // Defined in the library, so that the class's type information is one
  // object wherever it is used: some C++ run-times (libc++) catch by
  // comparing its address, also across a shared library.
  ~io_failure() override;
};

namespace detail {
constexpr bool is_io(failure_id id) { return id >= failure_id::status_error; }
}  // namespace detail

/// The C++ type of one named failure, for catching exactly that failure.
template <failure_id Id>
class ZEPH_API named_failure final : public std::conditional_t<detail::is_io(Id), io_failure, failure> {
 public:
  using base = std::conditional_t<detail::is_io(Id), io_failure, failure>;
  using base::base;
};

using constraint_error = named_failure<failure_id::constraint_error>;
using numeric_error = named_failure<failure_id::numeric_error>;
using program_error = named_failure<failure_id::program_error>;
using storage_error = named_failure<failure_id::storage_error>;
using tasking_error = named_failure<failure_id::tasking_error>;
using status_error = named_failure<failure_id::status_error>;
using mode_error = named_failure<failure_id::mode_error>;
using name_error = named_failure<failure_id::name_error>;
using use_error = named_failure<failure_id::use_error>;
using device_error = named_failure<failure_id::device_error>;
using end_error = named_failure<failure_id::end_error>;
using data_error = named_failure<failure_id::data_error>;
using layout_error = named_failure<failure_id::layout_error>;

// Each named failure is instantiated in the library alone, for the same
// reason as io_failure's destructor.
extern template class ZEPH_API named_failure<failure_id::constraint_error>;
extern template class ZEPH_API named_failure<failure_id::numeric_error>;
extern template class ZEPH_API named_failure<failure_id::program_error>;
extern template class ZEPH_API named_failure<failure_id::storage_error>;
extern template class ZEPH_API named_failure<failure_id::tasking_error>;
extern template class ZEPH_API named_failure<failure_id::status_error>;
extern template class ZEPH_API named_failure<failure_id::mode_error>;
extern template class ZEPH_API named_failure<failure_id::name_error>;
extern template class ZEPH_API named_failure<failure_id::use_error>;
extern template class ZEPH_API named_failure<failure_id::device_error>;
extern template class ZEPH_API named_failure<failure_id::end_error>;
extern template class ZEPH_API named_failure<failure_id::data_error>;
extern template class ZEPH_API named_failure<failure_id::layout_error>;

/// Builds the occurrence of `id` with `message` (first 200 characters kept).
ZEPH_API exception_occurrence make_occurrence(failure_id id, std::string_view message);

/// Room for the longest "raised NAME : message" text.
inline constexpr std::size_t max_failure_text = 256;

/// Writes "raised NAME" and, when there is a message, " : message";
/// returns the number of characters written.
ZEPH_API std::size_t format_failure(const exception_occurrence& occurrence,
                                    std::span<char, max_failure_text> out);

}  // namespace zeph
