// Where the exporters may write, through `sorvel invoke`: never over the book's own files, and a
// refused export leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "tests/export/sample_book_fixture.hpp"

namespace sorvel::test_support {
namespace {
namespace fs = std::filesystem;

class ExportOutputs : public SampleBookTest {
 protected:
  void SetUp() override {
    SampleBookTest::SetUp();
    book_ = project_;
    fs::create_directories(book_ / "exports");
    for (const char* name : {"manifest.json", "book.json", "styles.json"})
      kept_.emplace_back(name, slurp(book_ / name));
    entries_ = entries();
  }
  static std::string refusal(const std::string& name) {
    return "“" + name +
           "” is in the book's own folder, where the book keeps its files. Save the export in the book's "
           "exports folder or outside the book's folder.";
  }
  std::string project_args(const std::string& key, const fs::path& output, const std::string& more = "") {
    return "{\"projectPath\":" + json_string(project_) + ",\"" + key + "\":" + json_string(output.string()) +
           more + "}";
  }
  // Every entry of the book's folder, at any depth, outside its exports folder.
  std::set<std::string> entries() {
    std::set<std::string> names;
    for (auto it = fs::recursive_directory_iterator(book_); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = fs::relative(it->path(), book_).string();
      if (name == "exports" || name.starts_with("exports/")) {
        if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
        continue;
      }
      names.insert(name);
    }
    return names;
  }
  // The book as it was: its files whole, nothing added beside them, and it still opens.
  void expect_book_untouched(const std::string& what) {
    for (const auto& [name, bytes] : kept_) EXPECT_EQ(slurp(book_ / name), bytes) << what << ": " << name;
    EXPECT_EQ(entries(), entries_) << what;
    EXPECT_EQ(invoke("open_project", "{\"path\":" + json_string(project_) + "}").status, 0) << what;
  }
  fs::path book_;
  std::vector<std::pair<std::string, std::string>> kept_;
  std::set<std::string> entries_;
};

// Every exporter that takes an output path refuses the book's own files, however the path is
// spelt, and leaves the book as it was.
TEST_F(ExportOutputs, NoExporterWritesOverTheBooksOwnFiles) {
  fs::create_directory_symlink(book_, root_ / "shortcut");
  fs::create_symlink(book_ / "book.json", book_ / "exports" / "linked.txt");
  const std::string brief =
      ",\"payload\":{\"title\":\"Print brief\",\"book_title\":\"The Specimen Book\",\"sections\":[],"
      "\"footer\":\"As of today.\"}";
  struct Case {
    std::string command, args, name;
  } cases[] = {
      {"export_txt", project_args("outputPath", book_ / "book.json"), "book.json"},
      {"export_markdown", project_args("outputPath", book_ / "styles.json"), "styles.json"},
      {"export_html", project_args("outputPath", book_ / "manifest.json"), "manifest.json"},
      {"export_rtf", project_args("outputPath", book_ / "exports" / ".." / "book.json"), "book.json"},
      {"export_docx", project_args("outputPath", root_ / "shortcut" / "book.json"), "book.json"},
      {"export_txt", project_args("outputPath", book_ / "exports" / "linked.txt"), "book.json"},
      {"export_txt", project_args("outputPath", book_ / "apparatus.json"), "apparatus.json"},
      {"export_pdf", project_args("outputPath", book_ / "book.json"), "book.json"},
      {"export_epub", project_args("outputPath", book_ / "book.json", ",\"targets\":[\"generic\"]"),
       "book.json"},
      {"export_epub", project_args("outputPath", book_ / "assets" / "book.epub"), "assets/book.epub"},
      // The output itself may be named; the stores' folders beside it may not.
      {"export_epub", project_args("outputPath", book_ / "exports"), "kindle/exports.epub"},
      {"export_cover_wrap", project_args("outputPath", book_ / "styles.json"), "styles.json"},
      {"export_image_file",
       "{\"outputPath\":" + json_string((book_ / "book.json").string()) + ",\"base64\":\"e30=\"}",
       "book.json"},
      {"export_brief_pdf", "{\"path\":" + json_string((book_ / "book.json").string()) + brief + "}",
       "book.json"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refused(c.command, c.args), refusal(c.name)) << c.command << " " << c.args;
    expect_book_untouched(c.command + " " + c.args);
  }
}

// The exports folder, where the save chooser starts, takes every export as before.
TEST_F(ExportOutputs, TheExportsFolderStillTakesExports) {
  EXPECT_EQ(ok("export_txt", project_args("outputPath", book_ / "exports" / "book.txt")).as_string(),
            (book_ / "exports" / "book.txt").string());
  fs::create_directory(book_ / "exports" / "old");
  ok("export_rtf", project_args("outputPath", book_ / "exports" / "old" / ".." / "book.rtf"));
  EXPECT_TRUE(fs::is_regular_file(book_ / "exports" / "book.rtf"));
  // A second name of the book file in the exports folder is replaced; the book file stays whole.
  fs::create_hard_link(book_ / "book.json", book_ / "exports" / "linked.txt");
  ok("export_txt", project_args("outputPath", book_ / "exports" / "linked.txt"));
  EXPECT_NE(slurp(book_ / "exports" / "linked.txt"), slurp(book_ / "book.json"));
  EXPECT_EQ(ok("export_epub", project_args("outputPath", book_ / "exports" / "book.epub")).as_array().size(),
            4u);
  EXPECT_TRUE(fs::is_regular_file(book_ / "exports" / "kindle" / "book.epub"));
  for (const auto& [name, bytes] : kept_) EXPECT_EQ(slurp(book_ / name), bytes) << name;
}

// An export refused while its first product is made keeps the folder it had made for it, empty, and
// makes no other (nothing is taken back, and nothing more is tried); a release pack or a review-copy
// batch keeps the dated folder it made.
TEST_F(ExportOutputs, ARefusedExportMakesNoFoldersWhileABatchKeepsItsDatedOne) {
  spit(book_ / "styles.json", "{\"profiles\":[],\"activeProfileId\":\"\"}");
  auto book = json::parse(slurp(book_ / "book.json"));
  ASSERT_TRUE(book.ok());
  json::Value root = *book;
  root.as_object()["styleProfiles"] = json::Array{};
  root.as_object()["activeStyleProfileId"] = json::Value("");
  spit(book_ / "book.json", json::write_pretty(root));
  const fs::path output = root_ / "stores" / "book.epub";
  fs::create_directories(output.parent_path());
  EXPECT_EQ(refused("export_epub", project_args("outputPath", output)),
            "No style profiles defined in this book");
  const auto only_an_empty_kindle_folder = [](const fs::path& stores) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(stores)) names.push_back(entry.path().filename().string());
    return names == std::vector<std::string>{"kindle"} && fs::is_empty(stores / "kindle");
  };
  EXPECT_TRUE(only_an_empty_kindle_folder(output.parent_path()));
  EXPECT_EQ(refused("export_epub", project_args("outputPath", root_ / "new" / "stores" / "book.epub")),
            "No style profiles defined in this book");
  EXPECT_TRUE(only_an_empty_kindle_folder(root_ / "new" / "stores"));

