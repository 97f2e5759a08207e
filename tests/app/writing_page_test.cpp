// The live page preview: the book as the editor holds it typeset and one page drawn, and the
// calling off of requests by their identifier.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "json/text.hpp"
#include "shell_fixture.hpp"
#include "src/commands/writing/pages/page_jobs.hpp"
#include "src/commands/writing/pages/print_layout.hpp"
#include "src/commands/writing/pages/writing_pages.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "tests/support/files.hpp"

namespace sorvel::app::testing {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

// Every built-in trim is drawn at two pixels a point and measured in its exact millimetres
// (612 × 792 points for US Letter, 228.6 mm for a 6 × 9 page), not the sizes single-precision
// arithmetic drifted to (228.59999, 177.79999).
TEST_F(ShellTest, EveryBuiltInTrimIsDrawnAndMeasuredAtItsExactSize) {
  auto created = call("create_sample_project", "{}");
  ASSERT_TRUE(created.ok()) << created.error();
  const std::string project = json::parse(created.value())->find("path")->as_string();
  auto book = json::parse(sorvel::test_support::slurp(fs::path(project) / "book.json")).value();
  auto& page_settings = book.as_object()
                            .find("exportSettings")
                            ->as_object()
                            .find("print")
                            ->as_object()
                            .find("pageSettings")
                            ->as_object();
  struct Trim {
    double width_in, height_in, width_mm, height_mm;
  };
  for (const Trim& trim : {Trim{5, 8, 127, 203.2}, Trim{5.25, 8, 133.35, 203.2}, Trim{5.5, 8.5, 139.7, 215.9},
                           Trim{6, 9, 152.4, 228.6}, Trim{7, 10, 177.8, 254}, Trim{8, 10, 203.2, 254},
                           Trim{8.5, 8.5, 215.9, 215.9}, Trim{8.5, 11, 215.9, 279.4}}) {
    const std::string name = std::to_string(trim.width_in) + "x" + std::to_string(trim.height_in);
    SCOPED_TRACE(name);
    page_settings.insert_or_assign("trimWidthIn", json::Value(trim.width_in));
    page_settings.insert_or_assign("trimHeightIn", json::Value(trim.height_in));
    auto drawn = call("writing_page", "{\"projectPath\":" + quoted(project) +
                                          ",\"book\":" + json::write_compact(book) +
                                          ",\"revision\":" + quoted(name) + ",\"page\":1}");
    ASSERT_TRUE(drawn.ok()) << drawn.error();
    auto record = json::parse(drawn.value());
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record->find("width")->as_double(), trim.width_in * 144);
    EXPECT_EQ(record->find("height")->as_double(), trim.height_in * 144);
    EXPECT_EQ(record->find("widthMm")->as_double(), trim.width_mm);
    EXPECT_EQ(record->find("heightMm")->as_double(), trim.height_mm);
  }
}

