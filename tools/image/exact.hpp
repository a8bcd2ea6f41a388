// The exact decimal value of an extended real: every digit, computed with
// a small big-number of base 10^9 limbs.
#pragma once

#include <string>
#include <zeph/image.hpp>

namespace zeph::tool {

/// Every digit of `value` ("inf", "-inf" and "nan" for the specials).
std::string exact_decimal(extended_bits value);

}  // namespace zeph::tool
