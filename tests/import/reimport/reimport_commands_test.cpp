// The re-import commands as the front end calls them: a review that writes nothing, an apply
// guarded by the review's fingerprint, and the refusals of a source that does not fit.
#include <gtest/gtest.h>

#include <fstream>

#include "json/text.hpp"
#include "tests/import/command_fixture.hpp"
#include "tests/support/picture_bytes.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace pt = sorvel::persistence::testing;

std::string quoted(const std::string& text) { return json::write_compact(json::Value(text)); }

class ReimportCommands : public testing::CommandTest {
 protected:
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(root() / name, std::ios::binary) << text;
    return root() / name;
  }
  std::string paths(const fs::path& source, const std::string& format) {
    return R"({"projectPath":)" + quoted(project_.string()) + R"(,"sourcePath":)" + quoted(source.string()) +
           R"(,"format":")" + format + "\"";
  }
  app::Answer preview(const fs::path& source, const std::string& format = "markdown") {
    return call("reimport_preview", paths(source, format) + "}");
  }
  app::Answer apply(const fs::path& source, const std::string& decisions, const std::string& expected) {
    return call("reimport_apply", paths(source, "markdown") + R"(,"decisions":)" + decisions + R"(,"expected":)" +
                                      expected + "}");
  }
  std::string saved_book() { return pt::read_text(project_ / "book.json"); }
};

TEST_F(ReimportCommands, PreviewThenApplyTheAcceptedChapters) {
  const auto source = write("Draft.MD", "# One\n\nHello there.\n\n# Fresh\n\nNew words.\n");
  const std::string before = saved_book();
  auto answer = preview(source);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(saved_book(), before);
  auto review = json::parse(*answer);
  ASSERT_TRUE(review);
  const auto& rows = (*review)["chapters"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["matchedSectionId"], json::Value("c1"));
  EXPECT_EQ(rows[0]["textChanged"], json::Value(true));
  EXPECT_EQ(rows[1]["status"], json::Value("new"));
  EXPECT_EQ((*review)["branchLabel"], json::Value());
  EXPECT_NE(answer->find(R"("branchLabel":null)"), std::string::npos);
  EXPECT_EQ((*review)["incomingTexts"][0][0], json::Value("Hello there."));
  EXPECT_EQ((*review)["bookTitle"], json::Value("T"));
  const std::string expected = json::write_compact((*review)["review"]);
  EXPECT_EQ((*review)["review"].size(), 7u);

  // The new chapter is skipped: only "One" changes.
  auto applied = apply(source, R"([{"incomingIndex":1,"action":"skip"},[0,"accept"]])", expected);
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(*applied, R"({"applied":1,"skipped":1,"inserted":0,"comments":0,"commentsDropped":0})");
  auto book = pt::book_from(saved_book());
  ASSERT_EQ(book.sections.size(), 1u);
  const auto& chapter = std::get<model::Chapter>(book.sections[0]);
  EXPECT_EQ(chapter.id, "c1");
  ASSERT_EQ(chapter.nodes.size(), 1u);
  EXPECT_EQ(std::get<model::Paragraph>(chapter.nodes[0]).runs[0].text, "Hello there.");
  EXPECT_NE(pt::read_text(project_ / "reimport-source.json").find(R"("format": "markdown")"), std::string::npos);
  EXPECT_FALSE(fs::exists(project_ / ".manuscript-import-transaction"));
  EXPECT_EQ(ledger_kinds(), (std::vector<std::string>{"genesis", "import"}));

  // The review no longer describes the book.
  const std::string after = saved_book();
  EXPECT_EQ(apply(source, "[]", expected).error(), "REIMPORT_REVIEW_CHANGED");
  EXPECT_EQ(saved_book(), after);
}

// The review names the book's branch as the export identity page does: a companion book keeps
// the label it was generated with.
TEST_F(ReimportCommands, TheReviewCarriesTheBooksBranchLabel) {
  auto book = pt::book_from(saved_book());
  model::CompanionRecord companion;
  companion.version = 1;
  companion.id = "c1";
  companion.book_id = book.id;
  companion.world_id = "w";
  companion.branch_label = "Experimental branch: Winter";
  companion.horizon_label = "All";
  book.metadata.world_companion = companion;
  pt::write_text(project_ / "book.json", json::write_pretty(book));
  auto answer = preview(write("Draft.md", "# One\n\nHello.\n"));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*json::parse(*answer))["branchLabel"], json::Value("Experimental branch: Winter"));
}

// A picture written beside the manuscript is reviewed as the chapter's own and goes into the
// book with the accepted chapter.
TEST_F(ReimportCommands, APictureBesideTheSourceComesInWithItsChapter) {
  write("red.png", test_support::sixteen_bit_grey_png(1));
  const auto source = write("Pic.md", "# One\n\n![A red](red.png)\n");
  auto answer = preview(source);
  ASSERT_TRUE(answer) << answer.error();
  auto review = json::parse(*answer);
  ASSERT_TRUE(review);
  const auto& incoming = (*review)["chapters"][0]["images"]["incoming"];
  ASSERT_EQ(incoming.size(), 1u) << *answer;
  EXPECT_EQ(incoming[0]["missing"], json::Value(false));
  EXPECT_EQ(incoming[0]["altText"], json::Value("A red"));
  auto applied = apply(source, "[[0,\"accept\"]]", json::write_compact((*review)["review"]));
  ASSERT_TRUE(applied) << applied.error();
  auto book = pt::book_from(saved_book());
  ASSERT_EQ(book.assets.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(project_ / "assets" / book.assets[0].filename));
  const auto& chapter = std::get<model::Chapter>(book.sections[0]);
  ASSERT_EQ(chapter.nodes.size(), 1u);
  EXPECT_EQ(std::get<model::ImageNode>(chapter.nodes[0]).asset_id, book.assets[0].id);
}

