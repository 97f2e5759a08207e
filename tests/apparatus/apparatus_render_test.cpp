// The apparatus rendered into an export copy of a book: inline markup, citation runs in the note
// style and the parenthetical styles, the bibliography's choice and order, the index's locators,
// ranges, cross-references and order, and the back-matter sections an exporter receives.
#include "src/domain/apparatus/apparatus_render.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "src/domain/apparatus/inline_markup.hpp"
#include "src/domain/apparatus/node_runs.hpp"

namespace sorvel::domain::apparatus {
namespace {

// Citation and index mark stay unset unless given, and the other fields keep their defaults. An
// assertion on bold, superscript or footnote_ref therefore sees only what the code under test has
// set.
model::TextRun run(std::string text, std::optional<std::string> citation = {},
                   std::optional<std::string> mark = {}) {
  model::TextRun r;
  r.text = std::move(text);
  r.citation_ref = std::move(citation);
  r.index_ref = std::move(mark);
  return r;
}

// Puts all the runs into one paragraph, so a test reaches them through nodes[0] of the chapter.
// The id is copied rather than moved because the title and the paragraph id are built from it
// afterwards: "one" gives "Chapter one" and "one-p".
model::Section chapter(std::string id, std::vector<model::TextRun> runs) {
  model::Chapter c;
  c.id = id;
  c.title = "Chapter " + id;
  model::Paragraph p;
  p.id = id + "-p";
  p.runs = std::move(runs);
  c.nodes.emplace_back(std::move(p));
  return c;
}

// The fixed year 2001 turns up in the expected citation texts, such as "(Smith, 2001, p. 12)".
// Without a family name the source has no author at all, which makes the bibliography test sort it
// by its title.
model::Source source(std::string id, std::string title, std::optional<std::string> family = {}) {
  model::Source s;
  s.id = std::move(id);
  s.title = std::move(title);
  s.publisher = "Harbour Press";
  s.issued_year = 2001;
  if (family) s.authors.push_back({family, std::string("Ann"), std::nullopt});
  return s;
}

model::IndexMark mark(std::string id, std::string entry, std::optional<std::string> sub = {}) {
  model::IndexMark m;
  m.id = std::move(id);
  m.entry = std::move(entry);
  m.subentry = std::move(sub);
  return m;
}

const references::CitationTerms& english() { return references::localized_citation_terms("en"); }

TEST(InlineMarkup, SwitchesAndLiteralBraces) {
  using R = std::vector<MarkupRun>;
  // The flags of an expected MarkupRun are bold first, then italic. The unmarked ", " between two
  // switched spans comes out as a run of its own.
  EXPECT_EQ(parse_inline_markup("{i}Title{/i}, {b}12{/b}"),
            (R{{"Title", false, true}, {", ", false, false}, {"12", true, false}}));
  // A brace group that is not a known switch is ordinary text and does not split the run around
  // it.
  EXPECT_EQ(parse_inline_markup("a {x} b"), (R{{"a {x} b", false, false}}));
  // A switch with no text after it yields no run, rather than a run with empty text.
  EXPECT_TRUE(parse_inline_markup("{i}").empty());
  EXPECT_TRUE(parse_inline_markup("").empty());
  // A closing switch with nothing open is still consumed: it neither prints nor changes the style.
  EXPECT_EQ(parse_inline_markup("{/i}x"), (R{{"x", false, false}}));
  // A tag cut off by the end of the string is kept literally, so typed text that ends in a brace
  // is not lost.
  EXPECT_EQ(parse_inline_markup("x{"), (R{{"x{", false, false}}));
  EXPECT_EQ(parse_inline_markup("x{b"), (R{{"x{b", false, false}}));
  // The switches do not count: two starts and one end leave italic off.
  EXPECT_EQ(parse_inline_markup("{i}{i}a{/i}b"), (R{{"a", false, true}, {"b", false, false}}));
  // Stripping follows the same rule as parsing: known switches vanish and the unknown {q} stays.
  EXPECT_EQ(strip_inline_markup("{i}Tide{/i} {q}"), "Tide {q}");
  auto runs = text_runs_from_markup("{b}12{/b}");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].bold, true);
  // Italic must be unset here, not false: the optional tells "no mark given" apart from
  // "explicitly not italic".
  EXPECT_FALSE(runs[0].italic.has_value());
}

