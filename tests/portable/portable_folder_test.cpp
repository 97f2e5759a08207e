// The portable manuscript folder through its commands, on a book made as an author makes one
// (a new project, chapters saved into it) and a folder of the author's choice.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>

#include "model/book/book.hpp"
#include "model/story/render.hpp"
#include "src/commands/portable/portable_commands.hpp"
#include "src/commands/portable/portable_sync.hpp"
#include "src/commands/projects/project.hpp"
#include "src/export/manuscript/rtf_sections.hpp"
#include "tests/portable/portable_fixture.hpp"

namespace sorvel::app::testing {
namespace {

TEST(PortableJobs, ABodyThatStopsAbnormallyAnswersTheRuntimesOwnText) {
  Runtime runtime(1, 1);
  for (const bool locked : {false, true}) {
    auto failed = commands::run_portable_job(
        runtime, locked, []() -> Result<std::string> { throw std::runtime_error("the folder went away"); });
    EXPECT_EQ(failed.error(), "blocking task failed: the folder went away") << locked;
  }
}

TEST_F(PortableFolder, ConnectingWritesEveryChapterAndASecondLookWritesNothing) {
  EXPECT_EQ(status().value(), R"({"folder":null,"format":null,"conflicts":[],"message":null})");
  auto connected = connect("markdown", root / "sync");
  ASSERT_TRUE(connected) << connected.error();
  auto folder = book_folder();
  EXPECT_EQ(folder.parent_path(), root / "sync");
  EXPECT_EQ(folder.filename().string().rfind("My Book - ", 0), 0u);
  auto storm = file_of("001");
  EXPECT_EQ(storm.parent_path().filename().string().rfind("Draft 1 - ", 0), 0u);
  EXPECT_EQ(storm.filename().string().rfind("001 - The Storm - ", 0), 0u);
  EXPECT_EQ(slurp(storm), "# The Storm\n\nRain fell.\n\nWind rose.\n\n");
  EXPECT_EQ(slurp(file_of("002")), "# Calm\n\nQuiet.\n\n");
  auto settings = slurp(settings_file());
  EXPECT_EQ(settings.find(' ', settings.find("\"files\"")),
            settings.find("Draft 1") + 5);  // no white space of its own

  auto written = fs::last_write_time(storm);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(value(status())["conflicts"].size(), 0u);
  EXPECT_EQ(fs::last_write_time(storm), written);

  // Renaming a chapter moves its file; deleting one removes its file.
  std::get<model::Chapter>(book.sections[0]).title = "The Great Storm";
  book.sections.pop_back();
  save();
  EXPECT_TRUE(fs::exists(file_of("001 - The Great Storm")));
  EXPECT_FALSE(fs::exists(storm));
  EXPECT_TRUE(file_of("002").empty());
}

TEST_F(PortableFolder, AnOutsideEditIsReviewedAndAcceptedIntoTheBook) {
  ASSERT_TRUE(connect("markdown", root / "sync"));
  auto storm = file_of("001");
  std::string edited = "# The Storm\n\nRain fell.\n\nWind rose high over the hills.\n";
  write_text(storm, edited);

  // The refresh never overwrites the edited file, even when the book's chapter changes too.
  auto found = value(status());
  ASSERT_EQ(found["conflicts"].size(), 1u);
  EXPECT_EQ(found["conflicts"][0]["key"].as_string(), kStorm);
  EXPECT_EQ(found["conflicts"][0]["path"].as_string(), storm.lexically_relative(book_folder()).string());
  std::get<model::Chapter>(book.sections[0]).nodes.push_back(paragraph("p9", "Inside edit."));
  save();
  EXPECT_EQ(slurp(storm), edited);
  EXPECT_EQ(value(status())["conflicts"].size(), 1u);
  EXPECT_EQ(slurp(storm), edited);

  auto reviewed = review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  auto r = value(reviewed);
  EXPECT_EQ(r["current"].as_string(), "# The Storm\n\nRain fell.\n\nWind rose.\n\nInside edit.\n\n");
  EXPECT_EQ(r["outside"].as_string(), "# The Storm\n\nRain fell.\n\nWind rose high over the hills.\n\n");
  EXPECT_TRUE(r["active"].as_bool());
  ASSERT_EQ(r["nodes"].size(), 2u);
  EXPECT_EQ(r["nodes"][0]["id"].as_string(), "p1");  // unchanged: the book's own block
  EXPECT_NE(r["nodes"][1]["id"].as_string(), "p2");  // changed: a new block

  // The author takes the revision into the chapter and saves, then accepts.
  auto nodes = json::read_value<std::vector<model::ContentNode>>(r["nodes"]).value();
  std::get<model::Chapter>(book.sections[0]).nodes = nodes;
  save();
  auto settings_before = slurp(settings_file());
  auto stale = accept(kStorm, std::string(64, '0'));
  EXPECT_EQ(stale.error(), "The outside file changed again. Review the latest version.");
  EXPECT_EQ(slurp(settings_file()), settings_before);

  auto accepted = accept(kStorm, r["digest"].as_string());
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(value(accepted)["conflicts"].size(), 0u);
  auto copy = settings_file().parent_path() / "reviewed" / (r["digest"].as_string() + ".md");
  EXPECT_EQ(slurp(copy), edited);
  auto saved = model::deserialize_book(slurp(fs::path(project) / "book.json")).value();
  EXPECT_EQ(std::get<model::Chapter>(saved.sections[0]).nodes, nodes);
  EXPECT_EQ(slurp(storm), "# The Storm\n\nRain fell.\n\nWind rose high over the hills.\n\n");
  EXPECT_EQ(value(status())["conflicts"].size(), 0u);
}

// The copies carry italic and bold (Markdown's "*" and "**", RTF's "\i" and "\b"): an edit taken
// in brings them back into the book, untouched paragraphs stay the book's own (with what their
// copy cannot show, a link here), and the copy written after the acceptance still has them.
TEST_F(PortableFolder, TakingInAnOutsideEditKeepsEveryItalicAndBold) {
  model::ContentNode linked = paragraph("p3", "See home.");
  std::get<model::Paragraph>(linked).runs[0].href = "https://example.org";
  book.sections[0] = chapter("ch-1", "The Storm",
                             {marked("p1", {{"Rain ", ""}, {"fell", "i"}, {".", ""}}),
                              marked("p2", {{"Wind ", ""}, {"rose", "b"}, {".", ""}}), linked});
  save();
  ASSERT_TRUE(connect("markdown", root / "sync"));
  auto storm = file_of("001");
  ASSERT_EQ(slurp(storm), "# The Storm\n\nRain *fell*.\n\nWind **rose**.\n\nSee home.\n\n");
  write_text(storm,
             "# The Storm\n\nRain *fell*.\n\nWind **rose** high over the _hills_.\n\nSee home.\n\n"
             "A ***loud*** night, ~~gone~~, and 5 * 3 snake_case.\n");
  auto reviewed = review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  auto r = value(reviewed);
  auto nodes = json::read_value<std::vector<model::ContentNode>>(r["nodes"]).value();
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0], std::get<model::Chapter>(book.sections[0]).nodes[0]);
  EXPECT_EQ(
      std::get<model::Paragraph>(nodes[1]).runs,
      std::get<model::Paragraph>(
          marked("", {{"Wind ", ""}, {"rose", "b"}, {" high over the ", ""}, {"hills", "i"}, {".", ""}}))
          .runs);
  EXPECT_EQ(nodes[2], linked);
  EXPECT_EQ(
      std::get<model::Paragraph>(nodes[3]).runs,
      std::get<model::Paragraph>(
          marked(
              "",
              {{"A ", ""}, {"loud", "bi"}, {" night, ", ""}, {"gone", "s"}, {", and 5 * 3 snake_case.", ""}}))
          .runs);

  std::get<model::Chapter>(book.sections[0]).nodes = nodes;
  save();
  auto accepted = accept(kStorm, r["digest"].as_string());
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(slurp(storm),
            "# The Storm\n\nRain *fell*.\n\nWind **rose** high over the *hills*.\n\nSee home.\n\n"
            "A ***loud*** night, ~~gone~~, and 5 \\* 3 snake\\_case.\n\n");
}

using Runs = std::vector<std::pair<std::string, std::string>>;

// Book runs, their copy read back in Markdown, and in RTF (which has no strikethrough or code).
struct RoundTrip {
  Runs book, markdown, rtf;
};

const std::vector<RoundTrip> kRoundTrips = {
    {{{"Soft", "i"}, {" rain", "iu"}}, {{"Soft rain", "i"}}, {{"Soft", "i"}, {" rain", "iu"}}},
    {{{"Gone", "s"}, {" away", "su"}}, {{"Gone away", "s"}}, {{"Gone", ""}, {" away", "u"}}},
    {{{"x", "c"}, {"y", "cu"}, {" then", ""}},
     {{"xy", "c"}, {" then", ""}},
     {{"x", ""}, {"y", "u"}, {" then", ""}}},
    {{{"Loud", "bi"}, {" and", "b"}, {" soft", "i"}},
     {{"Loud", "bi"}, {" and", "b"}, {" soft", "i"}},
     {{"Loud", "bi"}, {" and", "b"}, {" soft", "i"}}},
    {{{"Five*three*two, snake_case, ~~no~~, `x`, a\\*b and **", ""}},
     {{"Five*three*two, snake_case, ~~no~~, `x`, a\\*b and **", ""}},
     {{"Five*three*two, snake_case, ~~no~~, `x`, a\\*b and **", ""}}},
    {{{"Big all", "14"}}, {{"Big all", ""}}, {{"Big all", "14"}}},
    {{{"A ", ""}, {"mostly big text here", "14"}, {".", ""}},
     {{"A mostly big text here.", ""}},
     {{"A ", ""}, {"mostly big text here", "14"}, {".", ""}}},
    {{{"Small ", "9"}, {"bold", "b9"}}, {{"Small ", ""}, {"bold", "b"}}, {{"Small ", "9"}, {"bold", "b9"}}},
    {{{"a", "s"}, {"b", "si"}}, {{"a", "s"}, {"b", "si"}}, {{"a", ""}, {"b", "i"}}},
    {{{"a ", "i"}, {" b", "b"}}, {{"a ", "i"}, {" b", "b"}}, {{"a ", "i"}, {" b", "b"}}},
    {{{"Rain", ""}, {" ", "b"}, {"fell ", "i"}, {"hard", ""}},
     {{"Rain", ""}, {" ", "b"}, {"fell ", "i"}, {"hard", ""}},
     {{"Rain", ""}, {" ", "b"}, {"fell ", "i"}, {"hard", ""}}},
    {{{"  Led, one\ntwo ", ""}}, {{"  Led, one\ntwo ", ""}}, {{"  Led, one\ntwo ", ""}}},
    {{{"Back\rover", ""}}, {{"Back\rover", ""}}, {{"Back\rover", ""}}},
};

// One block of every kind, as the sample book has them.
void first_of_each_kind(const std::vector<model::Section>& sections, std::vector<model::ContentNode>& out,
                        std::vector<bool>& seen) {
  for (const auto& section : sections) {
    std::visit(
        [&](const auto& s) {
          if constexpr (requires { s.nodes; })
            for (const auto& node : s.nodes)
              if (!seen[node.index()]) {
                seen[node.index()] = true;
                out.push_back(node);
              }
          if constexpr (requires { s.sections; }) first_of_each_kind(s.sections, out, seen);
        },
        static_cast<const std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock,
                                       model::Part, model::Volume>&>(section));
  }
}

std::vector<model::ContentNode> every_kind_of_block() {
  auto sample = model::deserialize_book(commands::sample_book_text());
  if (!sample) throw std::runtime_error(sample.error());
  std::vector<model::ContentNode> blocks;
  std::vector<bool> seen(std::variant_size_v<model::ContentNodeVariant>, false);
  first_of_each_kind(sample->sections, blocks, seen);
  if (blocks.size() != seen.size()) throw std::runtime_error("the sample book lacks a kind of block");
  return blocks;
}

// Untouched blocks a reader of their text would take for another block, or for none.
std::vector<model::ContentNode> blocks_read_otherwise() {
  auto read = json::read_text<std::vector<model::ContentNode>>(R"([
    {"kind": "block_quote", "id": "empty-quote", "runs": [], "attribution": "Ann"},
    {"kind": "List", "id": "empty-list", "listType": "bullet", "items": []},
    {"kind": "Verse", "id": "empty-verse", "lines": [], "alignment": "left"},
    {"kind": "CodeBlock", "id": "both-fences", "code": "~~~\n```"},
    {"kind": "CodeBlock", "id": "spaced-fence", "code": "\u00a0```"},
    {"kind": "CodeBlock", "id": "carriage-return", "code": "a\r\nb"},
    {"kind": "CodeBlock", "id": "spaced-language", "code": "x", "language": " py"}])");
  if (!read) throw std::runtime_error(read.error());
  return *read;
}

// Each case twice in the copy: the book's own paragraph, untouched, and a pasted copy of it that
// comes back as a new paragraph; with an untouched list, quote, heading, page break, verse, code
// block, empty paragraph and empty code block, a block of every kind and blocks whose text
// reads as another, and one edited paragraph. `carriage_returns`: saved by an editor that ends
// every line with one.
void PortableRoundTrip(PortableFolder& t, const char* format, bool carriage_returns = false) {
  model::ListBlock list;
  list.id = "list";
  list.list_type = "bulleted";
  list.items = {model::ListItem{std::get<model::Paragraph>(marked("", {{"Lean ", ""}, {"in", "i"}})).runs, 0},
                model::ListItem{std::get<model::Paragraph>(marked("", {{"out", "b"}})).runs, 0}};
  model::BlockQuote quote;
  quote.id = "quote";
  quote.runs = std::get<model::Paragraph>(marked("", {{"Said ", ""}, {"so", "bi"}})).runs;
  quote.attribution = "Ann";
  model::Heading heading;
  heading.id = "heading";
  heading.text = "Part one";
  model::SceneBreak page;
  page.id = "page";
  page.style_variant = "page";
  model::VerseBlock verse;
  verse.id = "verse";
  verse.lines = {"Roses are red", "  violets blue"};
  verse.attribution = "Anon";
  model::CodeBlockNode code;
  code.id = "code";
  code.code = "x = 1\ny = 2";
  code.language = "py";
  model::Paragraph empty;
  empty.id = "empty";
  model::CodeBlockNode no_code;  // written as nothing in RTF
  no_code.id = "no-code";
  std::vector<model::ContentNode> nodes;
  for (std::size_t i = 0; i < kRoundTrips.size(); ++i)
    nodes.push_back(marked("c" + std::to_string(i), kRoundTrips[i].book));
  nodes.push_back(model::ContentNode{list});
  nodes.push_back(model::ContentNode{quote});
  nodes.push_back(model::ContentNode{heading});
  nodes.push_back(model::ContentNode{page});
  nodes.push_back(model::ContentNode{verse});
  nodes.push_back(model::ContentNode{code});
  nodes.push_back(model::ContentNode{empty});
  nodes.push_back(model::ContentNode{no_code});
  for (auto& block : every_kind_of_block()) nodes.push_back(std::move(block));
  for (auto& block : blocks_read_otherwise()) nodes.push_back(std::move(block));
  nodes.push_back(paragraph("old", "Old words."));
  t.book.sections[0] = chapter("ch-1", "The Storm", nodes);
  t.save();
  ASSERT_TRUE(t.connect(format, t.root / "sync"));
  auto storm = t.file_of("001");
  const bool rtf = std::string(format) == "rtf";
  std::string text = slurp(storm);
  const auto old_at = text.find("Old words.");
  ASSERT_NE(old_at, std::string::npos) << text;
  text.replace(old_at, 10, "New words.");
  if (rtf) text.pop_back();
  for (std::size_t i = 0; i < kRoundTrips.size(); ++i)
    text += rtf ? exporting::rtf_content_node(nodes[i]) : model::story_block_markdown_exact(nodes[i], "en");
  if (rtf) text += "}";
  if (carriage_returns) {
    std::string saved;
    for (const char c : text) saved += c == '\n' ? std::string("\r\n") : std::string(1, c);
    text = saved;
  }
  write_text(storm, text);

  auto reviewed = t.review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  auto back = json::read_value<std::vector<model::ContentNode>>(t.value(reviewed)["nodes"]).value();
  const std::size_t n = kRoundTrips.size();
  const std::size_t edited = nodes.size() - 1;
  ASSERT_EQ(back.size(), edited + 1 + n) << text;
  for (std::size_t i = 0; i < edited; ++i) EXPECT_EQ(back[i], nodes[i]) << i << "\n" << text;
  EXPECT_EQ(std::get<model::Paragraph>(back[edited]).runs,
            std::get<model::Paragraph>(paragraph("", "New words.")).runs);
  for (std::size_t i = 0; i < n; ++i) {
    const auto* pasted = std::get_if<model::Paragraph>(&back[edited + 1 + i]);
    ASSERT_NE(pasted, nullptr) << i;
    EXPECT_EQ(pasted->runs,
              std::get<model::Paragraph>(marked("", rtf ? kRoundTrips[i].rtf : kRoundTrips[i].markdown)).runs)
        << i << "\n"
        << text;
  }
}

TEST_F(PortableFolder, AMarkdownCopyReadsBackAsTheBooksRunsAndKeepsUntouchedBlocks) {
  PortableRoundTrip(*this, "markdown");
}

TEST_F(PortableFolder, AnRtfCopyReadsBackAsTheBooksRunsAndKeepsUntouchedBlocks) {
  PortableRoundTrip(*this, "rtf");
}

TEST_F(PortableFolder, AMarkdownCopySavedWithCarriageReturnsLosesNoUntouchedBlock) {
  PortableRoundTrip(*this, "markdown", true);
}

// Chapters whose title or subtitle looks like content (marks, a list marker, blanks at its ends,
// a line feed), and an untitled one that opens with a heading of level 1: with one paragraph
// edited, the copy reads back as the book's blocks, no title or subtitle among them.
void TitlesAndSubtitlesAreNotContent(PortableFolder& t, const char* format) {
  struct Case {
    std::string title;
    std::optional<std::string> subtitle;
    bool opens_with_heading = false;
  };
  const std::vector<Case> cases = {
      {"Ch ", std::nullopt},      {"", std::nullopt, true}, {"Ch", "A *b*"},
      {"Ch", "1. The Beginning"}, {"Ch", "  lead"},         {"One\n# Two", "Me\n# You"},
  };
  model::Heading opening;
  opening.id = "opening";
  opening.level = 1;
  opening.text = "Opening";
  t.book.sections.clear();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<model::ContentNode> nodes = {paragraph("x", "Kept."), paragraph("old", "Old words.")};
    if (cases[i].opens_with_heading) nodes.insert(nodes.begin(), model::ContentNode{opening});
    t.book.sections.push_back(chapter("ch-" + std::to_string(i), cases[i].title, nodes));
    std::get<model::Chapter>(t.book.sections.back()).subtitle = cases[i].subtitle;
  }
  t.save();
  ASSERT_TRUE(t.connect(format, t.root / "sync"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto file = t.file_of(("00" + std::to_string(i + 1)).c_str());
    std::string text = slurp(file);
    const auto old_at = text.find("Old words.");
    ASSERT_NE(old_at, std::string::npos) << text;
    write_text(file, text.replace(old_at, 10, "New words."));
    auto reviewed = t.review(R"(["draft-1","ch-)" + std::to_string(i) + R"("])");
    ASSERT_TRUE(reviewed) << reviewed.error();
    auto back = json::read_value<std::vector<model::ContentNode>>(t.value(reviewed)["nodes"]).value();
    auto expected = std::get<model::Chapter>(t.book.sections[i]).nodes;
    ASSERT_EQ(back.size(), expected.size()) << i << "\n" << text;
    EXPECT_EQ(t.value(reviewed).find("title"), nullptr) << i;
    for (std::size_t k = 0; k + 1 < expected.size(); ++k)
      EXPECT_EQ(back[k], expected[k]) << i << "\n" << text;
    EXPECT_EQ(std::get<model::Paragraph>(back.back()).runs,
              std::get<model::Paragraph>(paragraph("", "New words.")).runs)
        << i;
  }
}

TEST_F(PortableFolder, AMarkdownCopysTitleAndSubtitleAreNotReadAsContent) {
  TitlesAndSubtitlesAreNotContent(*this, "markdown");
}

TEST_F(PortableFolder, AnRtfCopysTitleAndSubtitleAreNotReadAsContent) {
  TitlesAndSubtitlesAreNotContent(*this, "rtf");
}

// The importer reads a title or subtitle line the author changed as a heading or paragraph of the
// text; left so, it would be added to the chapter and the old one kept. A word processor may leave
// the blank after a changed title without its bold. A line the author deleted leaves the title or
// subtitle as it is, and the block then first in the copy stays the book's, even one that looks
// like a title (a heading, a bold or italic paragraph); an editor's byte-order mark or blank lines
// before the title hide no block.
void AChangedTitleIsTheChaptersNewTitle(PortableFolder& t, const char* format) {
  const bool rtf = std::string(format) == "rtf";
  struct Case {
    std::optional<std::string> title, subtitle;  // as written in the copy
    std::optional<std::string> new_title, new_subtitle;
    bool title_gone = false, subtitle_gone = false;                   // deleted from the copy
    std::string before;                                               // put before the copy
    const char* opening = nullptr;                                    // a first block of the chapter
    std::optional<std::pair<std::string, std::string>> opening_edit;  // a word changed in it
    int pasted_from_line = 4;        // lines from this one to the subtitle's blank end in CRLF
    bool part = false;               // a part's title line, with no blocks under it
    bool edited_throughout = false;  // a long run of paragraphs before the others, each edited
  };
  const char* heading = R"({"kind":"heading","id":"o","level":1,"text":"Opening"})";
  const char* bold = R"({"kind":"paragraph","id":"o","runs":[{"text":"All of it bold.","bold":true}]})";
  const char* italic = R"({"kind":"paragraph","id":"o","runs":[{"text":"Softly spoken.","italic":true}]})";
  std::vector<Case> cases = {
      {rtf ? "The Calm Storm" : "The *Calm* Storm", std::nullopt, "The Calm Storm", std::nullopt},
      {std::nullopt, rtf ? "On dry land" : "On *dry* land", std::nullopt, "On dry land"},
      {"The Calm", "On land", "The Calm", "On land"},
      {rtf ? "The Calm Storm\\b0  " : "The Calm Storm  ", std::nullopt, "The Calm Storm", std::nullopt},
  };
  // Lines pasted into a copy with other line ends than the rest of it.
  if (!rtf) {
    cases.push_back({.subtitle = "A long night", .new_subtitle = "A long night", .pasted_from_line = 2});
    cases.push_back({.title = "The Calm",
                     .subtitle = "On land",
                     .new_title = "The Calm",
                     .new_subtitle = "On land",
                     .pasted_from_line = 0});
    cases.push_back({.before = "\xEF\xBB\xBF\n\n"});
    cases.push_back({.title_gone = true});
    cases.push_back({.subtitle_gone = true});
    cases.push_back({.subtitle = "At sea\nand more", .new_subtitle = "At sea and more"});
    cases.push_back({.title_gone = true, .opening = heading});
    cases.push_back(
        {.title_gone = true, .opening = heading, .opening_edit = std::pair{"Opening", "Overture"}});
    cases.push_back({.subtitle_gone = true, .opening = italic, .opening_edit = std::pair{"spoken", "said"}});
    cases.push_back({.subtitle_gone = true, .edited_throughout = true});
    cases.push_back({.title_gone = true,
                     .opening = heading,
                     .opening_edit = std::pair{"Opening", "Overture"},
                     .edited_throughout = true});
  } else {
    cases.push_back({.title_gone = true});
    cases.push_back({.title_gone = true, .opening = bold});
    cases.push_back({.title_gone = true, .opening = bold, .opening_edit = std::pair{"bold", "strong"}});
    cases.push_back({.subtitle_gone = true, .opening = italic});
    cases.push_back({.subtitle_gone = true, .opening = italic, .opening_edit = std::pair{"spoken", "said"}});
    cases.push_back({.title_gone = true,
                     .subtitle_gone = true,
                     .opening = bold,
                     .opening_edit = std::pair{"bold", "strong"},
                     .edited_throughout = true});
  }
  cases.push_back({.title = "The Calm", .new_title = "The Calm", .part = true});
  auto table =
      json::read_text<model::ContentNode>(R"({"kind":"Table","id":"t","headers":["A"],"rows":[["1"]]})");
  ASSERT_TRUE(table) << table.error();
  t.book.sections.clear();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].part) {
      t.book.sections.push_back(json::read_text<model::Section>(R"({"kind":"Part","id":"ch-)" +
                                                                std::to_string(i) +
                                                                R"(","title":"The Storm"})")
                                    .value());
      continue;
    }
    std::vector<model::ContentNode> nodes = {*table, paragraph("p1", "Rain fell.")};
    for (int k = 0; cases[i].edited_throughout && k < 70; ++k)
      nodes.insert(nodes.begin(), paragraph("e" + std::to_string(k), "Hail fell " + std::to_string(k) + "."));
    if (cases[i].opening)
      nodes.insert(nodes.begin(), json::read_text<model::ContentNode>(cases[i].opening).value());
    t.book.sections.push_back(chapter("ch-" + std::to_string(i), "The Storm", nodes));
    std::get<model::Chapter>(t.book.sections.back()).subtitle = "At sea";
  }
  t.save();
  ASSERT_TRUE(t.connect(format, t.root / "sync"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    const auto file = t.file_of((std::string(3 - number.size(), '0') + number).c_str());
    std::string text = slurp(file);
    for (const auto& [from, to] : {std::pair{std::string("The Storm"), cases[i].title},
                                   std::pair{std::string("At sea"), cases[i].subtitle}}) {
      if (cases[i].part && !to) continue;
      const auto at = text.find(from);
      ASSERT_NE(at, std::string::npos) << text;
      if (to) text.replace(at, from.size(), *to);
    }
    for (std::size_t line = 0, at = text.find('\n'); line < 4 && at != std::string::npos;
         ++line, at = text.find('\n', at + 1)) {
      if (static_cast<int>(line) >= cases[i].pasted_from_line) text.insert(at++, "\r");
    }
    for (const auto& [gone, line] :
         {std::pair{cases[i].title_gone,
                    rtf ? "\\pard\\b\\fs36 The Storm\\b0\\fs24\\par\\par\n" : "# The Storm\n\n"},
          std::pair{cases[i].subtitle_gone, rtf ? "\\pard\\i At sea\\i0\\par\n" : "At sea\n\n"}}) {
      if (!gone) continue;
      const auto at = text.find(line);
      ASSERT_NE(at, std::string::npos) << text;
      text.erase(at, std::string(line).size());
    }
    if (cases[i].opening_edit) {
      const auto at = text.find(cases[i].opening_edit->first);
      ASSERT_NE(at, std::string::npos) << text;
      text.replace(at, cases[i].opening_edit->first.size(), cases[i].opening_edit->second);
    }
    for (auto at = text.find("Hail"); cases[i].edited_throughout && at != std::string::npos;
         at = text.find("Hail", at))
      text.replace(at, 4, "Snow");
    write_text(file, cases[i].before + text);
    auto reviewed = t.review(R"(["draft-1","ch-)" + std::to_string(i) + R"("])");
    ASSERT_TRUE(reviewed) << reviewed.error();
    const auto r = t.value(reviewed);
    for (const auto& [key, expected] :
         {std::pair{"title", cases[i].new_title}, std::pair{"subtitle", cases[i].new_subtitle}}) {
      if (!expected) {
        EXPECT_EQ(r.find(key), nullptr) << i << " " << key << "\n" << text;
        continue;
      }
      ASSERT_NE(r.find(key), nullptr) << i << " " << key << "\n" << text;
      EXPECT_EQ(r[key].as_string(), *expected) << i;  // a title has no marks
    }
    auto back = json::read_value<std::vector<model::ContentNode>>(r["nodes"]).value();
    auto expected = cases[i].part ? std::vector<model::ContentNode>{}
                                  : std::get<model::Chapter>(t.book.sections[i]).nodes;
    if (cases[i].opening_edit) {  // a block of the text edited, not the title
      ASSERT_EQ(back.size(), expected.size()) << i << "\n" << text;
      std::string changed = json::write_compact(expected[0]);
      changed.replace(changed.find(cases[i].opening_edit->first), cases[i].opening_edit->first.size(),
                      cases[i].opening_edit->second);
      auto want = json::read_text<json::Value>(changed).value();
      auto got = json::to_value(back[0]);
      for (auto* node : {&want, &got}) node->as_object().erase("id");
      EXPECT_EQ(json::write_compact(got), json::write_compact(want)) << i << "\n" << text;
      back.erase(back.begin());
      expected.erase(expected.begin());
    }
    if (cases[i].edited_throughout) {
      ASSERT_EQ(back.size(), expected.size()) << i << "\n" << text;
      for (std::size_t k = 0; k < back.size(); ++k) {
        auto want = json::to_value(expected[k]);
        auto got = json::to_value(back[k]);
        for (auto* node : {&want, &got}) node->as_object().erase("id");
        auto hail = json::write_compact(want);
        if (const auto at = hail.find("Hail"); at != std::string::npos) hail.replace(at, 4, "Snow");
        EXPECT_EQ(json::write_compact(got), hail) << i << " " << k;
      }
      continue;
    }
    EXPECT_EQ(back, expected) << i << "\n" << text;
  }
}

