// The frame around the routine: the calls that the demonstration makes on
// standard output, in order, with the last one made at shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demonstration.hpp"
#include "session.hpp"
#include "streams.hpp"

namespace zeph {
namespace {

TEST(frame, demonstration_makes_ten_writes_on_standard_output) {
  testing::stream_log in, out, err;
  std::vector<std::FILE*> streams = {testing::recording_stream(in), testing::recording_stream(out),
                                     testing::recording_stream(err)};
  {
    testing::library_session session({streams[0], streams[1], streams[2]});
    demonstration();
    EXPECT_EQ(col(standard_output()), 7);
    EXPECT_EQ(line(standard_output()), 5);
    EXPECT_EQ(out.writes.size(), 9u) << "the last terminator waits for shutdown";
    shutdown();
    shutdown();
  }
  EXPECT_EQ(out.writes, (std::vector<std::string>{" 3.49871E+01", "\n", " 3.49871E+01", "\n", " 3.499E+01",
                                                  "\n", " 3.499E+01", "\n", "34.987", "\n"}));
  EXPECT_EQ(err.bytes, "");
  for (std::FILE* stream : streams) std::fclose(stream);
}

}  // namespace
}  // namespace zeph
