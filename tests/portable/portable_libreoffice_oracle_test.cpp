// The manuscript folder's RTF copy saved again by LibreOffice Writer, as an author who opens it
// there and saves it: every block of the chapter reads back as the book's own, its sizes, page
// break, blanks, line feed, tab, links, empty paragraph and lists with it, and Hebrew words in
// bold, italics or another size (which LibreOffice saves without them).
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/portable/portable_fixture.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::app::testing {
namespace {

TEST_F(PortableFolder, AChapterSavedAgainByLibreOfficeComesBackAsTheBookHasIt) {
  if (test_support::run("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is needed";
  model::SceneBreak page;
  page.id = "page";
  page.style_variant = "page";
  // Blanks LibreOffice writes in forms of its own (a double blank, a tab) beside a link it drops.
  model::ContentNode spaced = marked("p5", {{"End.  Next ", ""}, {"site", ""}});
  std::get<model::Paragraph>(spaced).runs[1].href = "https://example.org";
  model::ContentNode tabbed = marked("p6", {{"a\tb ", ""}, {"site", ""}});
  std::get<model::Paragraph>(tabbed).runs[1].href = "https://example.org";
  model::Paragraph empty;
  empty.id = "empty";
  model::ListBlock bullets;
  bullets.id = "bullets";
  bullets.list_type = "bullet";
  bullets.items = {
      model::ListItem{std::get<model::Paragraph>(marked("", {{"a", ""}})).runs, 0},
      model::ListItem{std::get<model::Paragraph>(marked("", {{"so ", ""}, {"b", "i"}})).runs, 0}};
  model::ListBlock numbers = bullets;
  numbers.id = "numbers";
  numbers.list_type = "numbered";
  book.sections[0] = chapter(
      "ch-1", "The Storm",
      {marked("p1", {{"Rain ", ""}, {"fell", "i14"}, {" and ", ""}, {"tiny", "7.25"}, {" twelve", "12"}}),
       marked("p2", {{"Wind ", ""}, {"rose", "bu"}, {".", ""}}), model::ContentNode{page},
       paragraph("p3", "After."), paragraph("p4", "  Led, one\ntwo "), spaced, tabbed,
       model::ContentNode{empty}, model::ContentNode{bullets}, model::ContentNode{numbers},
       marked("he1", {{"שלום ", ""}, {"עולם", "b"}, {", and ", ""}, {"more", "b"}}),
       marked("he2", {{"Read ", ""}, {"עברית, ", "i14"}, {"נטויה", "u"}, {" aloud", "7.25"}})});
  save();
  ASSERT_TRUE(connect("rtf", root / "sync"));
  const auto storm = file_of("001");
  const fs::path work = root / "lo";
  fs::create_directories(work);
  fs::copy_file(storm, work / "storm.rtf");
  test_support::run("cd '" + work.string() + "' && HOME='" + (work / "home").string() +
                    "' timeout 120 soffice --headless --convert-to rtf --outdir out storm.rtf");
  const std::string saved = slurp(work / "out" / "storm.rtf");
  ASSERT_NE(saved.find("LibreOffice"), std::string::npos) << saved;
  write_text(storm, saved);

  auto reviewed = review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  auto nodes = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
  EXPECT_EQ(nodes, std::get<model::Chapter>(book.sections[0]).nodes) << saved;
}

// LibreOffice leaves the blank after a title without its bold: a title changed there is still the
// chapter's new title, not a paragraph added to its text.
TEST_F(PortableFolder, AChapterSavedAgainByLibreOfficeWithANewTitleAddsNoParagraphOfIt) {
  if (test_support::run("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is needed";
  auto table = json::read_text<model::ContentNode>(
      R"({"kind":"Table","id":"t","headers":["A","B"],"rows":[["1","2"]]})");
  ASSERT_TRUE(table) << table.error();
  book.sections[0] =
      chapter("ch-1", "Storm", {paragraph("p1", "Alpha."), *table, paragraph("old", "Old words.")});
  save();
  ASSERT_TRUE(connect("rtf", root / "sync"));
  const auto storm = file_of("001");
  const fs::path work = root / "lo";
  fs::create_directories(work);
  fs::copy_file(storm, work / "storm.rtf");
  test_support::run("cd '" + work.string() + "' && HOME='" + (work / "home").string() +
                    "' timeout 120 soffice --headless --convert-to rtf --outdir out storm.rtf");
  std::string saved = slurp(work / "out" / "storm.rtf");
  for (const auto& [from, to] : {std::pair{"Storm", "Calm"}, std::pair{"Old words.", "New words."}}) {
    const auto at = saved.find(from);
    ASSERT_NE(at, std::string::npos) << saved;
    saved.replace(at, std::string_view(from).size(), to);
  }
  write_text(storm, saved);

  auto reviewed = review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  ASSERT_NE(value(reviewed).find("title"), nullptr) << saved;
  EXPECT_EQ(value(reviewed)["title"].as_string(), "Calm");
  auto nodes = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
  const auto& book_nodes = std::get<model::Chapter>(book.sections[0]).nodes;
  ASSERT_EQ(nodes.size(), 3u) << saved;
  EXPECT_EQ(nodes[0], book_nodes[0]);
  EXPECT_EQ(nodes[1], book_nodes[1]);
  EXPECT_EQ(std::get<model::Paragraph>(nodes[2]).runs,
            std::get<model::Paragraph>(paragraph("", "New words.")).runs);
}

// Lists the author shortened, saved again by LibreOffice: one whose item texts begin later items'
// ("pier 6", "pier 60") with five of its 80 items taken out, numbered and bulleted, and one moved
// after the paragraph that followed it with three of its ten taken out. Each stays the book's list,
// its kind and id kept and no number or bullet in a text; so does one given a new item like a
// marked paragraph the author deleted, or a one-item list its item rewritten so.
TEST_F(PortableFolder, ListsShortenedAndSavedAgainByLibreOfficeStayTheBooksLists) {
  if (test_support::run("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is needed";
  auto list = [](const char* id, const char* type, int items, const char* text, const std::set<int>& out) {
    std::string json =
        std::string(R"({"kind":"List","id":")") + id + R"(","listType":")" + type + R"(","items":[)";
    bool first = true;
    for (int n = 0; n < items; ++n) {
      if (out.contains(n)) continue;
      json += std::string(std::exchange(first, false) ? "" : ",") + R"({"runs":[{"text":")" + text +
              std::to_string(n) + R"("}]})";
    }
    return json::read_text<model::ContentNode>(json + "]}").value();
  };
  auto items = [](const char* id, const char* type, const std::vector<const char*>& texts) {
    std::string json =
        std::string(R"({"kind":"List","id":")") + id + R"(","listType":")" + type + R"(","items":[)";
    for (const char* text : texts)
      json += std::string(json.back() == '[' ? "" : ",") + R"({"runs":[{"text":")" + text + R"("}]})";
    return json::read_text<model::ContentNode>(json + "]}").value();
  };
  const std::set<int> piers = {6, 20, 33, 46, 60}, points = {2, 5, 8};
  const auto a = paragraph("a", "Alpha."), b = paragraph("b", "Beta."), z = paragraph("z", "Zed.");
  // The book's chapters, then the copy's.
  const std::vector<Chapters> cases = {
      {{a, list("lp", "numbered", 80, "Call at pier ", {}), z},
       {a, list("lp", "numbered", 80, "Call at pier ", piers), z}},
      {{a, list("lp", "bulleted", 80, "Call at pier ", {}), z},
       {a, list("lp", "bulleted", 80, "Call at pier ", piers), z}},
      {{a, list("lm", "bulleted", 10, "Point ", {}), b, z},
       {a, b, list("lm", "bulleted", 10, "Point ", points), z}},
      // A paragraph opening with a number or a bullet deleted, and a new item like it typed first
      // or last into a list: that list's item, the list keeping its id.
      {{a, paragraph("m", "1. Lamp oil."), b, items("ln", "numbered", {"Cast off", "Row"}), z},
       {a, b, items("ln", "numbered", {"Lamp oil, two cans.", "Cast off", "Row"}), z}},
      {{a, paragraph("m", "\xE2\x80\xA2 Lamp oil."), b, items("lb", "bulleted", {"Bread", "Rope"}), z},
       {a, b, items("lb", "bulleted", {"Bread", "Rope", "Lamp oil, two cans."}), z}},
      // A one-item numbered list whose item the author rewrote to read like such a paragraph,
      // deleted: still that list.
      {{a, paragraph("m", "1. Lamp oil."), b, items("l1", "numbered", {"Cast off"}), z},
       {a, b, items("l1", "numbered", {"Lamp oil, two cans."}), z}}};
  const auto read = resaved_by_libreoffice(cases);
  ASSERT_EQ(read.size(), cases.size());
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(json::write_compact(json::to_value(read[c])),
              json::write_compact(json::to_value(cases[c].second)));
  }
}

// A bullet or a number the author typed at a paragraph's start, the paragraph moved and edited,
// in the copy LibreOffice saved again: still that paragraph with its mark, not a one-item list of
// its own (a numbered list beside it or none) nor the next item of the numbered list it was moved
// after.
TEST_F(PortableFolder, MarkedParagraphsMovedAndSavedAgainByLibreOfficeStayParagraphs) {
  if (test_support::run("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is needed";
  const auto a = paragraph("a", "Alpha."), b = paragraph("b", "Beta."), c = paragraph("c", "Gamma."),
             z = paragraph("z", "Zed.");
  const auto rows =
      json::read_text<model::ContentNode>(
          R"({"kind":"List","id":"ln","listType":"numbered","items":[{"runs":[{"text":"Cast off"}]},)"
          R"({"runs":[{"text":"Row"}]}]})")
          .value();
  // The book's chapters, then the copy's; the moved paragraphs are the copy's fourth block on.
  const std::vector<Chapters> cases = {
      {{a, paragraph("m", "\xE2\x80\xA2 Lamp oil."), b, c, z},
       {a, b, c, paragraph("m", "\xE2\x80\xA2 Lamp oil, two cans."), z}},
      {{a, paragraph("m", "3. Go now."), b, rows, z},
       {a, b, rows, paragraph("m", "3. Go now, she said."), z}},
      {{a, paragraph("m", "\xE2\x80\xA2 Lamp oil."), b, rows, z},
       {a, b, rows, paragraph("m", "\xE2\x80\xA2 Lamp oil, two cans."), z}},
      // Two such paragraphs side by side, moved together and both edited, or one of them.
      {{a, paragraph("m", "\xE2\x80\xA2 Lamp oil."), paragraph("n", "\xE2\x80\xA2 Rope."), b, c, z},
       {a, b, c, paragraph("m", "\xE2\x80\xA2 Lamp oil, two cans."),
        paragraph("n", "\xE2\x80\xA2 Rope, long."), z}},
      {{a, paragraph("m", "\xE2\x80\xA2 Lamp oil."), paragraph("n", "\xE2\x80\xA2 Rope."), b, c, z},
       {a, b, c, paragraph("m", "\xE2\x80\xA2 Lamp oil, two cans."), paragraph("n", "\xE2\x80\xA2 Rope."),
        z}}};
  const auto read = resaved_by_libreoffice(cases);
  ASSERT_EQ(read.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    auto back = json::to_value(read[k]);
    auto want = json::to_value(cases[k].second);
    ASSERT_EQ(back.as_array().size(), want.as_array().size()) << json::write_compact(back);
    for (std::size_t n = 3; n < want.as_array().size(); ++n)
      if (const auto id = json::write_compact(want.as_array()[n]["id"]); id == R"("m")" || id == R"("n")") {
        back.as_array()[n].as_object().erase("id");
        want.as_array()[n].as_object().erase("id");
      }
    EXPECT_EQ(json::write_compact(back), json::write_compact(want));
  }
}

// Hand-numbered paragraphs, one deleted and the rest renumbered in the copy LibreOffice saved
// again: they stay paragraphs with the numbers the author typed, not a list with them cut.
TEST_F(PortableFolder, RenumberedHandNumberedParagraphsSavedAgainByLibreOfficeStayParagraphs) {
  if (test_support::run("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is needed";
  const auto a = paragraph("a", "Alpha."), z = paragraph("z", "Zed.");
  book.sections = {chapter("ch-1", "Ch 1",
                           {a, paragraph("n2", "1. Then we docked at dawn."),
                            paragraph("n3", "2. Last, we slept on the quay."), z})};
  save();
  ASSERT_TRUE(connect("rtf", root / "sync"));
  const fs::path work = root / "lo";
  fs::create_directories(work);
  fs::copy_file(file_of("001"), work / "ch1.rtf");
  test_support::run("cd '" + work.string() + "' && HOME='" + (work / "home").string() +
                    "' timeout 120 soffice --headless --convert-to rtf --outdir out ch1.rtf");
  book.sections = {
      chapter("ch-1", "Ch 1",
              {a, paragraph("n1", "1. First we sailed north."), paragraph("n2", "2. Then we docked at dawn."),
               paragraph("n3", "3. Last, we slept on the quay."), z})};
  save();
  const std::string saved = slurp(work / "out" / "ch1.rtf");
  ASSERT_NE(saved.find("LibreOffice"), std::string::npos) << saved;
  write_text(file_of("001"), saved);
  auto reviewed = review(R"(["draft-1","ch-1"])");
  ASSERT_TRUE(reviewed) << reviewed.error();
  const auto back = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
  std::vector<std::string> shapes;
  for (const auto& node : back) {
    auto shape = json::to_value(node);
    shape.as_object().erase("id");
    shapes.push_back(json::write_compact(shape));
  }
  EXPECT_EQ(shapes, (std::vector<std::string>{
                        R"({"kind":"paragraph","runs":[{"text":"Alpha."}]})",
                        R"({"kind":"paragraph","runs":[{"text":"1. Then we docked at dawn."}]})",
                        R"({"kind":"paragraph","runs":[{"text":"2. Last, we slept on the quay."}]})",
                        R"({"kind":"paragraph","runs":[{"text":"Zed."}]})"}));
}

}  // namespace
}  // namespace sorvel::app::testing
