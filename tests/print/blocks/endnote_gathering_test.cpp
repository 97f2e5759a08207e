// Endnotes gathered for print: to the end of their section, or to the book's notes at the back.
#include "src/export/print/notes/endnote_gathering.hpp"

#include <gtest/gtest.h>

namespace sorvel::print {
namespace {

// Builds small books in memory, runs gather_endnotes_for_print over them and compares the
// resulting sections as short strings. A note without a placement is gathered under a heading at
// the end of its own chapter, one placed at book_end goes to a notes section after the others, and
// a book without endnotes gives back an empty result. The helpers note and chapter make the input;
// texts turns a chapter's nodes into one string apiece, so a single comparison checks kinds,
// wording and order.
model::EndnoteNode note(std::string id, std::string marker, std::string content,
                        const char* placement = nullptr) {
  model::EndnoteNode n;
  n.id = std::move(id);
  n.marker = std::move(marker);
  n.content = std::move(content);
  if (placement) n.placement = std::string(placement);
  return n;
}

model::Chapter chapter(std::string id, std::vector<model::ContentNode> nodes) {
  model::Chapter c;
  c.id = std::move(id);
  c.nodes = std::move(nodes);
  return c;
}

// Blocks other than headings and paragraphs show only their kind, so an endnote block left in
// place reads "(Endnote)" whatever its id. A paragraph shows its first run alone, and at(0) throws
// if it has none.
std::string text_of(const model::ContentNode& node) {
  if (const auto* heading = std::get_if<model::Heading>(&node)) return "# " + heading->text;
  if (const auto* paragraph = std::get_if<model::Paragraph>(&node)) return paragraph->runs.at(0).text;
  return "(" + std::string(model::content_node_kind(node)) + ")";
}

std::vector<std::string> texts(const std::vector<model::ContentNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& node : nodes) out.push_back(text_of(node));
  return out;
}

TEST(EndnoteGathering, NotesGoToTheirSectionsEndOrTheBooksNotes) {
  model::Paragraph body;
  body.id = "p";
  body.runs = {model::TextRun{}};
  body.runs[0].text = "Text.";
  model::Book book;
  book.sections = {
      model::Section{chapter("c1", {model::ContentNode{body}, model::ContentNode{note("n1", "1", "Here.")},
                                    model::ContentNode{note("n2", "2", "At the back.", "book_end")}})},
      model::Section{chapter("c2", {model::ContentNode{note("n3", "", "Unmarked.", "book_end")}})}};
  model::Volume volume;
  volume.id = "v";
  volume.sections = {model::Section{chapter("c3", {model::ContentNode{note("n4", "a", "In a volume.")}})}};
  book.sections.push_back(model::Section{volume});

  const auto gathered = gather_endnotes_for_print(book);
  ASSERT_TRUE(gathered);
  const auto& c1 = std::get<model::Chapter>(gathered->sections[0]);
  // No run calls n1 or n2, so both blocks stay at indexes 1 and 2; the heading and the one
  // gathered paragraph follow at 3 and 4, which the id checks below rely on.
  EXPECT_EQ(texts(c1.nodes),
            (std::vector<std::string>{"Text.", "(Endnote)", "(Endnote)", "# Endnotes", "[1] Here."}));
  EXPECT_EQ(std::get<model::Heading>(c1.nodes[3]).id, "engathered-heading-c1");
  EXPECT_EQ(std::get<model::Paragraph>(c1.nodes[4]).id, "engathered-n1");
  EXPECT_EQ(std::get<model::Paragraph>(c1.nodes[4]).runs[0].size_em, 0.85f);
  // Only notes for the back: no heading of its own.
  EXPECT_EQ(texts(std::get<model::Chapter>(gathered->sections[1]).nodes),
            (std::vector<std::string>{"(Endnote)"}));
  // The chapter nested in the volume gets its gathered note at its own end.
  const auto& in_volume =
      std::get<model::Chapter>(std::get<model::Volume>(gathered->sections[2]).sections[0]);
  EXPECT_EQ(texts(in_volume.nodes).back(), "[a] In a volume.");
  // Three sections went in; the fourth holds the back notes, after the volume.
  ASSERT_EQ(gathered->sections.size(), 4u);
  const auto& notes = std::get<model::BackMatterBlock>(gathered->sections[3]);
  EXPECT_EQ(notes.id, "__book_endnotes__");
  EXPECT_EQ(notes.role, "other");
  EXPECT_EQ(notes.title, model::OptionalText("Notes"));
  EXPECT_EQ(notes.display_name, model::OptionalText("Notes"));
  EXPECT_FALSE(notes.layout) << "the notes section's other settings stay unset";
  EXPECT_FALSE(notes.show_heading);
  // Book order: n2 from c1 comes before n3 from c2. An empty marker still gets its brackets.
  EXPECT_EQ(texts(notes.nodes), (std::vector<std::string>{"[2] At the back.", "[] Unmarked."}));
}

// A note the sentence calls: the call raised, and nothing left where the block stood (one that no
// run calls keeps its marker there).
TEST(EndnoteGathering, ANoteCalledFromTheTextLeavesOnlyItsRaisedCall) {
  model::Paragraph body;
  body.id = "p";
  body.runs = {model::TextRun{}, model::TextRun{}};
  body.runs[0].text = "Text";
  body.runs[1].text = "1";
  // The call names the note's id, not the marker it prints.
  body.runs[1].endnote_ref = "n1";
  model::Book book;
  book.sections = {
      model::Section{chapter("c1", {model::ContentNode{body}, model::ContentNode{note("n1", "1", "Called.")},
                                    model::ContentNode{note("n2", "2", "Uncalled.")}})}};
  const auto gathered = gather_endnotes_for_print(book);
  ASSERT_TRUE(gathered);
  const auto& c1 = std::get<model::Chapter>(gathered->sections[0]);
  EXPECT_EQ(texts(c1.nodes),
            (std::vector<std::string>{"Text", "(Endnote)", "# Endnotes", "[1] Called.", "[2] Uncalled."}));
  // The strings cannot tell the two notes apart, so the id shows that the called n1 is the block
  // taken out, though its text is still gathered.
  EXPECT_EQ(std::get<model::EndnoteNode>(c1.nodes[1]).id, "n2");
  EXPECT_EQ(std::get<model::Paragraph>(c1.nodes[0]).runs[1].superscript, true);
  EXPECT_FALSE(std::get<model::Paragraph>(c1.nodes[0]).runs[0].superscript);
}

TEST(EndnoteGathering, ABookWithoutEndnotesIsComposedUnchanged) {
  model::Book book;
  book.sections = {model::Section{chapter("c1", {})}};
  EXPECT_FALSE(gather_endnotes_for_print(book));
  // Only section notes: no notes section at the back.
  book.sections = {model::Section{chapter("c1", {model::ContentNode{note("n", "1", "x")}})}};
  const auto gathered = gather_endnotes_for_print(book);
  ASSERT_TRUE(gathered);
  EXPECT_EQ(gathered->sections.size(), 1u);
}

}  // namespace
}  // namespace sorvel::print
