// Python's json module as an outside judge of the written style files: it must read what we
// write to the same data as the fixture, and its own two-space layout must match ours byte for
// byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/book/book.hpp"
#include "model/style/export_settings.hpp"
#include "model/style/style_profile.hpp"
#include "tests/style/style_test_util.hpp"

namespace sorvel::model {

namespace {

std::string python() { return std::ifstream("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Python's verdict on our written text against the fixture: "same" when it reads both to equal
// data and lays ours out identically.
std::string judge(const std::string& written, const std::string& fixture_path) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("sorvel-style-oracle-" + std::to_string(::getpid()) + ".json");
  std::ofstream(out, std::ios::binary) << written;
  const std::string script =
      "import json,sys\n"
      "ours=open(sys.argv[1],encoding='utf-8').read()\n"
      "fix=json.load(open(sys.argv[2],encoding='utf-8'))\n"
      "data=json.loads(ours)\n"
      "print('same' if data==fix and json.dumps(data,indent=2,ensure_ascii=False)==ours else 'differs')\n";
  const std::string command =
      python() + " -c \"$SORVEL_ORACLE\" '" + out.string() + "' '" + fixture_path + "'";
  ::setenv("SORVEL_ORACLE", script.c_str(), 1);
  std::string verdict;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) verdict += buf;
    ::pclose(pipe);
  }
  std::filesystem::remove(out);
  return verdict;
}

std::string fixture_path(const char* name) {
  return std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/style/" + name;
}

TEST(StyleOracle, PythonReadsAndLaysOutOurFilesAlike) {
  auto styles = json::read_text<StylesFile>(testing::style_fixture("styles.json"));
  ASSERT_TRUE(styles) << styles.error();
  EXPECT_EQ(judge(json::write_pretty(styles.value()), fixture_path("styles.json")), "same\n");

  auto exports = json::read_text<ExportSettings>(testing::style_fixture("export_settings.json"));
  ASSERT_TRUE(exports) << exports.error();
  EXPECT_EQ(judge(json::write_pretty(exports.value()), fixture_path("export_settings.json")), "same\n");

  auto designs = json::read_text<std::vector<ChapterDesign>>(testing::style_fixture("chapter_designs.json"));
  ASSERT_TRUE(designs) << designs.error();
  EXPECT_EQ(judge(json::write_pretty(designs.value()), fixture_path("chapter_designs.json")), "same\n");

  auto book = deserialize_book(testing::style_fixture("combined/book.json"));
  ASSERT_TRUE(book) << book.error();
  EXPECT_EQ(judge(write_book(book.value()), fixture_path("combined/book.json")), "same\n");
}

}  // namespace
}  // namespace sorvel::model
