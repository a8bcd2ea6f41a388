// Uses the user's shared library, which carries the library inside it.
#include <cstdio>
#include <string>

std::string user_image(double value);

int main() { return std::printf("%s\n", user_image(34.98715).c_str()) < 0; }