TEST(InlineMarkup, EachSpanBecomesARunWithOnlyItsOwnMarksSet) {
  const auto runs = spans_to_text_runs({{"Both", true, true}, {", ", false, false}, {"slant", false, true}});
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "Both");
  EXPECT_EQ(runs[0].bold, true);
  EXPECT_EQ(runs[0].italic, true);
  model::TextRun plain;
  plain.text = ", ";
  // The whole run is compared with one that has only its text set, so a mark stored as false
  // instead of left empty would fail here too.
  EXPECT_EQ(runs[1], plain) << "an unmarked span sets no mark at all";
  EXPECT_FALSE(runs[2].bold.has_value());
  EXPECT_EQ(runs[2].italic, true);
}

TEST(RenderApparatus, NoteStyleNumbersThroughTheBookAndAppendsNotes) {
  model::ApparatusFile a;
  a.sources = {source("s1", "Tides", "Smith")};
  // The first citation has a record and a source; the second points to a source id that is not in
  // the list, so it cannot be rendered.
  a.citations = {{"c1", "s1", "12", {}, {}, {}, false}, {"c9", "missing", {}, {}, {}, {}, false}};
  // The part between the chapters holds no text. It shows that the numbering passes over it, and
  // it puts the second chapter at index 2.
  std::vector<model::Section> sections = {
      chapter("one", {run("x", "c1"), run("y", "c9"), run("i", {}, "m1")}),
      model::Part{"p", "Part", {}, {}, {}}, chapter("two", {run("z", "c1")})};
  auto with_footnote = run("w", "c1");
  // This run cites c1 as well, but it already has a footnote reference, which must not be
  // overwritten by a citation note.
  with_footnote.footnote_ref = "own";
  std::get<model::Paragraph>(std::get<model::Chapter>(sections[2]).nodes[0]).runs.push_back(with_footnote);
  ApparatusRenderState state;
  render_apparatus(sections, a, state, english());

  const auto& first = std::get<model::Chapter>(sections[0]);
  const auto& runs = std::get<model::Paragraph>(first.nodes[0]).runs;
  // The typed text "x" is replaced by the note number. The style is left at its default here, and
  // that default is the note style.
  EXPECT_EQ(runs[0].text, "1");
  EXPECT_EQ(runs[0].superscript, true);
  EXPECT_EQ(runs[0].footnote_ref, "cite-c1");
  EXPECT_EQ(runs[1].text, "y") << "a citation whose source is gone keeps its text";
  // The paragraph plus one note. Of the three runs only the first gets a note: the second has no
  // source and the third carries just an index mark.
  ASSERT_EQ(first.nodes.size(), 2u);
  const auto& note = std::get<model::FootnoteNode>(first.nodes[1]);
  EXPECT_EQ(note.id, "cite-c1");
  EXPECT_EQ(note.marker, "1");
  EXPECT_FALSE(note.content.empty());

  const auto& second = std::get<model::Chapter>(sections[2]);
  const auto& second_runs = std::get<model::Paragraph>(second.nodes[0]).runs;
  // The same citation gets a fresh number at its second place instead of reusing 1. The number is
  // 2 and not 3 because the citation without a source used none up.
  EXPECT_EQ(second_runs[0].text, "2") << "the counter runs through the whole book";
  EXPECT_EQ(second_runs[1].text, "w") << "a run that already carries a footnote is left alone";
  // The state outlives the single section, which is how the count carries on from chapter to
  // chapter. Four runs carry a citation, but only two of them took a number.
  EXPECT_EQ(state.note_counter, 2u);
  EXPECT_TRUE(state.cited_in_text);
  // Each occurrence pairs the mark's id with the id of the section it was found in. Link targets
  // and ordinal labels are built from lists of this shape.
  EXPECT_EQ(state.index_occurrences, (std::vector<std::pair<std::string, std::string>>{{"m1", "one"}}));
}

