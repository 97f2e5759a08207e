// Footnotes renumbered in order of first reference, through the book or per chapter, on a copy.
#include "src/export/common/sections/note_numbering.hpp"

#include <gtest/gtest.h>

#include <map>

namespace sorvel::exporting {
namespace {

model::TextRun text(std::string words) {
  model::TextRun run;
  run.text = std::move(words);
  return run;
}
model::TextRun ref(const std::string& id, std::string shown = "*") {
  model::TextRun run = text(std::move(shown));
  run.footnote_ref = id;
  return run;
}
model::ContentNode paragraph(std::vector<model::TextRun> runs) {
  model::Paragraph p;
  p.id = "p";
  p.runs = std::move(runs);
  return p;
}
model::ContentNode note(const std::string& id, std::string marker = "*") {
  model::FootnoteNode n;
  n.id = id;
  n.marker = std::move(marker);
  return n;
}
model::Chapter chapter(const std::string& id, std::vector<model::ContentNode> nodes) {
  model::Chapter c;
  c.id = id;
  c.title = id;
  c.nodes = std::move(nodes);
  return c;
}
model::Book book_with(std::optional<std::string> numbering, std::vector<model::Section> sections) {
  model::Book book;
  model::StyleProfile style;
  style.id = "s";
  style.note_numbering = std::move(numbering);
  book.style_profiles = {style};
  book.active_style_profile_id = "s";
  book.sections = std::move(sections);
  return book;
}

// Footnote id to marker over the blocks of front matter, chapters and back matter (and volumes).
void collect(const std::vector<model::Section>& sections, std::map<std::string, std::string>& out) {
  for (const model::Section& section : sections) {
    if (const auto* volume = std::get_if<model::Volume>(&section)) collect(volume->sections, out);
    const std::vector<model::ContentNode>* nodes = nullptr;
    if (const auto* c = std::get_if<model::Chapter>(&section)) nodes = &c->nodes;
    if (const auto* f = std::get_if<model::FrontMatterBlock>(&section)) nodes = &f->nodes;
    if (const auto* b = std::get_if<model::BackMatterBlock>(&section)) nodes = &b->nodes;
    if (nodes)
      for (const auto& node : *nodes)
        if (const auto* n = std::get_if<model::FootnoteNode>(&node))
          out[n->id + (out.count(n->id) ? "'" : "")] = n->marker;
  }
}
std::map<std::string, std::string> markers(const model::Book& book) {
  std::map<std::string, std::string> out;
  collect(book.sections, out);
  return out;
}
const model::TextRun& run_at(const model::Book& book, std::size_t section, std::size_t node,
                             std::size_t run) {
  const auto& c = std::get<model::Chapter>(book.sections[section]);
  return std::get<model::Paragraph>(c.nodes[node]).runs[run];
}

TEST(NoteNumbering, OnlyTheTwoSchemeWordsTrimmedAndExactRenumber) {
  const struct {
    std::optional<std::string> value;
    bool numbered;
  } cases[] = {{std::nullopt, false},  {"", false},           {"Continuous", false},
               {"per-chapter", false}, {"perChapter", false}, {" continuous\t", true},
               {"per_chapter", true}};
  for (const auto& c : cases) {
    const model::Book book = book_with(c.value, {chapter("c1", {paragraph({ref("a")}), note("a")})});
    const auto numbered = number_notes(book);
    EXPECT_EQ(numbered.has_value(), c.numbered) << c.value.value_or("(absent)");
    if (numbered) {
      EXPECT_EQ(markers(*numbered)["a"], "1");
    }
  }
  // An active id that names no profile: the first profile decides.
  model::Book book = book_with("continuous", {chapter("c1", {paragraph({ref("a")}), note("a")})});
  book.style_profiles.push_back(book.style_profiles[0]);
  book.style_profiles[1].id = "t";
  book.style_profiles[1].note_numbering.reset();
  book.active_style_profile_id = "gone";
  EXPECT_TRUE(number_notes(book));
  book.active_style_profile_id = "t";
  EXPECT_FALSE(number_notes(book));
}

// Citation notes count from 1 on their own; with no numbering chosen they would print "1" twice
// beside the book's own footnotes, so they share one sequence with them through the book. A note
// the author marked with a sign keeps it: nothing asked for it to be numbered.
TEST(NoteNumbering, CitationNotesAndTheBooksFootnotesNeverShareANumber) {
  const model::Book book =
      book_with(std::nullopt,
                {chapter("c1", {paragraph({ref("a", "1"), ref("cite-x", "1"), ref("b", "2"), ref("s", "*")}),
                                note("a", "1"), note("b", "2"), note("cite-x", "1"), note("s", "*")}),
                 chapter("c2", {paragraph({ref("cite-y", "2")}), note("cite-y", "2")})});
  const auto numbered = number_notes(book);
  ASSERT_TRUE(numbered);
  EXPECT_EQ(markers(*numbered), (std::map<std::string, std::string>{
                                    {"a", "1"}, {"cite-x", "2"}, {"b", "3"}, {"s", "*"}, {"cite-y", "4"}}));
  EXPECT_EQ(run_at(*numbered, 0, 0, 1).text, "2");
  EXPECT_EQ(run_at(*numbered, 0, 0, 3).text, "*");
  EXPECT_EQ(run_at(*numbered, 1, 0, 0).text, "4");
}

TEST(NoteNumbering, ContinuousRunsOnAndPerChapterRestartsAtEachChapter) {
  model::FrontMatterBlock preface;
  preface.id = "pre";
  preface.nodes = {paragraph({ref("f")}), note("f")};
  model::BackMatterBlock afterword;
  afterword.id = "aft";
  afterword.nodes = {paragraph({ref("z")}), note("z")};
  const std::vector<model::Section> sections = {
      preface, chapter("c1", {paragraph({ref("a"), text(" and "), ref("b")}), note("a"), note("b")}),
      chapter("c2", {paragraph({ref("c")}), note("c")}),
      // "a" was numbered in chapter 1: it keeps that number and does not advance chapter 3's count.
      chapter("c3", {paragraph({ref("a"), ref("d")}), note("d")}), afterword};
  const auto continuous = number_notes(book_with("continuous", sections));
  ASSERT_TRUE(continuous);
  EXPECT_EQ(markers(*continuous),
            (std::map<std::string, std::string>{
                {"f", "1"}, {"a", "2"}, {"b", "3"}, {"c", "4"}, {"d", "5"}, {"z", "6"}}));
  const auto per_chapter = number_notes(book_with("per_chapter", sections));
  ASSERT_TRUE(per_chapter);
  EXPECT_EQ(markers(*per_chapter),
            (std::map<std::string, std::string>{
                {"f", "1"}, {"a", "1"}, {"b", "2"}, {"c", "1"}, {"d", "1"}, {"z", "2"}}));
  EXPECT_EQ(run_at(*per_chapter, 3, 0, 0).text, "1");
  EXPECT_EQ(run_at(*per_chapter, 3, 0, 1).text, "1");
}

TEST(NoteNumbering, OnlyReferenceRunsThatAreTheMarkerTakeTheNumber) {
  const model::Book book = book_with(
      "continuous", {chapter("c1", {paragraph({ref("gone", "x"), ref("blank", "?"),
                                               ref("words", "as the saying goes"), ref("star", " * ")}),
                                    note("blank", "  "), note("words", "*"), note("star", "\u2020"),
                                    note("star", "*"), note("spare", "\u2021")})});
  const auto numbered = number_notes(book);
  ASSERT_TRUE(numbered);
  // A reference to no note still takes a number; two notes sharing an id both take it; a note
  // nothing refers to keeps its sign.
  EXPECT_EQ(markers(*numbered),
            (std::map<std::string, std::string>{
                {"blank", "2"}, {"words", "3"}, {"star", "4"}, {"star'", "4"}, {"spare", "\u2021"}}));
  EXPECT_EQ(run_at(*numbered, 0, 0, 0).text, "x");
  EXPECT_EQ(run_at(*numbered, 0, 0, 1).text, "?");
  EXPECT_EQ(run_at(*numbered, 0, 0, 2).text, "as the saying goes");
  // Compared with the later note's marker, spaces kept around the number.
  EXPECT_EQ(run_at(*numbered, 0, 0, 3).text, " 4 ");
  // The stored book is left as it was.
  EXPECT_EQ(run_at(book, 0, 0, 3).text, " * ");
}

TEST(NoteNumbering, VolumesHeadingsAndRedactedDocumentsAreNotLookedInto) {
  model::Volume volume;
  volume.id = "v";
  volume.sections = {chapter("vc", {paragraph({ref("v")}), note("v", "*")})};
  EXPECT_FALSE(number_notes(book_with("continuous", {volume}))) << "no footnote outside the volume";

  model::Heading heading;
  heading.runs = std::vector<model::TextRun>{ref("h")};
  model::StoryDocumentBlock redacted;
  redacted.runs = {ref("r")};
  redacted.redacted_ranges = {model::RedactedRange{0, 1}};
  model::ListBlock list;
  list.items = {model::ListItem{{text("one")}, {}}, model::ListItem{{ref("l")}, {}}};
  model::EndnoteNode endnote;
  endnote.id = "e";
  endnote.marker = "i";
  const auto numbered = number_notes(book_with(
      "per_chapter", {volume, chapter("c1", {heading, redacted, list, paragraph({ref("p")}), note("h"),
                                             note("r"), note("l"), note("p"), endnote})}));
  ASSERT_TRUE(numbered);
  EXPECT_EQ(markers(*numbered),
            (std::map<std::string, std::string>{{"v", "*"}, {"h", "*"}, {"r", "*"}, {"l", "1"}, {"p", "2"}}));
  EXPECT_EQ(std::get<model::EndnoteNode>(std::get<model::Chapter>(numbered->sections[1]).nodes[8]).marker,
            "i");
}

// A citation note anywhere, even in a volume within a volume, brings the volumes' chapters into
// the numbering in reading order, a per-chapter count restarting at each of them.
TEST(NoteNumbering, ACitationNoteInAVolumeBringsTheVolumesIntoTheNumbering) {
  model::FrontMatterBlock preface;
  preface.id = "pre";
  preface.nodes = {paragraph({ref("f", "1")}), note("f", "1")};
  model::Volume inner;
  inner.id = "inner";
  inner.sections = {
      chapter("c2", {paragraph({ref("b", "2"), ref("cite-y", "2")}), note("b", "2"), note("cite-y", "2")})};
  model::Volume outer;
  outer.id = "outer";
  outer.sections = {
      chapter("c1", {paragraph({ref("a", "1"), ref("cite-x", "1")}), note("a", "1"), note("cite-x", "1")}),
      inner};
  const struct {
    std::optional<std::string> numbering;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {std::nullopt, {{"f", "1"}, {"a", "2"}, {"cite-x", "3"}, {"b", "4"}, {"cite-y", "5"}}},
      {"per_chapter", {{"f", "1"}, {"a", "1"}, {"cite-x", "2"}, {"b", "1"}, {"cite-y", "2"}}},
  };
  for (const auto& c : cases) {
    const auto numbered = number_notes(book_with(c.numbering, {preface, outer}));
    ASSERT_TRUE(numbered) << c.numbering.value_or("(absent)");
    EXPECT_EQ(markers(*numbered), c.expected) << c.numbering.value_or("(absent)");
    const auto& volume = std::get<model::Volume>(numbered->sections[1]);
    const auto& c2 = std::get<model::Chapter>(std::get<model::Volume>(volume.sections[1]).sections[0]);
    EXPECT_EQ(std::get<model::Paragraph>(c2.nodes[0]).runs[1].text, c.expected.at("cite-y"));
  }
}

// The markers the author gave: of two notes of one id the later's; none from inside a volume.
TEST(FootnoteMarkers, TheLaterMarkerOfAnIdWinsAndVolumesAreNotEntered) {
  EXPECT_TRUE(
      footnote_markers_by_id(std::vector<model::Section>{chapter("c", {paragraph({text("x")})})}).empty());
  model::Volume volume;
  volume.id = "v";
  volume.sections = {chapter("vc", {note("inside", "v")})};
  model::FrontMatterBlock front;
  front.id = "f";
  front.nodes = {note("front", "a")};
  model::BackMatterBlock back;
  back.id = "b";
  back.nodes = {note("back", "z")};
  const std::vector<model::Section> sections = {front, chapter("c", {note("n", "*"), note("n", "\u2020")}),
                                                volume, back};
  const FootnoteMarkers markers = footnote_markers_by_id(sections);
  EXPECT_EQ(markers, (FootnoteMarkers{{"front", "a"}, {"n", "\u2020"}, {"back", "z"}}));
}

}  // namespace
}  // namespace sorvel::exporting
