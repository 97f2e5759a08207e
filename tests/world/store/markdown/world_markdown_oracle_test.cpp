// The readable Markdown view of a World and the series bible's Markdown export, judged by outside
// readers: PyYAML for the front matter, cmark-gfm and pandoc for the CommonMark.
#include <gtest/gtest.h>

#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/world/store/world_markdown_view.hpp"
#include "tests/support/command_output.hpp"
#include "tests/world/store/markdown/bible_fixture.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// Both tests start from one rich World record, put the produced pages on disk and hand them to a
// Python checker that answers with a JSON object. The assertions read that object: its problems
// list has to be empty, and its counts have to match, so a checker that met no links or pictures
// cannot pass by finding nothing wrong. The view comes from a direct call, while the bible goes
// through the world_export_bible command.
const std::string kSource = SORVEL_SOURCE_DIR;

// EXPECT rather than ASSERT, since a gtest fatal assertion cannot be used in a function that
// returns a value; a failed read is recorded and gives an empty text.
std::string rich_world_text() {
  auto text = persistence::read_file(kSource + "/tests/fixtures/world/markdown/rich-world.json",
                                     persistence::FileKind::Record, persistence::Links::Refuse);
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : std::string();
}

// The arguments arrive as one string, so callers put the quotes round each path. A silent script
// counts as "null", which parses but is no object; the check then fails and callers get an empty
// object to look things up in.
json::Value judged(const std::string& script, const std::string& arguments) {
  const std::string out =
      test_support::run_python_script(kSource + "/tests/world/store/markdown/" + script, arguments);
  auto value = json::parse(out.empty() ? "null" : out);
  EXPECT_TRUE(value && value->is_object()) << out;
  return value && value->is_object() ? *value : json::Value(json::Object{});
}

using MarkdownOracleTest = WorldCommandTest;

TEST_F(MarkdownOracleTest, EveryPageOfTheViewReadsAsFrontMatterAndCommonMarkAndItsLinksLeadToPages) {
  const std::string text = rich_world_text();
  auto world = json::read_record<model::World>(text);
  ASSERT_TRUE(world) << world.error();
  auto view = persistence::write_world_entity_view(*world);
  ASSERT_TRUE(view) << view.error();

  const fs::path folder = root() / "export";
  fs::create_directories(folder / "entities");
  fs::create_directories(folder / "world");
  write_text(folder / "world.json", text);
  for (const char* picture : {"keep.png", "cover.png", "bo.webp"})
    write_text(folder / "world" / picture, "x");
  // The view is keyed by relative path, such as README.md, or entities/ and a page name, so
  // joining the key to the folder gives the finished layout.
  for (const auto& [path, content] : *view) write_text(folder / path, content);

  auto verdict = judged("check_markdown_view.py", "'" + folder.string() + "'");
  EXPECT_EQ(json::write_compact(verdict["problems"]), "[]") << json::write_pretty(verdict);
  // One page for each entity, plus the README.
  EXPECT_EQ(verdict["files"].as_uint(), 1 + world->entities.size());
  EXPECT_GE(verdict["links"].as_uint(), 8u);
  EXPECT_EQ(verdict["images"].as_uint(), 5u);  // the cover and the keep twice each, Bo once
  // A link target without a page is listed apart from the problems, so the one in the fixture does
  // not fail the check above.
  EXPECT_EQ(json::write_compact(verdict["dangling"]), R"(["nobody"])");
}

TEST_F(MarkdownOracleTest, TheExportedBibleReadsBackWithItsHeadingsTextsAndPictures) {
  // The keep is used by s1 and s4 and the map by s2: three uses of two different pictures, which
  // the file and picture counts below rely on.
  const std::string keep = png_picture(40);
  const std::string map = png_picture(200, 6, 2);
  // In the raw strings \r\n and \n stay JSON escapes, so the line breaks appear only once the text
  // is parsed. The bodies hold what Markdown would take for lists, rules, code or HTML; s2 has a
  // picture but a blank body, and s3 has neither.
  const std::string sections =
      std::string("[") +
      R"({"id":"s1","title":"The *Keep* of #1 [North]_","body":"Stone & salt.\r\nSecond line <b>not bold</b>.\n\n1. Not a list\n- nor this\n    nor code\n---\n","illustration":)" +
      illustration_json(keep, "The keep [at dawn]") + "}," +
      R"({"id":"s2","title":"Only a picture","body":"  ","illustration":)" +
      illustration_json(map, "Map | old", 6, 2) + "}," + R"({"id":"s3","title":"Blank","body":" \n\t"},)" +
      R"({"id":"s4","title":"Again the keep","body":"`code` ~strike~ \\ back\\slash ! [[ann|Ann]]","illustration":)" +
      illustration_json(keep, "Keep again") + "}]";
  const std::string bible = R"({"sections":)" + sections + R"(,"horizonLabel":"Book 2: The *Tide*"})";
  std::string text = rich_world_text();
  // Splices the bible in before the last closing brace, as the final member of the World object.
  text.insert(text.rfind('}'), R"(,"bible":)" + bible);
  const fs::path world_folder = root() / "Saga World";
  fs::create_directories(world_folder);
  write_text(world_folder / "world.json", text);
  const fs::path out = root() / "out" / "Bible.md";
  fs::create_directories(out.parent_path());

  // `expected` repeats the bible just stored in the World. The title holds a line feed followed by
  // a hash, which must not start a second heading.
  auto answer =
      call("world_export_bible", R"({"worldFile":)" + quoted((world_folder / "world.json").string()) +
                                     R"(,"expected":)" + bible + R"(,"path":)" + quoted(out.string()) +
                                     R"(,"title":"The Salt *Saga*\n# one","horizonLine":"Read up to"})");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "null");
  // Two sections share one picture file.
  EXPECT_EQ(persistence::testing::folder_names(out.parent_path() / "bible-assets").size(), 2u);

  auto bible_value = json::parse(bible);
  ASSERT_TRUE(bible_value);
  json::Array expected_sections;
  for (const auto& section : (*bible_value)["sections"].as_array()) {
    json::Object one{{"title", section["title"]}, {"body", section["body"]}};
    if (const auto* picture = section.find("illustration")) one.insert_or_assign("image", *picture);
    expected_sections.emplace_back(std::move(one));
  }
  // The horizon joins the request's line and the bible's label with a colon and a space; the title
  // keeps its raw line feed.
  json::Value expected(json::Object{{"title", json::Value(std::string("The Salt *Saga*\n# one"))},
                                    {"horizon", json::Value(std::string("Read up to: Book 2: The *Tide*"))},
                                    {"sections", json::Value(std::move(expected_sections))}});
  write_text(root() / "expected.json", json::write_compact(expected));
  auto verdict =
      judged("check_bible_export.py", "'" + out.string() + "' '" + (root() / "expected.json").string() + "'");
  EXPECT_EQ(json::write_compact(verdict["problems"]), "[]") << json::write_pretty(verdict);
  EXPECT_EQ(verdict["headings"].as_uint(), 4u);  // the title and three sections (the blank one has none)
  EXPECT_EQ(verdict["pictures"].as_uint(), 3u);
}

}  // namespace
}  // namespace sorvel::commands::testing