TEST_F(ReimportCommands, AnEditedSourceOrANothingToApplyWritesNothing) {
  const auto source = write("Draft.md", "# One\n\nHello.\n");
  auto answer = preview(source);
  ASSERT_TRUE(answer) << answer.error();
  const std::string expected = json::write_compact((*json::parse(*answer))["review"]);
  const std::string before = saved_book();
  // Nothing accepted: nothing written, and the review still holds.
  EXPECT_EQ(*apply(source, "[]", expected), R"({"applied":0,"skipped":1,"inserted":0,"comments":0,"commentsDropped":0})");
  EXPECT_EQ(saved_book(), before);
  EXPECT_TRUE(ledger_kinds().empty());
  write("Draft.md", "# One\n\nHello again.\n");
  EXPECT_EQ(apply(source, "[[0,\"accept\"]]", expected).error(), "REIMPORT_REVIEW_CHANGED");
  EXPECT_EQ(saved_book(), before);
}

TEST_F(ReimportCommands, RefusesSourcesThatDoNotFit) {
  const auto empty = write("empty.md", "");
  const auto text_named_md = write("Chapters.md", "# One\n");
  write("notes.odt", "not really");
  EXPECT_EQ(preview(empty).error(), "REIMPORT_EMPTY:empty.md");
  EXPECT_EQ(preview(text_named_md, "txt").error(), "REIMPORT_WRONG_FORMAT:txt");
  EXPECT_EQ(preview(root() / "gone.md").error(), "REIMPORT_SOURCE_MISSING:gone.md");
  const std::string project = R"({"projectPath":)" + quoted(project_.string());
  auto answer = preview(text_named_md);
  ASSERT_TRUE(answer) << answer.error();
  const std::string expected = json::write_compact((*json::parse(*answer))["review"]);
  auto docx = [&](const fs::path& path) {
    return call("reimport_docx", project + R"(,"docxPath":)" + quoted(path.string()) + R"(,"expected":)" + expected + "}");
  };
  EXPECT_EQ(docx(root() / "none.docx").error(), "REIMPORT_SOURCE_MISSING:none.docx");
  EXPECT_EQ(docx(root() / "notes.odt").error(), "REIMPORT_WRONG_FORMAT:docx");
  // A name holding a NUL names no file, though the name before the NUL is one.
  const std::string odt_nul("notes.odt\0x", 11), md_nul("Chapters.md\0x", 13);
  EXPECT_EQ(docx(root() / odt_nul).error(), "REIMPORT_SOURCE_MISSING:" + odt_nul);
  EXPECT_EQ(preview(root() / md_nul).error(), "REIMPORT_SOURCE_MISSING:" + md_nul);
  // A name whose only period leads it has no extension: ".docx" and ".md" are hidden files.
  write(".docx", "not really");
  write(".md", "# One\n");
  EXPECT_EQ(docx(root() / ".docx").error(), "REIMPORT_WRONG_FORMAT:docx");
  EXPECT_EQ(preview(root() / ".md").error(), "REIMPORT_WRONG_FORMAT:markdown");
  // Book.DOCX passes the extension check: the fingerprint, made for another file, is what refuses it.
  write("Book.DOCX", "not really");
  EXPECT_EQ(docx(root() / "Book.DOCX").error(), "REIMPORT_REVIEW_CHANGED");
  // A fingerprint with a key too many is refused before anything is read.
  std::string extra = expected;
  extra.insert(1, R"("more":1,)");
  auto refused = apply(text_named_md, "[]", extra);
  EXPECT_NE(refused.error().find("unknown field"), std::string::npos) << refused.error();
  EXPECT_NE(apply(text_named_md, R"([{"incomingIndex":-1,"action":"accept"}])", expected).error().find("decisions"),
            std::string::npos);
  // A decision that names its action twice is refused, not taken by its last action.
  const std::string before = saved_book();
  auto twice = apply(text_named_md, R"([{"incomingIndex":0,"action":"skip","action":"accept"}])", expected);
  ASSERT_FALSE(twice);
  EXPECT_NE(twice.error().find("duplicate field `action`"), std::string::npos) << twice.error();
  EXPECT_EQ(saved_book(), before);
}

// A live editing session stops all three before anything is read: paths that name nothing get
// the session's message, not a missing-file code.
TEST_F(ReimportCommands, ALiveEditingSessionRefusesAllThree) {
  auto& collab = *app_->states().find<app::CollabState>();
  collab.role = app::CollabRole::Host{};
  const std::string gone = quoted((root() / "gone").string());
  const std::string review = R"({"projectPath":"a","sourcePath":"b","format":"docx","bookSha256":"",)"
                             R"("manifestSha256":"","sourceSha256":"","imagesSha256":""})";
  const std::string paths = R"({"projectPath":)" + gone + R"(,"sourcePath":)" + gone + R"(,"format":"docx")";
  const char* busy = "Finish the editing session before reviewing or replacing saved project data";
  EXPECT_EQ(call("reimport_preview", paths + "}").error(), busy);
  EXPECT_EQ(call("reimport_apply", paths + R"(,"decisions":[],"expected":)" + review + "}").error(), busy);
  EXPECT_EQ(call("reimport_docx", R"({"projectPath":)" + gone + R"(,"docxPath":)" + gone + R"(,"expected":)" +
                                      review + "}")
                .error(),
            busy);
  collab.role = app::CollabRole::Idle{};
  EXPECT_EQ(call("reimport_preview", paths + "}").error(), "REIMPORT_PROJECT_MISSING");
}

}  // namespace
}  // namespace sorvel::importers
