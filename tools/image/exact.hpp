// The exact decimal value of an extended real: every digit, computed with
// a small big-number of base 10^9 limbs.
#pragma once

#include <string>

namespace zeph::tool {

/// Every digit of `value` ("inf", "-inf" and "nan" for the specials).
std::string exact_decimal(long double value);

}  // namespace zeph::tool