TEST(RenderApparatus, ARedactedStoryDocumentKeepsItsCitationAsTyped) {
  model::ApparatusFile a;
  a.sources = {source("s1", "Tides", "Smith")};
  a.citations = {{"c1", "s1", {}, {}, {}, {}, false}};
  model::Chapter c;
  c.id = "one";
  model::StoryDocumentBlock open_document;
  open_document.id = "d1";
  open_document.runs = {run("x", "c1")};
  model::StoryDocumentBlock redacted = open_document;
  redacted.id = "d2";
  // One default-built range is enough: having any redacted range makes the document count as
  // redacted, whatever the range covers.
  redacted.redacted_ranges.emplace_back();
  c.nodes = {open_document, redacted};
  std::vector<model::Section> sections = {c};
  ApparatusRenderState state;
  render_apparatus(sections, a, state, english());
  const auto& nodes = std::get<model::Chapter>(sections[0]).nodes;
  EXPECT_EQ(std::get<model::StoryDocumentBlock>(nodes[0]).runs[0].text, "1");
  EXPECT_EQ(std::get<model::StoryDocumentBlock>(nodes[1]).runs[0].text, "x");
  // The skipped citation must not use up a number, or the next note in the book would leave a gap.
  EXPECT_EQ(state.note_counter, 1u);
  EXPECT_EQ(nodes.size(), 3u) << "one note, for the document without redactions";
}

// The one list of a block's runs that note numbering and this pass both walk: a list's items in
// order; nothing from a redacted document, a heading, a verse, a table or a footnote.
TEST(NodeTextRuns, ListedKindsGiveTheirRunsInOrderAndTheRestNone) {
  model::ListBlock list;
  list.items.resize(2);
  list.items[0].runs = {run("a"), run("b")};
  list.items[1].runs = {run("c")};
  // The runs come back as pointers, so the node is a named variable that lives on while they are
  // read.
  model::ContentNode listed{list};
  std::string seen;
  for (const model::TextRun* r : node_text_runs(listed)) seen += r->text;
  EXPECT_EQ(seen, "abc");

  model::StoryDocumentBlock open_document;
  // The same document is tried with and without a redaction, so the redacted range alone accounts
  // for the different result.
  open_document.runs = {run("d")};
  model::StoryDocumentBlock redacted = open_document;
  redacted.redacted_ranges.emplace_back();
  model::Heading heading;
  heading.runs = std::vector<model::TextRun>{run("h")};
  model::FootnoteNode footnote;
  footnote.content = {run("f")};
  model::TableBlock table;
  model::VerseBlock verse;
  verse.lines = {"v"};
  model::ContentNode open_node{open_document};
  EXPECT_EQ(node_text_runs(open_node).size(), 1u);
  // The redacted document, the heading and the footnote do hold runs. Their empty result therefore
  // comes from the kind of node or the redaction, not from a lack of text.
  for (model::ContentNode none : std::vector<model::ContentNode>{redacted, heading, footnote, table, verse})
    EXPECT_TRUE(node_text_runs(none).empty());
}

TEST(RenderApparatus, ParentheticalStylesReplaceTheTextAndAddNoNotes) {
  model::ApparatusFile a;
  a.style = model::CitationStyle::Apa;
  a.sources = {source("s1", "Tides", "Smith")};
  a.citations = {{"c1", "s1", "12", {}, {}, {}, false}};
  std::vector<model::Section> sections = {chapter("one", {run("x", "c1")})};
  ApparatusRenderState state;
  render_apparatus(sections, a, state, english());
  const auto& c = std::get<model::Chapter>(sections[0]);
  // The paragraph is still the only node: a parenthetical citation goes into the text itself and
  // needs no note at the end of the chapter.
  EXPECT_EQ(c.nodes.size(), 1u);
  EXPECT_EQ(std::get<model::Paragraph>(c.nodes[0]).runs[0].text, "(Smith, 2001, p. 12)");
}