  // A release pack or a review-copy batch keeps its dated folder even when no product could be made.
  const bool exports_empty = fs::is_empty(book_ / "exports");
  const auto pack =
      ok("export_release_pack", "{\"projectPath\":" + json_string(project_) +
                                    ",\"preset\":{\"name\":\"Pack\",\"formats\":[\"generic_epub\"]}}");
  ASSERT_EQ(pack.as_array().size(), 1u);
  EXPECT_FALSE(pack.as_array()[0]["ok"].as_bool());
  const auto copies = ok("arc_batch_export", "{\"projectPath\":" + json_string(project_) +
                                                 ",\"recipients\":[{\"name\":\"Ann\",\"email\":\"a@b\"}]}");
  ASSERT_EQ(copies.as_array().size(), 1u);
  EXPECT_FALSE(copies.as_array()[0]["ok"].as_bool());
  EXPECT_TRUE(exports_empty);
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(book_ / "exports")) {
    EXPECT_TRUE(fs::is_directory(entry.path()));
    EXPECT_TRUE(fs::is_empty(entry.path())) << entry.path();
    folders.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(folders.size(), 2u);
  std::sort(folders.begin(), folders.end());
  EXPECT_TRUE(folders[0].ends_with("-arc")) << folders[0];
  EXPECT_TRUE(folders[1].ends_with("-pack")) << folders[1];
}

}  // namespace
}  // namespace sorvel::test_support
