// A World exported as a portable folder and imported into another book comes back whole: the
// same World, the same media files byte for byte, with a readable view beside it.
#include <gtest/gtest.h>

#include "model/series/document_copies.hpp"
#include "tests/world/portable/portable_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// A file that does not parse is recorded as a non-fatal failure and answered as an empty World, so
// the calling test runs on to its later checks. The parse error becomes the failure message.
model::World read_world(const fs::path& file) {
  auto world = model::world_from_json_text(read_text(file));
  EXPECT_TRUE(world) << (world ? "" : world.error());
  return world ? *world : model::World{};
}

// The steps build on one another: the export's folder is the import's source, and the import's own
// result is what makes the repeated import at the end stale.
TEST_F(PortableWorldTest, ExportThenImportIntoAnotherBookRoundTripsTheWorld) {
  const auto review = prepare_export(world_file());
  EXPECT_EQ(review["sourceName"].as_string(), "Harbor Saga");
  EXPECT_EQ(review["entities"].as_uint(), 2u);
  EXPECT_EQ(review["assets"].as_uint(), 5u);
  // Pictures that cannot travel are reported but do not block: with one missing file and one
  // external reference, the World can still be exported.
  EXPECT_TRUE(review["canExport"].as_bool());
  // The chart the description shows has no file; the web picture can never travel.
  EXPECT_EQ(json::write_compact(review["missingMedia"]), R"(["chart.png"])");
  // An assertion that stops the test, because the next two lines index the first warning.
  ASSERT_EQ(review["mediaWarnings"].as_array().size(), 1u);
  EXPECT_EQ(review["mediaWarnings"][0]["reference"].as_string(), "https://example.com/a.png");
  EXPECT_EQ(review["mediaWarnings"][0]["reason"].as_string(), "external");
  const std::string folder = review["folder"].as_string();
  EXPECT_EQ(fs::path(folder).parent_path(), book_folder() / "exports");
  // The folder's name is tied to the stamp in the same review, so the test needs no knowledge of
  // the clock.
  EXPECT_EQ(fs::path(folder).filename().string(), review["stamp"].as_string() + "-world");

  const auto result = ok(run_export(world_file(), review));
  // The export must write to the folder the review named, not choose a new one.
  EXPECT_EQ(result["folder"].as_string(), folder);
  EXPECT_EQ(result["images"].as_uint(), 5u);
  const auto tree = folder_tree(folder);
  // Keys of the tree are paths relative to the exported folder, while media names are relative to
  // the World's media folder, hence the "world/" prefix.
  for (const auto& [name, bytes] : media()) EXPECT_EQ(tree.at("world/" + name), bytes) << name;
  EXPECT_TRUE(tree.contains("README.md"));
  // The tree holds "<folder>" in place of bytes for a directory, so this checks that "entities" is
  // a directory and not a file.
  EXPECT_EQ(tree.at("entities"), "<folder>");
  std::size_t pages = 0;
  // Each test adds 0 or 1. The prefix keeps the top-level README.md out of the count, leaving one
  // page for each of the two reviewed entities.
  for (const auto& [path, bytes] : tree) pages += path.starts_with("entities/") && path.ends_with(".md");
  EXPECT_EQ(pages, 2u);
  model::World copied = read_world(fs::path(folder) / "world.json");
  EXPECT_EQ(copied.schema_version, 37u);
  // The export writes version 37 into its copy. It is checked above and then cleared, so that the
  // comparison is about the rest of the World.
  copied.schema_version = std::nullopt;
  EXPECT_TRUE(model::world_eq(copied, read_world(world_file())));
  // Nothing of the staging folder is left.
  for (const auto& entry : fs::directory_iterator(book_folder() / "exports"))
    EXPECT_EQ(entry.path().string(), folder);

  const fs::path destination = destination_world();
  const auto import_review = ok(prepare_import(folder, destination));
  EXPECT_EQ(import_review["sourceName"].as_string(), "Harbor Saga");
  EXPECT_EQ(import_review["destinationName"].as_string(), "Old World");
  EXPECT_EQ(import_review["assets"].as_uint(), 5u);
  // All five files count as added, since the destination has none of them yet; the review at the
  // end of this test shows the opposite case.
  EXPECT_EQ(import_review["addedAssets"].as_uint(), 5u);
  EXPECT_EQ(import_review["targetSchemaVersion"].as_uint(), 37u);
  EXPECT_TRUE(import_review["canImport"].as_bool());
  EXPECT_FALSE(import_review.find("portable"));

  // The revision from the review goes back with the import, which is how a change made in between
  // is noticed.
  const auto imported = ok(run_import(folder, destination, import_review["revision"].as_string()));
  EXPECT_EQ(imported["id"].as_string(), "w1");
  model::World original = read_world(world_file());
  model::World restored = read_world(destination);
  // Here the original takes over the restored version instead of clearing it, because the restored
  // value itself is still checked below.
  original.schema_version = restored.schema_version;
  EXPECT_TRUE(model::world_eq(original, restored));
  EXPECT_EQ(restored.schema_version, 37u);
  const auto restored_tree = folder_tree(destination.parent_path() / "world");
  for (const auto& [name, bytes] : media()) EXPECT_EQ(restored_tree.at(name), bytes) << name;
  EXPECT_FALSE(fs::exists(destination.parent_path() / ".world-import-transaction"));

  // The same review again: the destination has changed since.
  EXPECT_EQ(error(run_import(folder, destination, import_review["revision"].as_string())),
            "The source or destination changed after review. Review the import again.");
  // A fresh review of the same pair is accepted again. The first import put the five files in
  // place, so they now count as replaced instead of added.
  EXPECT_EQ(ok(prepare_import(folder, destination))["replacedAssets"].as_uint(), 5u);
}