TEST_F(PortableFolder, AChangedTitleLineIsTheChaptersNewTitleAndNoHeadingOfItsText) {
  AChangedTitleIsTheChaptersNewTitle(*this, "markdown");
}

TEST_F(PortableFolder, AChangedRtfTitleIsTheChaptersNewTitleAndNoBoldParagraphOfItsText) {
  AChangedTitleIsTheChaptersNewTitle(*this, "rtf");
}

// An edited list is read anew from its text: the copy has to show its items' depths, and the
// book's word for its kind stays. The RTF copy shows neither, so there the list edited is the
// book's list with its item changed.
void AnEditedNestedListKeepsItsDepthsAndItsKind(PortableFolder& t, const char* format) {
  auto lists = json::read_text<std::vector<model::ContentNode>>(R"([
    {"kind":"List","id":"o","listType":"ordered","items":[{"runs":[{"text":"a"}],"depth":0},
      {"runs":[{"text":"b"}],"depth":1},{"runs":[{"text":"c"}],"depth":2},{"runs":[{"text":"d"}],"depth":0}]},
    {"kind":"List","id":"u","listType":"bulleted","items":[{"runs":[{"text":"e"}],"depth":1},
      {"runs":[{"text":"f"}],"depth":0}]}])");
  ASSERT_TRUE(lists) << lists.error();
  const bool rtf = std::string(format) == "rtf";
  // Between paragraphs in RTF, where the lists' paragraphs alone would run together.
  std::vector<model::ContentNode> nodes = *lists;
  if (rtf) {
    nodes.insert(nodes.begin() + 1, paragraph("between", "Between."));
    nodes.push_back(paragraph("after", "After."));
  }
  t.book.sections[0] = chapter("ch-1", "The Storm", nodes);
  t.save();
  ASSERT_TRUE(t.connect(format, t.root / "sync"));
  const auto file = t.file_of("001");
  std::string text = slurp(file);
  for (const char* item : {rtf ? " b\\par" : "b\n", rtf ? " e\\par" : "e\n"}) {
    const auto at = text.find(item);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + (rtf ? 2 : 1), " Z");
  }
  write_text(file, text);
  auto reviewed = t.review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  auto back = json::read_value<std::vector<model::ContentNode>>(t.value(reviewed)["nodes"]).value();
  ASSERT_EQ(back.size(), nodes.size()) << text;
  for (std::size_t i = 0; i < 2; ++i) {
    auto expected = std::get<model::ListBlock>((*lists)[i]);
    expected.items[i == 0 ? 1 : 0].runs[0].text += " Z";
    const auto* list = std::get_if<model::ListBlock>(&back[rtf ? i * 2 : i]);
    ASSERT_NE(list, nullptr) << i << "\n" << text;
    EXPECT_EQ(list->list_type, expected.list_type) << text;
    EXPECT_EQ(list->items, expected.items) << text;
  }
}

TEST_F(PortableFolder, AnEditedNestedListKeepsItsDepthsAndItsKind) {
  AnEditedNestedListKeepsItsDepthsAndItsKind(*this, "markdown");
}

TEST_F(PortableFolder, AnEditedRtfListStaysTheBooksListWithItsItemChanged) {
  AnEditedNestedListKeepsItsDepthsAndItsKind(*this, "rtf");
}

// A message added after one shown with a reply and a date line, among messages with statuses:
// the book's messages stay whole, the reply and date line theirs.
TEST_F(PortableFolder, AMessageAddedAfterAReplyLeavesTheRepliedMessageWhole) {
  const std::string own =
      R"({"sender":"Ada","text":"Line 0.","isProtagonist":true,"timestamp":"09:00","status":"read"},)"
      R"({"sender":"Ben","text":"Line 1.","isProtagonist":false,"timestamp":"09:01","status":"sent"},)"
      R"({"sender":"Ada","text":"Line 2.","isProtagonist":true,"timestamp":"09:02","status":"delivered"},)"
      R"({"sender":"Ben","text":"Line 3.","isProtagonist":false,"timestamp":"09:03","replyTo":"Line 0.",)"
      R"("dateLabel":"Monday"})";
  auto talk = [](const std::string& messages) {
    return json::read_text<model::ContentNode>(R"({"kind":"TextConversation","id":"th","messages":[)" +
                                               messages + "]}")
        .value();
  };
  const auto grown =
      talk(own + R"(,{"sender":"Ben","text":"Later.","isProtagonist":false,"timestamp":"09:04"})");
  for (const char* format : {"markdown", "rtf"}) {
    SCOPED_TRACE(format);
    std::string copy;
    const auto taken = taken_back(format, "reply-" + std::string(format),
                                  {paragraph("a", "Alpha."), grown, paragraph("z", "Zed.")},
                                  {paragraph("a", "Alpha."), talk(own), paragraph("z", "Zed.")}, &copy);
    ASSERT_TRUE(taken);
    const auto& back = *taken;
    ASSERT_EQ(back.size(), 3u) << copy;
    EXPECT_EQ(json::write_compact(json::to_value(back[1])), json::write_compact(json::to_value(grown)))
        << copy;
  }
}

// A numbered list past item 999 comes back as one list, no item's text taking a number: the
// book's list with items added and taken away keeps its id, one new in the copy is read whole.
TEST_F(PortableFolder, ANumberedListPastItem999ComesBackAsOneListWithNoNumberInItsText) {
  auto list = [](const std::string& id, const std::vector<std::string>& texts) {
    model::ListBlock out;
    out.id = id;
    out.list_type = "numbered";
    for (const auto& text : texts) {
      model::TextRun run;
      run.text = text;
      out.items.push_back(model::ListItem{{run}, std::nullopt});
    }
    return model::ContentNode{out};
  };
  std::vector<std::string> own, edited;
  for (int i = 0; i < 1005; ++i) own.push_back("Point " + std::to_string(i) + " of the long list");
  edited = own;
  for (int r = 4; r >= 0; --r) edited.erase(edited.begin() + (2 * r + 1) * 1005 / 10);
  for (int a = 0; a < 10; ++a)
    edited.insert(edited.begin() + (a + 1) * 1000 / 11 + a, "Added " + std::to_string(a));
  struct Case {
    const char* format;
    bool in_book;
  };
  std::size_t n = 0;
  for (const auto& [format, in_book] : {Case{"markdown", true}, Case{"rtf", true}, Case{"markdown", false}}) {
    SCOPED_TRACE(std::string(format) + (in_book ? ", the book's list" : ", a new list"));
    const auto copy_list = list("lk", edited);
    std::vector<model::ContentNode> before = {paragraph("a", "Alpha."), paragraph("z", "Zed.")};
    if (in_book) before.insert(before.begin() + 1, list("lk", own));
    const auto taken = taken_back(format, "long-list-" + std::to_string(n++),
                                  {paragraph("a", "Alpha."), copy_list, paragraph("z", "Zed.")}, before);
    ASSERT_TRUE(taken);
    const auto& back = *taken;
    ASSERT_EQ(back.size(), 3u);
    const auto* read = std::get_if<model::ListBlock>(&back[1]);
    ASSERT_NE(read, nullptr) << json::write_compact(back[1]);
    if (in_book) {
      EXPECT_EQ(read->id, "lk");
    }
    EXPECT_EQ(read->list_type, "numbered");
    std::vector<std::string> texts;
    for (const auto& item : read->items) texts.push_back(item.runs.size() == 1 ? item.runs[0].text : "?");
    EXPECT_EQ(texts, edited);
  }
}

// Top-level items added after nested ones (three at once) are the book's list grown: its id and
// every depth stay, the new items at the top level.
TEST_F(PortableFolder, TopLevelItemsAddedAfterNestedOnesKeepTheListsId) {
  auto item = [](const std::string& text, int depth) {
    return R"({"runs":[{"text":")" + text + R"("}])" + (depth ? R"(,"depth":)" + std::to_string(depth) : "") +
           "}";
  };
  auto list = [](const std::vector<std::string>& items) {
    std::string out = R"({"kind":"List","id":"ld","listType":"bulleted","items":[)";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return json::read_text<model::ContentNode>(out + "]}").value();
  };
  const std::vector<std::string> own = {item("Alpha line", 0), item("Beta line", 1), item("Gamma line", 0),
                                        item("Delta line", 1), item("Eps line", 0),  item("Zeta line", 1)};
  auto grown = own;
  for (const std::size_t at : {2, 5, 8})
    grown.insert(grown.begin() + at, item("New top " + std::to_string(at), 0));
  for (const char* format : {"markdown", "rtf"}) {
    SCOPED_TRACE(format);
    std::string copy;
    const auto taken = taken_back(format, "nested-" + std::string(format),
                                  {paragraph("a", "Alpha."), list(grown), paragraph("z", "Zed.")},
                                  {paragraph("a", "Alpha."), list(own), paragraph("z", "Zed.")}, &copy);
    ASSERT_TRUE(taken);
    const auto& back = *taken;
    ASSERT_EQ(back.size(), 3u) << copy;
    EXPECT_EQ(json::write_compact(json::to_value(back[1])), json::write_compact(json::to_value(list(grown))))
        << copy;
  }
}

