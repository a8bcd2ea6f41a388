// Raising named failures, private to the library: every failure it raises
// is built here, so that each carries its occurrence in one form.
#pragma once

#include <string_view>
#include <zeph/failure.hpp>

namespace zeph {

/// Raises `id` with `message`; the only place where failures are thrown.
[[noreturn]] void raise(failure_id id, std::string_view message);

/// Throws the C++ type that matches an occurrence already built.
[[noreturn]] void reraise(const exception_occurrence& occurrence);

}  // namespace zeph