// A citation put right after a word ("miss" then the cursor) would print glued to it, whatever
// the run held when it was inserted; after a space, a bracket or a dash it stands as it is.
TEST(RenderApparatus, AParentheticalCitationNeverPrintsGluedToTheWordBeforeIt) {
  model::ApparatusFile a;
  a.style = model::CitationStyle::ChicagoAuthorDate;
  a.sources = {source("s1", "Tides", "Brandt")};
  a.citations = {{"c1", "s1", "103", {}, {}, {}, false}};
  // Each pair is the text before the citation and the citation as it should print. The added space
  // becomes part of the citation's own run, so the run before it is not touched. A no-break space
  // counts as a space, so no second one is added.
  for (const auto& [before, expected] :
       std::vector<std::pair<std::string, std::string>>{{"the counts miss", " (Brandt 2001, 103)"},
                                                        {"the counts miss ", "(Brandt 2001, 103)"},
                                                        {"as shown (", "(Brandt 2001, 103)"},
                                                        {"the counts miss\u00a0", "(Brandt 2001, 103)"},
                                                        {"", "(Brandt 2001, 103)"}}) {
    std::vector<model::Section> sections = {
        chapter("one", {run(before), run("Johannes Brandt, Tides", "c1")})};
    // The empty case drops the preceding run altogether, so the citation opens the paragraph and
    // there is no word to separate it from.
    if (before.empty()) sections = {chapter("one", {run("Johannes Brandt, Tides", "c1")})};
    ApparatusRenderState state;
    render_apparatus(sections, a, state, english());
    const auto& runs = std::get<model::Paragraph>(std::get<model::Chapter>(sections[0]).nodes[0]).runs;
    // The citation is the last run in both chapter shapes, so back() finds it with or without a
    // run before it.
    EXPECT_EQ(runs.back().text, expected) << before;
  }
}

TEST(Bibliography, CitedSourcesOnceInSortOrder) {
  model::ApparatusFile a;
  a.style = model::CitationStyle::Apa;
  // Source b stands before a and is cited both earlier and twice. The expected order thus shows
  // that equal sort keys are settled by source id, not by list or citation order, and that a
  // repeated citation adds no second entry.
  a.sources = {source("z", "The Zebra"), source("u", "Uncited"), source("b", "Apple"),
               source("v", "Art", "van Gogh"), source("a", "Apple")};
  a.citations = {{"1", "z", {}, {}, {}, {}, false},
                 {"2", "b", {}, {}, {}, {}, false},
                 {"3", "b", {}, {}, {}, {}, false},
                 {"4", "v", {}, {}, {}, {}, false},
                 {"5", "a", {}, {}, {}, {}, false}};
  std::vector<std::string> order;
  for (const auto& e : build_bibliography_entries(a, english())) order.push_back(e.source_id);
  // 'apple' (ids a, b), 'van gogh', 'zebra' (the article dropped); the uncited source is left out.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "v", "z"}));
  auto paragraphs = bibliography_paragraphs(build_bibliography_entries(a, english()));
  EXPECT_EQ(std::get<model::Paragraph>(paragraphs[0]).id, "bib-a");

  // Two cited records that share an id are two sources, each listed.
  a.sources.push_back(source("z", "Aardvark"));
  // Citation "1" names id z, which now matches two records, so the four entries become five.
  // Joining them by id would silently drop one, and "Aardvark" has to come first because it sorts
  // before "apple".
  std::vector<std::string> titles;
  for (const auto& e : build_bibliography_entries(a, english())) titles.push_back(e.text);
  ASSERT_EQ(titles.size(), 5u);
  EXPECT_NE(titles.front().find("Aardvark"), std::string::npos) << titles.front();
}

