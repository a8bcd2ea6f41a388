// A program that uses the library as the README shows, built with
// -Wconversion: layout parameters are plain int variables.
#include <zeph/zeph.hpp>

int main() {
  zeph::library_guard library;  // start-up now, shutdown (closing files) at the end
  const float value = 34.98715f;
  zeph::put(value);  // default layout: Fore 2, Aft 5, Exp 3
  zeph::new_line();
  int fore = 2, aft = 3, exp = 0;
  zeph::put(value, fore, aft, exp);  // "34.987"
  char cell[8];
  zeph::put(cell, -0.25, 1, exp);  // right-justified into 8 characters
  zeph::put(std::string_view(cell, sizeof cell));
  zeph::new_line();
  zeph::put(1.5L, 1, 2, 0);  // the long double form: "1.50"
  try {
    aft = 300;
    zeph::put(value, fore, aft, exp);
  } catch (const zeph::constraint_error& raised) {
    zeph::new_line();
    zeph::put(raised.what());  // "Aft 300 outside 0 .. 255"
  }
}  // the last line is completed when standard output is closed