// One word edited inside a block the copy writes as other blocks (a table as lines or
// paragraphs, a note, a letter): the block stays the book's, with its kind, id and the fields the
// copy does not show, and the word changed, also when the paragraphs beside it are edited too. A
// change the block cannot hold (a letter's label) is read as new text. So too a row, message or
// item added or taken away: it is the block's own, not loose paragraphs or words of its neighbour.
void AWordEditedInsideABlockKeepsTheBlock(PortableFolder& t, const char* format) {
  struct Case {
    const char* block;
    std::string word, now;
    bool kept = true;
    const char* changed = nullptr;   // when not the block with the word changed
    const char* rtf_word = nullptr;  // when the RTF copy writes it otherwise
    const char* rtf_now = nullptr;
    bool markdown_only = false;     // an RTF copy's lines could as well begin after a paragraph of new text
    bool moves_in_markdown = true;  // a Markdown copy shows each timed message as three blocks, and
                                    // each message beside an avatar as two
    bool moves_in_rtf = true;       // an RTF block moved is found by its own count of lines
    bool beside_new_text = true;    // an untimed message added last is one only when nothing else
                                    // new stands beside it
  };
  static constexpr const char* kTable =
      R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["February","36"]],
          "caption":"The ledger"})";
  static constexpr const char* kGrepTable =
      R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["grep a\\|b","36"]],
          "caption":"The ledger"})";
  static constexpr const char* kBarRows =
      R"({"kind":"Table","id":"t","headers":["Rule","Note","Where"],"rows":[["grep a\\|b","one","here"],
          ["plain","x\\|y z","there"],["sed s/a\\|b//","three","p\\|q"],["e","four","f"],["g","five","h"]]})";
  static constexpr const char* kTable3 =
      R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["February","36"],
          ["March","38"]],"caption":"The ledger"})";
  static constexpr const char* kTexts =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true}]})";
  static constexpr const char* kTimed =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})";
  static constexpr const char* kHidden =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read","avatarAssetId":"av1","identityId":"id-ada"},
          {"sender":"Ben","text":"Five minutes.","isProtagonist":false,"timestamp":"09:02","status":"sent",
          "avatarAssetId":"av2"},{"sender":"Ada","text":"Bring the map.","isProtagonist":true,
          "timestamp":"09:03","status":"delivered","identityId":"id-ada"}]})";
  static constexpr const char* kSailHidden =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"We sail at one.",
          "isProtagonist":true,"identityId":"id-ada","avatarAssetId":"av-ada"},{"sender":"Ben",
          "text":"We sail at two.","isProtagonist":false,"identityId":"id-ben","avatarAssetId":"av-ben"},
          {"sender":"Ada","text":"We sail at three.","isProtagonist":true,"identityId":"id-ada",
          "avatarAssetId":"av-ada"},{"sender":"Ben","text":"We sail at four.","isProtagonist":false,
          "identityId":"id-ben","avatarAssetId":"av-ben"},{"sender":"Ada","text":"We sail at five.",
          "isProtagonist":true,"identityId":"id-ada","avatarAssetId":"av-ada"}]})";
  static constexpr const char* kEvening =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"Out so late?",
          "isProtagonist":true,"timestamp":"9:52 pm"},{"sender":"Ben","text":"Nearly home.",
          "isProtagonist":false,"timestamp":"9:53 pm"}]})";
  static constexpr const char* kTimed4 =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"},{"sender":"Ben","text":"Which one?",
          "isProtagonist":false,"timestamp":"09:04"}]})";
  static constexpr const char* kTexts4 =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true},
          {"sender":"Ben","text":"Which one?","isProtagonist":false}]})";
  static constexpr const char* kSail =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"We sail at one.",
          "isProtagonist":true},{"sender":"Ben","text":"We sail at two.","isProtagonist":false},
          {"sender":"Ada","text":"We sail at three.","isProtagonist":true},
          {"sender":"Ben","text":"We sail at four.","isProtagonist":false},
          {"sender":"Ada","text":"We sail at five.","isProtagonist":true}]})";
  static constexpr const char* kTexts5 =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true},
          {"sender":"Ben","text":"Which one?","isProtagonist":false},
          {"sender":"Ada","text":"The old chart.","isProtagonist":true}]})";
  static constexpr const char* kEight =
      R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"One"}]},
          {"runs":[{"text":"Two"}]},{"runs":[{"text":"Three"}]},{"runs":[{"text":"Four"}]},
          {"runs":[{"text":"Five"}]},{"runs":[{"text":"Six"}]},{"runs":[{"text":"Seven"}]},
          {"runs":[{"text":"Eight"}]}]})";
  static constexpr const char* kNine =
      R"({"kind":"List","id":"n","listType":"numbered","items":[{"runs":[{"text":"One"}]},{"runs":[{"text":"Two"}]},{"runs":[{"text":"Three"}]},{"runs":[{"text":"Four"}]},{"runs":[{"text":"Five"}]},{"runs":[{"text":"Six"}]},{"runs":[{"text":"Seven"}]},{"runs":[{"text":"Eight"}]},{"runs":[{"text":"Nine"}]}]})";
  static constexpr const char* kDepths =
      R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"Alpha line"}]},
          {"runs":[{"text":"Beta line"}],"depth":1},{"runs":[{"text":"Gamma line"}],"depth":2},
          {"runs":[{"text":"Delta line"}],"depth":0}]})";
  static constexpr const char* kAvatars =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"Plain line.",
          "isProtagonist":true},{"sender":"Ben","text":"Rich line.","isProtagonist":false,
          "avatarAssetId":"av1"},{"sender":"Ada","text":"Third line.","isProtagonist":true,
          "avatarAssetId":"av2"}]})";
  // A list longer than any whose pairs of places are all tried: two items added apart.
  auto long_list = [](bool fresh) {
    std::string out = R"({"kind":"List","id":"i","listType":"bulleted","items":[)";
    for (int n = 1; n <= 30; ++n) {
      out += std::string(n > 1 ? "," : "") + R"({"runs":[{"text":"Line )" + (n < 10 ? "0" : "") +
             std::to_string(n) + R"("}]})";
      if (fresh && (n == 5 || n == 20))
        out += std::string(R"(,{"runs":[{"text":"Fresh )") + (n == 5 ? "A" : "B") + R"("}]})";
    }
    return out + "]}";
  };
  auto long_list_lines = [](bool fresh, bool rtf) {
    std::string out;
    for (int n = 5; n <= 20; ++n) {
      const std::string item = "Line " + std::string(n < 10 ? "0" : "") + std::to_string(n);
      auto line = [&](const std::string& text) {
        if (rtf) return std::string(out.empty() ? "" : "\\pard\\fi360 \\bullet  ") + text + "\\par\n";
        return "- " + text + "\n";
      };
      out += line(item);
      if (fresh && (n == 5 || n == 20)) out += line(n == 5 ? "Fresh A" : "Fresh B");
    }
    return out;
  };
  // A numbered list of a hundred items, three added apart, its numbers written anew by the editor:
  // those after 99 longer by a digit.
  auto hundred = [](bool fresh, bool lines) {
    std::string out = lines ? "" : R"({"kind":"List","id":"h","listType":"numbered","items":[)";
    std::size_t number = 0;
    for (int n = 0; n < 100; ++n) {
      for (const std::string& text :
           {"Item " + std::to_string(n), std::string(fresh && n % 25 == 24 && n < 99 ? "Added" : "")}) {
        if (text.empty()) continue;
        if (lines)
          out += std::to_string(++number) + ". " + text + "\n";
        else
          out += std::string(number++ > 0 ? "," : "") + R"({"runs":[{"text":")" + text + R"("}]})";
      }
    }
    return lines ? out : out + "]}";
  };
  // A conversation of the same length, its messages unlike: one added first and the last taken away.
  static constexpr const char* kWords[] = {"Harbour", "Lantern", "Ferry", "Compass",
                                           "Anchor",  "Gull",    "Tide"};
  auto long_talk = [](bool changed, std::optional<bool> rtf) {
    std::string out;
    auto message = [&](const std::string& sender, const std::string& text) {
      if (!rtf) {
        out += std::string(out.empty() ? "" : ",") + R"({"sender":")" + sender + R"(","text":")" + text +
               R"(","isProtagonist":)" + (sender == "Ada" ? "true" : "false") + "}";
      } else if (*rtf) {
        out += std::string(out.empty() ? "" : "\\par\n\\pard ") + sender + ": " + text;
      } else {
        out += std::string(out.empty() ? "" : "\n") + "**" + sender + ":** " + text;
      }
    };
    if (changed) message("Ada", "Earlier line.");
    for (int n = 1; n <= (changed ? 29 : 30); ++n)
      message(n % 2 ? "Ada" : "Ben", std::string(kWords[n % 7]) + " " + std::to_string(n) + ".");
    return rtf ? out : R"({"kind":"TextConversation","id":"c","messages":[)" + out + "]}";
  };
  static const std::string kLongTalk = long_talk(false, std::nullopt),
                           kLongTalkNow = long_talk(true, std::nullopt), kTalkWas = long_talk(false, false),
                           kTalkNow = long_talk(true, false), kTalkRtfWas = long_talk(false, true),
                           kTalkRtfNow = long_talk(true, true);
  static const std::string kHundred = hundred(false, false), kHundredMore = hundred(true, false),
                           kHundredWas = hundred(false, true), kHundredNow = hundred(true, true);
  static const std::string kLongList = long_list(false), kLongListFresh = long_list(true),
                           kLongWas = long_list_lines(false, false), kLongNow = long_list_lines(true, false),
                           kLongRtfWas = long_list_lines(false, true),
                           kLongRtfNow = long_list_lines(true, true);
  const std::vector<Case> cases = {
      {R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["February","36"]],
          "caption":"The ledger"})",
       "February", "March"},
      {R"({"kind":"Footnote","id":"f","marker":"1","content":[{"text":"Notes sit at the foot."}]})", "foot",
       "bottom"},
      {R"({"kind":"Endnote","id":"e","marker":"2","content":"Endnotes gather here.",
          "runs":[{"text":"Endnotes gather here."}],"placement":"book_end"})",
       "gather", "meet"},
      {R"({"kind":"Epigraph","id":"g","runs":[{"text":"Hope is the thing with feathers"}],
          "source":"Emily Dickinson","work":"Poems"})",
       "feathers", "wings"},
      {R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin","date":"3 March",
          "subject":"The light","runs":[{"text":"Dear Edwin, the lamp was lit."}],"signOff":"Ever yours"})",
       "lamp", "lantern"},
      {R"({"kind":"Sign","id":"s","text":"FERRY SUSPENDED","signStyle":"warning"})", "FERRY", "BOAT"},
      {R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false}]})",
       "harbour", "quay"},
      {R"({"kind":"Verse","id":"v","lines":["Shall I compare thee","Thou art more temperate"],
          "attribution":"Shakespeare","alignment":"left"})",
       "temperate", "mild"},
      // The hidden words, which the copy shows as blocks, stay; the hidden stretch moves with the text.
      {R"({"kind":"Redacted","id":"r","runs":[{"text":"The lens from Captain Hale."}],
          "redactedRanges":[{"start":14,"end":26}]})",
       "lens", "lens!", true,
       R"({"kind":"Redacted","id":"r","runs":[{"text":"The lens! from Captain Hale."}],
          "redactedRanges":[{"start":15,"end":27}]})"},
      {R"({"kind":"Letter","id":"l2","letterType":"personal","from":"Maud","to":"Edwin",
          "runs":[{"text":"Dear Edwin."}]})",
       "From", "Sender", false},
      // A row added at the end, where the RTF copy shows it as a paragraph after the table.
      {kTable, "February | 36", "February | 36 |\n| March | 38", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],
          "rows":[["January","40"],["February","36"],["March","38"]],"caption":"The ledger"})",
       "February | 36", "February | 36\\par\n\\pard March | 38"},
      {kTable, "January | 40 |\n| February | 36", "January | 41 |\n| February | 36 |\n| March | 38", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],
          "rows":[["January","41"],["February","36"],["March","38"]],"caption":"The ledger"})",
       "January | 40\\par\n\\pard February | 36",
       "January | 41\\par\n\\pard February | 36\\par\n\\pard March | 38"},
      {kTable, "January | 40 |\n| February | 36", "February | 38", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["February","38"]],"caption":"The ledger"})",
       "January | 40\\par\n\\pard February | 36", "February | 38"},
      // A new message takes what the copy does not show from its sender's other messages.
      {kTexts, "At the harbour?", "At the harbour?\n**Ben:** Right.", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Right.","isProtagonist":false},
          {"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true}]})",
       "At the harbour?", "At the harbour?\\par\n\\pard Ben: Right."},
      {kTexts, "**Ada:** At the harbour?\n", "", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false},{"sender":"Ada","text":"Bring the map.","isProtagonist":true}]})",
       "\\pard Ada: At the harbour?\\par\n", ""},
      {R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"Prose"}]},
          {"runs":[{"text":"Verse"}]}]})",
       "- Prose\n", "- Prose\n- Song\n", true,
       R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"Prose"}]},
          {"runs":[{"text":"Song"}]},{"runs":[{"text":"Verse"}]}]})",
       "Prose\\par\n", "Prose\\par\n\\pard\\fi360 \\bullet  Song\\par\n"},
      // A message or item added after the last or before the first; the RTF copy writes a message's
      // line unindented and an item with its mark, unlike a paragraph beside the block.
      {kTexts, "Bring the map.", "Bring the map.\n**Ben:** On my way.", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true},
          {"sender":"Ben","text":"On my way.","isProtagonist":false}]})",
       "Bring the map.", "Bring the map.\\par\n\\pard Ben: On my way."},
      {kTexts, "**Ada:** At the harbour?", "**Ben:** Ready?\n**Ada:** At the harbour?", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ben","text":"Ready?",
          "isProtagonist":false},{"sender":"Ada","text":"At the harbour?","isProtagonist":true},
          {"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true}]})",
       "\\pard Ada: At the harbour?", "\\pard Ben: Ready?\\par\n\\pard Ada: At the harbour?"},
      {R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"Prose"}]},
          {"runs":[{"text":"Verse"}]}]})",
       "- Verse\n", "- Verse\n- Rhyme\n", true,
       R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"Prose"}]},
          {"runs":[{"text":"Verse"}]},{"runs":[{"text":"Rhyme"}]}]})",
       "Verse\\par\n", "Verse\\par\n\\pard\\fi360 \\bullet  Rhyme\\par\n"},
      {R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"Prose"}]},
          {"runs":[{"text":"Verse"}]}]})",
       "- Prose\n", "- Epic\n- Prose\n", true,
       R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"Epic"}]},
          {"runs":[{"text":"Prose"}]},{"runs":[{"text":"Verse"}]}]})",
       "\\bullet  Prose", "\\bullet  Epic\\par\n\\pard\\fi360 \\bullet  Prose"},
      // Two messages or items added at once, or taken away; a new message takes its sender's fields.
      {kTexts, "At the harbour?", "At the harbour?\n**Ben:** Right.\n**Ada:** Good.", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Right.","isProtagonist":false},
          {"sender":"Ada","text":"Good.","isProtagonist":true},
          {"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true}]})",
       "At the harbour?", "At the harbour?\\par\n\\pard Ben: Right.\\par\n\\pard Ada: Good."},
      {R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true},
          {"sender":"Ben","text":"Which map?","isProtagonist":false},
          {"sender":"Ada","text":"The old chart of the bay.","isProtagonist":true}]})",
       "**Ben:** Five minutes.\n**Ada:** Bring the map.\n", "", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Which map?","isProtagonist":false},
          {"sender":"Ada","text":"The old chart of the bay.","isProtagonist":true}]})",
       "\\pard Ben: Five minutes.\\par\n\\pard Ada: Bring the map.\\par\n", ""},
      {R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"Prose"}]},
          {"runs":[{"text":"Verse"}]}]})",
       "- Prose\n", "- Prose\n- Song\n- Ode\n", true,
       R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"Prose"}]},
          {"runs":[{"text":"Song"}]},{"runs":[{"text":"Ode"}]},{"runs":[{"text":"Verse"}]}]})",
       "Prose\\par\n", "Prose\\par\n\\pard\\fi360 \\bullet  Song\\par\n\\pard\\fi360 \\bullet  Ode\\par\n"},
      // A message taken away and another added: each keeps its own sender's side, not its place's.
      {kTexts4, "**Ben:** Five minutes.\n**Ada:** Bring the map.\n",
       "**Ada:** Bring the map.\n**Ben:** The old one.\n", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ada","text":"Bring the map.","isProtagonist":true},
          {"sender":"Ben","text":"The old one.","isProtagonist":false},
          {"sender":"Ben","text":"Which one?","isProtagonist":false}]})",
       "\\pard Ben: Five minutes.\\par\n\\pard Ada: Bring the map.\\par\n",
       "\\pard Ada: Bring the map.\\par\n\\pard Ben: The old one.\\par\n"},
      // Two timed messages edited: each keeps its stored status, not the label the copy shows.
      {R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "harbour?\n\n09:01 · Read\n\nBen\n\nFive", "quay?\n\n09:01 · Read\n\nBen\n\nTen", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the quay?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Ten minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "harbour?\\par\n\\pard 09:01 \\u183? Read\\par\n\\pard Ben\\par\n\\pard Five",
       "quay?\\par\n\\pard 09:01 \\u183? Read\\par\n\\pard Ben\\par\n\\pard Ten", false, false},
      {kLongList.c_str(), kLongWas, kLongNow, true, kLongListFresh.c_str(), kLongRtfWas.c_str(),
       kLongRtfNow.c_str()},
      // Three or four changes in one block: the elements the copy lacks taken away, the new ones
      // put where the copy holds more, the block's kind and id kept.
      {kEight, "Two\n- Three\n- Four\n- Five\n", "Three\n", true,
       R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"One"}]},
          {"runs":[{"text":"Three"}]},{"runs":[{"text":"Six"}]},{"runs":[{"text":"Seven"}]},
          {"runs":[{"text":"Eight"}]}]})",
       "Two\\par\n\\pard\\fi360 \\bullet  Three\\par\n\\pard\\fi360 \\bullet  Four\\par\n\\pard\\fi360 "
       "\\bullet  "
       "Five\\par\n",
       "Three\\par\n", false, true, false},
      // Several added at one place, with one taken away, or first: the block's kind, id and sides stay.
      {kEight, "Four\n", "Four\n- New A\n- New B\n- New C\n", true,
       R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"One"}]},
          {"runs":[{"text":"Two"}]},{"runs":[{"text":"Three"}]},{"runs":[{"text":"Four"}]},
          {"runs":[{"text":"New A"}]},{"runs":[{"text":"New B"}]},{"runs":[{"text":"New C"}]},
          {"runs":[{"text":"Five"}]},{"runs":[{"text":"Six"}]},{"runs":[{"text":"Seven"}]},
          {"runs":[{"text":"Eight"}]}]})",
       "Four\\par\n",
       "Four\\par\n\\pard\\fi360 \\bullet  New A\\par\n\\pard\\fi360 \\bullet  New B\\par\n\\pard\\fi360 "
       "\\bullet  New C\\par\n"},
      {kSail, "**Ben:** We sail at two.\n**Ada:** We sail at three.",
       "**Ada:** We sail at three.\n**Ben:** New one.\n**Ada:** New two.\n**Ben:** New three.", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"We sail at one.",
          "isProtagonist":true},{"sender":"Ada","text":"We sail at three.","isProtagonist":true},
          {"sender":"Ben","text":"New one.","isProtagonist":false},{"sender":"Ada","text":"New two.",
          "isProtagonist":true},{"sender":"Ben","text":"New three.","isProtagonist":false},
          {"sender":"Ben","text":"We sail at four.","isProtagonist":false},{"sender":"Ada",
          "text":"We sail at five.","isProtagonist":true}]})",
       "Ben: We sail at two.\\par\n\\pard Ada: We sail at three.",
       "Ada: We sail at three.\\par\n\\pard Ben: New one.\\par\n\\pard Ada: New two.\\par\n\\pard Ben: New "
       "three."},
      {kTexts, "**Ada:** At the",
       "**Ben:** Early Ben.\n**Ada:** Early Ada.\n**Ben:** Earlier.\n**Ada:** At the", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ben","text":"Early Ben.",
          "isProtagonist":false},{"sender":"Ada","text":"Early Ada.","isProtagonist":true},
          {"sender":"Ben","text":"Earlier.","isProtagonist":false},{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true}]})",
       "Ada: At the",
       "Ben: Early Ben.\\par\n\\pard Ada: Early Ada.\\par\n\\pard Ben: Earlier.\\par\n\\pard Ada: At the"},
      {kEight, "Two\n- Three\n- Four\n- Five\n",
       "Two\n- New A\n- Three\n- New B\n- Four\n- New C\n- Five\n- New D\n", true,
       R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"One"}]},
          {"runs":[{"text":"Two"}]},{"runs":[{"text":"New A"}]},{"runs":[{"text":"Three"}]},
          {"runs":[{"text":"New B"}]},{"runs":[{"text":"Four"}]},{"runs":[{"text":"New C"}]},
          {"runs":[{"text":"Five"}]},{"runs":[{"text":"New D"}]},{"runs":[{"text":"Six"}]},
          {"runs":[{"text":"Seven"}]},{"runs":[{"text":"Eight"}]}]})",
       "Two\\par\n\\pard\\fi360 \\bullet  Three\\par\n\\pard\\fi360 \\bullet  Four\\par\n\\pard\\fi360 "
       "\\bullet  "
       "Five\\par\n",
       "Two\\par\n\\pard\\fi360 \\bullet  New A\\par\n\\pard\\fi360 \\bullet  Three\\par\n\\pard\\fi360 "
       "\\bullet  "
       "New B\\par\n\\pard\\fi360 \\bullet  Four\\par\n\\pard\\fi360 \\bullet  New C\\par\n\\pard\\fi360 "
       "\\bullet  Five\\par\n\\pard\\fi360 \\bullet  New D\\par\n"},
      {kTexts5, "**Ben:** Five minutes.\n**Ada:** Bring the map.\n**Ben:** Which one?\n",
       "**Ben:** Five minutes.\n**Ben:** Wait there.\n**Ben:** Which one?\n**Ben:** Or the new one?\n", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ben","text":"Wait there.","isProtagonist":false},
          {"sender":"Ben","text":"Which one?","isProtagonist":false},
          {"sender":"Ben","text":"Or the new one?","isProtagonist":false},
          {"sender":"Ada","text":"The old chart.","isProtagonist":true}]})",
       "\\pard Ben: Five minutes.\\par\n\\pard Ada: Bring the map.\\par\n\\pard Ben: Which one?\\par\n",
       "\\pard Ben: Five minutes.\\par\n\\pard Ben: Wait there.\\par\n\\pard Ben: Which one?\\par\n\\pard "
       "Ben: Or "
       "the new one?\\par\n"},
      // Three items added to a numbered list whose numbers the editor wrote anew, past 9 (not moved
      // as well).
      {kNine, "One\n2. Two\n3. Three\n4. Four\n5. Five\n6. Six\n7. Seven\n8. Eight\n9. Nine\n",
       "One\n2. New A\n3. Two\n4. Three\n5. Four\n6. New B\n7. Five\n8. Six\n9. Seven\n10. New C\n11. "
       "Eight\n12. Nine\n",
       true,
       R"({"kind":"List","id":"n","listType":"numbered","items":[{"runs":[{"text":"One"}]},{"runs":[{"text":"New A"}]},{"runs":[{"text":"Two"}]},{"runs":[{"text":"Three"}]},{"runs":[{"text":"Four"}]},{"runs":[{"text":"New B"}]},{"runs":[{"text":"Five"}]},{"runs":[{"text":"Six"}]},{"runs":[{"text":"Seven"}]},{"runs":[{"text":"New C"}]},{"runs":[{"text":"Eight"}]},{"runs":[{"text":"Nine"}]}]})",
       "One\\par\n\\pard\\fi360 2. Two\\par\n\\pard\\fi360 3. Three\\par\n\\pard\\fi360 4. "
       "Four\\par\n\\pard\\fi360 5. Five\\par\n\\pard\\fi360 6. Six\\par\n\\pard\\fi360 7. "
       "Seven\\par\n\\pard\\fi360 8. Eight\\par\n\\pard\\fi360 9. Nine\\par\n",
       "One\\par\n\\pard\\fi360 2. New A\\par\n\\pard\\fi360 3. Two\\par\n\\pard\\fi360 4. "
       "Three\\par\n\\pard\\fi360 5. Four\\par\n\\pard\\fi360 6. New B\\par\n\\pard\\fi360 7. "
       "Five\\par\n\\pard\\fi360 8. Six\\par\n\\pard\\fi360 9. Seven\\par\n\\pard\\fi360 10. New "
       "C\\par\n\\pard\\fi360 11. Eight\\par\n\\pard\\fi360 12. Nine\\par\n",
       false, false, false},
      {kHundred.c_str(), kHundredWas, kHundredNow, true, kHundredMore.c_str(), nullptr, nullptr, true},
      // A timed message added last or first, written as the writer writes one (its sender, text
      // and time on lines of their own), joins the conversation.
      {kTimed, "09:03 · Read", "09:03 · Read\n\nBen\n\nBen last.\n\n09:04", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"},{"sender":"Ben","text":"Ben last.",
          "isProtagonist":false,"timestamp":"09:04"}]})",
       "09:03 \\u183? Read", "09:03 \\u183? Read\\par\n\\pard Ben\\par\n\\pard Ben last.\\par\n\\pard 09:04",
       false, false},
      {kTimed, "Ada\n\nAt the", "Ada\n\nAda first.\n\n09:00 · Sent\n\nAda\n\nAt the", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"Ada first.",
          "isProtagonist":true,"timestamp":"09:00","status":"sent"},{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "\\pard Ada\\par\n\\pard At the",
       "\\pard Ada\\par\n\\pard Ada first.\\par\n\\pard 09:00 \\u183? Sent\\par\n\\pard Ada\\par\n\\pard At "
       "the",
       false, false},
      // Two timed messages added last: each joins it, the nearest first.
      {kTimed, "09:03 · Read", "09:03 · Read\n\nBen\n\nBen last.\n\n09:04\n\nAda\n\nAda later.\n\n09:05",
       true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"},{"sender":"Ben","text":"Ben last.",
          "isProtagonist":false,"timestamp":"09:04"},{"sender":"Ada","text":"Ada later.",
          "isProtagonist":true,"timestamp":"09:05"}]})",
       "09:03 \\u183? Read",
       "09:03 \\u183? Read\\par\n\\pard Ben\\par\n\\pard Ben last.\\par\n\\pard 09:04\\par\n\\pard "
       "Ada\\par\n\\pard Ada later.\\par\n\\pard 09:05",
       false, false},
      // A time in the writer's own form joins it though its hour gains a digit or its half of the day
      // changes.
      {kEvening, "9:53 pm", "9:53 pm\n\nBen\n\nBen at ten.\n\n10:05 pm", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"Out so late?",
          "isProtagonist":true,"timestamp":"9:52 pm"},{"sender":"Ben","text":"Nearly home.",
          "isProtagonist":false,"timestamp":"9:53 pm"},{"sender":"Ben","text":"Ben at ten.",
          "isProtagonist":false,"timestamp":"10:05 pm"}]})",
       "9:53 pm", "9:53 pm\\par\n\\pard Ben\\par\n\\pard Ben at ten.\\par\n\\pard 10:05 pm", false, false},
      {kEvening, "Ada\n\nOut", "Ada\n\nAt noon.\n\n11:59 am\n\nAda\n\nOut", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At noon.",
          "isProtagonist":true,"timestamp":"11:59 am"},{"sender":"Ada","text":"Out so late?",
          "isProtagonist":true,"timestamp":"9:52 pm"},{"sender":"Ben","text":"Nearly home.",
          "isProtagonist":false,"timestamp":"9:53 pm"}]})",
       "\\pard Ada\\par\n\\pard Out",
       "\\pard Ada\\par\n\\pard At noon.\\par\n\\pard 11:59 am\\par\n\\pard Ada\\par\n\\pard Out", false,
       false},
      // A message of a sender new to the book, or one with no time, added among timed messages
      // joins the conversation.
      {kTimed, "Ben\n\nFive", "Cleo\n\nCleo mid.\n\n09:02\n\nBen\n\nFive", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Cleo","text":"Cleo mid.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "\\pard Ben\\par\n\\pard Five",
       "\\pard Cleo\\par\n\\pard Cleo mid.\\par\n\\pard 09:02\\par\n\\pard Ben\\par\n\\pard Five", false,
       false},
      {kTimed, "Ada\n\nBring", "Ben\n\nNo time.\n\nAda\n\nBring", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ben","text":"No time.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "\\pard Ada\\par\n\\pard Bring",
       "\\pard Ben\\par\n\\pard No time.\\par\n\\pard Ada\\par\n\\pard Bring", false, false},
      // One with no time added last, its sender and text all that was added there, joins it too.
      {kTimed, "09:03 · Read", "09:03 · Read\n\nBen\n\nNo time.", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"},{"sender":"Ben","text":"No time.",
          "isProtagonist":false}]})",
       "09:03 \\u183? Read", "09:03 \\u183? Read\\par\n\\pard Ben\\par\n\\pard No time.", false, false, false,
       false},
      // A timed message added last, unlike every message of the book (each has a status, a reply or
      // a date): shaped by the one beside it without those.
      {R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02","replyTo":"At the harbour?","dateLabel":"Monday"}]})",
       "09:02", "09:02\n\nBen\n\nLater.\n\n09:03", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02","replyTo":"At the harbour?","dateLabel":"Monday"},
          {"sender":"Ben","text":"Later.","isProtagonist":false,"timestamp":"09:03"}]})",
       "09:02", "09:02\\par\n\\pard Ben\\par\n\\pard Later.\\par\n\\pard 09:03", false, false},
      // A status added to a timed message goes to its status, as the copy's writer writes it.
      {kTimed, "09:02", "09:02 · Read", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02","status":"read"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "09:02\\par", "09:02 \\u183? Read\\par", false, false},
      // A status changed, or added, to one the book holds on no message: stored as its value, not its
      // label; a status deleted is none.
      {kTimed, "09:01 · Read", "09:01 · Delivered", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"delivered"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "09:01 \\u183? Read", "09:01 \\u183? Delivered", false, false},
      {kTimed, "09:02", "09:02 · Sent", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02","status":"sent"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "09:02\\par", "09:02 \\u183? Sent\\par", false, false},
      {kTimed, "09:03 · Read", "09:03", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03"}]})",
       "09:03 \\u183? Read", "09:03", false, false},
      // A status typed in another case is the status it names, stored as the book stores it; a label
      // the book has no status for stays the time's text, never a status.
      {kTimed, "09:01 · Read", "09:01 · DELIVERED", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"delivered"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "09:01 \\u183? Read", "09:01 \\u183? DELIVERED", false, false},
      {kTimed, "09:01 · Read", "09:01 · delivered", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"delivered"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "09:01 \\u183? Read", "09:01 \\u183? delivered", false, false},
      {kTimed, "09:02\n", "09:02 · rEAD\n", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02","status":"read"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "09:02\\par", "09:02 \\u183? rEAD\\par", false, false},
      {kTimed, "09:01 · Read", "09:01 · Lu", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01 · Lu"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"}]})",
       "09:01 \\u183? Read", "09:01 \\u183? Lu", false, false},
      // A status deleted takes away only the status: the avatar and identity the copy does not show
      // stay the message's.
      {kHidden, "09:01 · Read", "09:01", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","avatarAssetId":"av1","identityId":"id-ada"},
          {"sender":"Ben","text":"Five minutes.","isProtagonist":false,"timestamp":"09:02","status":"sent",
          "avatarAssetId":"av2"},{"sender":"Ada","text":"Bring the map.","isProtagonist":true,
          "timestamp":"09:03","status":"delivered","identityId":"id-ada"}]})",
       "09:01 \\u183? Read", "09:01", false, false},
      {kHidden, "09:03 · Delivered", "09:03", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read","avatarAssetId":"av1","identityId":"id-ada"},
          {"sender":"Ben","text":"Five minutes.","isProtagonist":false,"timestamp":"09:02","status":"sent",
          "avatarAssetId":"av2"},{"sender":"Ada","text":"Bring the map.","isProtagonist":true,
          "timestamp":"09:03","identityId":"id-ada"}]})",
       "09:03 \\u183? Delivered", "09:03", false, false},
      // A timed message taken away and another added: still the conversation, the new one's time and
      // status as the copy shows them.
      {kTimed4, "Ben\n\nFive minutes.\n\n09:02\n\nAda\n\nBring the map.\n\n09:03 · Read",
       "Ada\n\nBring the map.\n\n09:03 · Read\n\nAda\n\nRight.\n\n09:05 · Delivered", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ada","text":"Bring the map.",
          "isProtagonist":true,"timestamp":"09:03","status":"read"},{"sender":"Ada","text":"Right.",
          "isProtagonist":true,"timestamp":"09:05","status":"delivered"},{"sender":"Ben","text":"Which one?",
          "isProtagonist":false,"timestamp":"09:04"}]})",
       "\\pard Ben\\par\n\\pard Five minutes.\\par\n\\pard 09:02\\par\n\\pard Ada\\par\n\\pard "
       "Bring the map.\\par\n\\pard 09:03 \\u183? Read",
       "\\pard Ada\\par\n\\pard Bring the map.\\par\n\\pard 09:03 \\u183? Read\\par\n\\pard "
       "Ada\\par\n\\pard Right.\\par\n\\pard 09:05 \\u183? Delivered",
       false, false},
      // Two texts edited, each beyond what a word's change keeps of it.
      {kTable, "January | 40 |\n| February", "Janvier | 40 |\n| Febrero", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["Janvier","40"],["Febrero","36"]],
          "caption":"The ledger"})",
       "January | 40\\par\n\\pard February", "Janvier | 40\\par\n\\pard Febrero"},
      {R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin",
          "runs":[{"text":"Dear Edwin."}]})",
       "Maud\n> **To:** Edwin", "Mabel\n> **To:** Eddie", true,
       R"({"kind":"Letter","id":"l","letterType":"personal","from":"Mabel","to":"Eddie",
          "runs":[{"text":"Dear Edwin."}]})",
       "Maud\\par\n\\pard To: Edwin", "Mabel\\par\n\\pard To: Eddie"},
      // A row added beside a cell rewritten whole in another row.
      {kTable, "January | 40 |\n| February | 36", "Janvier | 40 |\n| Mid | 1 |\n| February | 36", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],
          "rows":[["Janvier","40"],["Mid","1"],["February","36"]],"caption":"The ledger"})",
       "January | 40\\par\n\\pard February | 36",
       "Janvier | 40\\par\n\\pard Mid | 1\\par\n\\pard February | 36"},
      // A letter's line deleted is its field emptied: the sign-off (with the body edited), the addressee.
      {R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin","date":"3 March",
          "subject":"The light","runs":[{"text":"Dear Edwin, the lamp was lit."}],"signOff":"Ever yours"})",
       "lamp was lit.\n> Ever yours", "lantern was lit.", true,
       R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin","date":"3 March",
          "subject":"The light","runs":[{"text":"Dear Edwin, the lantern was lit."}]})",
       "lamp was lit.\\par\n\\pard Ever yours", "lantern was lit."},
      {R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin","date":"3 March",
          "subject":"The light","runs":[{"text":"Dear Edwin, the lamp was lit."}],"signOff":"Ever yours"})",
       "\n> **To:** Edwin", "", true,
       R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","date":"3 March",
          "subject":"The light","runs":[{"text":"Dear Edwin, the lamp was lit."}],"signOff":"Ever yours"})",
       "\\pard To: Edwin\\par\n", ""},
      // Its From line deleted, with another, in a Markdown copy: the quote is the letter's whole.
      {R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin","date":"3 March",
          "subject":"The light","runs":[{"text":"Dear Edwin, the lamp was lit."}],"signOff":"Ever yours"})",
       "> **From:** Maud\n> **To:** Edwin\n> **Date:** 3 March\n> **Re:** The light\n>\n> Dear Edwin, the "
       "lamp was "
       "lit.\n> Ever yours\n",
       "> **To:** Edwin\n> **Date:** 3 March\n> **Re:** The light\n>\n> Dear Edwin, the lamp was lit.\n",
       true,
       R"({"kind":"Letter","id":"l","letterType":"personal","to":"Edwin","date":"3 March",
          "subject":"The light","runs":[{"text":"Dear Edwin, the lamp was lit."}]})",
       nullptr, nullptr, true},
      // Two of its lines deleted, apart or together: both fields emptied.
      {R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin","date":"3 March",
          "subject":"The light","runs":[{"text":"Dear Edwin, the lamp was lit."}],"signOff":"Ever yours"})",
       "> **Re:** The light\n>\n> Dear Edwin, the lamp was lit.\n> Ever yours\n",
       ">\n> Dear Edwin, the lamp was lit.\n", true,
       R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin","date":"3 March",
          "runs":[{"text":"Dear Edwin, the lamp was lit."}]})",
       "\\pard Re: The light\\par\n\\pard Dear Edwin, the lamp was lit.\\par\n\\pard Ever yours\\par\n",
       "\\pard Dear Edwin, the lamp was lit.\\par\n"},
      {R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin","date":"3 March",
          "subject":"The light","runs":[{"text":"Dear Edwin, the lamp was lit."}],"signOff":"Ever yours"})",
       "> **To:** Edwin\n> **Date:** 3 March\n", "", true,
       R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","subject":"The light",
          "runs":[{"text":"Dear Edwin, the lamp was lit."}],"signOff":"Ever yours"})",
       "\\pard To: Edwin\\par\n\\pard 3 March\\par\n", ""},
      // Rows added or taken away while other rows are edited, a column added: every cell as the copy
      // has it, never two cells merged into one.
      {kTable, "January | 40 |\n| February | 36", "Janvier | 41 |\n| Febrero | 37 |\n| March | 38", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],
          "rows":[["Janvier","41"],["Febrero","37"],["March","38"]],"caption":"The ledger"})",
       "January | 40\\par\n\\pard February | 36",
       "Janvier | 41\\par\n\\pard Febrero | 37\\par\n\\pard March | 38"},
      {kTable3, "January | 40 |\n| February | 36 |\n| March | 38", "Janvier | 41 |\n| Febrero | 37", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["Janvier","41"],["Febrero","37"]],
          "caption":"The ledger"})",
       "January | 40\\par\n\\pard February | 36\\par\n\\pard March | 38",
       "Janvier | 41\\par\n\\pard Febrero | 37"},
      {kTable, "Oil |\n| --- | --- |\n| January | 40 |\n| February | 36 |",
       "Oil | Ships |\n| --- | --- | --- |\n| January | 40 | 2 |\n| February | 36 | 3 |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil","Ships"],
          "rows":[["January","40","2"],["February","36","3"]],"caption":"The ledger"})",
       "Oil\\par\n\\pard January | 40\\par\n\\pard February | 36\\par",
       "Oil | Ships\\par\n\\pard January | 40 | 2\\par\n\\pard February | 36 | 3\\par"},
      // A Markdown editor's table: cells padded to the column width, an alignment row of its own.
      {kTable, "| Month | Oil |\n| --- | --- |\n| January | 40 |\n| February | 36 |",
       "| Month    | Oil |\n|:---------|----:|\n| January  |  40 |\n| February |  36 |", true, kTable,
       "January", "January"},
      {kTable, "| Month | Oil |\n| --- | --- |\n| January | 40 |\n| February | 36 |",
       "| Month    | Oil |\n| -------- | --- |\n| Janvier  | 40  |\n| February | 36  |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["Janvier","40"],["February","36"]],
          "caption":"The ledger"})",
       "January", "Janvier"},
      // The same with a bar inside a cell, which the editor escapes: cells end only at the other bars.
      {R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["Feb|Mar","36"]],
          "caption":"The ledger"})",
       "| Month | Oil |\n| --- | --- |\n| January | 40 |\n| Feb|Mar | 36 |",
       "| Month    | Oil |\n| -------- | --- |\n| Janvier  | 40  |\n| Feb\\|Mar | 36  |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["Janvier","40"],["Feb|Mar","36"]],
          "caption":"The ledger"})",
       "January", "Janvier"},
      // The editor's padding kept while the author adds or removes a column, types a bar of a cell's
      // own or edits the row holding one: still the book's table, the bar a character of its cell.
      {kTable, "| Month | Oil |\n| --- | --- |\n| January | 40 |\n| February | 36 |",
       "| Month    | Oil | Ships |\n|:---------|----:|-------|\n| January  |  40 | 2     |\n| February |  36 "
       "| 3     |",
       true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil","Ships"],
          "rows":[["January","40","2"],["February","36","3"]],"caption":"The ledger"})",
       nullptr, nullptr, true},
      {kTable, "| Month | Oil |\n| --- | --- |\n| January | 40 |\n| February | 36 |",
       "| Month    |\n|:---------|\n| January  |\n| February |", true,
       R"({"kind":"Table","id":"t","headers":["Month"],"rows":[["January"],["February"]],
          "caption":"The ledger"})",
       nullptr, nullptr, true},
      {kTable, "| Month | Oil |\n| --- | --- |\n| January | 40 |\n| February | 36 |",
       "| Month     | Oil |\n| --------- | --- |\n| January   | 40  |\n| February  | 36  |\n| Mar\\|Apr  | "
       "38  |",
       true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],
          "rows":[["January","40"],["February","36"],["Mar|Apr","38"]],"caption":"The ledger"})",
       nullptr, nullptr, true},
      {kTable, "| February | 36 |", "| Feb \\| Mar | 36 |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["Feb | Mar","36"]],
          "caption":"The ledger"})",
       nullptr, nullptr, true},
      {R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["Feb|Mar","36"]],
          "caption":"The ledger"})",
       "| Month | Oil |\n| --- | --- |\n| January | 40 |\n| Feb|Mar | 36 |",
       "| Month    | Oil |\n| -------- | --- |\n| January  | 40  |\n| Feb\\|Apr | 36  |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["Feb|Apr","36"]],
          "caption":"The ledger"})",
       nullptr, nullptr, true},
      // Cells a Markdown editor escaped (`2\*3`, `a\_b`) beside a cell edited are the book's cells.
      {R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["2*3","a_b"]],
          "caption":"The ledger"})",
       "| January | 40 |\n| 2*3 | a_b |", "| January | 41 |\n| 2\\*3 | a\\_b |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","41"],["2*3","a_b"]],
          "caption":"The ledger"})",
       nullptr, nullptr, true},
      // Such a cell edited too, the editor escaping what it saves: the author typed no backslash.
      {R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["2*3","a_b"]],
          "caption":"The ledger"})",
       "| 2*3 | a_b |", "| 2\\*3\\*4 | a\\_b |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["2*3*4","a_b"]],
          "caption":"The ledger"})",
       nullptr, nullptr, true},
      // A book cell holding a backslash before a bar (a command) is written as it is: it keeps its
      // backslash when another row is edited, a row is added or a column.
      {kGrepTable, "January", "Janvier"},
      // The cell holding it edited itself, alone, with another cell of its row, with a row added or
      // another backslashed bar: the backslash is still the author's.
      {kGrepTable, "grep a\\|b", "grep -c a\\|b", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["grep -c a\\|b","36"]],
          "caption":"The ledger"})",
       "grep a\\\\|b", "grep -c a\\\\|b"},
      {kGrepTable, "| January | 40 |\n| grep a\\|b | 36 |", "| Janvier | 40 |\n| egrep 'a\\|b' | 37 |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["Janvier","40"],["egrep 'a\\|b'","37"]],
          "caption":"The ledger"})",
       "January | 40\\par\n\\pard grep a\\\\|b | 36", "Janvier | 40\\par\n\\pard egrep 'a\\\\|b' | 37"},
      {kGrepTable, "| grep a\\|b | 36 |", "| grep a\\|b\\|c | 36 |\n| Mar\\|Apr | 38 |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],
          "rows":[["January","40"],["grep a\\|b\\|c","36"],["Mar|Apr","38"]],"caption":"The ledger"})",
       nullptr, nullptr, true},
      // The cell holding it edited itself: the backslash is still the author's.
      {kGrepTable, "grep a\\|b", "grep -c a\\|b", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["grep -c a\\|b","36"]],
          "caption":"The ledger"})",
       "grep a\\\\|b", "grep -c a\\\\|b"},
      {kGrepTable, "| grep a\\|b | 36 |", "| grep a\\|b | 36 |\n| Mar\\|Apr | 38 |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],
          "rows":[["January","40"],["grep a\\|b","36"],["Mar|Apr","38"]],"caption":"The ledger"})",
       nullptr, nullptr, true},
      // Edited so that the bar's neighbours change, spaced or not: the backslash still the book's.
      {kGrepTable, "grep a\\|b", "grep a\\|c", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["grep a\\|c","36"]],
          "caption":"The ledger"})",
       "grep a\\\\|b", "grep a\\\\|c"},
      {kGrepTable, "grep a\\|b", "grep x\\|y", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["grep x\\|y","36"]],
          "caption":"The ledger"})",
       "grep a\\\\|b", "grep x\\\\|y"},
      {kGrepTable, "grep a\\|b", "grep a \\| b", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["grep a \\| b","36"]],
          "caption":"The ledger"})",
       "grep a\\\\|b", "grep a \\\\| b"},
      // Moved whole to another column, it is still the book's cell.
      {kGrepTable, "| grep a\\|b | 36 |", "| 36 | grep a\\|b |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["36","grep a\\|b"]],
          "caption":"The ledger"})",
       "grep a\\\\|b | 36", "36 | grep a\\\\|b"},
      // An escaped bar the author types is Markdown's bar, even between the book's neighbours: in
      // another row, in another column of the book's row, or as a word of its own beside the book's.
      {kGrepTable, "January", "a\\|b", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["a|b","40"],["grep a\\|b","36"]],
          "caption":"The ledger"})",
       nullptr, nullptr, true},
      {kGrepTable, "| January | 40 |\n| grep a\\|b | 36 |", "| a\\|b | 40 |\n| grep -c a\\|b | 36 a\\|b |",
       true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["a|b","40"],["grep -c a\\|b","36 a|b"]],
          "caption":"The ledger"})",
       nullptr, nullptr, true},
      {kGrepTable, "grep a\\|b", "grep a\\|b or x\\|y", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"],["grep a\\|b or x|y","36"]],
          "caption":"The ledger"})",
       nullptr, nullptr, true},
      // A book row holding one deleted: a bar typed in a row that is plainly another book row's own
      // is Markdown's. A new row or one rewritten most like the deleted one is it, edited.
      {kBarRows, "| sed s/a\\|b// | three | p\\|q |\n| e | four | f |", "| e | four | f\\|g |", true,
       R"({"kind":"Table","id":"t","headers":["Rule","Note","Where"],"rows":[["grep a\\|b","one","here"],
          ["plain","x\\|y z","there"],["e","four","f|g"],["g","five","h"]]})",
       nullptr, nullptr, true},
      {kBarRows,
       "| grep a\\|b | one | here |\n| plain | x\\|y z | there |\n| sed s/a\\|b// | three | p\\|q |\n| e |",
       "| plain | x\\|y z | there |\n| sed s/a\\|b// | three | p\\|q |\n| e a\\|b |", true,
       R"({"kind":"Table","id":"t","headers":["Rule","Note","Where"],"rows":[["plain","x\\|y z","there"],
          ["sed s/a\\|b//","three","p\\|q"],["e a|b","four","f"],["g","five","h"]]})",
       nullptr, nullptr, true},
      {kBarRows,
       "| grep a\\|b | one | here |\n| plain | x\\|y z | there |\n| sed s/a\\|b// | three | p\\|q |\n",
       "| plain | x\\|y z | there |\n| sed s/a\\|b// | three | p\\|q |\n| grep x\\|y | new | here |\n", true,
       R"({"kind":"Table","id":"t","headers":["Rule","Note","Where"],"rows":[["plain","x\\|y z","there"],
          ["sed s/a\\|b//","three","p\\|q"],["grep x\\|y","new","here"],["e","four","f"],["g","five","h"]]})",
       nullptr, nullptr, true},
      // The book's row edited beside a new row with more of its cells: the edited one keeps the
      // backslash, the new one's typed bar is Markdown's.
      {kBarRows, "| grep a\\|b | one | here |",
       "| grep a\\|b -E | one changed | here |\n| grep a\\|b2 | one | here |", true,
       R"({"kind":"Table","id":"t","headers":["Rule","Note","Where"],"rows":[["grep a\\|b -E","one changed","here"],
          ["grep a|b2","one","here"],["plain","x\\|y z","there"],["sed s/a\\|b//","three","p\\|q"],["e","four","f"],
          ["g","five","h"]]})",
       nullptr, nullptr, true},
      {kBarRows, "| grep a\\|b | one | here |", "| grep c\\|d | uno | aqui |", true,
       R"({"kind":"Table","id":"t","headers":["Rule","Note","Where"],"rows":[["grep c\\|d","uno","aqui"],
          ["plain","x\\|y z","there"],["sed s/a\\|b//","three","p\\|q"],["e","four","f"],["g","five","h"]]})",
       nullptr, nullptr, true},
      {kGrepTable, "| Month | Oil |\n| --- | --- |\n| January | 40 |\n| grep a\\|b | 36 |",
       "| Month | Oil | Ships |\n| --- | --- | --- |\n| January | 40 | 2 |\n| grep a\\|b | 36 | 3 |", true,
       R"({"kind":"Table","id":"t","headers":["Month","Oil","Ships"],
          "rows":[["January","40","2"],["grep a\\|b","36","3"]],"caption":"The ledger"})",
       nullptr, nullptr, true},
      // A field the copy does not show (an RTF item's depth, a message's avatar) stays the element's
      // own: never lent by another element, nor written where the book had none.
      {kDepths, "Alpha line", "Alpha line, edited"},
      {kDepths, "- Alpha line\n", "- Alpha line\n- New line\n", true,
       R"({"kind":"List","id":"i","listType":"bulleted","items":[{"runs":[{"text":"Alpha line"}]},
          {"runs":[{"text":"New line"}]},{"runs":[{"text":"Beta line"}],"depth":1},
          {"runs":[{"text":"Gamma line"}],"depth":2},{"runs":[{"text":"Delta line"}],"depth":0}]})",
       "Alpha line\\par\n", "Alpha line\\par\n\\pard\\fi360 \\bullet  New line\\par\n"},
      {kAvatars, "Plain line.", "Plain line, edited."},
      // A new message takes its side from its sender's other messages, not from the one at its place
      // (one taken away before it), and no avatar.
      {kSail, "**Ben:** We sail at two.\n**Ada:** We sail at three.\n**Ben:** We sail at four.\n",
       "**Ada:** We sail at three.\n**Ben:** We sail at four.\n**Ada:** We sail at six.\n", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"We sail at one.",
          "isProtagonist":true},{"sender":"Ada","text":"We sail at three.","isProtagonist":true},
          {"sender":"Ben","text":"We sail at four.","isProtagonist":false},
          {"sender":"Ada","text":"We sail at six.","isProtagonist":true},
          {"sender":"Ada","text":"We sail at five.","isProtagonist":true}]})",
       "\\pard Ben: We sail at two.\\par\n\\pard Ada: We sail at three.\\par\n\\pard Ben: We sail at "
       "four.\\par\n",
       "\\pard Ada: We sail at three.\\par\n\\pard Ben: We sail at four.\\par\n\\pard Ada: We sail at "
       "six.\\par\n"},
      // So too when every message carries an identity and an avatar, which the new one does not take
      // from the message at its place.
      {kSailHidden, "Ben\n\nWe sail at two.\n\nAda\n\nWe sail at three.\n\nBen\n\nWe sail at four.\n",
       "Ada\n\nWe sail at three.\n\nBen\n\nWe sail at four.\n\nAda\n\nWe sail at six.\n", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"We sail at one.",
          "isProtagonist":true,"identityId":"id-ada","avatarAssetId":"av-ada"},{"sender":"Ada",
          "text":"We sail at three.","isProtagonist":true,"identityId":"id-ada","avatarAssetId":"av-ada"},
          {"sender":"Ben","text":"We sail at four.","isProtagonist":false,"identityId":"id-ben",
          "avatarAssetId":"av-ben"},{"sender":"Ada","text":"We sail at six.","isProtagonist":true},
          {"sender":"Ada","text":"We sail at five.","isProtagonist":true,"identityId":"id-ada",
          "avatarAssetId":"av-ada"}]})",
       "\\pard Ben\\par\n\\pard We sail at two.\\par\n\\pard Ada\\par\n\\pard We sail at three.\\par\n"
       "\\pard Ben\\par\n\\pard We sail at four.\\par\n",
       "\\pard Ada\\par\n\\pard We sail at three.\\par\n\\pard Ben\\par\n\\pard We sail at four.\\par\n"
       "\\pard Ada\\par\n\\pard We sail at six.\\par\n",
       false, false},
      // A sender the book has no message of stands on the default side, not on that of the message
      // before it.
      {kTexts5, "At the harbour?\n", "At the harbour?\n**Cleo:** Cleo joins in.\n", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Cleo","text":"Cleo joins in.","isProtagonist":false},
          {"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true},
          {"sender":"Ben","text":"Which one?","isProtagonist":false},
          {"sender":"Ada","text":"The old chart.","isProtagonist":true}]})",
       "At the harbour?\\par\n", "At the harbour?\\par\n\\pard Cleo: Cleo joins in.\\par\n", false, false},
      // One message taken away and another added, the texts unlike: still the conversation.
      {kTexts5, "**Ben:** Five minutes.\n**Ada:** Bring the map.\n**Ben:** Which one?\n",
       "**Ada:** Bring the map.\n**Ben:** Which one?\n**Ada:** Hurry.\n", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ada","text":"Bring the map.","isProtagonist":true},
          {"sender":"Ben","text":"Which one?","isProtagonist":false},
          {"sender":"Ada","text":"Hurry.","isProtagonist":true},
          {"sender":"Ada","text":"The old chart.","isProtagonist":true}]})",
       "\\pard Ben: Five minutes.\\par\n\\pard Ada: Bring the map.\\par\n\\pard Ben: Which one?\\par\n",
       "\\pard Ada: Bring the map.\\par\n\\pard Ben: Which one?\\par\n\\pard Ada: Hurry.\\par\n"},
      {kTexts, "**Ada:** At the harbour?\n**Ben:** Five minutes.\n**Ada:** Bring the map.",
       "**Ben:** Five minutes.\n**Ada:** Bring the map.\n**Ada:** Now.", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false},{"sender":"Ada","text":"Bring the map.","isProtagonist":true},
          {"sender":"Ada","text":"Now.","isProtagonist":true}]})",
       "\\pard Ada: At the harbour?\\par\n\\pard Ben: Five minutes.\\par\n\\pard Ada: Bring the map.",
       "\\pard Ben: Five minutes.\\par\n\\pard Ada: Bring the map.\\par\n\\pard Ada: Now."},
      {kTexts4,
       "**Ada:** At the harbour?\n**Ben:** Five minutes.\n**Ada:** Bring the map.\n**Ben:** Which one?",
       "**Ben:** Five minutes.\n**Ada:** Bring the map.\n**Ben:** Which one?\n**Ada:** At the harbour?", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false},{"sender":"Ada","text":"Bring the map.","isProtagonist":true},
          {"sender":"Ben","text":"Which one?","isProtagonist":false},{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true}]})",
       "\\pard Ada: At the harbour?\\par\n\\pard Ben: Five minutes.\\par\n\\pard Ada: Bring the "
       "map.\\par\n\\pard Ben: Which one?",
       "\\pard Ben: Five minutes.\\par\n\\pard Ada: Bring the map.\\par\n\\pard Ben: Which "
       "one?\\par\n\\pard Ada: At the harbour?"},
      {kLongTalk.c_str(), kTalkWas, kTalkNow, true, kLongTalkNow.c_str(), kTalkRtfWas.c_str(),
       kTalkRtfNow.c_str()},
      {kAvatars, "Rich line.", "Rich line.\n\nAda\n\nFourth line.", true,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"Plain line.",
          "isProtagonist":true},{"sender":"Ben","text":"Rich line.","isProtagonist":false,
          "avatarAssetId":"av1"},{"sender":"Ada","text":"Fourth line.","isProtagonist":true},
          {"sender":"Ada","text":"Third line.","isProtagonist":true,"avatarAssetId":"av2"}]})",
       "Rich line.", "Rich line.\\par\n\\pard Ada\\par\n\\pard Fourth line.", false, false},
  };
  const bool rtf = std::string(format) == "rtf";
  // Each case alone, with the paragraphs before and after it edited too, before a twin of itself,
  // untouched, which keeps its own id, and moved after the paragraph that followed it.
  const std::size_t n = cases.size();
  const std::size_t rounds = 4;
  t.book.sections.clear();
  for (std::size_t k = 0; k < rounds * n; ++k) {
    auto block = json::read_text<model::ContentNode>(cases[k % n].block);
    ASSERT_TRUE(block) << block.error();
    std::vector<model::ContentNode> nodes = {paragraph("a", "Alpha."), *block, paragraph("z", "Zed.")};
    if (k >= 2 * n && k < 3 * n) {
      auto twin = json::to_value(*block);
      auto* id = twin.as_object().find("id");
      *id = json::Value(id->as_string() + "-twin");
      nodes.insert(nodes.begin() + 2, json::read_value<model::ContentNode>(twin).value());
    }
    t.book.sections.push_back(chapter("ch-" + std::to_string(k), "Ch " + std::to_string(k), nodes));
  }
  t.save();
  ASSERT_TRUE(t.connect(format, t.root / "sync"));
  for (std::size_t k = 0; k < rounds * n; ++k) {
    const std::size_t i = k % n;
    const bool neighbours = k >= n && k < 2 * n;
    const bool twin = k >= 2 * n && k < 3 * n;
    const bool moved = k >= 3 * n;
    if ((twin && !cases[i].kept) || (rtf && cases[i].markdown_only) ||
        (neighbours && !cases[i].beside_new_text) ||
        (moved && (rtf ? !cases[i].moves_in_rtf : !cases[i].moves_in_markdown)))
      continue;
    const std::string number = std::to_string(k + 1);
    const auto file = t.file_of((std::string(3 - number.size(), '0') + number).c_str());
    std::string text = slurp(file);
    const std::string word = rtf && cases[i].rtf_word ? cases[i].rtf_word : cases[i].word;
    const std::string now = rtf && cases[i].rtf_now ? cases[i].rtf_now : cases[i].now;
    const auto at = text.find(word, text.find("Alpha."));
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, word.size(), now);
    if (neighbours)
      for (const std::string word : {"Alpha.", "Zed."})
        text.replace(text.find(word), word.size() - 1, word.substr(0, word.size() - 1) + ", now");
    if (moved) {
      const std::string alpha = rtf ? "Alpha.\\par\n" : "Alpha.\n\n";
      const auto block_at = text.find(alpha) + alpha.size();
      const auto zed_at = text.find(rtf ? "\\pard\\fi360 Zed." : "Zed.", block_at);
      const auto zed_end = rtf ? text.find('\n', zed_at) + 1 : text.size();
      text = text.substr(0, block_at) + text.substr(zed_at, zed_end - zed_at) +
             text.substr(block_at, zed_at - block_at) + text.substr(zed_end);
    }
    write_text(file, text);
    auto reviewed = t.review(R"(["draft-1","ch-)" + std::to_string(k) + R"("])");
    ASSERT_TRUE(reviewed) << reviewed.error();
    auto back = json::read_value<std::vector<model::ContentNode>>(t.value(reviewed)["nodes"]).value();
    const auto& book = std::get<model::Chapter>(t.book.sections[k]).nodes;
    ASSERT_GE(back.size(), 3u) << k << "\n" << text;
    if (neighbours) {
      EXPECT_EQ(std::get<model::Paragraph>(back.front()).runs,
                std::get<model::Paragraph>(paragraph("", "Alpha, now.")).runs)
          << k;
      EXPECT_EQ(std::get<model::Paragraph>(back.back()).runs,
                std::get<model::Paragraph>(paragraph("", "Zed, now.")).runs)
          << k;
    } else {
      EXPECT_EQ(back.front(), book.front()) << k;
      EXPECT_EQ(back[moved ? 1 : back.size() - 1], book.back()) << k;
    }
    if (!cases[i].kept) {
      EXPECT_FALSE(
          std::any_of(back.begin(), back.end(),
                      [](const auto& node) { return std::holds_alternative<model::LetterBlock>(node); }))
          << k << "\n"
          << text;
      continue;
    }
    std::string changed = cases[i].changed ? cases[i].changed : cases[i].block;
    for (auto w = cases[i].changed ? std::string::npos : changed.find(cases[i].word); w != std::string::npos;
         w = changed.find(cases[i].word, w + cases[i].now.size()))
      changed.replace(w, cases[i].word.size(), cases[i].now);
    if (back.size() != book.size()) {
      ADD_FAILURE() << k << ": " << back.size() << " blocks\n" << text;
      continue;
    }
    if (twin) {
      EXPECT_EQ(back[2], book[2]) << k << "\n" << text;
    }
    EXPECT_EQ(json::write_compact(back[moved ? 2 : 1]),
              json::write_compact(json::read_text<model::ContentNode>(changed).value()))
        << k << "\n"
        << text;
  }
}

