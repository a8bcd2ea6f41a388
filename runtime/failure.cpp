// The failure registry: the full names of the five basic and the eight
// input-output failures, the one raise function, and the report text.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <zeph/failure.hpp>

#include "failure_report.hpp"
#include "faults.hpp"
#include "raise.hpp"

namespace zeph {
namespace {

// Raises the library's named failures as C++ exceptions and formats their report text. A request
// by id is turned into an occurrence, kept per thread while it is being thrown, and dispatched
// through a table to the exception class for that id. The registry, the thrower table and the id
// values share one order, so a new failure has to take the same position in each. Building the
// exception object clears the per-thread mark, which otherwise lets a terminate handler learn what
// was being thrown.
constexpr exception_data make_data(std::string_view name) {
  // The stored length counts the terminating null of the literal: 17 for the 16 characters of
  // CONSTRAINT_ERROR. Only a string literal will do, since the pointer is kept.
  return {static_cast<std::uint32_t>(name.size() + 1), name.data()};
}

// Indexed by failure_id; the input-output failures carry this system's
// module name as the first part of their three-part names.
constexpr std::array<exception_data, 13> registry = {
    make_data("CONSTRAINT_ERROR"),
    make_data("NUMERIC_ERROR"),
    make_data("PROGRAM_ERROR"),
    make_data("STORAGE_ERROR"),
    make_data("TASKING_ERROR"),
    make_data("ZEPH.IO_EXCEPTIONS.STATUS_ERROR"),
    make_data("ZEPH.IO_EXCEPTIONS.MODE_ERROR"),
    make_data("ZEPH.IO_EXCEPTIONS.NAME_ERROR"),
    make_data("ZEPH.IO_EXCEPTIONS.USE_ERROR"),
    make_data("ZEPH.IO_EXCEPTIONS.DEVICE_ERROR"),
    make_data("ZEPH.IO_EXCEPTIONS.END_ERROR"),
    make_data("ZEPH.IO_EXCEPTIONS.DATA_ERROR"),
    make_data("ZEPH.IO_EXCEPTIONS.LAYOUT_ERROR"),
};

template <failure_id Id>
[[noreturn]] void throw_as(const exception_occurrence& occurrence) {
  throw named_failure<Id>(occurrence);
}

using thrower = void (*)(const exception_occurrence&);

template <std::size_t... I>
constexpr std::array<thrower, sizeof...(I)> make_throwers(std::index_sequence<I...>) {
  return {&throw_as<static_cast<failure_id>(I)>...};
}

constexpr auto throwers = make_throwers(std::make_index_sequence<registry.size()>());

// Valid only for a pointer into the registry itself; a copy of an entry elsewhere would give a
// meaningless index.
std::size_t index_of(const exception_data* id) { return static_cast<std::size_t>(id - registry.data()); }

// The failure being thrown on this thread, from `reraise` until its object
// is built; static storage, so that the report needs no allocation.
[[gnu::tls_model("initial-exec")]] thread_local bool raising = false;
[[gnu::tls_model("initial-exec")]] thread_local exception_occurrence being_raised;

}  // namespace

io_failure::~io_failure() = default;

template class named_failure<failure_id::constraint_error>;
template class named_failure<failure_id::numeric_error>;
template class named_failure<failure_id::program_error>;
template class named_failure<failure_id::storage_error>;
template class named_failure<failure_id::tasking_error>;
template class named_failure<failure_id::status_error>;
template class named_failure<failure_id::mode_error>;
template class named_failure<failure_id::name_error>;
template class named_failure<failure_id::use_error>;
template class named_failure<failure_id::device_error>;
template class named_failure<failure_id::end_error>;
template class named_failure<failure_id::data_error>;
template class named_failure<failure_id::layout_error>;

void to_stderr(std::string_view text) {
  for (char c : text) {
    // A character that standard error refuses is lost: the report goes on.
    if (c != '\r') (void)std::fputc(static_cast<unsigned char>(c), stderr);
  }
}

// The text is built in a fixed array on the stack, so a report of exhausted storage asks for no
// heap block here.
void write_failure_report(const exception_occurrence& occurrence) {
  std::array<char, max_failure_text> text;
  const std::size_t length = format_failure(occurrence, text);
  to_stderr("\n");
  to_stderr({text.data(), length});
  to_stderr("\n");
}

// The result points to this thread's static storage, which the next raise on the thread
// overwrites.
const exception_occurrence* take_failure_being_raised() {
  if (!raising) return nullptr;
  raising = false;
  return &being_raised;
}

failure::failure(const exception_occurrence& occurrence) : occurrence_(occurrence) {
  // The object now exists, so the terminate handler must no longer take this failure for one that
  // could not be thrown.
  raising = false;
  const std::size_t length = std::min<std::size_t>(occurrence_.msg_length, max_message_length);
  std::memcpy(what_, occurrence_.msg, length);
  what_[length] = '\0';
}

failure::~failure() { rearm_stack_guard(); }

const exception_data& data_of(failure_id id) { return registry[static_cast<std::size_t>(id)]; }

const char* failure::what() const noexcept { return what_; }

exception_occurrence make_occurrence(failure_id id, std::string_view message) {
  exception_occurrence occurrence;
  occurrence.id = &data_of(id);
  // A message beyond the maximum is cut, not refused.
  occurrence.msg_length = static_cast<std::uint32_t>(std::min(message.size(), max_message_length));
  std::copy_n(message.data(), occurrence.msg_length, occurrence.msg);
  return occurrence;
}

void raise(failure_id id, std::string_view message) { reraise(make_occurrence(id, message)); }

void reraise(const exception_occurrence& occurrence) {
  // Both the copy and the mark come before the throw, because storage for the exception object is
  // sought during it.
  being_raised = occurrence;
  raising = true;
  throwers[index_of(occurrence.id)](occurrence);
  // The table's pointer type does not carry the throwers' noreturn, so the compiler is told here.
  __builtin_unreachable();
}

// No terminator is written; the returned length delimits the text. STORAGE_ERROR with "heap
// exhausted" gives 7 + 13 + 3 + 14 = 37 characters.
std::size_t format_failure(const exception_occurrence& occurrence, std::span<char, max_failure_text> out) {
  std::size_t length = 0;
  auto append = [&](std::string_view text) {
    length =
        static_cast<std::size_t>(std::copy(text.begin(), text.end(), out.begin() + length) - out.begin());
  };
  append("raised ");
  append(occurrence.name());
  if (occurrence.msg_length != 0) {
    append(" : ");
    append(occurrence.message());
  }
  return length;
}

}  // namespace zeph
