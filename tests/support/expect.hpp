// Assertions on named failures: which failure was raised, with which message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <zeph/failure.hpp>

namespace zeph::testing {

/// Runs `action` and checks that it raises `id` with `message`.
template <class Action>
void expect_raises(failure_id id, std::string_view message, Action&& action) {
  try {
    action();
    ADD_FAILURE() << "expected " << data_of(id).full_name << " : " << message << ", nothing raised";
  } catch (const failure& raised) {
    EXPECT_EQ(raised.occurrence().name(), data_of(id).full_name);
    EXPECT_EQ(raised.occurrence().message(), message);
  }
}

}  // namespace zeph::testing