TEST_F(PortableFolder, AWordEditedInsideAMarkdownCopysBlockKeepsTheBlocksKindAndFields) {
  AWordEditedInsideABlockKeepsTheBlock(*this, "markdown");
}

TEST_F(PortableFolder, AWordEditedInsideAnRtfCopysBlockKeepsTheBlocksKindAndFields) {
  AWordEditedInsideABlockKeepsTheBlock(*this, "rtf");
}

// Lines after a timed conversation that only look like a message (a sender's name, then text, then
// no time in the conversation's form, or a sender it has no message of) stay paragraphs: the
// conversation is the book's, and every line comes back as written.
TEST_F(PortableFolder, LinesAfterAConversationThatAreNoWholeMessageStayParagraphs) {
  auto talk = json::read_text<model::ContentNode>(
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true,"timestamp":"09:01","status":"read"},{"sender":"Ben","text":"Five minutes.",
          "isProtagonist":false,"timestamp":"09:02"}]})");
  ASSERT_TRUE(talk) << talk.error();
  const std::vector<std::vector<std::string>> cases = {{"Ben", "He said so.", "The tide turned."},
                                                       {"Cleo", "She came late.", "09:03"}};
  for (const char* format : {"markdown", "rtf"}) {
    const bool rtf = std::string(format) == "rtf";
    for (std::size_t c = 0; c < cases.size(); ++c) {
      const auto& lines = cases[c];
      book.sections[0] =
          chapter("ch-1", "The Storm", {paragraph("a", "Alpha."), *talk, paragraph("z", "Zed.")});
      save();
      const auto folder = root / ("sync-" + std::string(format) + std::to_string(c));
      fs::create_directories(folder);
      ASSERT_TRUE(connect(format, folder));
      const auto file = file_of("001");
      std::string text = slurp(file);
      const std::string zed = rtf ? "\\pard\\fi360 Zed." : "Zed.";
      std::string added;
      for (const auto& line : lines) added += rtf ? "\\pard\\fi360 " + line + "\\par\n" : line + "\n\n";
      const auto at = text.find(zed);
      ASSERT_NE(at, std::string::npos) << text;
      text.insert(at, added);
      write_text(file, text);
      auto reviewed = review(kStorm);
      ASSERT_TRUE(reviewed) << reviewed.error();
      auto back = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
      ASSERT_EQ(back.size(), 6u) << text;
      EXPECT_EQ(back[1], *talk) << text;
      for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(std::get<model::Paragraph>(back[2 + k]).runs,
                  std::get<model::Paragraph>(paragraph("", lines[k])).runs)
            << text;
    }
  }
}

// Ordinary edits of a long conversation (texts edited at places spread through it, a few messages
// added or taken away, or only messages added to or taken from a very long one, or items from a very
// long list) are within what its reading may write: the block comes back whole, not as loose
// paragraphs with each sender's name or item's number in the text.
TEST_F(PortableFolder, AnOrdinaryEditOfALongConversationDoesNotTurnItIntoParagraphs) {
  struct Case {
    int messages, edited, added, removed;
    std::vector<const char*> formats;
    bool list = false;
    bool timed = false;  // each message timed, the first read, the sixth a reply to the fifth
    bool together = false;  // every new message pasted at one place, just before an edited one
  };
  const std::vector<Case> cases = {{200, 20, 2, 1, {"rtf"}},
                                   {40, 4, 10, 0, {"markdown", "rtf"}, false, true},
                                   {200, 20, 4, 2, {"rtf"}},
                                   {2000, 0, 20, 0, {"markdown", "rtf"}},
                                   {5000, 0, 50, 0, {"markdown", "rtf"}},
                                   {5000, 0, 0, 50, {"markdown", "rtf"}},
                                   {5000, 0, 0, 50, {"markdown", "rtf"}, true},
                                   {240, 1, 120, 0, {"markdown", "rtf"}, false, false, true}};
  auto spread = [](int n, int k) {
    std::vector<int> at;
    for (int j = 0; j < k; ++j) at.push_back(static_cast<int>((j + 0.5) * n / k));
    return at;
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const auto& k = cases[c];
    auto message = [&](int m, const std::string& text) {
      if (k.list) return R"({"runs":[{"text":")" + text + R"("}]})";
      const bool ada = m % 2 == 0;
      std::string timed;
      if (k.timed) {
        timed = R"(,"timestamp":"9:)" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "\"";
        if (m == 0) timed += R"(,"status":"read")";
        if (m == 5) timed += R"(,"replyTo":"Message 4 of the long talk.")";
      }
      return std::string(R"({"sender":")") + (ada ? "Ada" : "Ben") + R"(","text":")" + text +
             R"(","isProtagonist":)" + (ada ? "true" : "false") + timed + "}";
    };
    std::vector<std::string> before, after;
    for (int m = 0; m < k.messages; ++m)
      before.push_back(message(m, "Message " + std::to_string(m) + " of the long talk."));
    after = before;
    for (int m : spread(k.messages, k.edited))
      after[m] = message(m, "Message " + std::to_string(m) + " of the long chat.");
    auto removed = spread(k.messages, k.removed);
    for (auto r = removed.rbegin(); r != removed.rend(); ++r) after.erase(after.begin() + *r + 3);
    auto added = spread(k.messages, k.added);
    for (auto a = added.rbegin(); a != added.rend(); ++a) {
      const int at = k.together ? spread(k.messages, 1)[0] : *a;
      after.insert(after.begin() + at, message(*a, "A new line near " + std::to_string(*a) + "."));
    }
    auto talk = [&](const std::vector<std::string>& messages) {
      std::string out = k.list ? R"({"kind":"List","id":"lv","listType":"numbered","items":[)"
                               : R"({"kind":"TextConversation","id":"cv","messages":[)";
      for (std::size_t m = 0; m < messages.size(); ++m) out += (m ? "," : "") + messages[m];
      return json::read_text<model::ContentNode>(out + "]}").value();
    };
    const auto book_talk = talk(before), copy_talk = talk(after);
    for (const char* format : k.formats) {
      SCOPED_TRACE(std::to_string(k.messages) + (k.list ? " items, " : " messages, ") + format);
      const auto taken = taken_back(format, "long-" + std::string(format) + std::to_string(c),
                                    {paragraph("a", "Alpha."), copy_talk, paragraph("z", "Zed.")},
                                    {paragraph("a", "Alpha."), book_talk, paragraph("z", "Zed.")});
      ASSERT_TRUE(taken);
      const auto& back = *taken;
      if (back.size() != 3u) {
        ADD_FAILURE() << "read as " << back.size() << " blocks";
        continue;
      }
      EXPECT_EQ(back[1], copy_talk);
    }
  }
}

// One plain row of a long table whose cells hold bars moved to its end, nothing else edited: the
// table comes back with its kind, id and every character, not as paragraphs with " | " in them.
TEST_F(PortableFolder, ARowMovedInALongTableWithBarsInItsCellsKeepsTheTable) {
  // With a caption or none; the RTF copy also with a bar no backslash escapes, every third row.
  const std::vector<std::tuple<int, std::string, std::string, std::vector<const char*>>> cases = {
      {60, R"(\\|)", "", {"markdown", "rtf"}},
      {120, R"(\\|)", "", {"markdown", "rtf"}},
      {60, R"(\\|)", R"(,"caption":"Rules")", {"markdown", "rtf"}},
      {60, "|", R"(,"caption":"Rules")", {"rtf"}}};
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const auto& [rows, bar, caption, formats] = cases[c];
    std::string full = R"({"kind":"Table","id":"tb","headers":["Rule","Note","Where"],"rows":[)";
    std::vector<std::string> lines;
    for (int r = 0; r < rows; ++r) {
      const std::string n = std::to_string(r);
      lines.push_back(R"([")" + (r % 3 == 0 ? "r" + n + " a" + bar + "b" : "r" + n + " plain") + R"(",")" +
                      (r % 4 == 0 && bar != "|" ? "x" + n + bar + "y" : "c" + n) + R"(","w)" + n + R"("])");
    }
    auto table = [&](const std::vector<std::string>& in) {
      std::string out = full;
      for (std::size_t r = 0; r < in.size(); ++r) out += (r ? "," : "") + in[r];
      return json::read_text<model::ContentNode>(out + "]" + caption + "}").value();
    };
    auto moved = lines;
    std::rotate(moved.begin() + 2, moved.begin() + 3, moved.end());
    const auto book_table = table(lines), copy_table = table(moved);
    for (const char* format : formats) {
      SCOPED_TRACE(std::to_string(rows) + " rows, " + bar + caption + ", " + format);
      std::string copy;
      const auto taken = taken_back(format, "rows-" + std::string(format) + std::to_string(c),
                                    {paragraph("a", "Alpha."), copy_table, paragraph("z", "Zed.")},
                                    {paragraph("a", "Alpha."), book_table, paragraph("z", "Zed.")}, &copy);
      ASSERT_TRUE(taken);
      const auto& back = *taken;
      ASSERT_EQ(back.size(), 3u) << copy;
      EXPECT_EQ(json::write_compact(back[1]), json::write_compact(copy_table));
    }
  }
}

