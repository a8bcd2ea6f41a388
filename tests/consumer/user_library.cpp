// A user's shared library with the library's archive linked into it: the
// archive's objects are position-independent, and only the library's
// marked entries join the exports of the user's own.
#include <string>
#include <zeph/zeph.hpp>

__attribute__((visibility("default"))) std::string user_image(double value) {
  char text[32];
  const auto result = zeph::to_image(text, text + sizeof text, value, 2, 3, 0);
  return {text, result.ptr};
}