TEST(IndexEntries, LocatorsMergeSortAndShowRanges) {
  model::ApparatusFile a;
  // This mark shares page 12 with m1. The two must merge into one locator, and it is enough that
  // one of them is principal for the page to be set in bold.
  auto principal = mark("m2", "Rome");
  principal.principal = true;
  // The range runs from r1 to r2, and r2 is a mark in the list too. Its page 108 must appear as
  // the end of the range and not again as a locator of its own.
  auto range = mark("r1", "Tiber");
  range.range_end_id = "r2";
  auto see = mark("s1", "Latium");
  see.see = "Rome";
  // The target is named twice to show that a repeated cross-reference prints once.
  auto see_also = mark("s2", "Rome");
  see_also.see_also = {"Tiber", "Tiber"};
  a.index_marks = {mark("m1", "Rome"),
                   principal,
                   mark("m3", "Rome"),
                   mark("m4", "Rome"),
                   range,
                   mark("r2", "Tiber"),
                   mark("e1", "Rome", "empire"),
                   mark("lower", "rome"),
                   see,
                   mark("s3", "Latium"),
                   see_also,
                   mark("nolabel", "Ostia")};
  // Labels are looked up by mark id. "nolabel" has none, and with no cross-reference either, its
  // term Ostia gets no entry. The marks s1 and s2 have no label but still count through their see
  // and see-also texts.
  PageLabelMap labels = {{"m1", "12"},  {"m2", "12"}, {"m3", "xii"},  {"m4", "A-1"}, {"r1", "101"},
                         {"r2", "108"}, {"e1", "3"},  {"lower", "4"}, {"s3", "9"}};
  auto entries = build_index_entries(a, labels, {});
  std::vector<std::string> terms;
  for (const auto& e : entries) terms.push_back(e.term + (e.subentry ? "/" + *e.subentry : ""));
  // Terms that differ only in case stay separate entries, and a sub-entry follows its own term:
  // "Rome/empire" comes before "rome".
  EXPECT_EQ(terms, (std::vector<std::string>{"Latium", "Rome", "Rome/empire", "rome", "Tiber"}));
  EXPECT_TRUE(entries[0].locators.empty()) << "a see text suppresses the entry's pages";
  EXPECT_EQ(index_cross_reference_text(entries[0]), "{i}See{/i} Rome");
  // With no page order given, the labels decide: roman numerals first, then plain numbers, then
  // prefixed labels such as "A-1".
  EXPECT_EQ(entries[1].locators, (std::vector<std::string>{"xii", "{b}12{/b}", "A-1"}));
  // The ids run parallel to the locators, one for each, so a locator can be linked to its mark.
  // The merged page 12 keeps m1, the first mark in the list, although m2 supplied the bold.
  EXPECT_EQ(entries[1].mark_ids, (std::vector<std::string>{"m3", "m1", "m4"}));
  EXPECT_EQ(index_cross_reference_text(entries[1]), "{i}See also{/i} Tiber");
  EXPECT_EQ(entries[4].locators, (std::vector<std::string>{"101\u20138"}));

  a.index_settings.collapse_ranges = false;
  EXPECT_EQ(build_index_entries(a, labels, {})[4].locators, (std::vector<std::string>{"101\u2013108"}));
  // Page order decides before the label.
  PageOrderMap order = {{"m3", 5}, {"m1", 1}, {"m4", 2}};
  // The order map is also keyed by mark id: positions 1, 2 and 5 put m1 first, then m4, then m3.
  // Here "xii" comes last, though by its label alone it came first.
  EXPECT_EQ(build_index_entries(a, labels, order)[1].locators,
            (std::vector<std::string>{"{b}12{/b}", "A-1", "xii"}));
}