// A list whose items' texts begin later items' ("pier 1", "pier 10"), five of its 80 items taken
// out of the copy, one of them "pier 6" with "pier 60"... after it: it stays the book's list, with its kind
// and id, and no number or bullet in a text.
TEST_F(PortableFolder, ItemsTakenOutOfAListWhoseTextsBeginLaterItemsLeaveItTheBooksList) {
  for (const char* type : {"numbered", "bulleted"}) {
    std::string full = std::string(R"({"kind":"List","id":"lp","listType":")") + type + R"(","items":[)";
    std::string shortened = full;
    for (int n = 0; n < 80; ++n) {
      const std::string item = R"({"runs":[{"text":"Call at pier )" + std::to_string(n) + R"("}]})";
      full += (n ? "," : "") + item;
      if (n != 6 && n != 20 && n != 33 && n != 46 && n != 60)
        shortened += (shortened.back() == '[' ? "" : ",") + item;
    }
    const auto book_list = json::read_text<model::ContentNode>(full + "]}").value();
    const auto copy_list = json::read_text<model::ContentNode>(shortened + "]}").value();
    for (const char* format : {"markdown", "rtf"}) {
      SCOPED_TRACE(std::string(type) + ", " + format);
      std::string copy;
      const auto taken = taken_back(format, "piers-" + std::string(type) + format,
                                    {paragraph("a", "Alpha."), copy_list, paragraph("z", "Zed.")},
                                    {paragraph("a", "Alpha."), book_list, paragraph("z", "Zed.")}, &copy);
      ASSERT_TRUE(taken);
      const auto& back = *taken;
      ASSERT_EQ(back.size(), 3u) << copy;
      EXPECT_EQ(json::write_compact(back[1]), json::write_compact(copy_list));
    }
  }
}

// A list moved after the paragraph that followed it, items taken out (at its front too, which
// renumbers the RTF copy's items) or every item edited besides: it is still the book's list, with
// its kind and id, and no number or bullet in a text. A book paragraph opening with a bullet,
// edited beside such a list, stays a paragraph with its bullet (an edited paragraph found away
// from its place is new text, with an id of its own).
TEST_F(PortableFolder, AListMovedAndShortenedByThreeStaysTheBooksList) {
  auto list = [](const char* type, int count, const std::vector<int>& cut, const char* tail = "") {
    std::string out = std::string(R"({"kind":"List","id":"lm","listType":")") + type + R"(","items":[)";
    bool first = true;
    for (int n = 0; n < count; ++n)
      if (std::find(cut.begin(), cut.end(), n) == cut.end())
        out += std::string(std::exchange(first, false) ? "" : ",") + R"({"runs":[{"text":"Point )" +
               std::to_string(n) + " of the list" + tail + R"("}]})";
    return json::read_text<model::ContentNode>(out + "]}").value();
  };
  const auto a = paragraph("a", "Alpha."), b = paragraph("b", "Beta."), z = paragraph("z", "Zed.");
  const auto bullet = paragraph("m", "\xE2\x80\xA2 Lamp oil.");
  auto items = [](const char* type, const std::vector<const char*>& texts) {
    std::string out = std::string(R"({"kind":"List","id":"li","listType":")") + type + R"(","items":[)";
    for (const char* text : texts)
      out += std::string(out.back() == '[' ? "" : ",") + R"({"runs":[{"text":")" + text + R"("}]})";
    return json::read_text<model::ContentNode>(out + "]}").value();
  };
  const auto cooked = paragraph("c", "Then we cooked.");
  struct Row {
    std::vector<const char*> formats;
    std::vector<model::ContentNode> book, copy;
    std::optional<std::size_t> new_text = std::nullopt;
  };
  const std::vector<const char*> both = {"markdown", "rtf"};
  std::vector<Row> rows = {
      {both, {a, list("bulleted", 10, {}), b, z}, {a, b, list("bulleted", 10, {2, 5, 8}), z}},
      {{"rtf"},
       {a, list("bulleted", 6, {}), bullet, z},
       {a, paragraph("m", "\xE2\x80\xA2 Lamp oil, two cans."), list("bulleted", 6, {}), z},
       1},
      // A list's own item reading like a marked paragraph the author deleted or edited is still
      // that list's item, not the author's paragraph.
      {{"rtf"},
       {paragraph("m", "\xE2\x80\xA2 Salt."), cooked, items("bulleted", {"Salt", "Pepper", "Oil"})},
       {cooked, items("bulleted", {"Salt", "Pepper", "Olive oil"})}},
      {{"rtf"},
       {paragraph("m", "1. Go."), items("numbered", {"Go now", "Wait", "Run"})},
       {paragraph("m", "1. Go, she said."), items("numbered", {"Go now", "Wait", "Run fast"})},
       0},
      {{"rtf"},
       {a, bullet, items("bulleted", {"Bread", "Lamp oil.", "Rope", "Salt"}), z},
       {a, items("bulleted", {"Bread", "Lamp oil, two cans.", "Rope", "Salt"}), z}},
      {{"rtf"},
       {a, bullet, items("bulleted", {"Bread", "Lamp oil.", "Rope", "Salt"}), z},
       {a, paragraph("m", "\xE2\x80\xA2 Lamp oil!"),
        items("bulleted", {"Bread", "Lamp oil, two cans.", "Rope", "Salt"}), z},
       1},
      {{"rtf"},
       {bullet, cooked, items("bulleted", {"Bread", "Lamp oil", "Rope"})},
       {paragraph("m", "\xE2\x80\xA2 Lamp oil, two cans."), cooked,
        items("bulleted", {"Bread", "Lamp oil", "Rope, long"})},
       0},
      {{"rtf"},
       {bullet, cooked, items("bulleted", {"Bread", "Lamp oil", "Rope"})},
       {paragraph("m", "\xE2\x80\xA2 Lamp oil, two cans."), cooked,
        items("bulleted", {"Bread", "Lamp oil", "Rope"})},
       0},
  };
  // A marked paragraph between two lists the copy leaves as they are (an edit elsewhere, or in
  // that paragraph), or moved past a block and edited beside an untouched list: still the
  // author's paragraph, with its mark, and both lists the book's.
  const auto go = paragraph("m", "1. Go."), dawn = paragraph("a", "Alpha, at dawn.");
  const auto rope_tar = items("bulleted", {"Rope", "Tar"}), cast_row = items("numbered", {"Cast off", "Row"});
  for (const auto& [mark, edited, before, after] :
       {std::tuple{bullet, paragraph("m", "\xE2\x80\xA2 Lamp oil, two cans."), rope_tar,
                   list("bulleted", 3, {})},
        std::tuple{go, paragraph("m", "1. Go, she said."), cast_row, list("numbered", 3, {})},
        std::tuple{bullet, paragraph("m", "\xE2\x80\xA2 Lamp oil, two cans."), rope_tar,
                   list("numbered", 3, {})}}) {
    rows.push_back({both, {a, before, mark, after, z}, {dawn, before, mark, after, z}, 0});
    rows.push_back({both, {a, before, mark, after, z}, {a, before, edited, after, z}, 2});
    rows.push_back({both, {a, mark, b, before, z}, {a, b, edited, before, z}, 2});
    rows.push_back({both, {a, mark, before, z}, {a, before, edited, z}, 2});
  }
  // A marked paragraph deleted and a new item like it typed into a list (as its first, middle or
  // last item, the list beside it or three blocks away) is that list's item; one moved and edited
  // beside a list whose item the author edited to read like it stays the author's paragraph.
  const auto bread = items("bulleted", {"Bread", "Rope", "Tar"}), c = paragraph("c", "Gamma.");
  rows.push_back({both,
                  {a, paragraph("m", "1. Lamp oil."), b, cast_row, z},
                  {a, b, items("numbered", {"Lamp oil, two cans.", "Cast off", "Row"}), z}});
  // A one-item numbered list whose item the author rewrote to read like such a paragraph, deleted
  // or edited where it stands, is still that list: the RTF copy writes its "1." as a typed one.
  const auto lamp = items("numbered", {"Lamp oil, two cans."});
  rows.push_back(
      {both, {a, paragraph("m", "1. Lamp oil."), b, items("numbered", {"Cast off"}), z}, {a, b, lamp, z}});
  rows.push_back({both,
                  {paragraph("m", "1. Lamp oil."), a, items("numbered", {"Lamp oil"}), z},
                  {paragraph("m", "1. Lamp oil, two cans."), a, lamp, z},
                  0});
  for (const auto& grown : {items("bulleted", {"Lamp oil, two cans.", "Bread", "Rope", "Tar"}),
                            items("bulleted", {"Bread", "Lamp oil, two cans.", "Rope", "Tar"}),
                            items("bulleted", {"Bread", "Rope", "Tar", "Lamp oil, two cans."})}) {
    rows.push_back({both, {a, bullet, b, bread, z}, {a, b, grown, z}});
    rows.push_back({both, {bullet, a, b, c, bread, z}, {a, b, c, grown, z}});
  }
  rows.push_back({both,
                  {a, bullet, b, bread, z},
                  {a, b, paragraph("m", "\xE2\x80\xA2 Lamp oil, two cans."),
                   items("bulleted", {"Bread", "Lamp oil", "Tar"}), z},
                  2});
  // A paragraph opening with the number a list's next item would have, moved after that list and
  // edited, stays the author's paragraph; a list gaining a deleted paragraph's words as an item,
  // even words longer than the list's own, stays the book's list (its id kept).
  rows.push_back({both,
                  {a, paragraph("m", "3. Go now."), b, cast_row, z},
                  {a, b, cast_row, paragraph("m", "3. Go now, she said."), z},
                  3});
  // A numbered paragraph deleted and its words typed as a list's new middle item, the list's
  // later items numbered on after it: the list's items, none of them a paragraph.
  rows.push_back({both,
                  {paragraph("m", "3. Rain fell."), a, items("numbered", {"Cast off", "Row"}),
                   paragraph("n", "\xE2\x80\xA2 Salt."), z},
                  {a, items("numbered", {"Salt.", "Cast off", "Rain fell, at dawn.", "Row"}), z}});
  // The same typed as the list's first item while two later paragraphs change places: the list's
  // last item, numbered on after the list's others, is no paragraph either.
  const auto quay = paragraph("q", "Quay tar tar.");
  rows.push_back(
      {both,
       {a, paragraph("m", "3. Quay."), b, items("numbered", {"Lamp wind lamp", "Off"}), quay, c, z},
       {a, b, items("numbered", {"Quay. Rain dawn.", "Lamp wind lamp", "Off"}), c, quay, z}});
  const auto night = paragraph("m", "Lamp oil for the night and the long road home.");
  rows.push_back(
      {both,
       {a, night, bread, z},
       {a, items("bulleted", {"Bread", "Rope", "Tar", "Lamp oil for the night and the long road home."}),
        z}});
  rows.push_back({both,
                  {a, paragraph("m", "Lamp oil."), items("bulleted", {"Bread"}), z},
                  {a, items("bulleted", {"Lamp oil.", "Bread"}), z}});
  // The same with the words edited before they were typed as the item.
  rows.push_back({both,
                  {a, night, bread, z},
                  {a,
                   items("bulleted",
                         {"Bread", "Rope", "Tar", "Lamp oil for the night and the long way home, she said."}),
                   z}});
  rows.push_back({both,
                  {a, paragraph("m", "Lamp oil."), items("bulleted", {"Bread"}), z},
                  {a, items("bulleted", {"Lamp oil, please.", "Bread"}), z}});
  // Its typed bullet or number left off as it became the item, in the Markdown copy.
  rows.push_back({{"markdown"},
                  {a, paragraph("m", "\xE2\x80\xA2 Wind tide rope."), cast_row, z},
                  {a, items("numbered", {"Wind tide rope, night cove.", "Cast off", "Row"}), z}});
  rows.push_back({{"markdown"},
                  {a, paragraph("m", "3. Wind tide rope."), items("bulleted", {"Bread"}), z},
                  {a, items("bulleted", {"Wind tide rope, night.", "Bread"}), z}});
  for (const char* type : {"numbered", "bulleted"}) {
    for (const std::vector<int>& cut : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 1, 2, 3, 4}})
      rows.push_back({both, {a, list(type, 12, {}), b, z}, {a, b, list(type, 12, cut), z}});
    rows.push_back({both, {a, list(type, 12, {}), b, z}, {a, b, list(type, 12, {0, 1, 2}, " indeed"), z}});
    rows.push_back({both, {a, list(type, 12, {}), b, z}, {a, list(type, 12, {0, 1, 2}, " indeed"), b, z}});
  }
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (const char* format : rows[r].formats) {
      SCOPED_TRACE(std::to_string(r) + ", " + format);
      std::string copy;
      const auto taken =
          taken_back(format, "moved-" + std::to_string(r) + format, rows[r].copy, rows[r].book, &copy);
      ASSERT_TRUE(taken);
      auto back = json::to_value(*taken), want = json::to_value(rows[r].copy);
      if (const auto k = rows[r].new_text; k && *k < back.as_array().size()) {
        back.as_array()[*k].as_object().erase("id");
        want.as_array()[*k].as_object().erase("id");
      }
      EXPECT_EQ(json::write_compact(back), json::write_compact(want)) << copy;
    }
}

// A list item the author wraps onto a line of its own in the Markdown copy (indented or not), or
// a list retyped with "+ ", "* " or "1) " marks: the item keeps its words whole and the list its
// kind and id, edited or not; such lines typed anew are a new list. A book paragraph opening with
// such a mark stays a paragraph.
TEST_F(PortableFolder, AWrappedItemOrAListMarkedOtherwiseInTheMarkdownCopyStaysTheBooksList) {
  auto items = [](const char* id, const char* type, const std::vector<const char*>& texts) {
    std::string out =
        std::string(R"({"kind":"List","id":")") + id + R"(","listType":")" + type + R"(","items":[)";
    for (const std::string text : texts)
      out += std::string(out.back() == '[' ? "" : ",") +
             (text.empty() ? R"({"runs":[]})" : R"({"runs":[{"text":")" + text + R"("}]})");
    return json::read_text<model::ContentNode>(out + "]}").value();
  };
  auto node = [](const std::string& text) { return json::read_text<model::ContentNode>(text).value(); };
  const auto a = paragraph("a", "Alpha."), z = paragraph("z", "Zed.");
  const auto bread = items("li", "bulleted", {"Bread and butter for the road", "Rope"});
  const auto cast = items("ln", "numbered", {"Cast off at dawn", "Row"});
  const auto playlist = node(R"({"kind":"Playlist","id":"pl","title":"Road songs","intro":"For the drive",
      "tracks":[{"id":"tr1","title":"Song A","artist":"Band"},
                {"id":"tr2","title":"Song B","note":"Quiet one"}]})");
  auto diary = [&](const std::string& text, const std::string& mood, const std::string& date = "Monday") {
    return node(R"({"kind":"DiaryEntry","id":"d","date":")" + date + R"(","runs":[{"text":")" + text +
                R"("}],"mood":")" + mood + R"("})");
  };
  auto news = [&](const std::string& headline, const std::string& text) {
    return node(R"({"kind":"NewsArticle","id":"na","headline":")" + headline +
                R"(","byline":"A. Reporter","runs":[{"text":")" + text + R"("}]})");
  };
  const auto timeline = node(R"({"kind":"Timeline","id":"tl","entries":[{"date":"1900","text":"Built"},
      {"date":"1950","text":"Burnt"}]})");
  auto redacted = [&](const std::string& text) {
    return node(R"({"kind":"Redacted","id":"rd","runs":[{"text":")" + text + R"("}],"redactedRanges":[]})");
  };
  auto recipe = [&](const std::vector<std::string>& ingredients) {
    std::string out = R"({"kind":"Recipe","id":"rc","title":"Bread","ingredients":[)";
    for (const auto& text : ingredients)
      out += (out.back() == '[' ? "{\"text\":\"" : ",{\"text\":\"") + text + "\"}";
    return node(out + R"(],"steps":[]})");
  };
  struct Row {
    std::vector<model::ContentNode> book;
    std::vector<std::pair<std::string, std::string>> edits;  // in the copy, in turn
    std::vector<model::ContentNode> want;
    std::optional<std::size_t> new_id = std::nullopt;
  };
  auto typed = [](const char* type, const char* second) {
    return json::read_text<model::ContentNode>(std::string(R"({"kind":"List","id":"x","listType":")") + type +
                                               R"(","items":[{"depth":0,"runs":[{"text":"Salt"}]},)" +
                                               R"({"depth":0,"runs":[{"text":")" + second + R"("}]}]})")
        .value();
  };
  const std::string wrapped = "- Bread and butter\nfor the road\n";
  const auto untitled = node(R"({"kind":"Playlist","id":"pl","tracks":[
      {"id":"tr1","title":"Song A","artist":"Band"},{"id":"tr2","title":"Song B"}]})");
  const auto steps =
      node(R"({"kind":"Recipe","id":"rc","title":"Bread","ingredients":[],"steps":["Mix","Bake"]})");
  auto dateless = [&](const std::string& text, const std::string& mood) {
    return node(R"({"kind":"DiaryEntry","id":"d","runs":[{"text":")" + text + R"("}],"mood":")" + mood +
                R"("})");
  };
  const std::vector<Row> rows = {
      {{a, bread, z}, {{"- Bread and butter for the road\n", wrapped}}, {a, bread, z}},
      {{a, bread, z},
       {{"- Bread and butter for the road\n", "- Bread and butter\n  for the road\n"}},
       {a, bread, z}},
      {{a, bread, z},
       {{"- Bread and butter for the road\n", "- Bread and butter\nfor the long\nroad\n"}},
       {a, items("li", "bulleted", {"Bread and butter for the long road", "Rope"}), z}},
      {{a, bread, z},
       {{"- Rope\n", "- Rope\n    and tar\n"}},
       {a, items("li", "bulleted", {"Bread and butter for the road", "Rope and tar"}), z}},
      {{a, bread, z}, {{"- Bread", "+ Bread"}, {"- Rope", "+ Rope"}}, {a, bread, z}},
      {{a, bread, z}, {{"- Bread", "* Bread"}, {"- Rope", "* Rope"}}, {a, bread, z}},
      {{a, bread, z},
       {{"- Bread", "+ Bread"}, {"- Rope", "+ Rope, long"}},
       {a, items("li", "bulleted", {"Bread and butter for the road", "Rope, long"}), z}},
      {{a, cast, z}, {{"1. Cast", "1) Cast"}, {"2. Row", "2) Row"}}, {a, cast, z}},
      {{a, cast, z},
       {{"1. Cast off at dawn", "1) Cast off\n   at dawn"}, {"2. Row", "2) Row"}},
       {a, cast, z}},
      {{a, cast, z},
       {{"1. Cast off at dawn", "1) Cast off at dusk"}, {"2. Row", "2) Row"}},
       {a, items("ln", "numbered", {"Cast off at dusk", "Row"}), z}},
      {{a, bread, cast, z},
       {{"- Bread", "+ Bread"}, {"- Rope", "+ Rope"}, {"1. Cast", "1) Cast"}, {"2. Row", "2) Row\nand row"}},
       {a, bread, items("ln", "numbered", {"Cast off at dawn", "Row and row"}), z}},
      // As "- " and "1. " lines typed anew read.
      {{a, z}, {{"Zed.", "+ Salt\n+ Tar\n\nZed."}}, {a, typed("bullet", "Tar"), z}, 1},
      {{a, z}, {{"Zed.", "1) Salt\n2) Tar\nand rope\n\nZed."}}, {a, typed("numbered", "Tar and rope"), z}, 1},
      {{a, paragraph("p", "+ Plus first."), paragraph("q", "2) Second."), z},
       {{"Alpha.", "Alpha, at dawn."}},
       {paragraph("a", "Alpha, at dawn."), paragraph("p", "+ Plus first."), paragraph("q", "2) Second."), z},
       0},
      // A block the writer writes typed right under a list, no blank line between: the list ends
      // there and both keep their ids.
      {{a, bread, node(R"({"kind":"Sign","id":"s","text":"FERRY SUSPENDED","signStyle":"warning"})"), z},
       {{"- Rope\n\n", "- Rope\n"}},
       {a, bread, node(R"({"kind":"Sign","id":"s","text":"FERRY SUSPENDED","signStyle":"warning"})"), z}},
      {{a, cast, node(R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"]]})"), z},
       {{"2. Row\n\n", "2. Row\n"}},
       {a, cast, node(R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"]]})"),
        z}},
      {{a, bread, node(R"({"kind":"Endnote","id":"e","marker":"2","content":"Endnotes gather here.",
                           "runs":[{"text":"Endnotes gather here."}],"placement":"book_end"})"), z},
       {{"- Rope\n\n", "- Rope\n"}},
       {a, bread, node(R"({"kind":"Endnote","id":"e","marker":"2","content":"Endnotes gather here.",
                           "runs":[{"text":"Endnotes gather here."}],"placement":"book_end"})"), z}},
      {{a, bread, node(R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"Now?",
                           "isProtagonist":true},{"sender":"Ben","text":"Soon.","isProtagonist":false}]})"), z},
       {{"- Rope\n\n", "- Rope\n"}},
       {a, bread, node(R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"Now?",
                           "isProtagonist":true},{"sender":"Ben","text":"Soon.","isProtagonist":false}]})"), z}},
      // An empty item saved by an editor that strips trailing blanks ("- " as "-", "1. " as "1."):
      // still the item, the list whole; a paragraph "3." stays a paragraph.
      {{a, items("le", "bulleted", {"Bread", "Rope", ""}), z}, {{"- \n", "-\n"}},
       {a, items("le", "bulleted", {"Bread", "Rope", ""}), z}},
      {{a, items("le", "numbered", {"", "Row", ""}), z}, {{"1. \n", "1.\n"}, {"3. \n", "3.\n"}},
       {a, items("le", "numbered", {"", "Row", ""}), z}},
      {{a, items("le", "bulleted", {"", "Rope"}), z}, {{"- \n", "-\n"}, {"- Rope", "- Rope, tarred"}},
       {a, items("le", "bulleted", {"", "Rope, tarred"}), z}},
      {{a, cast, paragraph("p", "3."), z},
       {{"Alpha.", "Alpha, at dawn."}},
       {paragraph("a", "Alpha, at dawn."), cast, paragraph("p", "3."), z},
       0},
      // A block's own lines are never cut or read as a list: a playlist's last line that is also a
      // cue's caption, a diary's line that is another block's text, a diary or an article whose
      // text is a bare mark, with a field edited.
      {{a, playlist, node(R"({"kind":"ListeningCue","id":"cue","playlistId":"pl","trackId":"tr1",
                              "caption":"Quiet one"})"), z},
       {{"Zed.", "Zed, at last."}},
       {a, playlist, node(R"({"kind":"ListeningCue","id":"cue","playlistId":"pl","trackId":"tr1",
                              "caption":"Quiet one"})"), paragraph("z", "Zed, at last.")},
       3},
      {{a, diary("- buy milk", "grey"), node(R"({"kind":"Table","id":"t","headers":[],"rows":[],
                                                 "caption":"Mood: grey"})"), z},
       {{"Alpha.", "Alpha, at dawn."}},
       {paragraph("a", "Alpha, at dawn."), diary("- buy milk", "grey"),
        node(R"({"kind":"Table","id":"t","headers":[],"rows":[],"caption":"Mood: grey"})"), z},
       0},
      {{a, diary("-", "grey"), z}, {{"grey", "calm"}}, {a, diary("-", "calm"), z}},
      {{a, diary("1)", "grey"), z}, {{"Monday", "Tuesday"}}, {a, diary("1)", "grey", "Tuesday"), z}},
      {{a, news("Town floods", "*"), z},
       {{"Town floods", "Town flooded"}},
       {a, news("Town flooded", "*"), z}},
      // A flashback whose label is retyped is read as the text it is: its "-" a paragraph.
      {{a, node(R"({"kind":"Flashback","id":"fb","runs":[{"text":"-"}]})"), z},
       {{"[FLASHBACK]", "[MEMORY]"}},
       {a, node(R"({"kind":"paragraph","id":"","runs":[{"text":"[MEMORY]","italic":true}]})"),
        paragraph("", "-"), z}},
      // A diary's item-like text with its mood on the line under it, its mood edited: the mood.
      {{a, diary("- buy milk", "grey"), z}, {{"grey", "calm"}}, {a, diary("- buy milk", "calm"), z}},
      // A block whose lines read as items typed right under a list (a timeline, a redacted or a
      // diary's bare mark): the list ends there; not where that block stands apart elsewhere.
      {{a, bread, timeline, z}, {{"- Rope\n\n", "- Rope\n"}}, {a, bread, timeline, z}},
      {{a, bread, redacted("-"), z}, {{"- Rope\n\n", "- Rope\n"}}, {a, bread, redacted("-"), z}},
      {{a, cast, redacted("1)"), z}, {{"2. Row\n\n", "2. Row\n"}}, {a, cast, redacted("1)"), z}},
      {{a, bread, node(R"({"kind":"DiaryEntry","id":"d","runs":[{"text":"-"}],"mood":"grey"})"), z},
       {{"- Rope\n\n", "- Rope\n"}},
       {a, bread, node(R"({"kind":"DiaryEntry","id":"d","runs":[{"text":"-"}],"mood":"grey"})"), z}},
      // The same right above a list.
      {{a, node(R"({"kind":"Sign","id":"s","text":"FERRY SUSPENDED","signStyle":"warning"})"), bread, z},
       {{"**\n\n", "**\n"}},
       {a, node(R"({"kind":"Sign","id":"s","text":"FERRY SUSPENDED","signStyle":"warning"})"), bread, z}},
      {{a, timeline, cast, z}, {{"Burnt\n\n", "Burnt\n"}}, {a, timeline, cast, z}},
      {{a, items("le", "bulleted", {"Bread", ""}), redacted("-"), z}, {{"- \n", "-\n"}},
       {a, items("le", "bulleted", {"Bread", ""}), redacted("-"), z}},
      // A list typed anew keeps the reader's word ("bullet", "numbered") where no unused book list of
      // its kind lends its own; one read in place of a book list keeps that list's.
      {{a, items("lb", "bullet", {"Salt"}), z},
       {{"Zed.", "- Tar\n\nZed."}},
       {a, items("lb", "bullet", {"Salt"}),
        node(R"({"kind":"List","id":"","listType":"bullet","items":[{"depth":0,"runs":[{"text":"Tar"}]}]})"),
        z}},
      {{a, items("lo", "ordered", {"Cast"}), z},
       {{"Zed.", "1. Salt\n2. Tar\n\nZed."}},
       {a, items("lo", "ordered", {"Cast"}), typed("numbered", "Tar"), z},
       2},
      {{a, items("lb", "bullet", {"Salt"}), z},
       {{"- Salt\n", "- Pepper, ground fine\n- Rope\n"}},
       {a, node(R"({"kind":"List","id":"","listType":"bullet","items":[{"depth":0,"runs":[{"text":"Pepper, ground fine"}]},
                   {"depth":0,"runs":[{"text":"Rope"}]}]})"), z}},
      // An entry typed at a block's end or start in its own form is the block's; a list's first line
      // that a diary also writes stays the list's, the diary's with its mood under it; a line the
      // same as a deleted block's typed under a list is the list's item.
      {{a, timeline, z},
       {{"Burnt\n", "Burnt\n- **1990** — Rebuilt\n"}},
       {a, node(R"({"kind":"Timeline","id":"tl","entries":[{"date":"1900","text":"Built"},
            {"date":"1950","text":"Burnt"},{"date":"1990","text":"Rebuilt"}]})"), z}},
      {{a, timeline, z},
       {{"- **1900**", "- **1890** — Planned\n- **1900**"}},
       {a, node(R"({"kind":"Timeline","id":"tl","entries":[{"date":"1890","text":"Planned"},
            {"date":"1900","text":"Built"},{"date":"1950","text":"Burnt"}]})"), z}},
      {{a, recipe({"flour", "water"}), z},
       {{"- water\n", "- water\n- salt\n"}},
       {a, recipe({"flour", "water", "salt"}), z}},
      {{a, diary("- buy milk", "grey"), items("ls", "bulleted", {"buy milk", "eggs for the road"}), z},
       {{"- eggs for the road", "+ eggs for the long road"}},
       {a, diary("- buy milk", "grey"), items("ls", "bulleted", {"buy milk", "eggs for the long road"}), z}},
      {{a, diary("- buy milk", "grey"), items("ls", "bulleted", {"buy milk", "eggs"}), z},
       {{"grey", "calm"}},
       {a, diary("- buy milk", "calm"), items("ls", "bulleted", {"buy milk", "eggs"}), z}},
      {{a, bread, node(R"({"kind":"DiaryEntry","id":"d","runs":[{"text":"- buy milk"}]})"), z},
       {{"- Rope\n\n- buy milk\n", "- Rope\n- buy milk\n"}},
       {a, items("li", "bulleted", {"Bread and butter for the road", "Rope", "buy milk"}), z}},
      // A block glued right above a list typed anew or edited stays the book's block: an untitled
      // playlist's or a recipe's numbers start again at the list, a redacted line is no list's entry;
      // a diary's item-like text edited beside its mood stays the diary's text.
      {{a, untitled, cast, z},
       {{"\n\n1. Cast", "\n1. Cast"}, {"2. Row", "2. Row hard"}},
       {a, untitled, items("ln", "numbered", {"Cast off at dawn", "Row hard"}), z}},
      {{a, steps, cast, z},
       {{"\n\n1. Cast", "\n1. Cast"}, {"2. Row", "2. Row hard"}},
       {a, steps, items("ln", "numbered", {"Cast off at dawn", "Row hard"}), z}},
      {{a, redacted("- x"), z},
       {{"- x\n", "- x\n- Salt\n- Tar\n"}},
       {a, redacted("- x"), typed("bullet", "Tar"), z},
       2},
      {{a, diary("- buy milk", "grey"), z},
       {{"- buy milk", "- get milk"}},
       {a, diary("- get milk", "grey"), z}},
      {{a, dateless("- buy milk", "grey"), z},
       {{"- buy milk", "- get milk"}, {"grey", "calm"}},
       {a, dateless("- get milk", "calm"), z}},
      // A block of one text whose text ends in item-like lines goes on with a line in their form
      // typed at its end; only a text of one such line takes none.
      {{a, redacted("- x\\n- y"), z}, {{"- y\n", "- y\n- z\n"}}, {a, redacted("- x\\n- y\\n- z"), z}},
      {{a, node(R"({"kind":"DiaryEntry","id":"d","runs":[{"text":"Rain.\n- x"}]})"), z},
       {{"- x\n", "- x\n- z\n"}},
       {a, node(R"({"kind":"DiaryEntry","id":"d","runs":[{"text":"Rain.\n- x\n- z"}]})"), z}},
      {{a, node(R"({"kind":"Flashback","id":"fb","label":"","runs":[{"text":"Rain.\n1. x"}]})"), z},
       {{"1. x\n", "1. x\n2. z\n"}},
       {a, node(R"({"kind":"Flashback","id":"fb","label":"","runs":[{"text":"Rain.\n1. x\n2. z"}]})"), z}},
      // A book list glued under a block whose text ends in items of another mark parts from it;
      // an item of another mark typed under such a text is a list of its own; items typed under a
      // diary's item-like text, above its mood, go on with that text.
      {{a, redacted("* x"), bread, z}, {{"\n\n- Bread", "\n- Bread"}}, {a, redacted("* x"), bread, z}},
      {{a, redacted("1) x"), bread, z}, {{"\n\n- Bread", "\n- Bread"}}, {a, redacted("1) x"), bread, z}},
      {{a, redacted("* x\\n* y"), bread, z},
       {{"\n\n- Bread", "\n- Bread"}},
       {a, redacted("* x\\n* y"), bread, z}},
      {{a, dateless("+ x\\n+ y", "grey"), bread, z},
       {{"\n\n- Bread", "\n- Bread"}},
       {a, dateless("+ x\\n+ y", "grey"), bread, z}},
      {{a, redacted("- x\\n- y"), z},
       {{"- y\n", "- y\n* z\n"}},
       {a, redacted("- x\\n- y"),
        node(R"({"kind":"List","id":"","listType":"bullet","items":[{"depth":0,"runs":[{"text":"z"}]}]})"),
        z}},
      {{a, dateless("- x", "grey"), z}, {{"- x\n", "- x\n- z\n"}}, {a, dateless("- x\\n- z", "grey"), z}},
      // So with the diary's "* " items, though its mood line opens with "*" too.
      {{a, dateless("* x", "grey"), z}, {{"* x\n", "* x\n* z\n"}}, {a, dateless("* x\\n* z", "grey"), z}},
      {{a, diary("* x", "grey"), z}, {{"* x\n", "* x\n* z\n* w\n"}}, {a, diary("* x\\n* z\\n* w", "grey"), z}},
      // A redacted bare mark with a book list glued under it: the list is whole without it.
      {{a, redacted("-"), bread, z}, {{"\n\n- Bread", "\n- Bread"}}, {a, redacted("-"), bread, z}},
      {{a, redacted("1."), cast, z}, {{"\n\n1. Cast", "\n1. Cast"}}, {a, redacted("1."), cast, z}},
      // A number starting again under a text's numbered lines goes on with the text, as Markdown
      // reads "2. y" and "1. z": only a block of entries (a playlist) parts a list's "1.".
      {{a, redacted("1. x\\n2. y"), z}, {{"2. y\n", "2. y\n1. z\n"}}, {a, redacted("1. x\\n2. y\\n1. z"), z}},
      // A blank line within the text, under a heading or not, is the text's own: it goes on still.
      {{a, redacted("Rain.\\n\\n- x"), z}, {{"- x\n", "- x\n- z\n"}}, {a, redacted("Rain.\\n\\n- x\\n- z"), z}},
      {{a, node(R"({"kind":"DiaryEntry","id":"d","date":"Monday","runs":[{"text":"Rain.\n\n- x"}]})"), z},
       {{"- x\n", "- x\n- z\n"}},
       {a, node(R"({"kind":"DiaryEntry","id":"d","date":"Monday","runs":[{"text":"Rain.\n\n- x\n- z"}]})"), z}},
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    std::string copy;
    book.sections[0] = chapter("ch-1", "The Storm", rows[r].book);
    save();
    const auto folder = root / ("wrapped-" + std::to_string(r));
    fs::create_directories(folder);
    ASSERT_TRUE(connect("markdown", folder));
    const auto file = file_of("001");
    copy = slurp(file);
    for (const auto& [from, to] : rows[r].edits) {
      const auto at = copy.find(from);
      ASSERT_NE(at, std::string::npos) << from << " in " << copy;
      copy.replace(at, from.size(), to);
    }
    write_text(file, copy);
    auto reviewed = review(kStorm);
    ASSERT_TRUE(reviewed) << reviewed.error();
    auto back =
        json::to_value(json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value());
    auto want = json::to_value(rows[r].want);
    if (const auto k = rows[r].new_id; k && *k < back.as_array().size()) {
      back.as_array()[*k].as_object().erase("id");
      want.as_array()[*k].as_object().erase("id");
    }
    for (std::size_t k = 0; k < want.as_array().size() && k < back.as_array().size(); ++k)  // new: any id
      if (const auto& id = want.as_array()[k]["id"]; !id.is_string() || id.as_string().empty()) {
        back.as_array()[k].as_object().erase("id");
        want.as_array()[k].as_object().erase("id");
      }
    EXPECT_EQ(json::write_compact(back), json::write_compact(want)) << copy;
  }
}

