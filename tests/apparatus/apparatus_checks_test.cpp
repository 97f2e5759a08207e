// The apparatus checked against its book: each kind of finding, their order, and the labels in
// the messages.
#include "src/domain/apparatus/apparatus_checks.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"

namespace sorvel::domain::apparatus {
namespace {

// Builds a run whose text is the single letter x, which a message can quote back as the way a
// citation reads. Passing {} as the first argument leaves the citation empty, so run({}, "m1")
// carries an index mark alone.
model::TextRun run(std::optional<std::string> citation, std::optional<std::string> mark = {}) {
  model::TextRun r;
  r.text = "x";
  r.citation_ref = std::move(citation);
  r.index_ref = std::move(mark);
  return r;
}

// Puts all the runs into one paragraph, so a chapter's uses of a citation follow the order of the
// vector.
model::Chapter chapter(std::string id, std::string title, std::vector<model::TextRun> runs) {
  model::Chapter c;
  c.id = std::move(id);
  c.title = std::move(title);
  model::Paragraph p;
  p.runs = std::move(runs);
  c.nodes.emplace_back(std::move(p));
  return c;
}

TEST(ApparatusChecks, EveryKindInItsOrder) {
  model::Book book;
  model::Volume volume;
  // The padded title comes out trimmed as 'Harbour'. This chapter is met before c2, so the ghost
  // message names it as the first place: one use here and two in c2 make the 3 places.
  volume.sections = {chapter("c1", "  Harbour ", {run("ghost"), run("cite"), run({}, "m1")}),
                     model::Part{"p", "P", {}, {}, {}}};
  book.sections = {volume, chapter("c2", " ", {run("ghost"), run("ghost")})};
  model::BoxSetBook member;
  // Box set members are searched too: lonely is reported from here, and end-kept escapes the
  // orphan finding only because this run carries it.
  member.sections = {chapter("c3", "Member", {run("lonely"), run({}, "end-kept")})};
  book.box_set_books = std::vector<model::BoxSetBook>{member};

  model::ApparatusFile a;
  model::Source web;
  web.id = "w";
  web.kind = model::SourceKind::Webpage;
  // With no title set, the label falls back to the trimmed citekey, giving 'key'. The url of two
  // spaces counts as missing.
  web.citekey = " key ";
  web.url = "  ";
  model::Source thesis;
  thesis.id = "t";
  thesis.kind = model::SourceKind::Thesis;
  thesis.title = "Thesis";
  a.sources = {web, thesis};
  // A run uses cite and its source w exists, so it yields no finding and keeps w from being
  // uncited. No run uses lost, so its message has no chapter to name.
  a.citations = {{"cite", "w", {}, {}, {}, {}, false}, {"lost", "nowhere", {}, {}, {}, {}, false}};
  // The closing id gone matches no entry in index_marks, hence "no closing mark". The run in c1
  // keeps m1 itself from being orphaned.
  model::IndexMark m1{"m1", "Rome", std::string(" empire "), {}, {}, std::string("gone"), false};
  // Yields two findings: no run carries m2, and its closing mark is still listed but has no run
  // either, which gets the wording "no longer in the book".
  model::IndexMark orphan{"m2", "Ostia", {}, {}, {}, std::string("end-deleted"), false};
  // No run carries m3 either, yet it is not reported as orphaned, because it refers the reader to
  // Rome. Its range is still checked.
  model::IndexMark see{"m3", "Latium", {}, {}, std::string("Rome"), std::string("missing"), false};
  model::IndexMark end_deleted{"end-deleted", "Ostia", {}, {}, {}, {}, false};
  model::IndexMark end_kept{"end-kept", "Ostia", {}, {}, {}, {}, false};
  a.index_marks = {m1, orphan, see, end_deleted, end_kept};

  std::vector<std::string> got;
  for (const auto& f : check_apparatus(book, a))
    got.push_back(f.kind + "|" + f.severity + "|" + *f.target_id + "|" + f.message);
  // Findings are grouped by kind. Among the dangling citations, those met in the book come first
  // in reading order, then records that no run uses; index marks and sources keep the order of
  // their lists.
  const std::vector<std::string> expected = {
      "dangling_citation|error|ghost|A citation used in 3 places, first in 'Harbour', points at a reference "
      "that is "
      "no longer in the apparatus; it will print nothing.",
      "dangling_citation|error|lonely|A citation in 'Member' points at a reference that is no longer in the "
      "apparatus; it will print nothing.",
      "dangling_citation|error|lost|A citation that nothing in the book uses points at a source that is no "
      "longer in your library; it will print nothing.",
      "orphaned_index_mark|error|m2|The index entry 'Ostia' has no marked text left in the book; the passage "
      "it "
      "marked was deleted, so it cannot be given a page.",
      "orphaned_index_mark|error|end-deleted|The index entry 'Ostia' has no marked text left in the book; "
      "the "
      "passage it marked was deleted, so it cannot be given a page.",
      "unclosed_range|error|m1|The index entry 'Rome, empire' opens a page range that has no closing mark; "
      "it will "
      "print a single page instead of a range.",
      "unclosed_range|error|m2|The index entry 'Ostia' opens a page range that has a closing mark that is no "
      "longer "
      "in the book; it will print a single page instead of a range.",
      "unclosed_range|error|m3|The index entry 'Latium' opens a page range that has no closing mark; it will "
      "print "
      "a single page instead of a range.",
      "uncited_source|warning|t|'Thesis' is in your library but nothing in the book cites it; a bibliography "
      "lists "
      "cited works, so it will not be printed.",
      "missing_source_field|warning|w|'key' is a web page with no URL; that field is needed to render its "
      "bibliography entry.",
  };
  EXPECT_EQ(got, expected);
}

// A source removed from the library leaves only its id in the citation: the author is told the
// chapter the citation stands in and how it reads there, never that raw id.
TEST(ApparatusChecks, ACitationWhoseSourceIsGoneIsNamedByItsPlaceAndTextNotARawId) {
  model::Book book;
  model::TextRun cited = run("c1"), marked = run("c3");
  cited.text = " (Brandt 2011, 103) ";
  marked.text = "*";  // a note's mark says nothing of the citation
  book.sections = {chapter("ch", "The Herring Trade", {cited}),
                   chapter("ch2", "Ledgers", {run("c2"), run("c2")}), chapter("ch3", "Tolls", {marked})};
  model::ApparatusFile a;
  // The library stays empty, so all three records dangle on the same source id. The target of a
  // finding is the citation's own id, which keeps the three apart.
  for (const char* id : {"c1", "c2", "c3"})
    a.citations.push_back({id, "bf774ea0-5c1e", {}, {}, {}, {}, false});
  const auto findings = check_apparatus(book, a);
  ASSERT_EQ(findings.size(), 3u);
  const std::string tail = " points at a source that is no longer in your library; it will print nothing.";
  EXPECT_EQ(findings[0].message,
            "A citation in 'The Herring Trade' (shown as \u201c(Brandt 2011, 103)\u201d)" + tail);
  EXPECT_EQ(*findings[0].target_id, "c1");
  EXPECT_EQ(findings[1].message,
            "A citation used in 2 places, first in 'Ledgers' (shown as \u201cx\u201d)" + tail);
  EXPECT_EQ(findings[2].message, "A citation in 'Tolls'" + tail);
  for (const auto& finding : findings) EXPECT_EQ(finding.message.find("bf774ea0"), std::string::npos);
}

TEST(ApparatusChecks, ChapterWithBlankTitleIsNamedByIdAndFindingsWriteAsJson) {
  model::Book book;
  // The apparatus passed below is empty, so citation x is unknown and gives exactly one finding,
  // whose message needs a name for the chapter.
  book.sections = {chapter("chapter-7", " ", {run("x")})};
  auto findings = check_apparatus(book, model::ApparatusFile{});
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].message.find("in 'chapter-7'"), std::string::npos);
  EXPECT_EQ(write_apparatus_findings({}), "[]");
  EXPECT_EQ(
      write_apparatus_findings({{"uncited_source", "warning", "'a\"b'", std::nullopt}}),
      "[{\"kind\":\"uncited_source\",\"severity\":\"warning\",\"message\":\"'a\\\"b'\",\"targetId\":null}]");
  // A finding is a record: what is written reads back as the same finding, a null target as none.
  const std::vector<ApparatusFinding> written = {findings[0],
                                                 {"uncited_source", "warning", "m", std::nullopt}};
  // The pair covers both cases of the optional target: the first finding has an id, the second has
  // none.
  auto parsed = json::parse(write_apparatus_findings(written));
  ASSERT_TRUE(parsed);
  auto read = json::read_value<std::vector<ApparatusFinding>>(*parsed);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, written);
}