TEST(IndexEntries, ShortenedRanges) {
  // In each case the first pair is the start and end label, and the expected text is the first
  // string of the second pair. A start below 100, or one that is a multiple of 100, keeps the full
  // end number. After 101 to 109 within a hundred only the changed digits stay (1103 to 1104 gives
  // 4), otherwise at least two (321 to 328 gives 28). Ends of a different length, and roman
  // numerals, are never shortened.
  const std::pair<const char*, const char*> cases[][2] = {
      {{"101", "108"}, {"101\u20138", ""}},
      {{"321", "328"}, {"321\u201328", ""}},
      {{"498", "532"}, {"498\u2013532", ""}},
      {{"1087", "1089"}, {"1087\u201389", ""}},
      {{"1103", "1104"}, {"1103\u20134", ""}},
      {{"11564", "11615"}, {"11564\u2013615", ""}},
      {{"12991", "13001"}, {"12991\u20133001", ""}},
      {{"100", "104"}, {"100\u2013104", ""}},
      {{"71", "72"}, {"71\u201372", ""}},
      {{"998", "1002"}, {"998\u20131002", ""}},
      {{"xii", "xiv"}, {"xii\u2013xiv", ""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page_range_text(c[0].first, c[0].second, true), c[1].first) << c[0].first;
}

TEST(IndexSection, LettersParagraphsAndLinksForPagelessFormats) {
  // Leading spaces are skipped, and the accented letter keeps its accent and so forms a heading of
  // its own.
  EXPECT_EQ(index_letter_for_term("  émile"), "\u00c9");
  // Upper-casing the sharp s gives two letters, so a heading is not always a single character.
  EXPECT_EQ(index_letter_for_term("\u00dfe"), "SS");
  EXPECT_EQ(index_letter_for_term("1848"), "#");
  EXPECT_EQ(index_letter_for_term("--"), "#");
  {
    // A Turkish user's default locale must not turn "istanbul" into "İ".
    UErrorCode status = U_ZERO_ERROR;
    // The default locale belongs to the whole process, so it is saved and put back for the tests
    // that follow. The check in between is an EXPECT because a failing ASSERT would leave the
    // function before the locale is restored.
    const icu::Locale before = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    EXPECT_EQ(index_letter_for_term("istanbul"), "I");
    icu::Locale::setDefault(before, status);
  }

  model::Book book;
  book.sections = {chapter("one", {run("Rome", {}, "m1")}), chapter("two", {run("Rome again", {}, "m2")})};
  model::ApparatusFile a;
  auto sub = mark("m2", "Rome", "empire");
  a.index_marks = {mark("m1", "Rome"), sub};
  const model::Book before = book;
  // Without page maps the index is built for a format that has no pages: its locators are the
  // marks' ordinal places in the book, linked to their anchors.
  const std::optional<model::Book> rendered = append_apparatus_back_matter(book, a, std::nullopt);
  EXPECT_EQ(book, before) << "the book handed in is left as it is";
  ASSERT_TRUE(rendered);
  ASSERT_EQ(rendered->sections.size(), 3u) << "no bibliography without cited sources, an index for the marks";
  const auto& index = std::get<model::BackMatterBlock>(rendered->sections[2]);
  EXPECT_EQ(index.id, kIndexSectionId);
  EXPECT_EQ(index.role, "index");
  EXPECT_EQ(index.title, "Index");
  // The letter heading, the term and its sub-entry, in that order.
  ASSERT_EQ(index.nodes.size(), 3u);
  EXPECT_EQ(std::get<model::Heading>(index.nodes[0]).id, "index-letter-R");
  const auto& rome = std::get<model::Paragraph>(index.nodes[1]);
  EXPECT_EQ(rome.id, "index-0");
  // The three runs are the term, the separator and the locator, which is why the locator is read
  // at position 2.
  ASSERT_EQ(rome.runs.size(), 3u);
  EXPECT_EQ(rome.runs[2].text, "1");
  // The link joins the id of the section that holds the mark with the mark's own id. It works only
  // if the exporter names its files and anchors in the same way.
  EXPECT_EQ(rome.runs[2].href, "section_one.xhtml#idx-m1");
  const auto& empire = std::get<model::Paragraph>(index.nodes[2]);
  // A sub-entry is indented by an em space in its text, not by a paragraph setting.
  EXPECT_EQ(empire.runs[0].text, "\u2003empire");
  EXPECT_EQ(empire.runs[2].text, "2");

  // Print: the locators are the page labels handed in, and carry no link.
  IndexMarkPageMaps pages;
  pages.labels = {{"m1", "xii"}, {"m2", "7"}};
  // The page number of m1 is 12 but its label is "xii", so the check below can tell which of the
  // two is printed.
  pages.page_numbers = {{"m1", 12}, {"m2", 19}};
  const std::optional<model::Book> printed = append_apparatus_back_matter(book, a, pages);
  ASSERT_TRUE(printed);
  const auto& print_index = std::get<model::BackMatterBlock>(printed->sections[2]);
  const auto& print_rome = std::get<model::Paragraph>(print_index.nodes[1]);
  ASSERT_EQ(print_rome.runs.size(), 3u);
  EXPECT_EQ(print_rome.runs[2].text, "xii");
  EXPECT_EQ(print_rome.runs[2].href, std::nullopt);
  EXPECT_EQ(std::get<model::Paragraph>(print_index.nodes[2]).runs[2].text, "7");
}

TEST(IndexSection, NothingIsAddedToABookWithoutApparatus) {
  model::Book book;
  // The second run refers to a citation and a mark that have no records in the apparatus.
  // References in the text alone do not bring about a bibliography or an index.
  book.sections = {chapter("one", {run("plain"), run("cited and marked", "c", "m1")})};
  // An empty optional tells the caller that nothing was added, so the book it already has can be
  // used unchanged.
  EXPECT_EQ(append_apparatus_back_matter(book, model::ApparatusFile{}, std::nullopt), std::nullopt);
  model::ApparatusFile uncited;
  uncited.sources = {source("s", "Alone")};
  EXPECT_EQ(append_apparatus_back_matter(book, uncited, std::nullopt), std::nullopt);
  // Handing in page maps, even empty ones, does not by itself call for an index.
  EXPECT_EQ(append_apparatus_back_matter(book, uncited, IndexMarkPageMaps{}), std::nullopt);
}

TEST(IndexSection, BibliographyTitleFollowsTheStyle) {
  model::Book book;
  book.sections = {chapter("one", {run("x", "c")})};
  model::ApparatusFile a;
  a.style = model::CitationStyle::Mla;
  a.sources = {source("s", "Tides", "Smith")};
  a.citations = {{"c", "s", {}, {}, {}, {}, false}};
  const std::optional<model::Book> rendered = append_apparatus_back_matter(book, a, std::nullopt);
  ASSERT_TRUE(rendered);
  // The chapter and the bibliography: with no index marks there is no index section after it.
  ASSERT_EQ(rendered->sections.size(), 2u);
  const auto& bib = std::get<model::BackMatterBlock>(rendered->sections[1]);
  EXPECT_EQ(bib.id, kBibliographySectionId);
  EXPECT_EQ(bib.role, "bibliography");
  EXPECT_EQ(bib.title, "Works Cited");
  // The cited set comes from the citation records: a text that cites nothing still gets it.
  model::Book uncited;
  uncited.sections = {chapter("one", {run("plain")})};
  const std::optional<model::Book> listed = append_apparatus_back_matter(uncited, a, IndexMarkPageMaps{});
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->sections.size(), 2u);
  EXPECT_EQ(std::get<model::BackMatterBlock>(listed->sections[1]).id, kBibliographySectionId);
}

// A sub-entry marked without its main term gets the term's line above it, or it would read as a
// term of its own.
TEST(IndexSection, ASubEntryStandsUnderItsTermEvenWhenTheTermHasNoMarkOfItsOwn) {
  const auto entry = [](std::string term, std::optional<std::string> sub = std::nullopt) {
    return ApparatusIndexEntry{std::move(term), {"4"}, {}, {"m"}, std::move(sub), {}};
  };
  model::IndexSettings settings;
  // With headings off, index_nodes returns paragraphs only, which the std::get below relies on: it
  // would throw on a heading.
  settings.letter_headings = false;
  std::vector<std::string> lines;
  for (const auto& node : index_nodes(
           {entry("Elsinore", "toll station"), entry("Elsinore", "castle"), entry("Sound")}, settings, {})) {
    std::string line;
    for (const auto& run : std::get<model::Paragraph>(node).runs) line += run.text;
    lines.push_back(line);
  }
  // The line for "Elsinore" is added once for both sub-entries and has no locator. The sub-entries
  // stay in the order handed in, "toll station" before "castle", so index_nodes does not sort: its
  // caller must pass sorted entries.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Elsinore", "\u2003toll station, 4", "\u2003castle, 4", "Sound, 4"}));
}

TEST(IndexMarkLinkTargets, EachMarkLinksToItsSectionAnchorAndTheLastPlaceWins) {
  // An entry that is already in the map must survive the call, since new targets are added to it
  // rather than replacing it.
  std::unordered_map<std::string, std::string> targets{{"kept", "section_a.xhtml#idx-kept"}};
  index_mark_link_targets({}, targets);
  EXPECT_EQ(targets.size(), 1u) << "an empty list changes nothing";
  index_mark_link_targets({{"7f3", "ch-2"}, {"twice", "ch-1"}, {"twice", "ch-3"}}, targets);
  const std::unordered_map<std::string, std::string> expected{{"kept", "section_a.xhtml#idx-kept"},
                                                              {"7f3", "section_ch-2.xhtml#idx-7f3"},
                                                              {"twice", "section_ch-3.xhtml#idx-twice"}};
  EXPECT_EQ(targets, expected);
}

TEST(IndexOrdinalLabels, EachMarkNumberedByItsPlaceAndTheLastPlaceWins) {
  EXPECT_TRUE(index_ordinal_labels({}).empty());
  // The label is the one-based position in the list. "twice" stands at 2 and 4 and keeps 4, while
  // "b" stays 3: the number 2 is simply not used, and the labels are not closed up.
  const PageLabelMap expected{{"a", "1"}, {"twice", "4"}, {"b", "3"}};
  EXPECT_EQ(index_ordinal_labels({{"a", "ch-1"}, {"twice", "ch-1"}, {"b", "ch-2"}, {"twice", "ch-3"}}),
            expected);
}

TEST(IndexSection, LetterHeadingsGroupByTheMainTermsLetter) {
  const auto entry = [](std::string term, std::optional<std::string> sub = std::nullopt) {
    return ApparatusIndexEntry{std::move(term), {}, {}, {}, std::move(sub), {}};
  };
  // The list is already in its expected order, and a heading is put in wherever the letter
  // changes. "a" and "A" share one letter, the sub-entry goes by its main term "ap", and "...1848"
  // falls under "#".
  const std::vector<ApparatusIndexEntry> entries = {entry("a"),         entry("A"),       entry("ap"),
                                                    entry("ap", "bis"), entry("...1848"), entry("\u00dfe")};
  model::IndexSettings settings;
  const std::vector<model::ContentNode> nodes = index_nodes(entries, settings, {});
  std::vector<std::string> ids;
  // Headings and paragraphs are mixed here, so the id is read through a visitor that accepts
  // either kind.
  for (const auto& node : nodes)
    ids.push_back(std::visit([](const auto& n) { return std::string(n.id); }, node));
  EXPECT_EQ(ids, (std::vector<std::string>{"index-letter-A", "index-0", "index-1", "index-2", "index-3",
                                           "index-letter-#", "index-4", "index-letter-SS", "index-5"}));
  // An entry with no locator and no cross-reference is its term alone.
  const auto& lone = std::get<model::Paragraph>(nodes[1]);
  // A single run means that no separator is left dangling after a term that has nothing to follow
  // it.
  ASSERT_EQ(lone.runs.size(), 1u);
  EXPECT_EQ(lone.runs[0].text, "a");

  settings.letter_headings = false;
  std::vector<std::string> plain;
  for (const auto& node : index_nodes(entries, settings, {}))
    plain.push_back(std::get<model::Paragraph>(node).id);
  // The paragraph ids are the same as with headings, because they count entries and not nodes.
  EXPECT_EQ(plain,
            (std::vector<std::string>{"index-0", "index-1", "index-2", "index-3", "index-4", "index-5"}));
}

}  // namespace
}  // namespace sorvel::domain::apparatus
