// Outside judge: the URL parser of the link policy against Node's URL class on inputs taken
// from the URL Standard's own cases (schemes, hosts, IPv4 and IPv6, ports, credentials, dot
// segments, percent-encoding, trimming). Only the schemes the reader keeps are compared in
// full; for the others the scheme (which decides the refusal) and success must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "json/text.hpp"
#include "src/export/world_reader/reader_url.hpp"

namespace sorvel::exporting::world_reader {
namespace {

TEST(ReaderUrls, AgreeWithNodesUrlOnTheStandardsCases) {
  const std::string cases = SORVEL_SOURCE_DIR "/tests/world/reader/tools/url_cases.txt";
  FILE* pipe = ::popen(
      ("node " SORVEL_SOURCE_DIR "/tests/world/reader/tools/judge_urls.js '" + cases + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  ::pclose(pipe);
  auto judged = json::parse(text);
  ASSERT_TRUE(judged) << text;
  std::size_t compared = 0;
  for (const json::Value& verdict : judged->as_array()) {
    const std::string& input = verdict.find("input")->as_string();
    auto ours = parse_absolute_url(input);
    const json::Value* href = verdict.find("href");
    if (href->is_null()) {
      EXPECT_FALSE(ours && (ours->scheme == "http" || ours->scheme == "https" || ours->scheme == "mailto"))
          << input << " is refused by the standard but kept as " << ours->href;
      continue;
    }
    const std::string& scheme = verdict.find("scheme")->as_string();
    ASSERT_TRUE(ours) << input << " should parse as " << href->as_string();
    EXPECT_EQ(ours->scheme, scheme) << input;
    if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "foo") {
      EXPECT_EQ(ours->href, href->as_string()) << input;
      ++compared;
    }
  }
  EXPECT_GT(compared, 40u);
}

}  // namespace
}  // namespace sorvel::exporting::world_reader