TEST_F(ShellTest, WritingPageDrawsThePageOfTheBookTheEditorHolds) {
  auto created = call("create_sample_project", "{}");
  ASSERT_TRUE(created.ok()) << created.error();
  const std::string project = json::parse(created.value())->find("path")->as_string();
  std::string book = sorvel::test_support::slurp(fs::path(project) / "book.json");
  // A word typed in the editor and not yet saved.
  const std::string typed = "It is a truth universally acknowledged";
  ASSERT_NE(book.find(typed), std::string::npos);
  book.replace(book.find(typed), typed.size(), "Quillfeather wrote that it is a truth");

  auto page = [&](const std::string& more, const std::string& path = "") {
    return call("writing_page", "{\"projectPath\":" + quoted(path.empty() ? project : path) +
                                    ",\"book\":" + book + ",\"revision\":\"r1\"," + more + "}");
  };
  auto first = page("\"page\":0");
  ASSERT_TRUE(first.ok()) << first.error();
  auto record = json::parse(first.value());
  ASSERT_TRUE(record.ok());
  EXPECT_EQ(record->find("page")->as_double(), 1);
  const double count = record->find("count")->as_double();
  EXPECT_GT(count, 4);
  auto png = exporting::base64_decode(record->find("png")->as_string());
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The picture keeps the page's proportions, its longer side at most 1600 pixels.
  const double width = record->find("width")->as_double(), height = record->find("height")->as_double();
  EXPECT_LE(std::max(width, height), 1600);
  EXPECT_NEAR(width / height, record->find("widthMm")->as_double() / record->find("heightMm")->as_double(),
              0.01);

  // The caret on the chapter's heading shows the chapter's opening page, with the editor's words on it;
  // the same folder spelt with a trailing separator is the same project.
  auto chapter = page("\"page\":1,\"nodeId\":\"ch1-h1\"", project + "/");
  ASSERT_TRUE(chapter.ok()) << chapter.error();
  auto opening = json::parse(chapter.value());
  const double opens = opening->find("anchorPages")->find("ch-prose")->as_array()[0].as_double();
  EXPECT_EQ(opening->find("page")->as_double(), opens);
  // The page's blocks each have their box on it, the paragraphs their glyphs, and the regions
  // name the page.
  EXPECT_FALSE(opening->find("items")->as_array().empty());
  EXPECT_FALSE(opening->find("glyphs")->as_array().empty());
  for (const auto& region : opening->find("regions")->as_array())
    EXPECT_EQ(region.find("page")->as_double(), opens);
  EXPECT_GT(opens, 1);
  EXPECT_NE(opening->find("text")->as_string().find("Quillfeather"), std::string::npos)
      << opening->find("text")->as_string();

  auto past_the_end = page("\"page\":100000");
  ASSERT_TRUE(past_the_end.ok()) << past_the_end.error();
  EXPECT_EQ(json::parse(past_the_end.value())->find("page")->as_double(), count);

  // Another book than the one stored in the folder is not typeset as if it were.
  const std::string id = quoted(json::parse(book)->find("id")->as_string());
  book.replace(book.find(id), id.size(), "\"another-book\"");
  EXPECT_EQ(call("writing_page", "{\"projectPath\":" + quoted(project) + ",\"book\":" + book +
                                     ",\"revision\":\"r2\",\"page\":1}")
                .error(),
            "Reopen this manuscript before typesetting its pages.");
  EXPECT_FALSE(page("\"page\":1", project + "/missing.bookproj").ok());
}

TEST_F(ShellTest, ChapterPagesRunFromTheSectionStartToTheChaptersLastPage) {
  auto created = call("create_sample_project", "{}");
  ASSERT_TRUE(created.ok()) << created.error();
  const std::string project = json::parse(created.value())->find("path")->as_string();
  const std::string book = sorvel::test_support::slurp(fs::path(project) / "book.json");
  auto chapter = [&](const std::string& section, const std::string& nodes, const std::string& path) {
    return call("writing_chapter_pages", "{\"projectPath\":" + quoted(path) + ",\"book\":" + book +
                                             ",\"revision\":\"c1\",\"sectionId\":" + quoted(section) +
                                             ",\"nodeIds\":" + nodes + ",\"requestId\":\"chapter\"}");
  };

  std::string nodes = "[";
  const auto parsed = json::parse(book);
  for (const auto& section : parsed->find("sections")->as_array()) {
    const auto* id = section.find("id");
    if (!id || id->as_string() != "ch-prose") continue;
    for (const auto& node : section.find("nodes")->as_array())
      if (const auto* node_id = node.find("id"))
        nodes += (nodes.size() > 1 ? "," : "") + quoted(node_id->as_string());
  }
  nodes += "]";
  auto prose = chapter("ch-prose", nodes, project);
  ASSERT_TRUE(prose.ok()) << prose.error();
  auto pages = json::parse(prose.value());
  ASSERT_TRUE(pages.ok());
  const auto& list = pages->as_array();
  ASSERT_FALSE(list.empty());
  const auto* anchors = list.front().find("anchorPages");
  ASSERT_NE(anchors, nullptr);
  const double opens = anchors->find("ch-prose")->as_array()[0].as_double();
  const double next = anchors->find("ch-voices")->as_array()[0].as_double();
  EXPECT_EQ(list.front().find("page")->as_double(), opens);
  // Consecutive pages up to the last page the chapter's blocks are set on, before the next
  // chapter opens; only the first carries the anchor pages, and every page has the trim's size.
  EXPECT_LE(list.back().find("page")->as_double(), next - 1);
  EXPECT_GT(list.size(), 1u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].find("page")->as_double(), opens + static_cast<double>(i));
    EXPECT_EQ(list[i].find("anchorPages") == nullptr, i > 0);
    EXPECT_GT(list[i].find("widthPt")->as_double(), 100);
    EXPECT_GT(list[i].find("heightPt")->as_double(), list[i].find("widthPt")->as_double());
  }

  // Without node ids only the section's opening page; a section and blocks the typesetting never
  // placed give no pages. The folder spelt with a trailing separator is the same project.
  auto opening = chapter("ch-prose", "[]", project + "/");
  ASSERT_TRUE(opening.ok()) << opening.error();
  EXPECT_EQ(json::parse(opening.value())->as_array().size(), 1u);
  auto nowhere = chapter("no-such-section", "[\"no-such-block\"]", project);
  ASSERT_TRUE(nowhere.ok()) << nowhere.error();
  EXPECT_EQ(nowhere.value(), "[]");

  // The request id is required: a chapter request can always be called off.
  EXPECT_FALSE(
      call("writing_chapter_pages", "{\"projectPath\":" + quoted(project) + ",\"book\":" + book +
                                        ",\"revision\":\"c1\",\"sectionId\":\"ch-prose\",\"nodeIds\":[]}")
          .ok());
}

