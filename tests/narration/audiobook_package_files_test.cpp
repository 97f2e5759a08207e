// The audiobook package's file names and its whole-or-nothing writing: titles too long for a file
// name, a file the disk refuses, and an export killed part way.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <set>

#include "json/text.hpp"
#include "src/export/audiobook/audiobook_exporter.hpp"
#include "src/export/common/export_folders.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "tests/narration/narration_fixture.hpp"
#include "tests/persistence/child_process.hpp"

namespace sorvel::narration_testing {
namespace {

namespace fs = std::filesystem;
using persistence::testing::read_text;

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A book whose chapters have these titles, chapter N saying "Words of chapter N.".
std::string book_with_chapters(const std::vector<std::string>& titles, const std::string& words = "") {
  std::string sections;
  for (std::size_t k = 0; k < titles.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    const std::string said = k == 1 && !words.empty() ? words : "Words of chapter " + n + ".";
    sections += (k ? "," : "") + std::string(R"({"kind":"chapter","id":"c)") + n + R"(","title":)" +
                json::write_compact(json::Value(titles[k])) + R"(,"labels":[],"nodes":[)" +
                R"({"kind":"paragraph","id":"p)" + n + R"(","runs":[{"text":)" +
                json::write_compact(json::Value(said)) + "}]}]}";
  }
  std::string text = persistence::testing::book_text();
  const std::string one = R"({"kind":"chapter","id":"c1","title":"One","labels":[],"nodes":[]})";
  text.replace(text.find(one), one.size(), sections);
  return text;
}

std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A name is at most 255 bytes with ".ssml": the stem is cut on a character boundary (a letter of
// 1, 2, 3 or 4 bytes is never split), a "-" left at the cut goes, the number always stays, and a
// stem that fits keeps its form.
TEST_F(NarrationAppTest, LongTitlesGiveFileNamesThatFitAndStayApart) {
  struct Case {
    std::string title, stem;
  };
  const std::vector<Case> cases = {
      {repeat("a", 400), "chapter-01-" + repeat("a", 239)},
      {repeat("\u00e9", 400), "chapter-02-" + repeat("\u00e9", 119)},
      {repeat("\u65e5", 400), "chapter-03-" + repeat("\u65e5", 79)},
      {repeat("\U00010400", 400), "chapter-04-" + repeat("\U00010428", 59)},  // lower case of Deseret
      {repeat("a", 399) + "b", "chapter-05-" + repeat("a", 239)},             // as chapter 1 once cut
      {repeat("a", 238) + " " + repeat("b", 100), "chapter-06-" + repeat("a", 238)},
      {repeat("a", 239), "chapter-07-" + repeat("a", 239)},  // fits: the name it always had
  };
  std::vector<std::string> titles;
  for (const auto& c : cases) titles.push_back(c.title);
  book = make_project("Long", book_with_chapters(titles));

  const auto exported = ok("export_audiobook", with_book());
  const fs::path folder(exported["folder"].as_string());
  for (const auto& f : exported["files"].as_array()) EXPECT_TRUE(f["ok"].as_bool()) << f["file"].as_string();
  const auto manifest = *json::parse(read_text(folder / "manifest.json"));
  ASSERT_EQ(manifest["chapters"].size(), cases.size());
  std::set<std::string> names;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const auto& chapter = manifest["chapters"][k];
    EXPECT_EQ(chapter["file"].as_string(), cases[k].stem + ".txt") << k + 1;
    EXPECT_EQ(chapter["ssmlFile"].as_string(), cases[k].stem + ".ssml") << k + 1;
    EXPECT_LE(chapter["ssmlFile"].as_string().size(), 255u);
    EXPECT_EQ(chapter["title"].as_string(), cases[k].title);
    const std::string said = "Words of chapter " + std::to_string(k + 1) + ".";
    EXPECT_NE(read_text(folder / chapter["file"].as_string()).find(said), std::string::npos) << k + 1;
    EXPECT_NE(read_text(folder / chapter["ssmlFile"].as_string()).find(said), std::string::npos) << k + 1;
    names.insert(chapter["file"].as_string());
    names.insert(chapter["ssmlFile"].as_string());
  }
  EXPECT_EQ(names.size(), 2 * cases.size());
  EXPECT_EQ(entries_of(folder).size(), 2 * cases.size() + 4);  // and the credits, the sheet, the manifest
}

// Files larger than this process may write are refused by the system ("File too large").
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = old_;
    capped.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &capped);
  }
  ~FileSizeCap() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }

 private:
  rlimit old_{};
  void (*old_signal_)(int) = nullptr;
};

// A file the disk refuses fails the export with its name, and no package is left, half or whole;
// the next export takes the dated name.
TEST_F(NarrationAppTest, AFileTheDiskRefusesFailsTheExportAndLeavesNoPackage) {
  book = make_project("Big", book_with_chapters({"Small", "Big", "After"}, repeat("word ", 400'000)));
  std::string error;
  {
    FileSizeCap cap(1 << 20);
    error = refused("export_audiobook", with_book());
  }
  EXPECT_EQ(error, "Cannot write audiobook file \"chapter-02-big.txt\": File too large (os error 27)");
  EXPECT_EQ(entries_of(book / "exports"), std::vector<std::string>{});

  const auto exported = ok("export_audiobook", with_book());
  EXPECT_EQ(fs::path(exported["folder"].as_string()).filename(), exporting::utc_date_text() + "-audiobook");
}

// An export killed part way leaves nothing under a package's name; the next export takes the
// dated name and clears what the killed one left.
TEST_F(NarrationAppTest, AKilledExportLeavesNoFolderUnderThePackagesName) {
  const fs::path project = book;
  const auto outcome = persistence::testing::run_killed_at(4, "atomic:renamed", [&] {
    auto loaded = persistence::load_project(project);
    return loaded && exporting::export_audiobook_package(loaded->book, project).ok();
  });
  ASSERT_TRUE(outcome.killed);
  const std::string name = exporting::utc_date_text() + "-audiobook";
  const auto left = entries_of(book / "exports");
  EXPECT_FALSE(left.empty());
  for (const auto& entry : left) EXPECT_TRUE(entry.starts_with(".")) << entry;

  const auto exported = ok("export_audiobook", with_book());
  EXPECT_EQ(fs::path(exported["folder"].as_string()), book / "exports" / name);
  EXPECT_EQ(entries_of(book / "exports"), std::vector<std::string>{name});
  EXPECT_EQ(entries_of(book / "exports" / name).size(), 10u);
}

}  // namespace
}  // namespace sorvel::narration_testing
