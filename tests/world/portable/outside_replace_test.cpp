// A new book's World replaced whole by an Obsidian vault through the two
// portable import commands: the review, the import, the "pre-import" snapshot, the entries and
// links as the vault mapping gives them, the source kept beside the World; and a hostile
// vault refused with nothing written.
#include <gtest/gtest.h>

#include <set>

#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/archive/zip_fixture.hpp"
#include "tests/support/command_output.hpp"
#include "tests/world/portable/portable_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// Replaces a destination World by an Obsidian vault through the review and import commands, then
// checks entries, links, pictures and the kept source. The helper replace runs both commands in
// order and hands the review's revision to the import; by_name and links turn the written World
// into forms that do not depend on entry order. Two further tests cover sources that must change
// nothing: a vault with a symbolic link is refused by both commands, while a Word document with
// open problems gets a review but no import.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 24);

class OutsideReplaceTest : public PortableWorldTest {
 protected:
  // Reopens the JSON object by dropping its last brace, so the format can be added as a member.
  std::string format_args(const fs::path& source, const fs::path& file, const std::string& format,
                          const std::string& revision = "") {
    std::string args = import_args(source, file, revision);
    args.pop_back();
    return args + R"(,"format":)" + quoted(format) + "}";
  }
  // Reviews and imports; answers the review and the World as written.
  std::pair<json::Value, json::Value> replace(const fs::path& source, const fs::path& file,
                                              const std::string& format) {
    const std::string before = read_text(file);
    auto review = ok(call("world_prepare_portable_import", format_args(source, file, format)));
    EXPECT_TRUE(review["canImport"].as_bool()) << json::write_pretty(review);
    // The review must leave the World's file as it was; the import on the next line is the first
    // step that may change it.
    EXPECT_EQ(read_text(file), before);
    ok(call("world_import_portable", format_args(source, file, format, review["revision"].as_string())));
    const fs::path snapshots = file.parent_path() / "world-snapshots";
    EXPECT_NE(read_text(snapshots / "index.json").find("pre-import"), std::string::npos);
    // The World is read back from disk after the import, so callers check what was written and not
    // what a command answered.
    return {review, *json::parse(read_text(file))};
  }
  static std::map<std::string, json::Value> by_name(const json::Value& world) {
    std::map<std::string, json::Value> out;
    // Of two entries with one name the later wins, so a test must also check the size of the map.
    for (const auto& entity : world["entities"].as_array()) out[entity["name"].as_string()] = entity;
    return out;
  }
  // The links between entries, written in their bodies as [[id|label]], as "from -> to" by name.
  static std::set<std::string> links(const json::Value& world) {
    // Tries each pair of entries and looks for "[[id|" in the body. The bar closes the id, so an
    // id that is the beginning of another does not match it. Being a set, it counts repeated links
    // once.
    std::set<std::string> out;
    for (const auto& from : world["entities"].as_array())
      for (const auto& to : world["entities"].as_array())
        if (from["body"].as_string().find("[[" + to["id"].as_string() + "|") != std::string::npos)
          out.insert(from["name"].as_string() + " -> " + to["name"].as_string());
    return out;
  }
};

