// Named failures: full names, families, message length, the report text.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <zeph/failure.hpp>

#include "expect.hpp"
#include "raise.hpp"

namespace zeph {
namespace {

struct name_case {
  failure_id id;
  const char* full_name;
};

// The first five names stand bare and the other eight carry the ZEPH.IO_EXCEPTIONS prefix; the
// tests compare the whole string, so prefix and capitals both count.
constexpr name_case names[] = {
    {failure_id::constraint_error, "CONSTRAINT_ERROR"},
    {failure_id::numeric_error, "NUMERIC_ERROR"},
    {failure_id::program_error, "PROGRAM_ERROR"},
    {failure_id::storage_error, "STORAGE_ERROR"},
    {failure_id::tasking_error, "TASKING_ERROR"},
    {failure_id::status_error, "ZEPH.IO_EXCEPTIONS.STATUS_ERROR"},
    {failure_id::mode_error, "ZEPH.IO_EXCEPTIONS.MODE_ERROR"},
    {failure_id::name_error, "ZEPH.IO_EXCEPTIONS.NAME_ERROR"},
    {failure_id::use_error, "ZEPH.IO_EXCEPTIONS.USE_ERROR"},
    {failure_id::device_error, "ZEPH.IO_EXCEPTIONS.DEVICE_ERROR"},
    {failure_id::end_error, "ZEPH.IO_EXCEPTIONS.END_ERROR"},
    {failure_id::data_error, "ZEPH.IO_EXCEPTIONS.DATA_ERROR"},
    {failure_id::layout_error, "ZEPH.IO_EXCEPTIONS.LAYOUT_ERROR"},
};

// An occurrence of no failure: nothing to name, nothing to say.
TEST(failure, an_empty_occurrence_has_an_empty_name) {
  const exception_occurrence empty{};
  EXPECT_EQ(empty.name(), "");
  EXPECT_EQ(empty.message(), "");
  // The array starts uninitialised. The text is built from the length format_failure returns, so
  // the check needs no terminator in it.
  std::array<char, max_failure_text> text;
  EXPECT_EQ(std::string(text.data(), format_failure(empty, text)), "raised ");
}

TEST(failure, full_names_and_lengths) {
  for (const auto& c : names) {
    SCOPED_TRACE(c.full_name);
    const exception_data& data = data_of(c.id);
    EXPECT_STREQ(data.full_name, c.full_name);
    // The stored length counts the terminating null: CONSTRAINT_ERROR has 16 characters, so its
    // name_length is 17.
    EXPECT_EQ(data.name_length, std::string(c.full_name).size() + 1);
    testing::expect_raises(c.id, "m", [&] { raise(c.id, "m"); });
  }
}

TEST(failure, caught_by_type_and_family) {
  EXPECT_THROW(raise(failure_id::device_error, "x"), device_error);
  EXPECT_THROW(raise(failure_id::device_error, "x"), io_failure);
  EXPECT_THROW(raise(failure_id::constraint_error, "x"), failure);
  bool io = false;
  // Handlers are tried in order, so io_failure comes before the more general failure; the second
  // clause keeps the expected exception from leaving the test.
  try {
    raise(failure_id::constraint_error, "x");
  } catch (const io_failure&) {
    io = true;
  } catch (const failure&) {
  }
  EXPECT_FALSE(io) << "constraint_error is not an input-output failure";
}

TEST(failure, message_is_cut_to_200_characters) {
  const std::string message(250, 'm');
  try {
    raise(failure_id::program_error, message);
  } catch (const failure& raised) {
    EXPECT_EQ(raised.occurrence().msg_length, 200u);
    // Building the string from what() alone stops at the first null, so this also checks that the
    // text ends right after the 200th character.
    EXPECT_EQ(std::string(raised.what()), message.substr(0, 200));
  }
}

TEST(failure, report_text) {
  std::array<char, max_failure_text> text;
  const auto with = make_occurrence(failure_id::device_error, "s-fileio:1083");
  EXPECT_EQ(std::string(text.data(), format_failure(with, text)),
            "raised ZEPH.IO_EXCEPTIONS.DEVICE_ERROR : s-fileio:1083");
  // With an empty message the " : " separator is left out too, not only the text after it.
  const auto without = make_occurrence(failure_id::program_error, "");
  EXPECT_EQ(std::string(text.data(), format_failure(without, text)), "raised PROGRAM_ERROR");
  // No name in the table is longer than this one. The sum is "raised " (7), the name (31), " : "
  // (3) and the 300-character message cut to 200, 241 in all, which max_failure_text has to hold.
  const auto longest = make_occurrence(failure_id::layout_error, std::string(300, 'x'));
  EXPECT_EQ(format_failure(longest, text), 7 + 31 + 3 + 200u);
}

}  // namespace
}  // namespace zeph
