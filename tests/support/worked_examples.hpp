// The worked examples of the image routine: values from their exact bits,
// layouts and the images they must give. Shared by the library's tests and
// the command-line tool's.
#pragma once

#include <vector>

#include "values.hpp"

namespace zeph::testing {

struct example {
  extended_bits value;
  // Fore is a minimum width that counts the sign or leading blank: 34.987 in exponent form starts
  // "3." at fore 0 and " 3." at fore 2. An aft of 0 still gives one decimal. Exp counts the
  // exponent's sign, so 3 gives E+01, and 0 leaves the exponent out.
  int fore, aft, exp;
  // Infinity and NaN are padded with asterisks to fore + 1 + aft, plus 1 + exp when exp is not 0:
  // the layout 2, 5, 3 makes 12 characters. A narrower layout does not cut them, so NaN at 0, 0, 0
  // stays whole.
  const char* image;
};

inline const std::vector<example>& worked_examples() {
  const extended_bits a = single(0x420BF2D7);  // 34.987148284912109375
  // About 9.9999: two decimals carry it to 10.00, or to 1.00E+01, while four leave it below ten.
  const extended_bits near_ten = single(0x411FFF97);
  const extended_bits near_1e20 = single(0x60AD78EC);
  const extended_bits near_1e_5 = single(0x3727C5AC);
  const extended_bits largest_single = single(0x7F7FFFFF);
  // Digits stop after 18 significant ones and zeros follow, and an exact tie rounds away from
  // zero: 0.25 to one decimal gives 0.3. Being static, the table outlives the call that returns a
  // reference to it.
  static const std::vector<example> examples = {
      {a, 2, 5, 3, " 3.49871E+01"},
      {a, 2, 3, 3, " 3.499E+01"},
      {a, 2, 3, 0, "34.987"},
      {a, 2, 0, 3, " 3.5E+01"},
      {a, 2, 0, 0, "35.0"},
      {a, 3, 0, 0, " 35.0"},
      {a, 6, 2, 0, "    34.99"},
      {a, 0, 5, 3, "3.49871E+01"},
      {a, 1, 1, 1, "3.5E+1"},
      {a, 2, 16, 0, "34.9871482849121094"},
      {a, 2, 17, 0, "34.98714828491210940"},
      {a, 2, 20, 0, "34.98714828491210940000"},
      {a, 2, 17, 3, " 3.49871482849121094E+01"},
      {a, 2, 20, 3, " 3.49871482849121094000E+01"},
      {negated(a), 2, 5, 3, "-3.49871E+01"},
      {negated(a), 2, 3, 0, "-34.987"},
      {negated(a), 4, 3, 0, " -34.987"},
      {zero, 2, 5, 3, " 0.00000E+00"},
      {zero, 2, 3, 0, " 0.000"},
      {zero, 2, 5, 1, " 0.00000E+0"},
      {zero, 0, 0, 0, "0.0"},
      {negative_zero, 2, 5, 3, "-0.00000E+00"},
      {near_ten, 2, 2, 3, " 1.00E+01"},
      {near_ten, 2, 2, 0, "10.00"},
      {near_ten, 2, 4, 0, " 9.9999"},
      {near_1e20, 2, 3, 0, "100000002004087734000.000"},
      {near_1e20, 2, 3, 1, " 1.000E+20"},
      {near_1e_5, 2, 3, 3, " 1.000E-05"},
      {near_1e_5, 2, 3, 0, " 0.000"},
      {near_1e_5, 2, 8, 0, " 0.00001000"},
      {single(0xB8D1B717), 2, 2, 0, "-0.00"},
      {single(0x3E800000), 2, 1, 0, " 0.3"},
      {single(0xBE800000), 2, 1, 0, "-0.3"},
      {largest_single, 2, 5, 3, " 3.40282E+38"},
      {largest_single, 2, 1, 0, "340282346638528860000000000000000000000.0"},
      {extended(16388, 0x9C39573F777538A0), 2, 17, 3, " 3.90559968868886293E+01"},
      {infinity, 2, 5, 3, "+Inf********"},
      {infinity, 3, 0, 0, "+Inf"},
      {negated(infinity), 2, 5, 0, "-Inf****"},
      {quiet_nan, 2, 5, 3, "NaN*********"},
      {quiet_nan, 0, 0, 0, "NaN"},
  };
  return examples;
}

}  // namespace zeph::testing
