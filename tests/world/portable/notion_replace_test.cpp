// A new book's World replaced whole by a Notion export through the two portable import commands:
// the review with the export's report, the World unchanged until the import, then one lore entry
// per page and database, the export kept beside the World and its pictures as World pictures; a
// broken database refused by both commands with nothing written.
#include <gtest/gtest.h>

#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/world/portable/portable_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// Builds a small Notion export on disk, sends it through world_prepare_portable_import and
// world_import_portable, and compares the report and the written World with it. The revision
// answered by the review is handed to the import. The second test breaks the export's CSV and
// expects the same sentence from both commands and an unchanged destination folder.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const std::string kId = "0f3a9c2b4d5e6f708192a3b4c5d6e7f8";

class NotionReplaceTest : public PortableWorldTest {
 protected:
  // Drops the closing brace of the object made by import_args and adds the format as one more
  // member before closing it again. The review is asked for without a revision.
  std::string args(const fs::path& source, const fs::path& file, const std::string& revision = "") {
    std::string out = import_args(source, file, revision);
    out.pop_back();
    return out + R"(,"format":"notion"})";
  }
  fs::path export_folder() {
    const fs::path notion = root() / "Saga Export";
    fs::create_directories(notion / ("Harbor " + kId));
    fs::create_directories(notion / "Ships");
    // The id is part of the file and folder names, and links write the space before it as %20, so
    // the importer has to decode a target before it can find the file.
    write_text(notion / ("Harbor " + kId + ".md"), "# Harbor\nSee [Mill](Harbor%20" + kId +
                                                       "/Mill.md) and ![the quay](Harbor%20" + kId +
                                                       "/quay.png).\n<!-- drafted in Notion -->\n");
    write_text(notion / ("Harbor " + kId) / "Mill.md",
               "A wheel by the [Harbor](../Harbor%20" + kId + ".md).\n");
    // kPng is made with an explicit length of 16 because it holds zero bytes, where a plain C
    // string would end.
    write_text(notion / ("Harbor " + kId) / "quay.png", kPng);
    // Gull's second cell holds a comma, doubled quotes and a line break. The three lines after the
    // header are therefore two rows, as the report says.
    write_text(notion / "Ships.csv",
               "Name,Notes\nGull,\"Fast, light and \"\"lucky\"\"\nsecond line\"\nTern,plain\n");
    write_text(notion / "Ships" / "Gull.md", "# Gull\nA ship of the [list](../Ships.csv).\n");
    write_text(notion / "index.html", "<html></html>");
    return notion;
  }
};

TEST_F(NotionReplaceTest, AnExportReplacesANewBooksWorldAsReviewed) {
  const fs::path notion = export_folder();
  const fs::path file = destination_world();
  const std::string before = read_text(file);

  auto review = ok(call("world_prepare_portable_import", args(notion, file)));
  EXPECT_TRUE(review["canImport"].as_bool()) << json::write_pretty(review);
  EXPECT_EQ(read_text(file), before);
  // Three notes, Harbor, Mill and Gull, and the database Ships. The report's pages list counts the
  // database too, besides naming it under tables.
  EXPECT_EQ(review["entities"].as_uint(), 4u);
  EXPECT_EQ(review["sourceName"].as_string(), "Saga Export");
  const json::Value& report = review["notion"];
  EXPECT_EQ(report["pages"].size(), 4u) << json::write_pretty(report);
  EXPECT_EQ(json::write_compact(report["tables"]),
            R"([{"columns":["Name","Notes"],"duplicateColumns":[],"path":"Ships.csv","rows":2}])");
  EXPECT_EQ(json::write_compact(report["otherFiles"]), R"(["Harbor )" + kId + R"(/quay.png","index.html"])");
  EXPECT_EQ(json::write_compact(report["htmlNotes"]), R"(["Harbor )" + kId + R"(.md"])");
  // Harbor to Mill, Mill to Harbor and Gull to the list; the picture is not counted.
  EXPECT_EQ(report["convertedLinks"].as_uint(), 3u);
  EXPECT_EQ(report["unresolvedLinks"].size(), 0u);

  ok(call("world_import_portable", args(notion, file, review["revision"].as_string())));
  EXPECT_NE(read_text(file.parent_path() / "world-snapshots" / "index.json").find("pre-import"),
            std::string::npos);
  const json::Value world = *json::parse(read_text(file));
  EXPECT_EQ(world["id"].as_string(),
            "notion-" + persistence::content_hash_hex(fs::canonical(notion).string()));
  EXPECT_EQ(world["name"].as_string(), "Saga Export");
  std::map<std::string, json::Value> by_name;
  for (const auto& entity : world["entities"].as_array()) {
    EXPECT_EQ(entity["kind"].as_string(), "lore");
    by_name[entity["name"].as_string()] = entity;
  }
  // Stops here on a wrong count, since by_name[...] would quietly make an empty value for a
  // missing name.
  ASSERT_EQ(by_name.size(), 4u) << json::write_pretty(world);
  // Harbor's file name carries an id, which becomes part of the entry's id; Mill's does not, so
  // its id is read from the result.
  EXPECT_EQ(by_name["Harbor"]["id"].as_string(), "notion-page-" + kId);
  const std::string mill_id = by_name["Mill"]["id"].as_string();
  // Hashes the picture's path inside the export, with a real space and not %20.
  const std::string picture =
      "notion-" + persistence::content_hash_hex("Harbor " + kId + "/quay.png") + ".png";
  EXPECT_EQ(by_name["Harbor"]["body"].as_string(), "# Harbor\nSee [[" + mill_id +
                                                       "|Mill]] and ![the quay](<" + picture +
                                                       ">).\n<!-- drafted in Notion -->\n");
  EXPECT_EQ(by_name["Mill"]["body"].as_string(), "A wheel by the [[notion-page-" + kId + "|Harbor]].\n");
  EXPECT_EQ(by_name["Gull"]["body"].as_string(),
            "# Gull\nA ship of the [[" + by_name["Ships"]["id"].as_string() + "|list]].\n");
  // In a raw string the backslashes are part of the text, so the cells stand in the body as
  // \"Tern\" and \"plain\".
  EXPECT_NE(by_name["Ships"]["body"].as_string().find(R"(| \"Tern\" | \"plain\" |)"), std::string::npos);

  const fs::path media = file.parent_path() / "world";
  EXPECT_EQ(read_text(media / picture), kPng);
  for (const char* path : {"Ships.csv", "index.html", "Ships/Gull.md"})
    EXPECT_EQ(read_text(media / "notion-source" / path), read_text(notion / path)) << path;
  EXPECT_EQ(read_text(media / "notion-source" / ("Harbor " + kId) / "quay.png"), kPng);
}

TEST_F(NotionReplaceTest, ABrokenDatabaseIsRefusedByBothCommandsWithNothingWritten) {
  const fs::path notion = export_folder();
  write_text(notion / "Ships.csv", "Name,Notes\nGull,\"never closed\n");
  const fs::path file = destination_world();
  const auto tree = folder_tree(file.parent_path());
  const std::string refusal = "Notion CSV has invalid quoting or record endings: Ships.csv";
  EXPECT_EQ(error(call("world_prepare_portable_import", args(notion, file))), refusal);
  // No review has succeeded, so a made-up revision is sent; the answer is still about the CSV.
  EXPECT_EQ(error(call("world_import_portable", args(notion, file, std::string(64, '0')))), refusal);
  EXPECT_EQ(folder_tree(file.parent_path()), tree);
}

}  // namespace
}  // namespace sorvel::commands::testing
