// The audiobook package's file names and its writing: titles too long for a file name, a file the
// disk refuses, and an export still being written beside another.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <vector>

#include "json/text.hpp"
#include "src/export/audiobook/audiobook_exporter.hpp"
#include "src/export/common/folders/export_folders.hpp"
#include "src/export/common/folders/staged_export_folder.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "tests/narration/narration_fixture.hpp"

namespace sorvel::narration_testing {
namespace {

namespace fs = std::filesystem;
using persistence::testing::read_text;
using persistence::testing::write_text;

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

// A file the disk refuses is listed with the system's error and the export goes on: every later
// file is still written, and the folder keeps its dated name.
TEST_F(NarrationAppTest, AFileTheDiskRefusesIsListedAndTheOthersAreStillWritten) {
  book = make_project("Big", book_with_chapters({"Small", "Big", "After"}, repeat("word ", 400'000)));
  json::Value exported;
  {
    FileSizeCap cap(1 << 20);
    exported = ok("export_audiobook", with_book());
  }
  const fs::path folder(exported["folder"].as_string());
  EXPECT_EQ(folder.filename(), exporting::utc_date_text() + "-audiobook");
  std::vector<std::string> failed, written;
  for (const auto& f : exported["files"].as_array()) {
    if (f["ok"].as_bool()) {
      written.push_back(f["file"].as_string());
      EXPECT_EQ(f["pathOrError"].as_string(), (folder / f["file"].as_string()).string());
      EXPECT_TRUE(fs::is_regular_file(folder / f["file"].as_string())) << f["file"].as_string();
    } else {
      failed.push_back(f["file"].as_string());
      EXPECT_EQ(f["pathOrError"].as_string(), "File too large (os error 27)");
    }
  }
  EXPECT_EQ(failed, (std::vector<std::string>{"chapter-02-big.txt", "chapter-02-big.ssml"}));
  EXPECT_EQ(written,
            (std::vector<std::string>{"opening-credits.txt", "chapter-01-small.txt", "chapter-01-small.ssml",
                                      "chapter-03-after.txt", "chapter-03-after.ssml", "closing-credits.txt",
                                      "pronunciation-sheet.txt", "manifest.json"}));
  const auto manifest = *json::parse(read_text(folder / "manifest.json"));
  EXPECT_EQ(manifest["chapters"].size(), 3u);
  EXPECT_EQ(entries_of(book / "exports"), std::vector<std::string>{folder.filename()});
}

// The next export clears what ended exports left hidden, never the folder of one still being
// written: that one keeps its files and takes the next dated name when whole.
TEST_F(NarrationAppTest, AnExportStillBeingWrittenIsNotClearedByTheNext) {
  const std::string name = exporting::utc_date_text() + "-audiobook";
  auto running = exporting::StagedExportFolder::begin(book / "exports" / name);
  ASSERT_TRUE(running.ok()) << running.error();
  write_text(running->path() / "opening-credits.txt", "Narrated\n");

  const auto exported = ok("export_audiobook", with_book());
  EXPECT_EQ(fs::path(exported["folder"].as_string()), book / "exports" / name);
  EXPECT_EQ(read_text(running->path() / "opening-credits.txt"), "Narrated\n");
  auto published = running->publish();
  ASSERT_TRUE(published.ok()) << published.error();
  EXPECT_EQ(*published, book / "exports" / (name + "-2"));
  EXPECT_EQ(entries_of(book / "exports"), (std::vector<std::string>{name, name + "-2"}));
}

}  // namespace
}  // namespace sorvel::narration_testing
