// A book's World replaced whole by sources built from the documentation Debian packages ship (an
// Obsidian vault and a Notion export) through the two portable import commands: the review says
// what will change, the import writes exactly that and nothing else, and putting the "pre-import"
// snapshot back gives the old World's bytes.
#include <gtest/gtest.h>

#include <set>

#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/world/markdown/shipped_documentation.hpp"
#include "tests/world/portable/portable_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

class ShippedDocsReplaceTest : public PortableWorldTest {
 protected:
  std::string format_args(const fs::path& source, const fs::path& file, const std::string& format,
                          const std::string& revision = "") {
    std::string args = import_args(source, file, revision);
    args.pop_back();
    return args + R"(,"format":)" + testing::quoted(format) + "}";
  }

  // Reviews and imports `source`, checks the World and its media folder against the review, puts
  // the "pre-import" snapshot back and checks the old bytes. Answers the review and the World
  // as the import wrote it.
  std::pair<json::Value, json::Value> replace_and_restore(const fs::path& source, const std::string& format,
                                                          const std::set<std::string>& entry_ids) {
    // The book's own World, as saved by this version, with its entries and media.
    const fs::path file = world_file();
    json::Value saved = *json::parse(read_text(file));
    saved.as_object().insert_or_assign("schemaVersion", json::Value(std::uint64_t{37}));
    write_text(file, json::write_pretty(saved));
    const fs::path media = file.parent_path() / "world";
    const std::string before = read_text(file);
    const auto media_before = folder_tree(media);

    auto review = ok(call("world_prepare_portable_import", format_args(source, file, format)));
    EXPECT_TRUE(review["canImport"].as_bool()) << json::write_pretty(review);
    EXPECT_EQ(read_text(file), before);
    EXPECT_EQ(folder_tree(media), media_before);
    EXPECT_EQ(review["entities"].as_uint(), entry_ids.size());
    EXPECT_EQ(review["replacedAssets"].as_uint(), 0u);

    ok(call("world_import_portable", format_args(source, file, format, review["revision"].as_string())));
    const json::Value world = *json::parse(read_text(file));
    std::set<std::string> written;
    std::size_t world_links = 0;
    for (const auto& entity : world["entities"].as_array()) {
      written.insert(entity["id"].as_string());
      const std::string& body = entity["body"].as_string();
      for (std::size_t at = body.find("[[" + format + "-"); at != std::string::npos;
           at = body.find("[[" + format + "-", at + 2))
        ++world_links;
    }
    EXPECT_EQ(written, entry_ids);
    EXPECT_EQ(world_links, review[format]["convertedLinks"].as_uint());
    // Only new files beside the old ones, as many as the review said.
    const auto media_after = folder_tree(media);
    std::size_t added = 0;
    for (const auto& [path, bytes] : media_after)
      if (bytes != "<folder>") added += media_before.contains(path) ? 0 : 1;
    for (const auto& [path, bytes] : media_before) EXPECT_EQ(media_after.at(path), bytes) << path;
    EXPECT_EQ(added, review["addedAssets"].as_uint());

    const std::string world_arg = R"("worldFile":)" + testing::quoted(file.string());
    std::string snapshot;
    const json::Value history = ok(call("list_world_snapshots", "{" + world_arg + "}"));
    for (const auto& meta : history.as_array())
      if (meta["reason"].as_string() == "pre-import") snapshot = meta["file"].as_string();
    EXPECT_FALSE(snapshot.empty());
    const std::string name = R"("file":)" + testing::quoted(snapshot);
    auto restore = ok(call("review_world_snapshot_restore", "{" + world_arg + "," + name + "}"));
    ok(call("restore_world_snapshot",
            "{" + world_arg + "," + name + R"(,"expected":)" + json::write_compact(restore) + "}"));
    EXPECT_EQ(read_text(file), before);
    return {review, world};
  }
};