TEST_F(OutsideReplaceTest, AVaultReplacesANewBooksWorldWithANoteEntryForEachPathAndItsSourceCopy) {
  const fs::path vault = root() / "Lore";
  fs::create_directories(vault / "People");
  fs::create_directories(vault / ".obsidian");
  write_text(vault / ".obsidian" / "app.json", "{}");
  write_text(vault / "map.png", kPng);
  // The front matter has three properties: kind, aliases and tags. They are reported one by one in
  // the review, and the aliases and tags also reach the entry.
  write_text(
      vault / "People" / "Ann.md",
      "---\nkind: person\naliases: [Annie]\ntags: [crew]\n---\n# Ann\nSails to [[places|the harbor]].\n");
  // One picture and one link resolve, and one of each does not, so the report and the written body
  // can be checked for both outcomes.
  write_text(vault / "places.md",
             "# Harbor\n![The bay](map.png) ![Gone](gone.png)\nHome of [[Ann]]; not [[Nowhere]].\n");
  const fs::path file = destination_world();
  fs::create_directories(file.parent_path() / "world");
  // Put there before the import to show at the end that replacing the World keeps images it
  // already had.
  write_text(file.parent_path() / "world" / "old.png", "kept");

  // The review answers the report first, with its keys in their order.
  const auto answer = call("world_prepare_portable_import", format_args(vault, file, "obsidian"));
  ASSERT_TRUE(answer) << answer.error();
  std::size_t at = 0;
  for (const char* key :
       {"{\"obsidian\":{\"notes\":", "\"excluded\":", "\"unresolvedImages\":", "\"convertedLinks\":",
        "\"properties\":[{\"note\":\"People/"
        "Ann.md\",\"field\":\"kind\",\"action\":\"retained\",\"values\":[]}",
        "\"unresolvedLinks\":[{\"note\":\"places.md\",\"target\":\"Nowhere\",\"reason\":\"missing\"}]}"}) {
    // Each search starts where the last key was found, so a key that comes too early is missed.
    // After a miss the position stays, and one missing key does not fail the ones behind it.
    const std::size_t found = answer->find(key, at);
    EXPECT_NE(found, std::string::npos) << key << " in " << *answer;
    at = found == std::string::npos ? at : found;
  }

  auto [review, world] = replace(vault, file, "obsidian");
  EXPECT_EQ(review["entities"].as_uint(), 2u);
  EXPECT_EQ(review["sourceName"].as_string(), "Lore");
  EXPECT_EQ(review["destinationName"].as_string(), "Old World");
  const json::Value& report = review["obsidian"];
  EXPECT_EQ(json::write_compact(report["notes"]), R"(["People/Ann.md","places.md"])");
  EXPECT_EQ(json::write_compact(report["excluded"]), R"([".obsidian"])");
  // Lists the note that shows gone.png, not the picture's own name.
  EXPECT_EQ(json::write_compact(report["unresolvedImages"]), R"(["places.md"])");
  // [[places|the harbor]] and [[Ann]] are converted; [[Nowhere]] is not counted and goes to
  // unresolvedLinks.
  EXPECT_EQ(report["convertedLinks"].as_uint(), 2u);
  EXPECT_EQ(report["properties"].as_array().size(), 3u);

  const std::string canonical = fs::canonical(vault).string();
  // The id comes from the vault's canonical path, so the test must resolve symbolic links in the
  // temporary folder's path the same way.
  EXPECT_EQ(world["id"].as_string(), "obsidian-" + persistence::content_hash_hex(canonical));
  EXPECT_EQ(world["name"].as_string(), "Lore");
  EXPECT_EQ(world["schemaVersion"].as_uint(), 37u);
  auto entries = by_name(world);
  ASSERT_EQ(entries.size(), 2u) << json::write_pretty(world);
  // The id hashes the path inside the vault with its .md ending, while the entry's name leaves the
  // ending off.
  EXPECT_EQ(entries["People/Ann"]["id"].as_string(),
            "obsidian-" + persistence::content_hash_hex("People/Ann.md"));
  // The note says kind: person, yet the entry is lore. The review reports that property as
  // retained and does not apply it.
  EXPECT_EQ(entries["People/Ann"]["kind"].as_string(), "lore");
  EXPECT_EQ(json::write_compact(entries["People/Ann"]["aliases"]), R"(["Annie"])");
  EXPECT_EQ(json::write_compact(entries["People/Ann"]["tags"]), R"(["crew"])");
  EXPECT_EQ(entries["places"]["kind"].as_string(), "lore");
  EXPECT_NE(entries["places"]["body"].as_string().find("not [[Nowhere]]."), std::string::npos);
  // [[Ann]] gives no folder and still finds People/Ann.md.
  EXPECT_EQ(links(world), (std::set<std::string>{"People/Ann -> places", "places -> People/Ann"}));

  // The vault kept byte for byte beside the World; the picture a note shows is a World picture.
  const fs::path media = file.parent_path() / "world";
  EXPECT_EQ(read_text(media / "obsidian-source" / "People" / "Ann.md"),
            read_text(vault / "People" / "Ann.md"));
  EXPECT_EQ(read_text(media / "obsidian-source" / "map.png"), kPng);
  // An excluded folder is left out of the source copy too, not just of the entries.
  EXPECT_FALSE(fs::exists(media / "obsidian-source" / ".obsidian"));
  const std::string picture = "obsidian-" + persistence::content_hash_hex("map.png") + ".png";
  EXPECT_EQ(read_text(media / picture), kPng);
  // The note's picture link is rewritten to the hashed file name, in angle brackets, and keeps its
  // label.
  EXPECT_NE(entries["places"]["body"].as_string().find("![The bay](<" + picture + ">)"), std::string::npos);
  EXPECT_EQ(read_text(media / "old.png"), "kept");

  // Python reads the written World as JSON with two blanks of indentation.
  EXPECT_EQ(test_support::run_python_script(
                std::string(SORVEL_SOURCE_DIR) + "/tests/world/markdown/judge_pretty_json.py", file.string()),
            "ok\n");
}

