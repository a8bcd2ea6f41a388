// What both platforms' process runners share: reading back the files that
// stood in for a child's standard streams.
#include "process.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace zeph::testing {

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void collect_output(process_result& result, const process_options& options, const std::string& in,
                    const std::string& out, const std::string& err) {
  if (options.stdout_path.empty()) {
    result.out = read_whole_file(out);
    std::remove(out.c_str());
  }
  result.err = read_whole_file(err);
  std::remove(in.c_str());
  std::remove(err.c_str());
}

}  // namespace zeph::testing
