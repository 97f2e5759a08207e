// The paragraph stream of a word-processor manuscript made into a book: drop caps, notes,
// headings, lists, tables and pictures, fed in as the readers hand them over.
#include <gtest/gtest.h>

#include "json/record.hpp"

#include "src/import/assembly/imported_book.hpp"
#include "src/import/docx_importer/manuscript_assembly.hpp"

namespace sorvel::importers {
namespace {

ImportedRun run(std::string text) {
  ImportedRun r;
  r.text = std::move(text);
  return r;
}

// The run has no text of its own. The number a reader sees, such as the 1 in "p:A1 b2", is put in
// by the assembly, which looks the id up in the document's notes.
ImportedRun footnote(std::string id) {
  ImportedRun r;
  r.footnote_id = std::move(id);
  return r;
}

ImportedRun endnote(std::string id) {
  ImportedRun r;
  r.endnote_id = std::move(id);
  return r;
}

ImportedParagraph para(std::vector<ImportedRun> runs, std::optional<std::string> style = std::nullopt) {
  ImportedParagraph p;
  p.runs = std::move(runs);
  p.style_id = std::move(style);
  return p;
}

ImportedParagraph para(std::string text, std::optional<std::string> style = std::nullopt) {
  return para(std::vector<ImportedRun>{run(std::move(text))}, std::move(style));
}

// The numbering id is a key into parts.numbering.instances, not a list type. An id without an
// entry there is still valid input, as the list test shows with "7".
ImportedParagraph item(std::string text, std::string numbering, std::uint32_t level = 0) {
  ImportedParagraph p = para(std::move(text));
  p.list_ref = ListReference{std::move(numbering), level};
  return p;
}

// The blocks argument replaces whatever parts.blocks held. Both arguments are taken by value, so a
// test can pass the same blocks or parts again after a call.
model::Book assemble(std::vector<ImportedBlock> blocks, ChapterSplit split = ChapterSplit::Automatic,
                     DocumentParts parts = {}) {
  parts.blocks = std::move(blocks);
  return assemble_imported_document(std::move(parts), "Book.docx", split);
}

// The index counts chapters alone: with a dedication in front, chapter(book, 0) is still the first
// chapter. The result refers into the book, so the book must be a named variable that outlives it,
// not a temporary.
const model::Chapter& chapter(const model::Book& book, std::size_t index) {
  std::size_t seen = 0;
  for (const auto& section : book.sections)
    if (const auto* c = std::get_if<model::Chapter>(&section))
      if (seen++ == index) return *c;
  // A missing chapter ends the test with an exception, which GoogleTest reports as a failure,
  // instead of letting it read a chapter that isn't there.
  throw std::out_of_range("no such chapter");
}

// Marks and links are dropped and note numbers count as text, so checks on italics or href have to
// look at the runs themselves.
std::string text_of(const std::vector<model::TextRun>& runs) {
  std::string text;
  for (const auto& r : runs) text += r.text;
  return text;
}

// What each node is, in order: "p:text", "h2:text", "scene", "list:bullet:2", "table", "foot:1", "end:1",
// "img".
std::vector<std::string> shape(const std::vector<model::ContentNode>& nodes) {
  // A node of a kind not tested for below would add no entry. Lists show their item count but not
  // their depth, which needs a check of its own.
  std::vector<std::string> out;
  for (const auto& node : nodes) {
    if (const auto* p = std::get_if<model::Paragraph>(&node))
      out.push_back("p:" + text_of(p->runs));
    else if (const auto* h = std::get_if<model::Heading>(&node))
      out.push_back("h" + std::to_string(h->level) + ":" + h->text);
    else if (std::holds_alternative<model::SceneBreak>(node))
      out.push_back("scene");
    else if (const auto* l = std::get_if<model::ListBlock>(&node))
      out.push_back("list:" + l->list_type + ":" + std::to_string(l->items.size()));
    else if (std::holds_alternative<model::TableBlock>(node))
      out.push_back("table");
    else if (const auto* f = std::get_if<model::FootnoteNode>(&node))
      out.push_back("foot:" + f->marker);
    else if (const auto* e = std::get_if<model::EndnoteNode>(&node))
      out.push_back("end:" + e->marker);
    else if (std::holds_alternative<model::ImageNode>(node))
      out.push_back("img");
  }
  return out;
}

// Every imported book starts from one fixed design: two books differ only in their profile's id,
// the optional parts stay out of book.json, and the print pages match the profile's.
TEST(ImportedBookDefaults, OneFixedDesignWrittenWithoutItsAbsentParts) {
  const model::Book first = new_imported_book("One", {});
  const model::Book second = new_imported_book("Two", {});
  ASSERT_EQ(first.style_profiles.size(), 1u);
  EXPECT_EQ(first.active_style_profile_id, first.style_profiles[0].id);
  // The ids are compared before the copy takes over the first one's id. After that a plain
  // equality covers every other compared field at once, so a difference anywhere else in the
  // design fails here.
  model::StyleProfile renamed = second.style_profiles.at(0);
  EXPECT_NE(renamed.id, first.style_profiles[0].id);
  renamed.id = first.style_profiles[0].id;
  EXPECT_EQ(renamed, first.style_profiles[0]);

  const std::string profile = json::write_compact(first.style_profiles[0]);
  // The quotes are part of the search text, so a longer key that merely contains one of these
  // words doesn't match. An absent part has to be left out entirely, because a null value would
  // still write its key.
  for (const char* key : {"\"storyBlocks\"", "\"dropCap\"", "\"isCustom\"", "\"uppercase\"", "\"ebookTypography\""})
    EXPECT_EQ(profile.find(key), std::string::npos) << key;
  // Name and category are searched as one piece, which also fixes their order and the lack of
  // spaces between them.
  EXPECT_NE(profile.find(R"("name":"Classic Fiction","category":"fiction")"), std::string::npos) << profile;
  EXPECT_NE(profile.find(R"("builtInKey":"classic-fiction")"), std::string::npos) << profile;

  // The values follow the field order seen in the JSON below, with the outside margin last. All
  // are whole eighths, which a float holds exactly, so neither the comparison nor the written text
  // suffers from rounding.
  const model::PageSettings pages{5.5f, 8.5f, 0.875f, 0.875f, 0.875f, 0.625f};
  EXPECT_EQ(first.style_profiles[0].page_settings, pages);
  EXPECT_EQ(first.export_settings.print.page_settings, pages);
  // The whole text is compared, so a new, renamed or reordered field in the export settings fails
  // here even if its value is harmless.
  EXPECT_EQ(json::write_compact(first.export_settings),
            R"({"epub":{"includeTableOfContents":true},"print":{"pageSettings":{"trimWidthIn":5.5,)"
            R"("trimHeightIn":8.5,"marginTopIn":0.875,"marginBottomIn":0.875,"marginInsideIn":0.875,)"
            R"("marginOutsideIn":0.625},"includePageNumbers":true,"pageNumberPosition":"bottom_center",)"
            R"("includeRunningHeaders":false,"includeTableOfContents":true}})");
}

TEST(ImportedNodes, ADropCapLetterJoinsItsParagraphAndTheStyleKeepsIt) {
  ImportedParagraph letter = para("T");
  // The size is what sets this one-letter paragraph apart, as the paragraph after it gives none.
  letter.runs[0].size = 96;
  ImportedParagraph rest = para("he night was cold.");
  // The letter has no alignment, so the justify expected below can come only from this paragraph:
  // the joined result keeps the alignment of the body text.
  rest.alignment = "both";
  auto book = assemble({letter, rest});
  const auto& nodes = chapter(book, 0).nodes;
  ASSERT_EQ(shape(nodes), (std::vector<std::string>{"p:The night was cold."}));
  EXPECT_EQ(std::get<model::Paragraph>(nodes[0]).alignment, model::TextAlignment::justify);
  ASSERT_TRUE(book.style_profiles[0].drop_cap);
  EXPECT_EQ(book.style_profiles[0].drop_cap->style, "dropped");
  // Without such a letter the profile stays as in the fixed design, with no drop cap at all.
  EXPECT_FALSE(assemble({para("Plain.")}).style_profiles[0].drop_cap);
}

TEST(ImportedNodes, NotesAreNumberedAcrossTheBookFootnotesAndEndnotesApart) {
  DocumentParts parts;
  ImportedParagraph blank = para("   ");
  ImportedParagraph first = para("  First");
  ImportedRun linked = run(" Second");
  linked.link_target = "https://example.org";
  linked.italic = true;
  // Three paragraphs become one run list: the blank one goes, "  First" loses its leading spaces,
  // and the linked run follows.
  parts.footnotes["1"] = {blank, first, para(std::vector<ImportedRun>{linked})};
  parts.footnotes["2"] = {para("Two.")};
  parts.footnotes["3"] = {para("Three.")};
  parts.endnotes["9"] = {para("An end"), para("note.")};
  // The references run 1, 2 in the first chapter and 3 in the second, so a chapter start doesn't
  // reset the count, while the endnote begins again at 1. The id "missing" has no note, and its
  // paragraph leaves no node behind.
  auto book = assemble(
      {para("One", "Heading1"), para({run("A"), footnote("1"), run(" b"), footnote("2")}),
       para("Two", "Heading1"), para(std::vector<ImportedRun>{footnote("3")}),
       para(std::vector<ImportedRun>{endnote("9")}), para(std::vector<ImportedRun>{footnote("missing")})},
      ChapterSplit::Automatic, parts);
  const auto& one = chapter(book, 0).nodes;
  ASSERT_EQ(shape(one), (std::vector<std::string>{"p:A1 b2", "foot:1", "foot:2"}));
  const auto& reference = std::get<model::Paragraph>(one[0]).runs[1];
  // The number in the text is only what is shown. The tie between reference and note is the node's
  // id, so both must be given the same one.
  EXPECT_EQ(reference.footnote_ref, std::get<model::FootnoteNode>(one[1]).id);
  // Blank note paragraphs are skipped, only the note's start loses its white space, links stay out.
  const auto& content = std::get<model::FootnoteNode>(one[1]).content;
  // The two spaces have different sources: one joins the paragraphs, the other is the leading
  // space of " Second", which is kept because it isn't at the note's start.
  EXPECT_EQ(text_of(content), "First  Second");
  EXPECT_FALSE(content.back().href);
  EXPECT_EQ(content.back().italic, true);
  // A paragraph holding only a reference is a paragraph with that reference.
  EXPECT_EQ(shape(chapter(book, 1).nodes), (std::vector<std::string>{"p:3", "foot:3", "p:1", "end:1"}));
  // An endnote holds one plain string where a footnote holds runs. Its paragraphs are joined with
  // a single space too.
  EXPECT_EQ(std::get<model::EndnoteNode>(chapter(book, 1).nodes[3]).content, "An end note.");
}

TEST(ImportedNodes, HeadingLevelsBySplit) {
  // The title is spread over two runs, so both a chapter title and a heading node have to put the
  // text together from all of them.
  ImportedParagraph marked = para({run("The "), run("Storm")}, "Heading2");
  marked.runs[1].italic = true;
  const std::vector<ImportedBlock> blocks = {para("One", "Heading1"),
                                             para("Text."),
                                             marked,
                                             para("Deeper", "Heading3"),
                                             para("Night", "SorvelSceneTitle"),
                                             para("More."),
                                             para("Two", "Heading1"),
                                             para("End.")};
  // The titles cover every chapter, but the node shapes cover just the first one.
  struct Case {
    ChapterSplit split;
    std::vector<std::string> titles;
    std::vector<std::string> first;
  };
  // A heading that opens a chapter becomes its title and leaves no node. The scene title style
  // counts as level two: it opens "Night" when splitting there, and otherwise gives a scene break
  // followed by an h2. When splitting at level two, "One" and "Text." stand before the first such
  // heading and so don't appear in the first chapter. With no split, every heading stays as a node
  // under the title "Chapter 1".
  const Case cases[] = {
      {ChapterSplit::Automatic,
       {"One", "Two"},
       {"p:Text.", "h2:The Storm", "h3:Deeper", "scene", "h2:Night", "p:More."}},
      {ChapterSplit::Heading2, {"The Storm", "Night"}, {"h3:Deeper"}},
      {ChapterSplit::Never,
       {"Chapter 1"},
       {"h1:One", "p:Text.", "h2:The Storm", "h3:Deeper", "scene", "h2:Night", "p:More.", "h1:Two",
        "p:End."}},
  };
  for (const auto& c : cases) {
    auto book = assemble(blocks, c.split);
    std::vector<std::string> titles;
    for (const auto& section : book.sections)
      if (const auto* ch = std::get_if<model::Chapter>(&section)) titles.push_back(ch->title);
    EXPECT_EQ(titles, c.titles) << static_cast<int>(c.split);
    EXPECT_EQ(shape(chapter(book, 0).nodes), c.first) << static_cast<int>(c.split);
  }
  // A heading keeps its runs and their marks.
  const auto book = assemble(blocks);
  // Node 1 is "h2:The Storm", since "p:Text." comes first and "One" went into the title.
  const auto& heading = std::get<model::Heading>(chapter(book, 0).nodes[1]);
  ASSERT_TRUE(heading.runs);
  EXPECT_EQ(heading.runs->at(1).italic, true);
}

TEST(ImportedNodes, ListsFollowTheirNumberingIds) {
  DocumentParts parts;
  // The format is found in two steps: numbering id to definition, then definition and level to
  // format. Id "1" leads to "a", whose level 0 is "decimal", giving a numbered list.
  parts.numbering.instances = {{"1", "a"}, {"2", "b"}, {"3", "c"}};
  parts.numbering.level_formats = {{{"a", 0}, "decimal"}, {{"b", 0}, "bullet"}, {{"c", 0}, "none"}};
  parts.footnotes["1"] = {para("Note.")};
  // The text is empty but the run list holds a reference, which is enough to keep the item. The
  // item with a lone space has nothing to keep and is dropped, so the bullet list counts 2 and not
  // 3.
  ImportedParagraph empty_with_note = item("", "2");
  empty_with_note.runs = {footnote("1")};
  auto book =
      assemble({item("One", "1"), item("Two", "1", 1), item("Red", "2"), empty_with_note, item(" ", "2"),
                para("Between."), item("Blue", "2"), item("None", "3"), item("Unknown", "7")},
               ChapterSplit::Automatic, parts);
  // A footnote node waits until its list is finished. "Between." ends the list, so "Blue" starts a
  // new one despite having id "2" again. "None" and "Unknown" both fall back to bullets but stay
  // apart because their ids differ.
  const auto& nodes = chapter(book, 0).nodes;
  EXPECT_EQ(shape(nodes),
            (std::vector<std::string>{"list:numbered:2", "list:bullet:2", "foot:1", "p:Between.",
                                      "list:bullet:1", "list:bullet:1", "list:bullet:1"}));
  // "Two" was given at level 1, yet it joins the same list at depth 0.
  for (const auto& i : std::get<model::ListBlock>(nodes[0]).items) EXPECT_EQ(i.depth, 0u);
}

TEST(ImportedNodes, TablesPicturesAndRunsAsTheyCame) {
  // An empty cell has neither text nor non-bold text, so it doesn't count as a non-bold cell.
  auto cell = [](std::string text, bool bold) {
    ImportedCell c;
    if (!text.empty()) c.texts.push_back(text);
    c.has_text = !text.empty();
    c.has_non_bold_text = c.has_text && !bold;
    return c;
  };
  ImportedTable bold_head;
  // The bold first row is expected as headers. The row without cells in the middle disappears,
  // leaving one body row.
  bold_head.rows = {ImportedTableRow{{cell("Name", true), cell("Age", true)}}, ImportedTableRow{},
                    ImportedTableRow{{cell("Ann", false), cell("4", false)}}};
  ImportedTable plain;
  // One non-bold cell beside a bold one: this row stays in the body and the headers remain empty.
  plain.rows = {ImportedTableRow{{cell("a", true), cell("b", false)}}};
  ImportedTable blank;
  // A table without any text yields no node, which is why three tables go in and two come out.
  blank.rows = {ImportedTableRow{{cell("", false)}}};

  DocumentParts parts;
  model::ImageAsset asset;
  asset.id = "asset-1";
  parts.pictures["rId7"] = asset;
  ImportedParagraph picture;
  // Only the first reference has an entry in parts.pictures. The other yields no node, so one
  // image comes out, with the one description as its alt text.
  picture.image_refs = {"rId7", "rIdGone"};
  picture.image_descriptions = {"A map"};
  ImportedParagraph captioned = para("Beside");
  captioned.image_refs = {"rId7"};
  ImportedParagraph black = para("  Indented, black");
  black.runs[0].color = "#000000";

  auto book = assemble({bold_head, plain, blank, picture, captioned, black}, ChapterSplit::Automatic, parts);
  const auto& nodes = chapter(book, 0).nodes;
  ASSERT_EQ(shape(nodes),
            (std::vector<std::string>{"table", "table", "img", "p:Beside", "img", "p:  Indented, black"}));
  const auto& head = std::get<model::TableBlock>(nodes[0]);
  EXPECT_EQ(head.headers, (std::vector<std::string>{"Name", "Age"}));
  EXPECT_EQ(head.rows, (std::vector<std::vector<std::string>>{{"Ann", "4"}}));
  EXPECT_TRUE(std::get<model::TableBlock>(nodes[1]).headers.empty());
  const auto& image = std::get<model::ImageNode>(nodes[2]);
  EXPECT_EQ(image.asset_id, "asset-1");
  EXPECT_EQ(image.alt_text, "A map");
  // A picture alone in its paragraph is marked as a block. The one beside text follows its
  // paragraph's node and gets no hint.
  EXPECT_EQ(image.placement_hint, "block");
  EXPECT_FALSE(std::get<model::ImageNode>(nodes[4]).placement_hint);
  EXPECT_EQ(std::get<model::Paragraph>(nodes[5]).runs[0].color, "#000000");
}

// "chapter:Title:number", "part:Title:number", "front:role", "back:role" for each section.
std::vector<std::string> outline(const model::Book& book) {
  std::vector<std::string> out;
  for (const auto& section : book.sections) {
    if (const auto* c = std::get_if<model::Chapter>(&section))
      out.push_back("chapter:" + c->title + ":" + (c->chapter_number ? std::to_string(*c->chapter_number) : "-"));
    else if (const auto* p = std::get_if<model::Part>(&section))
      out.push_back("part:" + p->title + ":" + std::to_string(p->part_number.value_or(0)));
    else if (const auto* f = std::get_if<model::FrontMatterBlock>(&section)) out.push_back("front:" + f->role);
    else if (const auto* b = std::get_if<model::BackMatterBlock>(&section)) out.push_back("back:" + b->role);
  }
  return out;
}

TEST(ImportedSections, HeadingsPartsFrontAndBackMatter) {
  struct Case {
    const char* what;
    std::vector<ImportedBlock> blocks;
    std::vector<std::string> outline;
  };
  // No heading style is set, so the page break is all that lets this line open a chapter.
  ImportedParagraph broken = para("The Crossing");
  broken.page_break_before = true;
  const Case cases[] = {
      {"one first-level heading, then division lines",
       {para("Prologue", "Heading1"), para("Dawn."), para("Chapter 1"), para("Noon."), para("Chapter 2"), para("Dusk.")},
       {"chapter:Prologue:-", "chapter:Chapter 1:1", "chapter:Chapter 2:2"}},
      {"a part straight before text opens an untitled chapter",
       {para("Part One", "Heading1"), para("Text.")},
       {"part:Part One:1", "chapter::-"}},
      {"back matter stays last, and content after it goes into it",
       {para("For my mother."), para("One", "Heading1"), para("A."), para("About the Author", "Heading1"),
        para("She writes."), para("Two", "Heading1"), para("B.")},
       {"front:dedication", "chapter:One:1", "chapter:Two:2", "back:about_the_author"}},
      {"a front-matter heading keeps its page; a page break opens a titled chapter",
       {para("Copyright", "Heading1"), para("All mine."), para("Chapter 1"), para("Water."), broken, para("Sand.")},
       {"front:copyright", "chapter:Chapter 1:1", "chapter:The Crossing:2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(outline(assemble(c.blocks)), c.outline) << c.what;
}

TEST(ImportedSections, AuthorFromTheCopyrightLineAndATallCover) {
  DocumentParts parts;
  model::ImageAsset tall;
  tall.id = "tall";
  // The picture is taller than wide, 2560 to 1600, and stands alone at the very start, ahead of
  // any text.
  tall.width_px = 1600;
  tall.height_px = 2560;
  parts.pictures["rId1"] = tall;
  ImportedParagraph cover;
  cover.image_refs = {"rId1"};
  auto book = assemble({cover, para("\xC2\xA9 2021, Author Name"), para("One", "Heading1"), para("Text.")},
                       ChapterSplit::Automatic, parts);
  EXPECT_EQ(book.metadata.author_name, ", Author Name");
  EXPECT_EQ(book.metadata.cover_image_asset_id, "tall");
  EXPECT_EQ(book.style_profiles[0].heading_rules.size(), 3u);
  // The word in place of the sign gives no author, even with the same year and name.
  EXPECT_TRUE(assemble({para("Copyright 2021 Author Name")}).metadata.author_name.empty());
}

TEST(ImportedText, NonEmptyTrimmedKeepsTheInnerSpaceAndDropsBlankText) {
  // Blank text must come back as an empty optional. A filled optional holding "" would not compare
  // equal to std::nullopt, so callers can tell by the optional alone.
  EXPECT_EQ(non_empty_trimmed(" \t \t "), std::nullopt);
  EXPECT_EQ(non_empty_trimmed(""), std::nullopt);
  EXPECT_EQ(non_empty_trimmed("  two words \t"), "two words");
}

}  // namespace
}  // namespace sorvel::importers
