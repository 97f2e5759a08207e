// The book archive as outside tools read it: `unzip -t` and `zipinfo` accept it, Python's zipfile
// reads every entry, every SHA-256 of its inventory matches, every entry carries the ZIP64 extra
// field in both headers, and two archives of the same book at the same clock are identical.
#include <gtest/gtest.h>

#include <cstdio>

#include "src/commands/projects/project.hpp"
#include "src/export/archive_writer/book_archive.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;
using persistence::testing::book_from;
using persistence::testing::read_text;
using persistence::testing::write_text;

std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return {::pclose(pipe), out};
}

std::string shell_quoted(const std::string& path) { return "'" + path + "'"; }

class ArchiveOracle : public persistence::testing::ProjectTest {};

TEST_F(ArchiveOracle, OutsideToolsReadTheArchiveAndItsInventoryHolds) {
  // A box set whose title is not ASCII, with a picture, a snapshot and a nested "cache".
  std::string text = persistence::testing::book_text(
      R"({"kind":"paragraph","id":"p","runs":[{"text":"Snow fell on the harbour."}]})", "",
      R"("boxSetBooks":[{"id":"m1","title":"","sections":[]},)"
      R"({"id":"m2","title":"Second Winter","authorName":"B. Other","sections":[]}],)");
  text.replace(text.find(R"("assets":[])"), 11,
               R"("assets":[{"id":"a1","filename":"map.png","mimeType":"image/png"}])");
  text.replace(text.find(R"("title":"T")"), 11, R"("title":"Café Stories")");
  const fs::path project = make_project("Cafe", text);
  fs::create_directories(project / "assets");
  write_text(project / "assets/map.png", "png bytes");
  fs::create_directories(project / "notes/cache");
  write_text(project / "notes/cache/n.txt", "carried");
  fs::create_directories(project / "snapshots");
  write_text(project / "snapshots/index.json", "[]");
  const model::Book book = book_from(text);
  const std::string clock = "2026-07-17T09:15:59Z";
  auto first = write_book_archive(project, book, root() / "a" / "Cafe.sorvel-archive.zip", clock, "1.45.2");
  ASSERT_TRUE(first) << first.error();
  auto second = write_book_archive(project, book, root() / "b" / "Cafe.sorvel-archive.zip", clock, "1.45.2");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(read_text(first->path), read_text(second->path));  // the same bytes at the same clock

  auto [tested, unzip_out] = run("unzip -t " + shell_quoted(first->path));
  EXPECT_EQ(tested, 0) << unzip_out;
  EXPECT_NE(unzip_out.find("No errors detected"), std::string::npos) << unzip_out;
  EXPECT_NE(unzip_out.find("manuscript/caf\u00e9-stories.md"), std::string::npos) << unzip_out;
  EXPECT_NE(unzip_out.find("manuscript/box-set/01-book-1.md"), std::string::npos) << unzip_out;
  EXPECT_NE(unzip_out.find("manuscript/box-set/02-second-winter.md"), std::string::npos) << unzip_out;
  EXPECT_NE(unzip_out.find("project/notes/cache/n.txt"), std::string::npos) << unzip_out;
  auto [listed, zipinfo_out] = run("zipinfo " + shell_quoted(first->path));
  EXPECT_EQ(listed, 0) << zipinfo_out;
  EXPECT_NE(zipinfo_out.find("stor"), std::string::npos) << zipinfo_out;
  EXPECT_EQ(zipinfo_out.find("defN"), std::string::npos) << zipinfo_out;

  auto [checked, python_out] =
      run("python3 " + std::string(SORVEL_SOURCE_DIR) + "/tests/snapshots/check_archive.py " +
          shell_quoted(first->path) + " 09:15:58");
  EXPECT_EQ(checked, 0) << python_out;
  RecordProperty("python_check", python_out);
  std::printf("%s", python_out.c_str());
}

// The sample book as an author gets it from the shelf, pictures and all: two archives at the same
// clock are the same bytes, and the outside tools read them.
TEST_F(ArchiveOracle, TheSampleBookArchivesToTheSameBytesAtTheSameClock) {
  auto book = model::deserialize_book(commands::sample_book_text());
  ASSERT_TRUE(book) << book.error();
  auto created = persistence::create_project_folder(root(), "Sample", *book, false);
  ASSERT_TRUE(created.ok()) << created.error_text();
  for (const auto& [file, bytes] : {std::pair{"specimen-swatch.png", commands::sample_swatch_png()},
                                    std::pair{"specimen-map.png", commands::sample_map_png()}})
    ASSERT_TRUE(persistence::write_file_atomically(created->folder / "assets" / file, bytes));
  const std::string clock = "2026-12-20T06:00:00Z";
  auto first = write_book_archive(created->folder, *book, root() / "a" / "Sample.sorvel-archive.zip", clock, "1.45.2");
  ASSERT_TRUE(first) << first.error();
  auto second = write_book_archive(created->folder, *book, root() / "b" / "Sample.sorvel-archive.zip", clock, "1.45.2");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(read_text(first->path), read_text(second->path));
  auto [tested, unzip_out] = run("unzip -t " + shell_quoted(first->path));
  EXPECT_EQ(tested, 0) << unzip_out;
  auto [checked, python_out] =
      run("python3 " + std::string(SORVEL_SOURCE_DIR) + "/tests/snapshots/check_archive.py " +
          shell_quoted(first->path) + " 06:00:00");
  EXPECT_EQ(checked, 0) << python_out;
}

}  // namespace
}  // namespace sorvel::exporting
