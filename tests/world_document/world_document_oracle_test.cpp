// The stored World fixtures judged by Python's json: the value form is what Python parses, the
// pretty form is Python's own indentation of the same keys in the same order, and the tracked
// reader collects exactly the pointers a walk of the fixture finds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "json/text.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {
namespace {

// Takes the fixture families one by one through a shell pipe to Python and compares text with
// text. The helpers locate a fixture and return what the interpreter prints, and both tests hand
// the same file to the C++ reader and to Python. One family, unknown, carries keys the model does
// not hold, so the two tests treat it apart.
const char* const kFamilies[] = {"minimal",        "entries",    "timeline", "systems", "knowledge",
                                 "reviews",        "theme",      "maps",     "links",   "bible",
                                 "held",           "drawn_maps", "unknown",  "boards",  "rooms",
                                 "world_building", "studio_maps"};

std::string fixture_path(const std::string& family) {
  return std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/world/document/" + family + ".json";
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A failure to start or a nonzero exit comes back as text in place of the output, so a failed
// equality check shows the command.
std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run: " + command;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose waits for the child and gives its exit status, so it comes after the pipe is read to
  // its end.
  if (pclose(pipe) != 0) return "command failed: " + command;
  return out;
}

// The temporary stream tests true when the file can be opened; otherwise the interpreter is looked
// up on the PATH.
std::string python() { return std::ifstream("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

TEST(WorldDocumentOracle, ValueAndPrettyFormsMatchPythonsJson) {
  for (const char* family : kFamilies) {
    SCOPED_TRACE(family);
    const std::string path = fixture_path(family);
    auto world = world_from_json_text(slurp(path));
    ASSERT_TRUE(world.ok()) << world.error();
    const std::string pretty =
        run_command(python() +
                    " -c \"import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1], "
                    "encoding='utf-8')), indent=2, ensure_ascii=False))\" '" +
                    path + "'");
    if (std::string(family) == "unknown") {
      // Its unknown keys are dropped on writing: Python's form of the fixture keeps them.
      EXPECT_NE(world_to_pretty_json(*world), pretty);
      continue;
    }
    EXPECT_EQ(world_to_pretty_json(*world), pretty);
    // The value form has its keys in sorted order, unlike the pretty form, which keeps the order
    // of the fixture. ensure_ascii=False leaves non-ASCII characters as they are instead of
    // escaping them.
    const std::string sorted =
        run_command(python() +
                    " -c \"import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1], "
                    "encoding='utf-8')), sort_keys=True, separators=(',', ':'), ensure_ascii=False))\" '" +
                    path + "'");
    EXPECT_EQ(json::write_compact(write_world(*world)), sorted);
  }
}

TEST(WorldDocumentOracle, TheTrackedReaderCollectsThePointersAWalkFinds) {
  for (const char* family : kFamilies) {
    SCOPED_TRACE(family);
    const std::string path = fixture_path(family);
    const std::string walked = run_command(python() + " '" + SORVEL_SOURCE_DIR +
                                           "/tests/world_document/unknown_key_pointers.py' '" + path + "'");
    auto value = json::parse(slurp(path));
    ASSERT_TRUE(value.ok());
    json::UnknownKeyPointers unknown;
    ASSERT_TRUE(deserialize_world_value_e(*value, unknown).ok());
    std::string collected;
    // The order of the pointers counts as well as the set, with a newline after each, the last
    // included.
    for (const std::string& p : unknown.pointers()) collected += p + "\n";
    EXPECT_EQ(collected, walked);
    if (std::string(family) == "unknown") {
      // Guards against both sides agreeing on too short a list.
      EXPECT_GE(unknown.pointers().size(), 10u);
    }
  }
}

}  // namespace
}  // namespace sorvel::model