TEST_F(ShellTest, PassagePicturesComeFromTheLayoutTheChapterPagesLeft) {
  auto created = call("create_sample_project", "{}");
  ASSERT_TRUE(created.ok()) << created.error();
  const std::string project = json::parse(created.value())->find("path")->as_string();
  const std::string book = sorvel::test_support::slurp(fs::path(project) / "book.json");
  auto art = [&](const std::string& path, const std::string& revision, std::uint32_t page,
                 const std::string& ids) {
    return call("writing_passage_art",
                "{\"projectPath\":" + quoted(path) + ",\"revision\":" + quoted(revision) +
                    ",\"page\":" + std::to_string(page) + ",\"ids\":" + ids + ",\"requestId\":\"art\"}");
  };
  EXPECT_EQ(art(project, "a1", 1, "[\"ch1-p1\"]").error(), "The print layout changed");
  auto pages =
      call("writing_chapter_pages", "{\"projectPath\":" + quoted(project) + ",\"book\":" + book +
                                        ",\"revision\":\"a1\",\"sectionId\":\"ch-prose\",\"nodeIds\":"
                                        "[\"ch1-h1\",\"ch1-p1\"],\"requestId\":\"art\"}");
  ASSERT_TRUE(pages.ok()) << pages.error();
  const auto list = json::parse(pages.value());
  const auto page = static_cast<std::uint32_t>(list->as_array().front().find("page")->as_double());
  // The folder with a trailing separator is the same; ids of other pages, unknown and repeated
  // ids give nothing; the pictures follow the first mention of each id.
  auto shown = art(project + "/", "a1", page, "[\"ch1-p1\",\"nowhere\",\"ch1-h1\",\"ch1-p1\",\"ch6-p1\"]");
  ASSERT_TRUE(shown.ok()) << shown.error();
  const auto pictures = json::parse(shown.value());
  ASSERT_EQ(pictures->as_array().size(), 2u);
  EXPECT_EQ(pictures->as_array()[0].find("id")->as_string(), "ch1-p1");
  EXPECT_EQ(pictures->as_array()[1].find("id")->as_string(), "ch1-h1");
  for (const auto& picture : pictures->as_array()) {
    auto png = exporting::base64_decode(picture.find("png")->as_string());
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(picture.find("widthPt")->as_double(), picture.find("heightPt")->as_double());
  }
  EXPECT_EQ(art(project, "a1", page, "[]").value(), "[]");
  EXPECT_EQ(art(project, "a2", page, "[\"ch1-p1\"]").error(), "The print layout changed");
}