// Paragraphs typed into the RTF copy with the marks its writer gives a list's items are a list:
// a bullet each, or the numbers 1., 2., ... in turn. The mark is no word of an item. A lone "1."
// or numbers out of turn stay the paragraph the author wrote.
TEST_F(PortableFolder, ParagraphsTypedWithTheRtfCopysListMarksAreAList) {
  book.sections[0] = chapter("ch-1", "The Storm", {paragraph("a", "Alpha."), paragraph("z", "Zed.")});
  save();
  ASSERT_TRUE(connect("rtf", root / "sync"));
  const auto file = file_of("001");
  std::string text = slurp(file);
  const std::string typed =
      "\\pard\\fi360 \\bullet  Rope\\par\n\\pard\\fi360 \\bullet  Tar\\par\n\\pard\\fi360 Mid.\\par\n"
      "\\pard\\fi360 1. Cast off\\par\n\\pard\\fi360 2. Row\\par\n\\pard\\fi360 Then.\\par\n"
      "\\pard\\fi360 1. Alone\\par\n\\pard\\fi360 Then.\\par\n\\pard\\fi360 2. Out\\par\n"
      "\\pard\\fi360 3. Of turn\\par\n";
  text.insert(text.find("\\pard\\fi360 Zed."), typed);
  write_text(file, text);
  auto reviewed = review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  auto back = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
  std::vector<std::string> shapes;
  for (const auto& node : back) {
    auto shape = json::to_value(node);
    shape.as_object().erase("id");
    shapes.push_back(json::write_compact(shape));
  }
  EXPECT_EQ(
      shapes,
      (std::vector<std::string>{
          R"({"kind":"paragraph","runs":[{"text":"Alpha."}]})",
          R"({"items":[{"runs":[{"text":"Rope"}]},{"runs":[{"text":"Tar"}]}],"kind":"List","listType":"bulleted"})",
          R"({"kind":"paragraph","runs":[{"text":"Mid."}]})",
          R"({"items":[{"runs":[{"text":"Cast off"}]},{"runs":[{"text":"Row"}]}],"kind":"List","listType":"numbered"})",
          R"({"kind":"paragraph","runs":[{"text":"Then."}]})",
          R"({"kind":"paragraph","runs":[{"text":"1. Alone"}]})",
          R"({"kind":"paragraph","runs":[{"text":"Then."}]})",
          R"({"kind":"paragraph","runs":[{"text":"2. Out"}]})",
          R"({"kind":"paragraph","runs":[{"text":"3. Of turn"}]})",
          R"({"kind":"paragraph","runs":[{"text":"Zed."}]})"}))
      << text;
}

// Book paragraphs the author opened with a bullet or with 1., 2., ... and then edited in the RTF
// copy stay those paragraphs, their marks in their text: the marks are the author's words.
TEST_F(PortableFolder, BookParagraphsOpeningWithListMarksEditedInTheRtfCopyStayParagraphs) {
  struct Row {
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, std::string>> edits;
    std::string list = {};               // a book list after the paragraphs
    std::vector<std::string> want = {};  // the blocks between the first and last, when not the edited texts
    std::string list_back = {};          // the list as it comes back, when edited
  };
  const std::string salt_tar =
      R"({"kind":"List","id":"li","listType":"bulleted","items":[{"runs":[{"text":"Salt"}]},{"runs":[{"text":"Tar"}]}]})";
  const std::vector<std::string> bullets = {"\xE2\x80\xA2 Bread, milk and rope.", "\xE2\x80\xA2 Lamp oil."};
  const std::vector<std::string> numbers = {"1. First we sailed north.", "2. Then we docked at dawn.",
                                            "3. Last, we slept."};
  const std::string walk_list =
      R"({"kind":"List","id":"li","listType":"numbered","items":[{"runs":[{"text":"Item 0 of the list"}]},)"
      R"({"runs":[{"text":"Item 1 of the list"}]},{"runs":[{"text":"Item 2 of the list"}]}]})";
  const std::string walk_list_edited =
      R"({"items":[{"runs":[{"text":"Item 0 of the list"}]},{"runs":[{"text":"Item 1 of the list indeed"}]},)"
      R"({"runs":[{"text":"Item 2 of the list"}]}],"kind":"List","listType":"numbered"})";
  const std::vector<std::string> walk = {"1. Step 1 of the walk.", "2. Step 2 of the walk."};
  const std::vector<Row> rows = {
      {bullets, {{"and rope.", "and new rope."}}},
      {bullets, {{"rope.", "rope. Fresh."}, {"oil.", "oil. Fresh."}}},
      {numbers, {{"north.", "north again."}, {"dawn.", "dawn again."}, {"slept.", "slept again."}}},
      {numbers, {{"north.", "north. Quickly."}, {"dawn.", "dawn. Slowly."}}},
      // Beside a bulleted list of the book's that stays where it is: not that list's first item.
      {{bullets[0]}, {{"and rope.", "and new rope."}}, salt_tar},
      // So in a copy from another writer that sets every bullet, typed or a list's, with
      // "\bullet": its form tells nothing there.
      {{bullets[0]},
       {{"{\\rtf1\\ansi\\deff0 ", "{\\rtf1\\ansi\\ansicpg1252\\deff0 "},
        {"\\u8226?", "\\bullet "},
        {"and rope.", "and new rope."}},
       salt_tar},
      // A paragraph with no mark retyped as two bulleted lines is a list of two: only a book
      // paragraph with the same mark keeps a paragraph of the copy out of a list.
      {{"Bread, milk and rope for the boat."},
       {{"\\pard\\fi360 Bread, milk and rope for the boat.\\par\n",
         "\\pard\\fi360 \\bullet  Bread, milk and rope for the boat\\par\n\\pard\\fi360 \\bullet  Lamp "
         "oil\\par\n"}},
       "",
       {R"({"items":[{"runs":[{"text":"Bread, milk and rope for the boat"}]},{"runs":[{"text":"Lamp oil"}]}],)"
        R"("kind":"List","listType":"bulleted"})"}},
      // Renumbered by hand, one deleted or two swapped: the numbers are the author's, not a list's.
      {numbers,
       {{"\\pard\\fi360 1. First we sailed north.\\par\n", ""},
        {"2. Then", "1. Then"},
        {"3. Last", "2. Last"}},
       "",
       {R"({"kind":"paragraph","runs":[{"text":"1. Then we docked at dawn."}]})",
        R"({"kind":"paragraph","runs":[{"text":"2. Last, we slept."}]})"}},
      {numbers,
       {{"1. First we sailed north.\\par\n\\pard\\fi360 2. Then we docked at dawn.",
         "1. Then we docked at dawn.\\par\n\\pard\\fi360 2. First we sailed north."}},
       "",
       {R"({"kind":"paragraph","runs":[{"text":"1. Then we docked at dawn."}]})",
        R"({"kind":"paragraph","runs":[{"text":"2. First we sailed north."}]})",
        R"({"kind":"paragraph","runs":[{"text":"3. Last, we slept."}]})"}},
      // A hand-numbered paragraph edited or deleted beside an edited numbered list of the book's:
      // the list's items are not read as that paragraph, and the list keeps its kind and id.
      {walk,
       {{"Step 1 of the walk.", "Step 1 of the long walk."},
        {"Item 1 of the list", "Item 1 of the list indeed"}},
       walk_list,
       {},
       walk_list_edited},
      {walk,
       {{"\\pard\\fi360 1. Step 1 of the walk.\\par\n", ""},
        {"Item 1 of the list", "Item 1 of the list indeed"}},
       walk_list,
       {R"({"kind":"paragraph","runs":[{"text":"2. Step 2 of the walk."}]})"},
       walk_list_edited},
      {walk,
       {{"Step 2 of the walk.", "Step 2 of the long walk."},
        {"Item 2 of the list", "Item 2 of the list indeed"}},
       walk_list,
       {},
       R"({"items":[{"runs":[{"text":"Item 0 of the list"}]},{"runs":[{"text":"Item 1 of the list"}]},)"
       R"({"runs":[{"text":"Item 2 of the list indeed"}]}],"kind":"List","listType":"numbered"})"},
      {{"\xE2\x80\xA2 Step 1 of the walk.", "\xE2\x80\xA2 Step 2 of the walk."},
       {{"Step 1 of the walk.", "Step 1 of the long walk."},
        {"Item 1 of the list", "Item 1 of the list indeed"}},
       R"({"kind":"List","id":"li","listType":"bulleted","items":[{"runs":[{"text":"Item 0 of the list"}]},)"
       R"({"runs":[{"text":"Item 1 of the list"}]},{"runs":[{"text":"Item 2 of the list"}]}]})",
       {},
       R"({"items":[{"runs":[{"text":"Item 0 of the list"}]},{"runs":[{"text":"Item 1 of the list indeed"}]},)"
       R"({"runs":[{"text":"Item 2 of the list"}]}],"kind":"List","listType":"bulleted"})"},
  };
  std::size_t n = 0;
  for (const auto& row : rows) {
    std::vector<model::ContentNode> nodes = {paragraph("p0", "The harbour was quiet.")};
    for (std::size_t k = 0; k < row.texts.size(); ++k)
      nodes.push_back(paragraph("m" + std::to_string(k), row.texts[k]));
    if (!row.list.empty()) nodes.push_back(json::read_text<model::ContentNode>(row.list).value());
    nodes.push_back(paragraph("p9", "Night fell on the quay."));
    book.sections[0] = chapter("ch-1", "The Storm", nodes);
    save();
    const auto folder = root / ("marks-" + std::to_string(n++));
    fs::create_directories(folder);
    ASSERT_TRUE(connect("rtf", folder));
    const auto file = file_of("001");
    std::string text = slurp(file);
    std::vector<std::string> want = {R"({"kind":"paragraph","runs":[{"text":"The harbour was quiet."}]})"};
    for (auto typed : row.texts) {
      for (const auto& [from, to] : row.edits)
        if (const auto at = typed.find(from); at != std::string::npos) typed.replace(at, from.size(), to);
      if (row.want.empty()) want.push_back(R"({"kind":"paragraph","runs":[{"text":")" + typed + R"("}]})");
    }
    want.insert(want.end(), row.want.begin(), row.want.end());
    if (!row.list_back.empty()) {
      want.push_back(row.list_back);
    } else if (!row.list.empty()) {
      auto shape = json::to_value(json::read_text<model::ContentNode>(row.list).value());
      shape.as_object().erase("id");
      want.push_back(json::write_compact(shape));
    }
    want.push_back(R"({"kind":"paragraph","runs":[{"text":"Night fell on the quay."}]})");
    for (const auto& [from, to] : row.edits) text.replace(text.find(from), from.size(), to);
    write_text(file, text);
    auto reviewed = review(kStorm);
    ASSERT_TRUE(reviewed) << reviewed.error();
    auto back = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
    std::vector<std::string> shapes;
    for (const auto& node : back) {
      auto shape = json::to_value(node);
      shape.as_object().erase("id");
      shapes.push_back(json::write_compact(shape));
    }
    EXPECT_EQ(shapes, want) << text;
    const bool list_kept = std::any_of(back.begin(), back.end(), [](const auto& node) {
      const auto* list = std::get_if<model::ListBlock>(&node);
      return list != nullptr && list->id == "li";
    });
    EXPECT_EQ(list_kept, !row.list.empty()) << text;
  }
}

// Three timed messages added inside a short conversation, together or apart, alone or beside an
// edited paragraph: the book's own messages stay messages (a status not turned into the time's
// text), and the new ones join them.
TEST_F(PortableFolder, ThreeTimedMessagesAddedInsideAShortConversationLeaveNoneOfItsMessagesAsParagraphs) {
  auto message = [](const std::string& sender, const std::string& text, const std::string& time, bool read,
                    const std::string& reply = "") {
    return R"({"sender":")" + sender + R"(","text":")" + text + R"(","isProtagonist":)" +
           (sender == "Ada" ? "true" : "false") + R"(,"timestamp":")" + time + "\"" +
           (read ? R"(,"status":"read")" : "") + (reply.empty() ? "" : R"(,"replyTo":")" + reply + "\"") +
           "}";
  };
  // One message shown with a reply, and new ones added together read: a line more in one message
  // is no reason to leave the others' statuses unplaced.
  const std::vector<std::vector<std::string>> conversations = {
      {message("Ada", "At the harbour?", "09:01", true), message("Ben", "Five minutes.", "09:02", false),
       message("Ada", "Bring the map.", "09:03", true), message("Ben", "On my way.", "09:04", false)},
      {message("Ada", "At the harbour?", "09:01", true),
       message("Ben", "Five minutes.", "09:02", false, "At the harbour?"),
       message("Ada", "Bring the map.", "09:03", true), message("Ben", "On my way.", "09:04", false)},
      // Two of four gaps with a reply: the new messages are counted in their own shape, not in
      // the one of the most gaps, which a tie would give to the reply's.
      {message("Ada", "At the harbour?", "09:01", true),
       message("Ben", "Five minutes.", "09:02", false, "At the harbour?"),
       message("Ada", "Bring the map.", "09:03", true),
       message("Ben", "On my way.", "09:04", false, "Bring the map."),
       message("Ada", "Hurry.", "09:05", true)}};
  auto talk = [](const std::vector<std::string>& messages) {
    std::string out = R"({"kind":"TextConversation","id":"tc","messages":[)";
    for (std::size_t m = 0; m < messages.size(); ++m) out += (m ? "," : "") + messages[m];
    return json::read_text<model::ContentNode>(out + "]}").value();
  };
  const std::vector<std::pair<const char*, std::vector<std::size_t>>> places = {{"together at 2", {2, 2, 2}},
                                                                                {"together at 1", {1, 1, 1}},
                                                                                {"apart", {1, 2, 3}},
                                                                                {"together at 4", {4, 4, 4}}};
  std::size_t n = 0;
  for (std::size_t c = 0; c < conversations.size(); ++c)
    for (const auto& [name, at] : places)
      for (const bool neighbour_edited : {false, true})
        for (const char* format : {"markdown", "rtf"}) {
          const bool reply = c > 0;
          SCOPED_TRACE(std::string(name) + (neighbour_edited ? ", a paragraph edited, " : ", ") + format +
                       (c == 1   ? ", with a reply"
                        : c == 2 ? ", with two replies"
                                 : ""));
          const auto& own = conversations[c];
          if (at.back() >= own.size()) continue;  // past the last message is at an end
          auto grown = own;
          for (std::size_t k = 0; k < at.size(); ++k) {
            const std::string sender = k % 2 == 0 ? "Ada" : "Ben";
            grown.insert(
                grown.begin() + static_cast<std::ptrdiff_t>(at[k] + k),
                message(sender, "Added " + std::to_string(k) + " inside.",
                        "09:0" + std::to_string(std::min<std::size_t>(at[k], 3)), reply && at[0] == at[2]));
          }
          const auto copy_talk = talk(grown);
          const auto opening =
              paragraph("p0", neighbour_edited ? "The harbour was very quiet." : "The harbour was quiet.");
          std::string copy;
          const auto taken = taken_back(
              format, "short-" + std::to_string(n++), {opening, copy_talk, paragraph("p9", "Night fell.")},
              {paragraph("p0", "The harbour was quiet."), talk(own), paragraph("p9", "Night fell.")}, &copy);
          ASSERT_TRUE(taken);
          const auto& back = *taken;
          if (back.size() != 3u) {
            ADD_FAILURE() << "read as " << back.size() << " blocks:\n" << copy;
            continue;
          }
          EXPECT_EQ(back[1], copy_talk) << json::write_compact(json::to_value(back[1])) << "\n" << copy;
        }
}

// A list gaining a first item beside a conversation that got many messages pasted before an
// edited one: both come back whole, the conversation before the list or after it. The pasted
// messages are more lines than a reading of the conversation counts near its own, which read
// short and left the rest as paragraphs.
TEST_F(PortableFolder, AListGainingAnItemBesideAConversationWithManyMessagesPastedKeepsBoth) {
  // The book's messages with statuses and a reply, as a chat is written.
  auto message = [](std::size_t i, const std::string& text, bool read = false,
                    const std::string& reply = "") {
    const bool ada = i % 2 == 0;
    return std::string(R"({"sender":")") + (ada ? "Ada" : "Ben") + R"(","text":")" + text +
           R"(","isProtagonist":)" + (ada ? "true" : "false") + R"(,"timestamp":"9:)" + (i < 10 ? "0" : "") +
           std::to_string(i) + "\"" + (read ? R"(,"status":"read")" : "") +
           (reply.empty() ? "" : R"(,"replyTo":")" + reply + "\"") + "}";
  };
  auto talk = [](const std::vector<std::string>& messages) {
    std::string out = R"({"kind":"TextConversation","id":"tc","messages":[)";
    for (std::size_t m = 0; m < messages.size(); ++m) out += (m ? "," : "") + messages[m];
    return json::read_text<model::ContentNode>(out + "]}").value();
  };
  auto list = [](const std::vector<std::string>& items) {
    std::string out = R"({"kind":"List","id":"li","listType":"bulleted","items":[)";
    for (std::size_t k = 0; k < items.size(); ++k)
      out += (k ? "," : "") + (R"({"runs":[{"text":)" + js(items[k]) + "}]}");
    return json::read_text<model::ContentNode>(out + "]}").value();
  };
  std::vector<std::string> own, grown;
  for (std::size_t i = 0; i < 6; ++i) {
    own.push_back(message(i, "Line " + std::to_string(i) + " on the quay.", i % 2 == 0,
                          i == 3 ? "Line 2 on the quay." : ""));
    if (i == 2)
      for (std::size_t k = 0; k < 15; ++k)
        grown.push_back(message(10 + k, "Pasted " + std::to_string(k) + "."));
    grown.push_back(i == 2 ? message(i, "Line 2 on the old quay.", true) : own.back());
  }
  const std::vector<std::string> items = {"Rope.", "A lantern."};
  const auto new_list = list({"A map.", "Rope.", "A lantern."});
  // Where the list (L) and the conversation (T) stand among paragraphs (P).
  std::size_t n = 0;
  for (const std::string layout : {"PLTP", "PTLP", "TLP"})
    for (const char* format : {"markdown", "rtf"}) {
      SCOPED_TRACE(layout + ", " + format);
      auto laid_out = [&](model::ContentNode of_list, model::ContentNode of_talk) {
        std::vector<model::ContentNode> nodes;
        for (const char c : layout)
          nodes.push_back(c == 'L'   ? of_list
                          : c == 'T' ? of_talk
                                     : paragraph("p" + std::to_string(nodes.size()),
                                                 "Harbour line " + std::to_string(nodes.size()) + "."));
        return nodes;
      };
      const auto copy_nodes = laid_out(new_list, talk(grown));
      std::string copy;
      const auto taken = taken_back(format, "pasted-" + std::to_string(n++), copy_nodes,
                                    laid_out(list(items), talk(own)), &copy);
      ASSERT_TRUE(taken);
      if (taken->size() != copy_nodes.size()) {
        ADD_FAILURE() << "read as " << taken->size() << " blocks:\n" << copy;
        continue;
      }
      EXPECT_EQ(*taken, copy_nodes) << json::write_compact(json::to_value(*taken)) << "\n" << copy;
    }
}

// A bulleted paragraph of the book left where it stands while an item with its very words is
// added inside a list: the RTF copy writes both as one line, and the item's line taken for the
// paragraph cut the list in two and read the paragraph's own line as a list of one item.
TEST_F(PortableFolder, ABulletedParagraphLeftInPlaceBesideANewItemOfItsWordsStaysTheParagraph) {
  auto list = [](const std::vector<std::string>& items) {
    std::string out = R"({"kind":"List","id":"li","listType":"bulleted","items":[)";
    for (std::size_t k = 0; k < items.size(); ++k)
      out += (k ? "," : "") + (R"({"runs":[{"text":)" + js(items[k]) + "}]}");
    return json::read_text<model::ContentNode>(out + "]}").value();
  };
  const auto marked = paragraph("pm", "\xE2\x80\xA2 Rope and tar.");
  std::size_t n = 0;
  for (const bool right_after : {true, false}) {
    SCOPED_TRACE(right_after ? "right after the list" : "further on");
    auto chapter_with = [&](model::ContentNode of_list) {
      std::vector<model::ContentNode> nodes = {paragraph("p0", "Before."), std::move(of_list),
                                               paragraph("p8", "Between.")};
      nodes.insert(nodes.begin() + (right_after ? 2 : 3), marked);
      return nodes;
    };
    const auto copy_nodes = chapter_with(list({"A lantern.", "Rope and tar.", "Bread."}));
    std::string copy;
    const auto taken = taken_back("rtf", "marked-" + std::to_string(n++), copy_nodes,
                                  chapter_with(list({"A lantern.", "Bread."})), &copy);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, copy_nodes) << json::write_compact(json::to_value(*taken)) << "\n" << copy;
  }
}

// A message shown with a reply, edited (its text or its reply), with a new message typed just
// before it and others elsewhere: each keeps its own fields, none filled one line off.
TEST_F(PortableFolder, AnEditedRepliedMessageWithANewOneTypedJustBeforeItKeepsItsOwnFields) {
  auto message = [](std::size_t i, const std::string& text, const std::string& reply = "") {
    const bool ada = i % 2 == 0;
    return std::string(R"({"sender":")") + (ada ? "Ada" : "Ben") + R"(","text":")" + text +
           R"(","isProtagonist":)" + (ada ? "true" : "false") + R"(,"timestamp":"9:0)" + std::to_string(i) +
           "\"" + (reply.empty() ? "" : R"(,"replyTo":")" + reply + "\"") + "}";
  };
  auto talk = [](const std::vector<std::string>& messages) {
    std::string out = R"({"kind":"TextConversation","id":"tc","messages":[)";
    for (std::size_t m = 0; m < messages.size(); ++m) out += (m ? "," : "") + messages[m];
    return json::read_text<model::ContentNode>(out + "]}").value();
  };
  const std::vector<std::pair<const char*, std::pair<std::string, std::string>>> edits = {
      {"text edited", {"Line 3 on the old quay.", "Line 2 on the quay."}},
      {"reply edited", {"Line 3 on the quay.", "Line 2 on the quay, yes."}}};
  std::size_t n = 0;
  for (const auto& [name, edit] : edits)
    for (const char* format : {"markdown", "rtf"}) {
      SCOPED_TRACE(std::string(name) + ", " + format);
      std::vector<std::string> own, grown;
      for (std::size_t i = 0; i < 6; ++i) {
        const std::string text = "Line " + std::to_string(i) + " on the quay.";
        own.push_back(message(i, text, i == 3 ? "Line 2 on the quay." : ""));
        if (i % 2 == 1) grown.push_back(message(i, "Fresh near " + std::to_string(i) + "."));
        grown.push_back(i == 3 ? message(i, edit.first, edit.second) : own.back());
      }
      std::string copy;
      const auto taken = taken_back(
          format, "replied-" + std::to_string(n++),
          {paragraph("p0", "The harbour was quiet."), talk(grown), paragraph("p9", "Night fell.")},
          {paragraph("p0", "The harbour was quiet."), talk(own), paragraph("p9", "Night fell.")}, &copy);
      ASSERT_TRUE(taken);
      ASSERT_EQ(taken->size(), 3u) << copy;
      EXPECT_EQ((*taken)[1], talk(grown)) << json::write_compact(json::to_value((*taken)[1])) << "\n" << copy;
    }
}

