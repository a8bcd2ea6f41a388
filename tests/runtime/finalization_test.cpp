// The global finalization list: newest first, once per run, and failures
// during finalization turned into program_error after the rest finalized.
#include "finalization.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect.hpp"
#include "raise.hpp"

namespace zeph {
namespace {

std::vector<std::string> journal;

class probe final : public finalizable {
 public:
  // A probe given no message finalizes quietly. An empty message still makes it raise, since only
  // null is tested for.
  probe(std::string name, failure_id id = failure_id::program_error, const char* message = nullptr)
      : name_(std::move(name)), id_(id), message_(message) {}
  void finalize() override {
    // Recorded before the raise, so that a probe that fails still shows its turn in the journal.
    journal.push_back(name_);
    if (message_ != nullptr) raise(id_, message_);
  }

 private:
  std::string name_;
  failure_id id_;
  const char* message_;
};

class finalization : public ::testing::Test {
 protected:
  void SetUp() override {
    journal.clear();
    finalization_start_up();
  }
};

TEST_F(finalization, newest_first_and_only_once) {
  probe oldest("oldest"), newest("newest");
  attach_to_final_list(oldest);
  attach_to_final_list(newest);
  shutdown();
  shutdown();
  EXPECT_EQ(journal, (std::vector<std::string>{"newest", "oldest"}));
  EXPECT_TRUE(runtime_finalized());
}

TEST_F(finalization, failure_finalizes_the_rest_then_raises_program_error) {
  struct row {
    failure_id id;
    const char* message;
    const char* reported;
  };
  // A failure with text has that text reported unchanged; with an empty message the report is
  // expected to carry the failure's full name instead.
  const row rows[] = {
      {failure_id::device_error, "a-textio:1194", "a-textio:1194"},
      {failure_id::constraint_error, "", "exception CONSTRAINT_ERROR raised during finalization"},
      {failure_id::device_error, "", "exception ZEPH.IO_EXCEPTIONS.DEVICE_ERROR raised during finalization"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.reported);
    journal.clear();
    // Each round ends with the list shut down, so the next one starts it up again before attaching
    // its probes.
    finalization_start_up();
    // The middle probe's storage_error must not surface: `failing` is attached last, so it
    // finalizes first, and its message is the one expected in the report.
    probe last("last"), also_failing("also", failure_id::storage_error, "ignored"),
        failing("failing", r.id, r.message);
    attach_to_final_list(last);
    attach_to_final_list(also_failing);
    attach_to_final_list(failing);
    testing::expect_raises(failure_id::program_error, r.reported, [] { shutdown(); });
    EXPECT_EQ(journal, (std::vector<std::string>{"failing", "also", "last"}));
    shutdown();  // a second entry returns at once
    EXPECT_EQ(journal.size(), 3u);
  }
}

}  // namespace
}  // namespace zeph