// Marks the exports never see (a heading, a redacted document) are reported as having no text;
// a footnote's runs count.
TEST(ApparatusChecks, OnlyTheRunsTheBookPrintsCountAsMarked) {
  model::Chapter c;
  c.id = "c1";
  model::Heading heading;
  heading.id = "h";
  heading.runs = std::vector<model::TextRun>{run({}, "in-heading")};
  model::StoryDocumentBlock redacted;
  redacted.id = "d";
  redacted.runs = {run({}, "in-redacted")};
  // One default range is enough to keep the document's run from counting.
  redacted.redacted_ranges.emplace_back();
  model::FootnoteNode note;
  note.id = "n";
  note.content = {run({}, "in-note")};
  c.nodes = {heading, redacted, note};
  model::Book book;
  book.sections = {c};
  model::ApparatusFile a;
  // Each mark has a run in the book, so an orphan finding can only mean that its run was not
  // counted.
  for (const char* id : {"in-heading", "in-redacted", "in-note"})
    a.index_marks.push_back({id, id, {}, {}, {}, {}, false});
  std::vector<std::string> orphans;
  for (const auto& f : check_apparatus(book, a))
    if (f.kind == "orphaned_index_mark") orphans.push_back(*f.target_id);
  EXPECT_EQ(orphans, (std::vector<std::string>{"in-heading", "in-redacted"}));
}

}  // namespace
}  // namespace sorvel::domain::apparatus
