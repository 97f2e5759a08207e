// The stored World fixtures judged by Python's json: the value form is what Python parses, the
// pretty form is Python's own indentation of the same keys in the same order, and the tracked
// reader collects exactly the pointers a walk of the fixture finds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "json/text.hpp"
#include "model/world/reading/world_value_report.hpp"
#include "model/world/world_document.hpp"
#include "tests/world/document/declared_records.hpp"

namespace sorvel::model {
namespace {

const char* const kFamilies[] = {
    "minimal", "entries", "timeline", "systems",        "knowledge",   "reviews",
    "theme",   "maps",    "links",    "bible",          "held",        "drawn_maps",
    "unknown", "boards",  "rooms",    "world_building", "studio_maps", "unknown_boards_maps"};

std::string fixture_path(const std::string& family) {
  return std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/world/document/" + family + ".json";
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run: " + command;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pclose(pipe) != 0) return "command failed: " + command;
  return out;
}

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
    if (std::string(family).find("unknown") != std::string::npos) {
      // Its unknown keys are dropped on writing: Python's form of the fixture keeps them.
      EXPECT_NE(world_to_pretty_json(*world), pretty);
      continue;
    }
    EXPECT_EQ(world_to_pretty_json(*world), pretty);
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
    // Its keys follow no naming convention: the walk by the declared records judges it below.
    if (std::string(family) == "unknown_boards_maps") continue;
    const std::string path = fixture_path(family);
    const std::string walked = run_command(python() + " '" + SORVEL_SOURCE_DIR +
                                           "/tests/world/document/unknown_key_pointers.py' '" + path + "'");
    auto value = json::parse(slurp(path));
    ASSERT_TRUE(value.ok());
    json::UnknownKeyPointers unknown;
    ASSERT_TRUE(deserialize_world_value_e(*value, unknown).ok());
    std::string collected;
    for (const std::string& p : unknown.pointers()) collected += p + "\n";
    EXPECT_EQ(collected, walked);
    if (std::string(family).find("unknown") != std::string::npos) {
      EXPECT_GE(unknown.pointers().size(), 10u);
    }
  }
}

// The declared records, written once for the walks below; one file per process, since the tests
// of this file run side by side.
const std::string& schema_path() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("sorvel-world-declared-records-" + std::to_string(::getpid()) + ".json"))
                              .string();
    std::ofstream(p, std::ios::binary)
        << json::write_compact(testing::declared_records(json::type_ops_v<World>));
    return p;
  }();
  return path;
}

std::string declared_walk(const std::string& family, const char* mode) {
  return run_command(python() + " '" + SORVEL_SOURCE_DIR + "/tests/world/document/declared_keys.py' '" +
                     schema_path() + "' '" + fixture_path(family) + "' " + mode);
}

// The keys a walk by the declared records finds outside them, in every record that skips such
// keys, are exactly the tracked reader's pointers, whatever the keys look like.
TEST(WorldDocumentOracle, TheTrackedReaderReportsTheKeysNoDeclaredRecordHolds) {
  for (const char* family : kFamilies) {
    SCOPED_TRACE(family);
    auto value = json::parse(slurp(fixture_path(family)));
    ASSERT_TRUE(value.ok());
    json::UnknownKeyPointers unknown;
    ASSERT_TRUE(deserialize_world_value_e(*value, unknown).ok());
    std::string collected;
    for (const std::string& p : unknown.pointers()) collected += p + "\n";
    const std::string walked = declared_walk(family, "unknown");
    EXPECT_EQ(collected, walked);
    // The portable import's strict reading names the same keys, the branch identity aside.
    auto strictly_parsed = json::read_strict_json(slurp(fixture_path(family)));
    ASSERT_TRUE(strictly_parsed.ok()) << strictly_parsed.error();
    auto strict = read_world_value(*strictly_parsed);
    ASSERT_TRUE(strict.ok()) << strict.error();
    EXPECT_TRUE(strict->world == *deserialize_world_value_ref(*value));
    std::string portable;
    for (const std::string& p : strict->unrepresented) portable += p + "\n";
    std::string expected_portable = walked;
    if (const std::size_t branch = expected_portable.find("/experimentalBranch\n");
        branch != std::string::npos)
      expected_portable.erase(branch, std::string("/experimentalBranch\n").size());
    EXPECT_EQ(portable, expected_portable);
  }
}

// Every record of a fixture in its positional form, as the walk by the declared positions writes
// it: every road reads the same World as from the keyed form, and writes the stored bytes again.
TEST(WorldDocumentOracle, EveryRecordInItsPositionalFormReadsTheSameWorld) {
  for (const char* family : kFamilies) {
    SCOPED_TRACE(family);
    const std::string stored = slurp(fixture_path(family));
    auto world = world_from_json_text(stored);
    ASSERT_TRUE(world.ok()) << world.error();
    const std::string text = declared_walk(family, "positional");
    // Only what custom rules read (World building, review evidence, floor details) keeps its keys.
    ASSERT_LT(std::count(text.begin(), text.end(), '{'), std::count(stored.begin(), stored.end(), '{'));

    auto from_text = world_from_json_text(text);
    ASSERT_TRUE(from_text.ok()) << from_text.error();
    EXPECT_TRUE(*from_text == *world);
    auto value = json::parse(text);
    ASSERT_TRUE(value.ok()) << value.error();
    auto borrowed = deserialize_world_value_ref(*value);
    ASSERT_TRUE(borrowed.ok()) << borrowed.error();
    EXPECT_TRUE(*borrowed == *world);
    auto owned = deserialize_world_value(json::Value(*value));
    ASSERT_TRUE(owned.ok()) << owned.error();
    EXPECT_TRUE(*owned == *world);
    auto argument = world_command_argument(json::Value(json::Object{{"world", *value}}), "world");
    ASSERT_TRUE(argument.ok()) << argument.error();
    EXPECT_TRUE(*argument == *world);
    json::UnknownKeyPointers unknown;
    auto tracked = deserialize_world_value_e(*value, unknown);
    ASSERT_TRUE(tracked.ok()) << tracked.error();
    EXPECT_TRUE(*tracked == *world);
    EXPECT_TRUE(unknown.pointers().empty()) << unknown.pointers().front();
    if (std::string(family).find("unknown") == std::string::npos) {
      EXPECT_EQ(world_to_pretty_json(*from_text), stored);
    }
  }
}

}  // namespace
}  // namespace sorvel::model