TEST_F(OutsideReplaceTest, AVaultWithALinkOutIsRefusedWithNothingWritten) {
  const fs::path vault = root() / "Hostile";
  fs::create_directories(vault);
  write_text(vault / "note.md", "# Note\n");
  write_text(root() / "secret.md", "# Secret\n");
  // The link has a note's name and lies in the vault, but its target is outside. It is not in a
  // hidden folder, which the refusal names as the exception.
  fs::create_symlink(root() / "secret.md", vault / "secret.md");
  const fs::path file = destination_world();
  const auto before = folder_tree(file.parent_path());
  const std::string refusal = "Obsidian vault cannot contain symbolic links outside excluded hidden folders.";
  EXPECT_EQ(error(call("world_prepare_portable_import", format_args(vault, file, "obsidian"))), refusal);
  // The import is called without a successful review, so it has to find the link by itself.
  EXPECT_EQ(error(call("world_import_portable", format_args(vault, file, "obsidian", std::string(64, '0')))),
            refusal);
  EXPECT_EQ(folder_tree(file.parent_path()), before);
}

// A Word document showing a picture from the web, or holding a tracked change: the review lists
// it under "docx" and refuses the import, which then changes nothing.
TEST_F(OutsideReplaceTest, AWordDocumentWithAMissingPictureOrATrackedChangeIsReviewedButNotImported) {
  // Packs the least this test needs of a Word file: the content types, the document and, if there
  // are any, its relations. With empty relations that part is absent, not an empty file.
  const auto word = [](const std::string& body, const std::string& relations) {
    std::vector<archive::testing::FixtureEntry> entries{
        {.name = "[Content_Types].xml",
         .content =
             R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {.name = "word/document.xml",
         .content =
             R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
             body + "</w:body></w:document>"}};
    if (!relations.empty()) entries.push_back({.name = "word/_rels/document.xml.rels", .content = relations});
    return archive::testing::make_zip(entries);
  };
  // The first picture points to a web address through the relation rWeb, and the review lists that
  // id, not the address. The second document has a tracked insertion, listed under "blocked" as
  // "trackedChanges".
  const struct {
    const char* what;
    std::string docx;
    const char* key;
    const char* listed;
  } cases[] = {
      {"a picture from the web",
       word(
           R"(<w:p><w:r><w:drawing><a:blip xmlns:a="u" r:embed="rWeb" xmlns:r="v"/></w:drawing></w:r></w:p>)",
           R"(<Relationships xmlns="r"><Relationship Id="rWeb" Type="x/image" Target="http://example.com/a.png" TargetMode="External"/></Relationships>)"),
       "missingMedia", R"(["rWeb"])"},
      {"a tracked insertion", word("<w:p><w:ins><w:r><w:t>new</w:t></w:r></w:ins></w:p>", ""), "blocked",
       R"(["trackedChanges"])"},
  };
  // One destination serves both cases. That works because neither import may change it, so the one
  // listing stays valid for the second turn.
  const fs::path file = destination_world();
  const auto before = folder_tree(file.parent_path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path docx = root() / "Lore.docx";
    write_text(docx, c.docx);
    auto review = ok(call("world_prepare_portable_import", format_args(docx, file, "docx")));
    EXPECT_EQ(json::write_compact(review["docx"][c.key]), c.listed) << json::write_pretty(review);
    // Uses find, which gives a null pointer for an absent key, so a key present with a null value
    // would fail.
    EXPECT_EQ(review.find("obsidian"), nullptr) << "only the source's own report";
    EXPECT_FALSE(review["canImport"].as_bool());
    // Sends the revision the review has just answered, so the refusal is about the document's
    // content and not about a stale review.
    EXPECT_EQ(
        error(call("world_import_portable", format_args(docx, file, "docx", review["revision"].as_string()))),
        "DOCX contains unresolved media or unsupported editable content. Resolve the listed items before "
        "importing; the source and current World are unchanged.");
    EXPECT_EQ(folder_tree(file.parent_path()), before);
  }
}

}  // namespace
}  // namespace sorvel::commands::testing
