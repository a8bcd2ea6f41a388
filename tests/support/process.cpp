// What both platforms' process runners share: reading back the files that
// stood in for a child's standard streams.
#include "process.hpp"

#include <fstream>
#include <sstream>

namespace zeph::testing {

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zeph::testing
