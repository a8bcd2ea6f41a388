// A program that uses the installed library, as the README shows.
#include <zeph/zeph.hpp>

int main() {
  zeph::library_guard library;  // start-up now, shutdown (closing files) at the end
  const float value = 34.98715f;
  zeph::put(value);  // default layout: Fore 2, Aft 5, Exp 3
  zeph::new_line();
  zeph::put(value, 2, 3, 0);  // "34.987"
  char cell[8];
  zeph::put(cell, -0.25f, 1, 0);  // right-justified into 8 characters
  zeph::put(std::string_view(cell, sizeof cell));
  try {
    zeph::set_line_length(-1);
  } catch (const zeph::constraint_error& raised) {
    zeph::new_line();
    zeph::put(raised.what());  // "a-textio:1511 explicit raise"
  }
}  // the last line is completed when standard output is closed