// Both reviews reach the front end as compact text with every key in its written order; an
// absent source schema version is written as null and a portable folder has no source details.
TEST_F(PortableWorldTest, TheReviewsAreAnsweredCompactInTheirKeyOrder) {
  // The raw answer is kept, not just its parsed form, because the order of keys and the absence of
  // spaces can only be judged on the text.
  const auto answer = call("world_prepare_portable_export", export_args(world_file()));
  ASSERT_TRUE(answer) << answer.error();
  const auto review = *json::parse(*answer);
  // Values that vary between runs, such as the stamp, revision, folder and byte sizes, are taken
  // from the answer itself. For those only place and notation are checked; everything else is
  // compared with fixed text.
  EXPECT_EQ(*answer, R"({"stamp":)" + quoted(review["stamp"].as_string()) + R"(,"revision":)" +
                         quoted(review["revision"].as_string()) + R"(,"folder":)" +
                         quoted(review["folder"].as_string()) +
                         R"(,"sourceName":"Harbor Saga","entities":2,"maps":0,"events":0,"boards":0,"assets":5,)"
                         R"("assetBytes":)" + std::to_string(review["assetBytes"].as_uint()) +
                         R"(,"files":)" + std::to_string(review["files"].as_uint()) + R"(,"outputBytes":)" +
                         std::to_string(review["outputBytes"].as_uint()) +
                         R"(,"missingMedia":["chart.png"],)"
                         R"("mediaWarnings":[{"reference":"https://example.com/a.png","reason":"external"}],)"
                         R"("duplicateIds":[],"emptyIds":[],"canExport":true})");

  const fs::path folder = ok(run_export(world_file(), review))["folder"].as_string();
  const fs::path destination = destination_world();
  const auto imported = prepare_import(folder, destination);
  ASSERT_TRUE(imported) << imported.error();
  const auto import_review = *json::parse(*imported);
  // The exported World still refers to chart.png and to the web picture, so the import review
  // lists both again. The source version is 37 because the export wrote it.
  EXPECT_EQ(*imported, R"({"revision":)" + quoted(import_review["revision"].as_string()) +
                           R"(,"sourceName":"Harbor Saga","destinationName":"Old World","schemaVersion":37,)"
                           R"("targetSchemaVersion":37,"entities":2,"maps":0,"events":0,"boards":0,"assets":5,)"
                           R"("assetBytes":)" + std::to_string(import_review["assetBytes"].as_uint()) +
                           R"(,"addedAssets":5,"replacedAssets":0,"missingMedia":["chart.png"],)"
                           R"("mediaWarnings":[{"reference":"https://example.com/a.png","reason":"external"}],)"
                           R"("duplicateIds":[],"emptyIds":[],"unsupportedFields":[],"canImport":true})");
}

// A branch World's export carries the branch record, written like every other object of the
// document: its keys in byte order.
TEST_F(PortableWorldTest, ABranchWorldExportsItsBranchRecordInKeyOrder) {
  auto created = make_branch(book_folder());
  ASSERT_TRUE(created) << created.error();
  const fs::path branch_world = fs::path(created->project_path) / "world.json";
  const auto review = prepare_export(branch_world);
  const fs::path folder = ok(run_export(branch_world, review))["folder"].as_string();
  const std::string written = read_text(folder / "world.json");
  auto parsed = json::parse(written);
  ASSERT_TRUE(parsed) << written;
  // Parsing and writing again must give the same bytes, so the file is exactly in the form
  // write_pretty produces.
  EXPECT_EQ(written, json::write_pretty(*parsed));
  const json::Value& branch = (*parsed)["experimentalBranch"];
  ASSERT_TRUE(branch.is_object()) << written;
  std::vector<std::string> keys;
  for (const auto& [key, value] : branch.as_object()) keys.push_back(key);
  // Byte order puts "baseBookId" before "baseWorldId" because they first differ at "B" and "W";
  // "id" and "name" follow.
  EXPECT_EQ(keys, (std::vector<std::string>{"baseBookId", "baseWorldId", "id", "name"}));
  // Searched in the raw text, so the first key's place and its four-space indent are checked
  // without relying on how a parsed object orders its keys.
  EXPECT_NE(written.find("\"experimentalBranch\": {\n    \"baseBookId\": "), std::string::npos) << written;
  EXPECT_EQ(branch["name"].as_string(), "Try");
}

}  // namespace
}  // namespace sorvel::commands::testing