// A conversation's copy shows each message as its lines one after another, so a line read with
// the wrong message moves its fields to others: a status taken away, new messages typed before an
// edited replied one (in a short and a long conversation), a replied message moved up, a reply
// typed into a message that had none, a reply put on the first message. Each message comes back with
// the fields the copy shows on it.
TEST_F(PortableFolder, EditedConversationsKeepEachMessagesSenderTimeStatusAndReply) {
  struct Shown {
    std::size_t who;  // the sender's number in the book's messages
    std::string text, reply, status;
    // No time: the sender's number's minute; "none": none.
    std::string time = "", date = "", reactions = "";
  };
  auto talk = [](const std::vector<Shown>& messages) {
    std::string out = R"({"kind":"TextConversation","id":"tc","messages":[)";
    for (std::size_t m = 0; m < messages.size(); ++m) {
      const auto& [who, text, reply, status, time, date, reactions] = messages[m];
      const bool ada = who % 2 == 0;
      auto field = [](const char* name, const std::string& value) {
        return value.empty() ? std::string() : std::string(",\"") + name + "\":\"" + value + "\"";
      };
      out += std::string(m ? "," : "") + R"({"sender":")" + (ada ? "Ada" : "Ben") + R"(","text":")" + text +
             R"(","isProtagonist":)" + (ada ? "true" : "false") +
             field("timestamp", time.empty()     ? (who < 10 ? "9:0" : "9:") + std::to_string(who)
                                : time == "none" ? ""
                                                 : time) +
             field("status", status) + field("replyTo", reply) + field("dateLabel", date) +
             field("reactions", reactions) + "}";
    }
    return json::read_text<model::ContentNode>(out + "]}").value();
  };
  auto line = [](std::size_t i) { return "Line " + std::to_string(i) + " on the quay."; };
  // A conversation of `n` messages, the ones at `replied` replying to the message before them.
  auto book_of = [&](std::size_t n, std::set<std::size_t> replied, bool statuses) {
    std::vector<Shown> out;
    for (std::size_t i = 0; i < n; ++i)
      out.push_back({i, line(i), replied.contains(i) ? line(i - 1) : "",
                     statuses ? (i % 3 == 0   ? "read"
                                 : i % 3 == 1 ? "delivered"
                                              : "")
                              : ""});
    return out;
  };
  // Two new messages before the replied one at `at`, its text edited.
  auto two_new_before = [&](std::vector<Shown> messages, std::size_t at) {
    messages[at].text = "Line " + std::to_string(at) + " on the old quay.";
    messages.insert(messages.begin() + static_cast<std::ptrdiff_t>(at),
                    {{at - 1, "Fresh one.", "", "read"}, {at, "Fresh two.", "", "delivered"}});
    return messages;
  };
  struct Row {
    const char* name;
    std::vector<Shown> book, copy;
    bool opening_edited = false, closing_edited = false;
    const char* typed_after = nullptr;  // a paragraph typed after the conversation in the copy
    // The chapter beginning with the conversation; a paragraph perhaps typed right before it in the copy.
    bool opens_chapter = false;
    const char* typed_before = nullptr;
    bool markdown_only = false;
    bool rtf_only = false;
  };
  std::vector<Row> rows;
  // Every message with a status, the paragraph before edited, the new ones without.
  auto all_statuses = [&](std::size_t n, std::set<std::size_t> replied) {
    auto out = book_of(n, std::move(replied), false);
    for (auto& m : out) m.status = m.who % 2 == 0 ? "read" : "delivered";
    return out;
  };
  auto two_plain_before = [&](std::vector<Shown> messages, std::size_t at) {
    messages[at].text = "Line " + std::to_string(at) + " on the old quay.";
    messages.insert(messages.begin() + static_cast<std::ptrdiff_t>(at),
                    {{at - 1, "Fresh one.", "", ""}, {at, "Fresh two.", "", ""}});
    return messages;
  };
  {
    auto book = all_statuses(6, {3}), copy = book;
    copy[2].status = "";
    rows.push_back({"a status taken away, the paragraph before edited", book, copy, true});
  }
  rows.push_back({"two new without statuses before an edited replied message, the paragraph before edited",
                  all_statuses(6, {3}), two_plain_before(all_statuses(6, {3}), 3), true});
  rows.push_back({"the same in a long conversation", all_statuses(45, {30}),
                  two_plain_before(all_statuses(45, {30}), 30), true});
  {
    auto book = book_of(6, {3}, true), copy = book;
    copy[3].status = "";
    copy[4].status = "";
    rows.push_back({"statuses taken away", book, copy});
  }
  rows.push_back({"two new before an edited replied message", book_of(6, {3}, true),
                  two_new_before(book_of(6, {3}, true), 3)});
  rows.push_back({"two new before an edited replied message of a long conversation", book_of(50, {30}, true),
                  two_new_before(book_of(50, {30}, true), 30)});
  {
    auto book = book_of(6, {3}, true), copy = book;
    std::swap(copy[2], copy[3]);
    rows.push_back({"a replied message moved up", book, copy});
  }
  {
    auto book = book_of(6, {}, true), copy = book;
    copy[3].reply = line(2);
    rows.push_back({"a reply typed into a message", book, copy});
  }
  // A dated conversation, a new message whose time is a word typed before a message.
  {
    auto book = book_of(8, {}, false);
    book[0].date = "Monday";
    auto copy = book;
    copy.insert(copy.begin() + 4, {4, "Fresh words.", "", "", "later"});
    rows.push_back({"a new message with a worded time", book, copy});
  }
  // A new one read before a replied message, reactions on some: the last message keeps its time.
  {
    auto book = book_of(14, {4}, false);
    book[0].date = "Monday";
    for (const std::size_t m : {0, 7}) book[m].status = "delivered";
    book[11].status = "read";
    for (const std::size_t m : {5, 6, 12}) book[m].reactions = "👍 2";
    auto copy = book;
    copy.insert(copy.begin() + 3, {1, "New message 0 here.", "", "read", "10:10"});
    rows.push_back(
        {"a new message in a conversation with reactions, the paragraph before edited", book, copy, true});
  }
  // A replied message rewritten: its reply is not read as its text.
  {
    auto book = book_of(6, {}, false);
    book[0].date = "Monday";
    const char* things[] = {"harbour", "boat", "rope", "gull", "tide", "lamp"};
    for (std::size_t m = 0; m < book.size(); ++m)
      book[m].text = "Line " + std::to_string(m) + " about the " + things[m] + " on the quay.";
    book[1].reply = book[0].text;
    auto copy = book;
    copy[1].text = "Line 1 about the edited thing. And so it went.";
    rows.push_back({"a replied message rewritten", book, copy});
    rows.push_back({"a replied message rewritten, the paragraph before edited", book, copy, true});
  }
  // The first message's reactions taken away: its time line after its text is still its time.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "delivered", "", "Monday", "👍 2"},
                               {1, "Five minutes.", "", ""},
                               {2, "Bring the map.", "", ""}};
    auto copy = book;
    copy[0].reactions = "";
    rows.push_back({"the first message's reactions taken away", book, copy});
    // The same with its time or its status edited: the edited time line is not read as reactions.
    copy[0].time = "9:05";
    rows.push_back({"the first message's reactions taken away, its time edited", book, copy});
    copy[0].time = "";
    copy[0].status = "read";
    rows.push_back({"the first message's reactions taken away, its status edited", book, copy});
  }
  // Reactions taken off a message before a dated one, its time edited: the edited time line is the
  // message's time, the next message keeps its date.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "", "", "Monday"},
                               {1, "Five minutes.", "", "delivered", "", "", "👍 2"},
                               {2, "Bring the map.", "", "", "", "Tuesday"},
                               {3, "On my way.", "", "", "", "", "❤️"}};
    auto copy = book;
    copy[1].reactions = "";
    copy[1].time = "9:55";
    rows.push_back({"a middle message's reactions taken away, its time edited", book, copy});
  }
  // New messages pasted at each place of a dated conversation with reactions: the last message's
  // reactions stay in it, the first message's date stays its own.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "", "", "Tuesday"},
                               {1, "Five minutes.", "", "", "", "Tuesday", "🔥"},
                               {2, "Bring the map.", "", "", "", "", "😂 3"},
                               {3, "On my way.", "", "", "", "Yesterday"}};
    for (const std::size_t at : {0, 2, 3, 4}) {
      auto copy = book;
      copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at),
                  {1, "A pasted new message.", "", "", "9:33"});
      rows.push_back({at == 0   ? "a new message pasted first"
                      : at == 4 ? "a new message pasted last"
                                : "a new message pasted near the end",
                      book, copy});
    }
  }
  // Reactions taken off the first message, its time line edited: a clock time alone, a status
  // alone, each the message's time line, not its reactions.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "", "", "", "👍 2"},
                               {1, "Five minutes.", "", "", "", "", "😂 3"},
                               {2, "Bring the map.", "", "", "", "", "🔥"},
                               {3, "On my way.", "", "", "none", "", "🔥"}};
    auto copy = book;
    copy[0].reactions = "";
    copy[0].time = "9:55";
    rows.push_back({"the first message's reactions taken away, its time edited, no status", book, copy});
    book[0].time = "none";
    book[0].status = "sent";
    copy = book;
    copy[0].reactions = "";
    copy[0].status = "read";
    rows.push_back({"the first message's reactions taken away, its status alone edited", book, copy});
  }
  // The dated first message moved last, the paragraph before edited: the paragraph is not read as
  // the new first message's date.
  {
    std::vector<Shown> book;
    for (std::size_t m = 0; m < 10; ++m) book.push_back({m, line(m), "", "", "none"});
    book[0].date = "March 3";
    book[2].date = "Tuesday";
    book[9].date = "Yesterday";
    auto copy = book;
    std::rotate(copy.begin(), copy.begin() + 1, copy.end());
    rows.push_back({"the dated first message moved last, the paragraph before edited", book, copy, true});
  }
  // Reactions put on a message are its reactions, not the next one's date.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "", "", "Tuesday", "❤️"},
                               {1, "Five minutes.", "", ""},
                               {2, "Bring the map.", "", ""},
                               {3, "On my way.", "", "", "", "", "🔥"}};
    auto copy = book;
    copy[2].reactions = "🎉";
    rows.push_back({"reactions put on a message before one with reactions", book, copy});
  }
  // Reactions with a count put on a message are its reactions, not the next one's date.
  {
    std::vector<Shown> book;
    for (std::size_t m = 0; m < 7; ++m) book.push_back({m, line(m), "", ""});
    book[0].date = "Monday";
    book[5].date = "Tuesday";
    book[1].reactions = book[5].reactions = "❤️";
    for (const char* reactions : {"👍 2", "❤️ 5", "+1", "x2"}) {
      auto copy = book;
      copy[2].reactions = reactions;
      rows.push_back({"reactions with a count put on a message", book, copy});
    }
  }
  // A new message without a time pasted before a dated, replied message: the date stays that
  // message's, not the new one's time.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "", "", "Monday"},
                               {1, "Five minutes.", "", "delivered", "", "", "🔥"},
                               {2, "Bring the map.", "Five minutes.", "read", "", "March 3"}};
    auto copy = book;
    copy.insert(copy.begin() + 2, {1, "New message here.", "", "", "none"});
    rows.push_back({"a new untimed message pasted before a dated, replied message", book, copy});
  }
  // Reactions with a count put on the last messages are their reactions, not their time.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "", "", "Monday"},
                               {1, "Five minutes.", "", "", "none", "", "🔥"},
                               {2, "Bring the map.", "", "", "none"},
                               {3, "On my way.", "", "", "none"}};
    auto copy = book;
    copy[2].reactions = "👍 2";
    copy[3].reactions = "😂 3";
    rows.push_back({"reactions with a count put on the last two messages", book, copy});
  }
  // A new timed message with reactions put in beside the edited paragraph before: the last
  // message's reactions, the same, stay its own.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "", "", "", "👍 2"},
                               {1, "Five minutes.", "", ""},
                               {2, "Bring the map.", "", "", "", "", "👍 2"}};
    for (const std::size_t at : {1, 2}) {
      auto copy = book;
      copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at),
                  {1, "A new message.", "", "sent", "10:29", "", "👍 2"});
      rows.push_back(
          {"a new timed message with the same reactions, the paragraph before edited", book, copy, true});
    }
  }
  // A worded time typed on an untimed message is its time, not the next message's date.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "", "none", "Monday"},
                               {1, "Five minutes.", "", "", "none"},
                               {2, "Bring the map.", "", "", "none"},
                               {3, "On my way.", "", "", "none", "Tuesday"}};
    for (const std::size_t at : {0, 1, 2}) {
      auto copy = book;
      copy[at].time = "soon";
      rows.push_back({"a worded time typed on an untimed message", book, copy});
    }
  }
  // The paragraph after the conversation edited, a date taken away: the paragraph is not read as
  // reactions put on the last message.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "", "", "", "❤️ 5"},
                               {1, "Five minutes.", "", "", "none", "Yesterday"},
                               {2, "Bring the map.", "", ""}};
    auto copy = book;
    copy[1].date = "";
    rows.push_back({"a date taken away, the paragraph after edited", book, copy, false, true});
  }
  // A paragraph typed after the conversation, a date taken away: a sentence, a scene break or
  // words in another script are that paragraph, not the last message's time or reactions.
  {
    std::vector<Shown> book = {{0, "Where are you?", "", "", "", "Monday", "👍 2"},
                               {1, "Waiting.", "", "", "none"}};
    auto copy = book;
    copy[0].date = "";
    for (const char* typed :
         {"What?", "She waited a long time.", "* * *", "—", "Наступила ночь. Было поздно."})
      rows.push_back(
          {"a paragraph typed after the conversation, a date taken away", book, copy, false, false, typed});
    book[1].time = "";
    copy[1].time = "";
    for (const char* typed : {"* * *", "—", "Νύχτα."})
      rows.push_back({"a paragraph typed after a timed last message, a date taken away", book, copy, false,
                      false, typed});
  }
  // A new message pasted first, the last message's reactions edited, the paragraph after edited: the
  // new reactions are the last message's, not a paragraph of their own.
  {
    std::vector<Shown> book = {{0, "Line 0 about the map.", "", "read", "9:25", "", "🎉"},
                               {1, "Line 1 about the gull.", "", "delivered", "none", "", "🎉"},
                               {3, "Line 2 about the tide.", "", "", "9:39", "", "🔥"}};
    auto copy = book;
    copy[2].reactions = "😂 3";
    copy.insert(copy.begin(), {1, "Line 3 about the mast, and more.", "", "read", "9:14"});
    rows.push_back({"a new message first, the last one's reactions edited, the paragraph after edited", book,
                    copy, false, true});
  }
  // A replied message pasted again after itself with a status: it is read as that message, its reply
  // not taken for its text nor its text for its time.
  {
    std::vector<Shown> book = {{0, "Fine, Monday then. (0)", "", "delivered", "9:05"},
                               {1, "Fine, Monday then. (1)", "", "", "12:00"},
                               {2, "Tell him I said so. (2)", "Fine, Monday then. (1)", "", "12:00"},
                               {3, "Did you read the letter she sent? (3)", "", "", "yesterday", "", "👍 2"},
                               {5, "Are you coming tonight? (4)", "", "", "soon"}};
    auto copy = book;
    auto again = book[2];
    again.status = "sent";
    copy.insert(copy.begin() + 3, again);
    rows.push_back({"a replied message pasted again after itself with a status", book, copy});
  }
  // A message edited and a line of a reactions' shape typed after the conversation: the copy marks
  // it (RTF) or shows it (Markdown) as a paragraph after the last message, which had no reactions.
  {
    std::vector<Shown> book = {{0, "At the harbour?", "", "", "9:01", "Monday", "👍 2"},
                               {1, "Five minutes.", "", "", "9:02"},
                               {0, "Bring the map.", "", "read", "9:03"},
                               {1, "On my way.", "", "", "9:04"}};
    auto copy = book;
    copy[2].text = "Bring the big map.";
    for (const char* typed : {"👍 2", "👍", "😂😂", "❤️ 2", "x2", "+1", "🙂"})
      rows.push_back({"a message edited, reactions typed as a paragraph after the conversation", book, copy,
                      false, false, typed});
    // The chapter opening with the conversation, its first message undated: a sender's name typed as
    // a paragraph before it is that paragraph, not a reply put on the first message.
    book[0] = {0, "At the harbour?", "", "delivered", "9:01", "", "❤️"};
    copy = book;
    copy[2].text = "Bring the big map.";
    Row opening{"a message edited, a sender's name typed before the conversation opening the chapter", book,
                copy};
    opening.opens_chapter = true;
    opening.typed_before = "Ada";
    rows.push_back(opening);
  }
  // The first message made a reply in the writer's form (a line between its sender and its text),
  // naming a sender or repeating a later message's text, that message perhaps edited: the first
  // message takes the reply and every other keeps its own lines.
  {
    const auto book = book_of(5, {2}, true);
    auto copy = book;
    copy[0].reply = "Ben";
    rows.push_back({"a reply naming the other sender put on the first message", book, copy});
    copy[3].text = "Line 3 on the old quay.";
    rows.push_back(
        {"a reply naming the other sender put on the first message, a message edited", book, copy});
    copy[0].reply = line(3);
    rows.push_back(
        {"a reply repeating a later message put on the first message, that message edited", book, copy});
    // After the first message's date its own sender's name is the reply too, not a paragraph.
    auto dated = book;
    dated[0].date = "Monday";
    copy = dated;
    copy[0].reply = "Ada";
    rows.push_back({"its own sender's name put as a reply on the dated first message", dated, copy});
    // The same reply with a later message removed: that message alone is gone.
    copy = book;
    copy[0].reply = "Ben";
    copy.erase(copy.begin() + 3);
    rows.push_back(
        {"a reply naming the other sender put on the first message, a later message removed", book, copy});
  }
  // Reactions put on messages of a conversation whose messages had none: they are those messages'
  // reactions, the messages after them their own.
  {
    auto book = book_of(6, {}, true), copy = book;
    copy[1].reactions = "❤️";
    copy[3].reactions = "👍 2";
    rows.push_back({"reactions put on messages of a conversation without any", book, copy});
    book = book_of(200, {}, false);
    copy = book;
    for (std::size_t m = 3; m < 190; m += 9) copy[m].reactions = m % 2 ? "😂 3" : "🔥";
    rows.push_back({"reactions put on messages of a long conversation without any", book, copy});
  }
  // An untimed conversation given reactions, a status or a clock time on one message.
  {
    std::vector<Shown> book;
    for (std::size_t m = 0; m < 15; ++m) book.push_back({m, line(m), "", "", "none"});
    for (const auto& [name, field, value] :
         std::vector<std::tuple<const char*, std::string Shown::*, std::string>>{
             {"reactions put on one message of an untimed conversation", &Shown::reactions, "👍 2"},
             {"a status put on one message of an untimed conversation", &Shown::status, "read"},
             {"a clock time put on one message of an untimed conversation", &Shown::time, "9:30"}}) {
      auto copy = book;
      copy[6].*field = value;
      rows.push_back({name, book, copy});
    }
  }
  // A reply put on the first message, a message removed and another's text edited beside it.
  {
    const auto book = book_of(5, {2}, true);
    auto copy = book;
    copy[0].reply = "Ben";
    copy[3].text = "Line 3 on the old quay.";
    copy.erase(copy.begin() + 1);
    rows.push_back({"a reply put on the first message, a message removed, another edited", book, copy});
  }
  // The conversation opening the chapter, a paragraph typed before it: that paragraph, and the reply
  // the first message's.
  for (const bool statuses : {false, true}) {
    const auto book = book_of(statuses ? 30 : 5, {2}, statuses);
    for (const std::string& reply : {std::string("Yesterday's words."), line(3)}) {
      auto copy = book;
      copy[0].reply = reply;
      Row opening{"a paragraph typed before a conversation opening the chapter, a reply on its first message",
                  book, copy};
      opening.opens_chapter = true;
      opening.typed_before = "She read it twice.";
      rows.push_back(opening);
    }
  }
  // The same with the first message's text edited too and reactions on the second: the reply and the
  // edit the first message's, those reactions the second's, no time or reactions line read as a
  // sender or a text.
  {
    auto book = book_of(5, {}, false);
    book[1].reactions = "❤️";
    auto copy = book;
    copy[0].reply = "Yesterday's words.";
    copy[0].text += " Or so.";
    Row opening{"a paragraph typed before a conversation opening the chapter, its first message edited", book,
                copy};
    opening.opens_chapter = true;
    opening.typed_before = "She read it twice.";
    rows.push_back(opening);
  }
  // A paragraph typed before a conversation in mid-chapter, a reply typed into a message whose text is
  // edited too: that message's reply and text, the paragraph a paragraph.
  for (const std::size_t at : {0, 3}) {
    const auto book = book_of(6, {}, true);
    auto copy = book;
    copy[at].reply = "Yesterday's words.";
    copy[at].text = "Line " + std::to_string(at) + " on the old quay.";
    Row typed{"a paragraph typed before a conversation, a reply typed into a message edited", book, copy};
    typed.typed_before = "She read it twice.";
    // The Markdown copy does not tell that paragraph's line from a message's there.
    typed.rtf_only = true;
    rows.push_back(typed);
  }
  // A reply typed into a message whose text is edited, in mid-chapter, a paragraph perhaps typed
  // before: the reply line before the text line is the reply, even when it reads like the message's
  // own text (the message before's, "Line 2 on the quay." above "Line 3 on the old quay.").
  for (const std::string& reply : {std::string("Yesterday's words."), line(2)})
    for (const bool typed_before : {false, true}) {
      if (typed_before && reply != line(2)) continue;  // the RTF row above
      const auto book = book_of(6, {}, true);
      auto copy = book;
      copy[3].reply = reply;
      copy[3].text = "Line 3 on the old quay.";
      Row typed{"a reply typed into a message edited", book, copy};
      if (typed_before) typed.typed_before = "She read it twice.";
      rows.push_back(typed);
    }
  // The same in a conversation longer than the reading aligns at once, a reply typed alone into
  // another message.
  {
    const auto book = book_of(300, {}, true);
    auto copy = book;
    copy[150].reply = "Yesterday's words.";
    copy[150].text = "Line 150 on the old quay.";
    copy[240].reply = line(239);
    rows.push_back({"a reply typed into a message edited in a conversation of 300 messages", book, copy});
  }
  // Edits far apart in a long conversation, each among messages the copy shows as they were: a
  // status taken away near its start, a reply typed in mid-way, reactions and a new message near its
  // end, every message its own.
  {
    const auto book = book_of(600, {}, true);
    auto copy = book;
    copy[21].status = "";
    copy[300].reply = line(299);
    copy[560].reactions = "👍";
    copy.insert(copy.begin() + 590, {590, "Fresh words.", "", "read"});
    rows.push_back({"edits far apart in a conversation of 600 messages", book, copy});
  }
  // The same in a conversation of long messages (10 KB each).
  {
    auto book = book_of(300, {}, true);
    std::string long_words;
    while (long_words.size() < 10000) long_words += " The tide came in over the stones.";
    for (auto& m : book) m.text += long_words;
    auto copy = book;
    copy[30].status = "";
    copy[150].text = "Line 150 on the old quay." + long_words;
    copy[270].reactions = "❤️";
    rows.push_back({"edits far apart in a conversation of 300 long messages", book, copy});
  }
  // A message edited mid-way in a long conversation (day labels, reactions, replies) and a paragraph
  // typed right after it: the conversation read with the paragraph fails, and must leave enough of
  // the conversation's readings for it to be read alone.
  {
    auto book = book_of(528, {40, 200, 400}, true);
    for (std::size_t i = 0; i < book.size(); i += 100) book[i].date = "Monday";
    for (std::size_t i = 7; i < book.size(); i += 50) book[i].reactions = "👍";
    auto copy = book;
    copy[264].text = "Line 264 said again, other words.";
    Row row{"a message edited in a conversation of 528 messages, a paragraph typed after it", book, copy};
    row.typed_after = "A new thing typed.";
    rows.push_back(row);
  }
  // A day's label typed into an untimed conversation, dated or not: the day of the message it stands
  // before, never the time of the one above it, every message after it its own.
  for (const bool dated : {false, true}) {
    std::vector<Shown> book;
    for (std::size_t m = 0; m < 8; ++m) book.push_back({m, line(m), "", "", "none"});
    if (dated) book[0].date = "Monday";
    for (const std::size_t at : {3, 7})
      for (const char* day : {"Tuesday", "March 3", "2024-03-04"}) {
        auto copy = book;
        copy[at].date = day;
        rows.push_back({"a day's label typed into an untimed conversation", book, copy});
      }
  }
  // A new message typed with a day's label above it, in an untimed conversation without dates: that
  // message's date, sender and text, every other message its own.
  {
    auto book = book_of(9, {}, false);
    for (auto& m : book) m.time = "none";
    for (const std::size_t m : {0, 1, 3}) book[m].status = "read";
    auto copy = book;
    copy.insert(copy.begin() + 7, {7, "Fresh words.", "", "", "none", "Tuesday"});
    rows.push_back({"a new message typed with a day's label into an untimed conversation", book, copy});
  }
  // The same beside a reply typed into the last message, its text edited: every message keeps its
  // own lines, none of them gains the label as its time.
  {
    const std::vector<Shown> book = {{1, "A rope by line 0.", "", "", "none"},
                                     {3, "The light by line 1 and the gull?", "", "", "none", "", "👍"},
                                     {0, "A quay by line 2.", "The light by line 1 and the gull?", "", "none"},
                                     {2, "The harbour by line 3.", "", "", "none"}};
    auto copy = book;
    copy[1].date = "Tuesday";
    copy[3].text = "A door by line 3. Edited.";
    copy[3].reply = "A quay by line 2.";
    rows.push_back({"a day's label typed into an untimed conversation, a reply typed into a message edited",
                    book, copy});
  }
  std::size_t n = 0;
  for (const auto& row : rows)
    for (const char* format : {"markdown", "rtf"}) {
      SCOPED_TRACE(std::string(row.name) + ", " + format);
      std::string copy;
      if (row.markdown_only && std::string_view(format) != "markdown") continue;
      if (row.rtf_only && std::string_view(format) != "rtf") continue;
      if (row.typed_before) {
        // The paragraph typed right before the conversation, which opens the chapter or follows one.
        std::vector<model::ContentNode> in_copy = {paragraph("pa", row.typed_before), talk(row.copy),
                                                   paragraph("p9", "Night fell.")};
        std::vector<model::ContentNode> in_book = {talk(row.book), paragraph("p9", "Night fell.")};
        if (!row.opens_chapter) {
          in_copy.insert(in_copy.begin(), paragraph("p0", "The harbour was quiet."));
          in_book.insert(in_book.begin(), paragraph("p0", "The harbour was quiet."));
        }
        const std::size_t typed_at = row.opens_chapter ? 0 : 1;
        const auto taken =
            taken_back(format, "fields-" + std::to_string(n++), in_copy, std::move(in_book), &copy);
        if (!taken || taken->size() != in_copy.size()) {
          ADD_FAILURE() << (taken ? json::write_compact(json::to_value(*taken)) : "no review") << "\n" << copy;
          continue;
        }
        const auto* typed = std::get_if<model::Paragraph>(&(*taken)[typed_at]);
        EXPECT_TRUE(typed && typed->runs.size() == 1 && typed->runs[0].text == row.typed_before)
            << json::write_compact(json::to_value((*taken)[typed_at]));
        EXPECT_EQ((*taken)[typed_at + 1], talk(row.copy))
            << json::write_compact(json::to_value((*taken)[typed_at + 1])) << "\n"
            << copy;
        continue;
      }
      const auto taken = taken_back(
          format, "fields-" + std::to_string(n++),
          row.typed_after
              ? std::vector<model::ContentNode>{paragraph("p0", "The harbour was quiet."), talk(row.copy),
                                                paragraph("pn", row.typed_after),
                                                paragraph("p9", "Night fell.")}
              : std::vector<model::ContentNode>{paragraph("p0", row.opening_edited
                                                                    ? "The harbour was very quiet."
                                                                    : "The harbour was quiet."),
                                                talk(row.copy),
                                                paragraph("p9", row.closing_edited
                                                                    ? "Night fell. It was late."
                                                                    : "Night fell.")},
          {paragraph("p0", "The harbour was quiet."), talk(row.book), paragraph("p9", "Night fell.")}, &copy);
      // Every row runs and reports: a review that fails or comes back in another shape ends the row only.
      if (!taken || taken->size() != (row.typed_after ? 4u : 3u)) {
        ADD_FAILURE() << (taken ? json::write_compact(json::to_value(*taken)) : "no review") << "\n" << copy;
        continue;
      }
      EXPECT_EQ((*taken)[1], talk(row.copy)) << json::write_compact(json::to_value((*taken)[1])) << "\n"
                                             << copy;
      if (row.typed_after) {
        const auto* typed = std::get_if<model::Paragraph>(&(*taken)[2]);
        EXPECT_TRUE(typed && typed->runs.size() == 1 && typed->runs[0].text == row.typed_after)
            << json::write_compact(json::to_value((*taken)[2]));
      }
    }
}

// A new first message by a new sender whose whole text is the book's first sender's name reads as
// that message, not as a paragraph typed before the conversation and that name as a sender: beside
// an edit to the book's first message, the copy's conversation exactly; beside a reply put on it,
// at least the new message's sender, time and text, in a conversation with times or without.
TEST_F(PortableFolder, ANewFirstMessageWhoseTextIsTheFirstSendersNameStaysAMessage) {
  auto talk = [](bool timed, const std::string& first, const std::string& ada, const std::string& ben = "") {
    const auto at = [&](const char* time) {
      return timed ? std::string(R"("timestamp":")") + time + "\"," : "";
    };
    return json::read_text<model::ContentNode>(
               R"({"kind":"TextConversation","id":"tc","messages":[)" + first +
               R"({"sender":"Ada","isProtagonist":true,)" + at("9:00") + ada + R"(},{"sender":"Ben",)" +
               at("9:01") + R"("text":"Line 1 on the quay.","isProtagonist":false)" + ben + "}]}")
        .value();
  };
  struct Case {
    const char* name;
    std::string ada, ben;  // Ada's text and reply in the copy, Ben's reactions in both
    bool exact, timed = true;
  };
  const std::string replied = R"("text":"Line 0 on the quay.","replyTo":"Yesterday's words.")";
  const std::vector<Case> cases = {{"edited", R"("text":"Line 0 on the quay. Or so.")", "", true},
                                   {"replied", replied, R"(,"reactions":"❤️")", false},
                                   {"replied, untimed", replied, R"(,"reactions":"❤️")", false, false}};
  std::size_t n = 0;
  for (const auto& c : cases)
    for (const char* format : {"markdown", "rtf"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + format);
      const std::string zed = std::string(R"({"sender":"Zed","text":"Ada","isProtagonist":false)") +
                              (c.timed ? R"(,"timestamp":"8:59"},)" : "},");
      const auto book = talk(c.timed, "", R"("text":"Line 0 on the quay.")", c.ben);
      const auto copy = talk(c.timed, zed, c.ada, c.ben);
      std::string written;
      const auto taken =
          taken_back(format, "zed-" + std::to_string(n++), {copy, paragraph("p9", "Night fell.")},
                     {book, paragraph("p9", "Night fell.")}, &written);
      const auto* read =
          taken && taken->size() == 2u ? std::get_if<model::TextConversation>(&(*taken)[0]) : nullptr;
      if (!read || read->messages.empty()) {
        ADD_FAILURE() << (taken ? json::write_compact(json::to_value(*taken)) : "no review") << "\n"
                      << written;
        continue;
      }
      if (c.exact) {
        EXPECT_EQ((*taken)[0], copy) << json::write_compact(json::to_value((*taken)[0]));
      }
      const auto& first = read->messages.front();
      EXPECT_EQ(std::tie(first.sender, first.text, first.timestamp),
                std::tie(std::get<model::TextConversation>(copy).messages.front().sender,
                         std::get<model::TextConversation>(copy).messages.front().text,
                         std::get<model::TextConversation>(copy).messages.front().timestamp))
          << json::write_compact(json::to_value((*taken)[0]));
    }
}