TEST_F(ShippedDocsReplaceTest, AVaultOfShippedDocumentationReplacesTheWorldAsReviewedAndGoesBack) {
  const fs::path vault = root() / "Shipped Docs";
  write_shipped_vault(vault);
  std::set<std::string> ids;
  for (const char* note : {"Libraries/GTK.md", "Libraries/WebP.md", "Tools/Build/ccache.md", "Tools/Git.md"})
    ids.insert("obsidian-" + persistence::content_hash_hex(note));

  auto [review, world] = replace_and_restore(vault, "obsidian", ids);
  const json::Value& report = review["obsidian"];
  EXPECT_EQ(json::write_compact(report["notes"]),
            R"(["Libraries/GTK.md","Libraries/WebP.md","Tools/Build/ccache.md","Tools/Git.md"])");
  EXPECT_EQ(json::write_compact(report["excluded"]), R"([".obsidian"])");
  // Wiki links name notes by path or file name here (aliases only become the entry's aliases):
  // [[GTK]] is a World link, while links to aliases, to headings and the READMEs' links to files
  // the vault lacks stay as written and are listed.
  std::set<std::string> unfound;
  for (const auto& link : report["unresolvedLinks"].as_array())
    unfound.insert(link["note"].as_string() + " -> " + link["target"].as_string() + " " +
                   link["reason"].as_string());
  for (const char* listed : {"Tools/Git.md -> Nowhere missing", "Tools/Git.md -> Compiler Cache missing",
                             "Tools/Git.md -> WebP#Building unsupported",
                             "Tools/Build/ccache.md -> Stupid Content Tracker missing"})
    EXPECT_TRUE(unfound.contains(listed)) << listed << " in " << json::write_pretty(report);
  // The READMEs' badges are web pictures inside links: pictures all the same, and none of the vault.
  EXPECT_EQ(json::write_compact(report["unresolvedImages"]),
            R"(["Libraries/WebP.md","Tools/Build/ccache.md","Tools/Git.md"])");
  const std::string gtk = "obsidian-" + persistence::content_hash_hex("Libraries/GTK.md");
  for (const auto& entity : world["entities"].as_array()) {
    const std::string& id = entity["id"].as_string();
    if (id == "obsidian-" + persistence::content_hash_hex("Libraries/WebP.md")) {
      EXPECT_NE(entity["body"].as_string().find("Part of [[" + gtk + "|GTK]]."), std::string::npos);
    }
    if (id == "obsidian-" + persistence::content_hash_hex("Tools/Build/ccache.md")) {
      EXPECT_EQ(json::write_compact(entity["aliases"]), R"(["Compiler Cache"])");
    }
  }
}

TEST_F(ShippedDocsReplaceTest, ANotionExportOfShippedDocumentationReplacesTheWorldAsReviewedAndGoesBack) {
  const fs::path notion = root() / "Shipped Export";
  write_shipped_notion_export(notion);
  const std::string libraries = "Libraries " + kLibrariesId + ".csv";
  std::set<std::string> ids = {"notion-page-" + kToolsId, "notion-page-" + kGitId, "notion-page-" + kCacheId,
                               "notion-page-" + kLibrariesId, "notion-page-" + kWebpId};

  auto [review, world] = replace_and_restore(notion, "notion", ids);
  const json::Value& report = review["notion"];
  EXPECT_EQ(report["pages"].size(), 5u) << json::write_pretty(report);
  EXPECT_EQ(json::write_compact(report["tables"]), R"([{"columns":["Name","Package","Opening line"],)"
                                                   R"("duplicateColumns":[],"path":")" +
                                                       libraries + R"(","rows":2}])");
  // Only the READMEs' badges, web pictures inside links, are left unresolved.
  EXPECT_EQ(json::write_compact(report["unresolvedImages"]),
            R"(["Tools )" + kToolsId + "/Git " + kGitId + R"(.md","Tools )" + kToolsId + "/ccache " + kCacheId +
                R"(.md"])")
      << json::write_pretty(report);
  // Three links from Tools, one each way between Git and ccache, two from WebP.
  EXPECT_GE(report["convertedLinks"].as_uint(), 7u);
  std::set<std::string> unfound;
  for (const auto& link : report["unresolvedLinks"].as_array()) unfound.insert(link["target"].as_string());
  EXPECT_TRUE(unfound.contains("Nowhere.md")) << json::write_pretty(report);
  for (const auto& entity : world["entities"].as_array()) {
    if (entity["id"].as_string() == "notion-page-" + kGitId) {
      EXPECT_NE(entity["body"].as_string().find("see \\[[WebP]]"), std::string::npos);
    }
    if (entity["id"].as_string() == "notion-page-" + kLibrariesId) {
      EXPECT_NE(entity["body"].as_string().find("libwebp\\-dev"), std::string::npos)
          << entity["body"].as_string();
    }
  }
}

}  // namespace
}  // namespace sorvel::commands::testing