TEST_F(ShellTest, PassageArtWithoutItsLayoutAnswersWithoutWaitingForThePool) {
  // Both threads of the pool for blocking work are kept busy until the answer has come.
  struct Hold {
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    int holding = 0;
  };
  auto hold = std::make_shared<Hold>();
  for (int i = 0; i < 2; ++i)
    app.runtime().spawn_blocking([hold] {
      std::unique_lock lock(hold->mutex);
      ++hold->holding;
      hold->wake.notify_all();
      hold->wake.wait_for(lock, std::chrono::seconds(20), [&] { return hold->released; });
      --hold->holding;
      hold->wake.notify_all();
    });
  {
    std::unique_lock lock(hold->mutex);
    ASSERT_TRUE(hold->wake.wait_for(lock, std::chrono::seconds(20), [&] { return hold->holding == 2; }));
  }
  auto art = call("writing_passage_art",
                  R"({"projectPath":"/nowhere/book","revision":"r1","page":1,"ids":[],"requestId":"art"})");
  int still_holding = 0;
  {
    std::lock_guard lock(hold->mutex);
    still_holding = hold->holding;
    hold->released = true;
  }
  hold->wake.notify_all();
  EXPECT_EQ(art.error(), "The print layout changed");
  EXPECT_EQ(still_holding, 2) << "the refusal waited for a pool thread";
}

TEST(PassageArtLayout, FoldersAreComparedComponentByComponent) {
  auto layout = std::make_shared<commands::PrintLayout>();
  layout->project = commands::project_key("/books/lantern");
  layout->revision = "r1";
  ASSERT_TRUE(commands::keep_passage_art_layout(layout));
  for (const char* same : {"/books/lantern", "/books/lantern/", "/books//lantern", "/books/./lantern/"})
    EXPECT_TRUE(commands::passage_art_layout(same, "r1")) << same;
  // Through a link, "shelf/.." need not lead back to "/books".
  for (const char* other : {"/books/shelf/../lantern", "/books/Lantern", "/books/lantern/.."}) {
    auto found = commands::passage_art_layout(other, "r1");
    ASSERT_FALSE(found) << other;
    EXPECT_EQ(found.error(), "The print layout changed");
  }
  ASSERT_TRUE(commands::keep_passage_art_layout(nullptr));
}

TEST(WritingPageJobs, AJobThatStopsAbnormallyAnswersTheRuntimesOwnText) {
  Runtime runtime(1, 1);
  auto failed = commands::run_page_job(
      runtime, []() -> Result<std::string> { throw std::runtime_error("the layout went away"); });
  EXPECT_EQ(failed.error(), "blocking task failed: the layout went away");
}

TEST(WritingPageRequests, OnlyTheLatestRequestUnderAnIdentifierIsCalledOff) {
  auto first = commands::register_writing_page_request("preview");
  auto second = commands::register_writing_page_request("preview");
  auto unnamed = commands::register_writing_page_request(std::nullopt);
  commands::cancel_writing_page_request("preview");
  commands::cancel_writing_page_request("never-registered");
  EXPECT_FALSE(first->load());
  EXPECT_TRUE(second->load());
  EXPECT_FALSE(unnamed->load());
  // A finished request is no longer reached.
  second.reset();
  commands::cancel_writing_page_request("preview");
  EXPECT_FALSE(first->load());
}

// The cutting itself, without a command: no ids read nothing; the flag is read before the bytes.
TEST(PassageArt, TheCutReadsNothingForNoIdsAndTheFlagBeforeTheBytes) {
  std::atomic<bool> cancelled{true};
  auto none = commands::render_passage_art("not a PDF", 1, {}, &cancelled);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
  auto superseded = commands::render_passage_art("not a PDF", 1, {"a"}, &cancelled);
  ASSERT_FALSE(superseded);
  EXPECT_EQ(superseded.error(), "Print update superseded");
  cancelled = false;
  EXPECT_FALSE(commands::render_passage_art("not a PDF", 1, {"a"}, &cancelled));

  std::string out;
  commands::write_passage_art({"p\"1", 1.5f, 2, 0.25f, 10, "iVBO"}, out);
  EXPECT_EQ(out, R"({"id":"p\"1","leftPt":1.5,"topPt":2.0,"widthPt":0.25,"heightPt":10.0,"png":"iVBO"})");
}

}  // namespace
}  // namespace sorvel::app::testing