// Two blocks the copy writes as other blocks, each edited, that changed places in the copy: each
// comes back as its own kind with its own edit, in the copy's order.
TEST_F(PortableFolder, TwoEditedBlocksThatChangedPlacesInTheMarkdownCopyKeepTheirKinds) {
  struct Case {
    const char* second;  // the block after the table
    std::string word, now;
  };
  const char* table = R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"]],
                          "caption":"The ledger"})";
  const std::vector<Case> cases = {
      {R"({"kind":"Footnote","id":"f","marker":"1","content":[{"text":"Notes sit at the foot."}]})", "foot",
       "bottom"},
      {R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin",
          "runs":[{"text":"Dear Edwin, the lamp was lit."}]})",
       "lamp", "lantern"},
  };
  book.sections.clear();
  for (std::size_t i = 0; i < cases.size(); ++i)
    book.sections.push_back(
        chapter("ch-" + std::to_string(i), "Ch",
                {paragraph("a", "Alpha."), json::read_text<model::ContentNode>(table).value(),
                 json::read_text<model::ContentNode>(cases[i].second).value(), paragraph("z", "Zed.")}));
  save();
  ASSERT_TRUE(connect("markdown", root / "sync"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto file = file_of(("00" + std::to_string(i + 1)).c_str());
    std::string text = slurp(file);
    text.replace(text.find("January | 40"), 12, "Janvier | 41");
    text.replace(text.find(cases[i].word), cases[i].word.size(), cases[i].now);
    const auto table_at = text.find("| Month");
    const auto second_at = text.find("\n\n", table_at) + 2;
    const auto zed_at = text.find("Zed.");
    text = text.substr(0, table_at) + text.substr(second_at, zed_at - second_at) +
           text.substr(table_at, second_at - table_at) + text.substr(zed_at);
    write_text(file, text);
    auto reviewed = review(R"(["draft-1","ch-)" + std::to_string(i) + R"("])");
    ASSERT_TRUE(reviewed) << reviewed.error();
    auto back = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
    ASSERT_EQ(back.size(), 4u) << i << "\n" << text;
    std::string second = cases[i].second;
    second.replace(second.find(cases[i].word), cases[i].word.size(), cases[i].now);
    EXPECT_EQ(back[1], json::read_text<model::ContentNode>(second).value()) << i << "\n" << text;
    EXPECT_EQ(back[2],
              json::read_text<model::ContentNode>(R"({"kind":"Table","id":"t","headers":["Month","Oil"],
                                                             "rows":[["Janvier","41"]],"caption":"The ledger"})")
                  .value())
        << i << "\n"
        << text;
  }
}

// Two blocks side by side in the RTF copy, the first losing a line and the second edited (or
// gaining a line at its start): neither takes a line of the other's, whatever form the copy writes
// both in.
TEST_F(PortableFolder, AnEditedRtfBlockBesideAnotherLosesNoLineToIt) {
  struct Case {
    const char *first, *second;
    std::string gone, word, now;           // `gone` deleted from the copy, `word` made `now`
    const char *first_now, *second_now;    // the blocks as they come back
    std::string also = {}, also_now = {};  // an edit besides
  };
  static constexpr const char* kLetter =
      R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin",
          "runs":[{"text":"Dear Edwin."}],"signOff":"Ever yours"})";
  static constexpr const char* kUnsigned =
      R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin",
          "runs":[{"text":"Dear Edwin."}]})";
  static constexpr const char* kTexts =
      R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false}]})";
  static constexpr const char* kVerse = R"({"kind":"Verse","id":"v","lines":["Shall I compare thee",
          "Thou art more temperate"],"alignment":"left"})";
  static constexpr const char* kAttributed = R"({"kind":"Verse","id":"v2","lines":["Shall I compare thee",
          "Thou art more temperate"],"attribution":"Shakespeare","alignment":"left"})";
  const std::vector<Case> cases = {
      {kLetter, kTexts, "\\pard Ever yours\\par\n", "harbour", "pier", kUnsigned,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the pier?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false}]})"},
      {kLetter, R"({"kind":"Sign","id":"s","text":"FERRY SUSPENDED","signStyle":"warning"})",
       "\\pard Ever yours\\par\n", "FERRY", "BOAT", kUnsigned,
       R"({"kind":"Sign","id":"s","text":"BOAT SUSPENDED","signStyle":"warning"})"},
      {kLetter, R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["January","40"]],
          "caption":"The ledger"})",
       "\\pard Ever yours\\par\n", "January", "Janvier", kUnsigned,
       R"({"kind":"Table","id":"t","headers":["Month","Oil"],"rows":[["Janvier","40"]],
          "caption":"The ledger"})"},
      {kLetter, R"({"kind":"Letter","id":"l2","letterType":"personal","from":"Edna","to":"Maud",
          "runs":[{"text":"Dear Maud."}]})",
       "\\pard Ever yours\\par\n", "From: Edna", "From: Edith", kUnsigned,
       R"({"kind":"Letter","id":"l2","letterType":"personal","from":"Edith","to":"Maud",
          "runs":[{"text":"Dear Maud."}]})"},
      // The same with a long body edited too.
      {R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin",
          "runs":[{"text":"Dear Edwin, the lamp was lit again last night, and the whole bay looked up at it."}],
          "signOff":"Ever yours"})",
       kTexts, "\\pard Ever yours\\par\n", "harbour", "pier",
       R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin",
          "runs":[{"text":"Dear Edwin, the lantern was lit again last night, and the whole bay looked up at it."}]})",
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the pier?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false}]})",
       "lamp", "lantern"},
      // A sign-off rewritten, the block before edited too, is still the letter's.
      {kTexts, kLetter, "", "Ever yours", "Yours ever",
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five more minutes.","isProtagonist":false}]})",
       R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin",
          "runs":[{"text":"Dear Edwin."}],"signOff":"Yours ever"})",
       "Five minutes.", "Five more minutes."},
      // A message added first after a verse is the conversation's, not the verse's last line.
      {kVerse, kTexts, "", "\\pard Ada: At the harbour?",
       "\\pard Ben: Ready?\\par\n\\pard Ada: At the harbour?", kVerse,
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ben","text":"Ready?",
          "isProtagonist":false},{"sender":"Ada","text":"At the harbour?","isProtagonist":true},
          {"sender":"Ben","text":"Five minutes.","isProtagonist":false}]})"},
      // Two verses of the same lines, the second attributed, the first edited: each keeps its id
      // and the attribution stays the second's.
      {kVerse, kAttributed, "", "temperate\\par\n\\pard\\li720 Shall", "mild\\par\n\\pard\\li720 Shall",
       R"({"kind":"Verse","id":"v","lines":["Shall I compare thee","Thou art more mild"],
          "alignment":"left"})",
       kAttributed},
  };
  book.sections.clear();
  for (std::size_t i = 0; i < cases.size(); ++i)
    book.sections.push_back(
        chapter("ch-" + std::to_string(i), "Ch",
                {paragraph("a", "Alpha."), json::read_text<model::ContentNode>(cases[i].first).value(),
                 json::read_text<model::ContentNode>(cases[i].second).value(), paragraph("z", "Zed.")}));
  save();
  ASSERT_TRUE(connect("rtf", root / "sync"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto file = file_of(("00" + std::to_string(i + 1)).c_str());
    std::string text = slurp(file);
    if (!cases[i].gone.empty()) {
      ASSERT_NE(text.find(cases[i].gone), std::string::npos) << text;
      text.erase(text.find(cases[i].gone), cases[i].gone.size());
    }
    const auto at = text.rfind(cases[i].word);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, cases[i].word.size(), cases[i].now);
    if (!cases[i].also.empty())
      text.replace(text.find(cases[i].also), cases[i].also.size(), cases[i].also_now);
    write_text(file, text);
    auto reviewed = review(R"(["draft-1","ch-)" + std::to_string(i) + R"("])");
    ASSERT_TRUE(reviewed) << reviewed.error();
    auto back = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
    ASSERT_EQ(back.size(), 4u) << i << "\n" << text;
    EXPECT_EQ(json::write_compact(back[1]),
              json::write_compact(json::read_text<model::ContentNode>(cases[i].first_now).value()))
        << i << "\n"
        << text;
    EXPECT_EQ(json::write_compact(back[2]),
              json::write_compact(json::read_text<model::ContentNode>(cases[i].second_now).value()))
        << i << "\n"
        << text;
  }
}

// A block moved and edited into a rewrite pass of the copy (every one of 40 paragraphs around it
// changed) is still the book's block, however long the rewritten stretch.
void ABlockMovedIntoALongRewrittenStretchKeepsItsKind(PortableFolder& t, const char* format) {
  struct Case {
    const char* block;
    std::string word, now;
    const char* block_now;
    std::string markdown_word = {}, markdown_now = {};  // when the Markdown copy writes it otherwise
  };
  const bool rtf = std::string(format) == "rtf";
  const std::vector<Case> cases = {
      {R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin",
          "runs":[{"text":"Dear Edwin, the lamp was lit."}],"signOff":"Ever yours"})",
       "lamp", "lantern",
       R"({"kind":"Letter","id":"l","letterType":"personal","from":"Maud","to":"Edwin",
          "runs":[{"text":"Dear Edwin, the lantern was lit."}],"signOff":"Ever yours"})"},
      {R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false}]})",
       "\\pard Ben: Five minutes.\\par\n",
       "\\pard Ben: Five minutes.\\par\n\\pard Ada: Bring the map.\\par\n",
       R"({"kind":"TextConversation","id":"c","messages":[{"sender":"Ada","text":"At the harbour?",
          "isProtagonist":true},{"sender":"Ben","text":"Five minutes.","isProtagonist":false},
          {"sender":"Ada","text":"Bring the map.","isProtagonist":true}]})",
       "**Ben:** Five minutes.\n", "**Ben:** Five minutes.\n**Ada:** Bring the map.\n"},
  };
  constexpr int kRewritten = 40;
  t.book.sections.clear();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<model::ContentNode> nodes = {paragraph("a", "Alpha."),
                                             json::read_text<model::ContentNode>(cases[i].block).value(),
                                             paragraph("b", "Beta.")};
    for (int n = 1; n <= kRewritten; ++n)
      nodes.push_back(
          paragraph("p" + std::to_string(n), "Line " + std::to_string(n) + " of the first draft."));
    nodes.push_back(paragraph("z", "Zed."));
    t.book.sections.push_back(chapter("ch-" + std::to_string(i), "Ch", nodes));
  }
  t.save();
  ASSERT_TRUE(t.connect(format, t.root / "sync"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto file = t.file_of(("00" + std::to_string(i + 1)).c_str());
    std::string text = slurp(file);
    const std::string alpha = rtf ? "Alpha.\\par\n" : "Alpha.\n\n";
    const auto block_at = text.find(alpha) + alpha.size();
    const auto beta_at = text.find(rtf ? "\\pard\\fi360 Beta." : "Beta.");
    const auto& word = rtf || cases[i].markdown_word.empty() ? cases[i].word : cases[i].markdown_word;
    const auto& now = rtf || cases[i].markdown_word.empty() ? cases[i].now : cases[i].markdown_now;
    std::string moved = text.substr(block_at, beta_at - block_at);
    ASSERT_NE(moved.find(word), std::string::npos) << moved;
    moved.replace(moved.find(word), word.size(), now);
    text.erase(block_at, beta_at - block_at);
    for (std::size_t at = text.find("first draft"); at != std::string::npos; at = text.find("first draft"))
      text.replace(at, 11, "second draft");
    text.insert(text.find(rtf ? "\\pard\\fi360 Line 21 " : "Line 21 "), moved);
    write_text(file, text);
    auto reviewed = t.review(R"(["draft-1","ch-)" + std::to_string(i) + R"("])");
    ASSERT_TRUE(reviewed) << reviewed.error();
    auto back = json::read_value<std::vector<model::ContentNode>>(t.value(reviewed)["nodes"]).value();
    ASSERT_EQ(back.size(), kRewritten + 4u) << i << "\n" << text;
    EXPECT_EQ(json::write_compact(back[22]),
              json::write_compact(json::read_text<model::ContentNode>(cases[i].block_now).value()))
        << i << "\n"
        << text;
    for (int n = 1; n <= kRewritten; ++n)
      EXPECT_EQ(
          std::get<model::Paragraph>(back[n < 21 ? n + 1 : n + 2]).runs,
          std::get<model::Paragraph>(paragraph("", "Line " + std::to_string(n) + " of the second draft."))
              .runs)
          << i << " " << n;
  }
}

TEST_F(PortableFolder, ABlockMovedIntoALongRewrittenStretchOfTheMarkdownCopyKeepsItsKind) {
  ABlockMovedIntoALongRewrittenStretchKeepsItsKind(*this, "markdown");
}

TEST_F(PortableFolder, ABlockMovedIntoALongRewrittenStretchOfTheRtfCopyKeepsItsKind) {
  ABlockMovedIntoALongRewrittenStretchKeepsItsKind(*this, "rtf");
}

TEST_F(PortableFolder, TakingInAnRtfEditKeepsItsItalicBoldUnderlineAndSizes) {
  book.sections[0] = chapter("ch-1", "The Storm", {marked("p1", {{"Rain ", ""}, {"fell", "i"}, {".", ""}})});
  save();
  ASSERT_TRUE(connect("rtf", root / "sync"));
  auto storm = file_of("001");
  auto text = slurp(storm);
  ASSERT_NE(text.find("Rain \\i fell\\i0 ."), std::string::npos) << text;
  write_text(storm,
             text.substr(0, text.size() - 1) +
                 "\\pard\\fi360 A {\\i quiet} \\b night\\b0 , \\ul here\\ulnone  and {\\fs29 loud}.\\par\n}");
  auto reviewed = review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  auto nodes = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0], std::get<model::Chapter>(book.sections[0]).nodes[0]);
  auto expected = std::get<model::Paragraph>(marked("", {{"A ", ""},
                                                         {"quiet", "i"},
                                                         {" ", ""},
                                                         {"night", "b"},
                                                         {", ", ""},
                                                         {"here", "u"},
                                                         {" and ", ""},
                                                         {"loud", ""},
                                                         {".", ""}}));
  expected.runs[7].size_pt = 14.5f;
  EXPECT_EQ(std::get<model::Paragraph>(nodes[1]).runs, expected.runs);
}

// A run of exactly 12 pt, and one of 7.25 pt (which RTF's half-points write as 7.5), keep their
// sizes in an edited paragraph; a copy a word processor saved again with an 11 pt body brings no
// size onto runs of that body, and its untouched paragraph stays the book's own.
TEST_F(PortableFolder, AnRtfCopyLosesNoRunSizeAndAddsNoneOfAWordProcessorsBody) {
  book.sections[0] = chapter("ch-1", "The Storm",
                             {marked("p1", {{"Twelve", "12"}, {" and ", ""}, {"tiny", "7.25"}, {".", ""}}),
                              paragraph("p2", "Wind rose.")});
  save();
  ASSERT_TRUE(connect("rtf", root / "sync"));
  auto storm = file_of("001");
  auto text = slurp(storm);
  const auto edit = text.find(".\\par");
  ASSERT_NE(edit, std::string::npos) << text;
  write_text(storm, text.substr(0, edit) + ", now.\\par" + text.substr(edit + 5));
  auto reviewed = review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  auto nodes = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
  ASSERT_EQ(nodes.size(), 2u) << slurp(storm);
  EXPECT_EQ(std::get<model::Paragraph>(nodes[0]).runs,
            std::get<model::Paragraph>(
                marked("", {{"Twelve", "12"}, {" and ", ""}, {"tiny", "7.25"}, {", now.", ""}}))
                .runs);
  EXPECT_EQ(nodes[1], std::get<model::Chapter>(book.sections[0]).nodes[1]);

  write_text(storm,
             "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
             "{\\stylesheet{\\s0\\fs22 Normal;}}\n"
             "\\pard\\plain\\s0\\fs22{\\b\\fs36 The Storm}\\par\n"
             "\\pard\\plain\\s0\\fs22 Wind rose.\\par\n"
             "\\pard\\plain\\s0\\fs22 Thunder {\\fs30 loud}, {\\fs24 twelve}.\\par\n}");
  reviewed = review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  nodes = json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0], std::get<model::Chapter>(book.sections[0]).nodes[1]);
  EXPECT_EQ(std::get<model::Paragraph>(nodes[1]).runs,
            std::get<model::Paragraph>(
                marked("", {{"Thunder ", ""}, {"loud", "15"}, {", ", ""}, {"twelve", "12"}, {".", ""}}))
                .runs);
}

TEST_F(PortableFolder, FilesChangedOutsideAreNeverDeletedOrTakenOverByTheRefresh) {
  ASSERT_TRUE(connect("markdown", root / "sync"));
  auto calm = file_of("002");
  write_text(calm, "mine");
  book.sections.pop_back();
  save();
  EXPECT_EQ(slurp(calm), "mine");  // the edited file stays, its record goes
  EXPECT_EQ(value(status())["conflicts"].size(), 0u);

  // A file put by hand where a new chapter's file belongs is a conflict that cannot be taken in.
  book.sections.push_back(chapter("ch-3", "Dawn", {paragraph("p5", "Light.")}));
  auto dawn =
      file_of("001").parent_path() / ("002 - Dawn - " + model::sha256_hex("ch-3").substr(0, 8) + ".md");
  write_text(dawn, "foreign");
  save();
  auto found = value(status());
  ASSERT_EQ(found["conflicts"].size(), 1u);
  EXPECT_EQ(review(found["conflicts"][0]["key"].as_string()).error(),
            "This file already exists in the destination. Choose another folder to preserve it.");
  EXPECT_EQ(slurp(dawn), "foreign");

  // An outside edit equal to the chapter's new text is adopted.
  write_text(dawn, "# Dawn\n\nLight.\n\n");
  EXPECT_EQ(value(status())["conflicts"].size(), 0u);

  // A link put in place of the draft folder stops the refresh.
  auto draft = dawn.parent_path();
  fs::rename(draft, root / "moved");
  fs::create_directory_symlink(root / "moved", draft);
  EXPECT_EQ(status().error(),
            "A portable file or folder was replaced by a link. Choose a different destination.");
  fs::remove(draft);
  fs::remove_all(book_folder());
  EXPECT_EQ(status().error(), "Reconnect your manuscript folder in Book settings.");
}

TEST_F(PortableFolder, RtfCopiesAndTheirReview) {
  ASSERT_TRUE(connect("rtf", root / "sync"));
  auto storm = file_of("001");
  EXPECT_EQ(storm.extension(), ".rtf");
  auto text = slurp(storm);
  EXPECT_EQ(
      text.rfind("{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times New Roman;}} \\pard\\b\\fs36 The Storm", 0),
      0u);
  EXPECT_EQ(text.back(), '}');
  write_text(storm, text.substr(0, text.size() - 1) + "\\pard\\fi360 Thunder.\\par\n}");
  auto reviewed = review(kStorm);
  ASSERT_TRUE(reviewed) << reviewed.error();
  auto nodes = value(reviewed)["nodes"];
  ASSERT_EQ(nodes.size(), 3u);  // the title paragraph is dropped
  EXPECT_EQ(nodes[0]["id"].as_string(), "p1");
  EXPECT_EQ(nodes[1]["id"].as_string(), "p2");
  EXPECT_EQ(nodes[2]["runs"][0]["text"].as_string(), "Thunder.");
}

TEST_F(PortableFolder, ConfigureRefusalsDisconnectAndTheDesktopAnswers) {
  const std::string p = R"({"projectPath":)" + js(project);
  EXPECT_EQ(call("portable_configure", p + R"(,"format":"markdown"})").error(),
            "Choose a folder for the manuscript.");
  EXPECT_EQ(connect("markdown", root / "missing").error(), "Choose an available folder.");
  EXPECT_EQ(connect("markdown", project).error(), "Choose a folder outside the Sorvel project.");
  EXPECT_EQ(connect("markdown", fs::path(project) / "assets").error(),
            "Choose a folder outside the Sorvel project.");
  EXPECT_EQ(call("portable_reveal", p + "}").error(), "Choose a manuscript folder first.");
  EXPECT_EQ(call("portable_pick_android_folder", "{}").error(),
            "Android document access is only available in the Android app.");
  EXPECT_EQ(call("portable_configure", p + R"(,"format":null})").value(),
            R"({"folder":null,"format":null,"conflicts":[],"message":null})");

  ASSERT_TRUE(connect("markdown", root / "sync"));
  auto storm = file_of("001");
  write_text(storm, "edited");
  ASSERT_TRUE(connect("markdown", root / "sync"));  // the same folder and format keep the records
  EXPECT_EQ(value(status())["conflicts"].size(), 1u);
  EXPECT_EQ(call("portable_configure", p + "}").value(),
            R"({"folder":null,"format":null,"conflicts":[],"message":null})");
  EXPECT_FALSE(fs::exists(settings_file()));
  EXPECT_EQ(slurp(storm), "edited");  // disconnecting touches no file of the folder
}

// Only the book's own project folder is refused: another book's folder takes the copy in a
// folder of this book's own name and loses nothing of its own files.
TEST_F(PortableFolder, AnotherBooksFolderTakesTheCopy) {
  auto other =
      call("create_project", R"({"name":"Other","parentDir":)" + js((root / "books").string()) + "}");
  ASSERT_TRUE(other) << other.error();
  const fs::path other_folder = value(other)["path"].as_string();
  const std::string other_book = slurp(other_folder / "book.json");
  auto connected = connect("markdown", other_folder);
  ASSERT_TRUE(connected) << connected.error();
  EXPECT_EQ(book_folder().parent_path(), fs::canonical(other_folder));
  EXPECT_EQ(slurp(file_of("001")), "# The Storm\n\nRain fell.\n\nWind rose.\n\n");
  EXPECT_EQ(slurp(other_folder / "book.json"), other_book);
}

TEST_F(PortableFolder, SavesRefreshInTheBackgroundAndReportFailures) {
  std::size_t before = events.count(kEvent);
  save();  // not connected: no refresh, no event
  EXPECT_EQ(events.count(kEvent), before);
  ASSERT_TRUE(connect("markdown", root / "sync"));
  std::get<model::Chapter>(book.sections[1]).title = "Quiet";
  save();
  auto last = events.events().back();
  EXPECT_EQ(last.name, kEvent);
  EXPECT_EQ(last.payload_json.rfind("[" + js(project) + ",{\"folder\":", 0), 0u) << last.payload_json;
  EXPECT_TRUE(fs::exists(file_of("002 - Quiet")));

  fs::remove_all(book_folder());
  save();
  EXPECT_EQ(
      events.events().back().payload_json,
      "[" + js(project) +
          R"(,{"folder":null,"format":null,"conflicts":[],"message":"Reconnect your manuscript folder in Book settings."}])");
}

// A change whose refresh no thread can be started for starts nothing and leaves no refresh
// waiting: the next change refreshes the folder.
TEST_F(PortableFolder, AChangeNoThreadCouldRefreshForLeavesTheNextOneToRefresh) {
  ASSERT_TRUE(connect("markdown", root / "sync"));
  {
    AppContext without_threads(1, 1, [](std::function<void()>) -> std::thread {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_NO_THROW(commands::portable::sync_portable_after_draft_change(without_threads, project));
  }
  std::get<model::Chapter>(book.sections[1]).title = "Quiet";
  save();
  EXPECT_TRUE(fs::exists(file_of("002 - Quiet")));
}

TEST_F(PortableFolder, RenamingTheProjectFolderKeepsItsPortableFolder) {
  ASSERT_TRUE(connect("markdown", root / "sync"));
  auto storm = file_of("001");
  write_text(storm, "edited");
  auto renamed =
      call("rename_project", R"({"path":)" + js(project) +
                                 R"(,"newName":"Second Name","applyToBookTitle":false,"renameFolder":true})");
  ASSERT_TRUE(renamed) << renamed.error();
  auto answer = value(renamed);
  EXPECT_EQ(answer["warnings"].size(), 0u) << renamed.value();
  project = answer["path"].as_string();
  auto found = value(status());  // the same folder, and the edit is still known as one
  EXPECT_EQ(found["folder"].as_string().rfind((root / "sync").string(), 0), 0u);
  EXPECT_EQ(found["conflicts"].size(), 1u);
}

// Settings that cannot follow the new folder name are reported as a portable status, not as a
// warning of the rename.
TEST_F(PortableFolder, SettingsThatCannotFollowARenameAreReportedAsAStatus) {
  ASSERT_TRUE(connect("markdown", root / "sync"));
  const fs::path renamed_folder = fs::canonical(root / "books") / "Second-Name.bookproj";
  const fs::path taken =
      settings_file().parent_path() / (model::sha256_hex(renamed_folder.string()) + ".json");
  write_text(taken, "{}");
  const std::size_t before = events.count(kEvent);
  auto renamed =
      call("rename_project", R"({"path":)" + js(project) +
                                 R"(,"newName":"Second Name","applyToBookTitle":false,"renameFolder":true})");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(value(renamed)["warnings"].size(), 0u) << renamed.value();
  ASSERT_EQ(events.count(kEvent), before + 1);
  EXPECT_EQ(
      events.events().back().payload_json,
      "[" + js((fs::path(project).parent_path() / "Second-Name.bookproj").string()) +
          R"(,{"folder":null,"format":null,"conflicts":[],"message":"Reconnect the portable folder after this book moved."}])");
}

// A settings path that cannot be looked at (here a link to itself) counts as no settings: the
// rename still succeeds and the recent list follows the new folder.
TEST_F(PortableFolder, AnUnreadableSettingsPathDoesNotFailTheRename) {
  fs::create_directories(settings_file().parent_path());
  fs::create_symlink(settings_file().filename(), settings_file());
  auto renamed =
      call("rename_project", R"({"path":)" + js(project) +
                                 R"(,"newName":"Second Name","applyToBookTitle":false,"renameFolder":true})");
  ASSERT_TRUE(renamed) << renamed.error();
  auto answer = value(renamed);
  EXPECT_TRUE(answer["folderRenamed"].as_bool());
  EXPECT_EQ(answer["warnings"].size(), 0u) << renamed.value();
  auto recents = value(call("get_recent_projects", "{}"));
  ASSERT_GT(recents.size(), 0u);
  EXPECT_EQ(recents[0]["path"].as_string(), answer["path"].as_string());
}

TEST_F(PortableFolder, ARevisionWithAPictureIsNotTakenInWithoutIt) {
  ASSERT_TRUE(connect("markdown", root / "sync"));
  auto storm = file_of("001");
  // The importer cannot take the picture in from the folder: accepting would drop it.
  write_text(storm, "# The Storm\n\nRain fell.\n\n![A map](map.png)\n");
  EXPECT_EQ(review(kStorm).error(),
            "This outside revision includes pictures. Import it as a manuscript to keep its images.");
}

TEST_F(PortableFolder, PicturesAreFoundByEveryKeyEndingInAssetIdAndOnlyThroughTextValues) {
  // Two pictures of the project: one named by a key that is just "AssetId", one only under a
  // reference key whose value is not a text, which leads no further in.
  for (const char* id : {"pic-named", "pic-nested"}) {
    model::ImageAsset asset;
    asset.id = id;
    asset.filename = std::string(id) + ".png";
    asset.mime_type = "image/png";
    book.assets.push_back(asset);
    write_text(fs::path(project) / "assets" / asset.filename, std::string("png bytes of ") + id);
  }
  model::ChapterDesignOverrides overrides;
  overrides.chapter =
      json::read_text<json::Value>(R"({"AssetId":"pic-named","openerAssetId":{"assetId":"pic-nested"}})")
          .value();
  std::get<model::Chapter>(book.sections[0]).chapter_design_overrides = overrides;
  save();
  ASSERT_TRUE(connect("markdown", root / "sync"));
  const std::string named = model::sha256_hex(std::string("png bytes of pic-named")) + ".png";
  const std::string nested = model::sha256_hex(std::string("png bytes of pic-nested")) + ".png";
  EXPECT_TRUE(fs::exists(book_folder() / "Assets" / named));
  EXPECT_FALSE(fs::exists(book_folder() / "Assets" / nested));
  EXPECT_EQ(slurp(file_of("001")),
            "# The Storm\n\nRain fell.\n\nWind rose.\n\n\n![Illustration](../Assets/" + named + ")\n");
}

}  // namespace
}  // namespace sorvel::app::testing
