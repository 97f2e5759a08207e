// Re-import's chapter pairing, its comparison of a changed chapter, and the author's decisions
// applied to a book.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/import/reimport/chapter_review.hpp"
#include "src/import/reimport/reimport_basis.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "tests/persistence/temp_folder.hpp"
#include "tests/support/icu_default_locale.hpp"
#include "tests/support/picture_bytes.hpp"

namespace sorvel::importers {
namespace {

model::ContentNode paragraph(const std::string& text, const std::string& id = "p") {
  model::Paragraph p;
  p.id = id;
  p.runs.push_back(model::TextRun{.text = text});
  return p;
}

model::Chapter chapter(const std::string& id, const std::string& title, std::vector<std::string> texts = {},
                       std::optional<std::uint32_t> number = std::nullopt) {
  model::Chapter c;
  c.id = id;
  c.title = title;
  c.chapter_number = number;
  for (const auto& text : texts)
    c.nodes.push_back(paragraph(text, id + "-" + std::to_string(c.nodes.size())));
  return c;
}

std::vector<std::optional<std::size_t>> pairs(std::vector<model::Chapter> saved,
                                              std::vector<model::Chapter> incoming) {
  return match_chapters(saved, incoming);
}

TEST(ReimportMatching, PairsByTitleThenCaseThenNumber) {
  using P = std::vector<std::optional<std::size_t>>;
  // Moved chapters keep their pairs.
  EXPECT_EQ(pairs({chapter("a", "One"), chapter("b", "Two")}, {chapter("x", "Two"), chapter("y", "One")}),
            (P{1, 0}));
  // Case and surrounding spaces (a no-break space too) do not hide a title.
  EXPECT_EQ(pairs({chapter("a", "Chapter One")}, {chapter("x", "\u00a0 chapter one ")}), (P{0}));
  // A retitled chapter pairs by its number, unless a title took that chapter first.
  EXPECT_EQ(pairs({chapter("a", "Old", {}, 2)}, {chapter("x", "New", {}, 1), chapter("y", "Newer", {}, 2)}),
            (P{1}));
  EXPECT_EQ(pairs({chapter("a", "Later", {}, 2), chapter("b", "Old", {}, 1)}, {chapter("x", "Later", {}, 1)}),
            (P{0, std::nullopt}));
  // A chapter removed from the manuscript does not take the next one by its number: titles
  // pair first, across the whole book.
  EXPECT_EQ(pairs({chapter("a", "One", {}, 1), chapter("b", "Two", {}, 2), chapter("c", "Three", {}, 3)},
                  {chapter("x", "One", {}, 1), chapter("y", "Three", {}, 2), chapter("z", "Four", {}, 3)}),
            (P{0, std::nullopt, 1}));
  // Two incoming chapters with one saved title: the first pairs.
  EXPECT_EQ(pairs({chapter("a", "Same")}, {chapter("x", "Same"), chapter("y", "Same")}), (P{0}));
  // Untitled chapters pair off in order.
  EXPECT_EQ(pairs({chapter("a", ""), chapter("b", "")}, {chapter("x", ""), chapter("y", "")}), (P{0, 1}));
}

// Titles are compared without the user's language: in a Turkish one "I" lowers to a dotless "ı".
TEST(ReimportMatching, CaseIsFoldedTheSameInEveryLocale) {
  using P = std::vector<std::optional<std::size_t>>;
  const P turkish = test_support::with_icu_default_locale(icu::Locale("tr", "TR"), [] {
    return pairs({chapter("a", "istanbul"), chapter("b", "chapter iv")},
                 {chapter("x", "Chapter IV"), chapter("y", "ISTANBUL")});
  });
  EXPECT_EQ(turkish, (P{1, 0}));
}

// Only chapters take part: parts, front and back matter drop out and leave no gap in positions.
TEST(ReimportMatching, OnlyChapterSectionsAreKept) {
  model::FrontMatterBlock front;
  front.id = "f";
  model::Part part;
  part.id = "p";
  model::BackMatterBlock back;
  back.id = "b";
  const auto kept = keep_chapter_sections({front, chapter("a", "One"), part, chapter("c", "Two"), back});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(std::get<model::Chapter>(kept[0]).id, "a");
  EXPECT_EQ(std::get<model::Chapter>(kept[1]).id, "c");
  model::Book book;
  book.sections = {front, part, chapter("a", "One"), back, chapter("c", "Two")};
  const auto chapters = top_level_chapters(book);
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0].id, "a");
  EXPECT_EQ(chapters[1].id, "c");
}

TEST(ReimportReview, RowsTellWhatChangedAndWhatMoved) {
  model::Book saved;
  model::FrontMatterBlock front;
  front.id = "f";
  saved.sections = {front, chapter("a", "One", {"First  words here."}), chapter("b", "Two", {"Second."}),
                    chapter("c", "Gone", {"Old."})};
  std::vector<model::Chapter> incoming = {chapter("x", "Two", {"Second."}),
                                          chapter("y", "One", {"First words\nhere."}),
                                          chapter("z", "Fresh", {"New text, five words."})};
  auto review = compare_chapters(saved.sections, incoming);
  ASSERT_TRUE(compare_reviewed_chapters(review.chapters, saved, {incoming.begin(), incoming.end()}));
  const std::string written = write_reimport_preview(review);
  const std::string chapters = written.substr(0, written.find(",\"unmatchedExisting\":"));
  auto rows = json::parse(chapters.substr(chapters.find('[')));
  ASSERT_TRUE(rows);
  // A moved chapter is reordered; block ids never count.
  EXPECT_EQ(
      json::write_compact((*rows)[0]),
      R"({"changed":false,"existingTitle":"Two","existingWordCount":1,"incomingIndex":0,"incomingTitle":"Two",)"
      R"("incomingWordCount":1,"matchedSectionId":"b","reordered":true,"status":"matched","textChanged":false})");
  // Spacing alone leaves the text unchanged, though the block itself differs.
  EXPECT_EQ((*rows)[1]["textChanged"], json::Value(false));
  EXPECT_EQ((*rows)[1]["changed"], json::Value(true));
  EXPECT_EQ((*rows)[1]["content"]["blocks"].size(), 1u);
  // A new chapter: no saved side at all, every block a change.
  EXPECT_EQ(
      chapters.substr(chapters.find("{\"incomingIndex\":2")),
      R"({"incomingIndex":2,"incomingTitle":"Fresh","incomingWordCount":4,"status":"new","changed":true,)"
      R"("textChanged":true,"content":{"titleChanged":false,"blocks":[{"block":0,"existing":null,)"
      R"("incoming":{"kind":"paragraph","runs":[{"text":"New text, five words."}]}}]},"reordered":false}])");
  EXPECT_NE(written.find(R"(,"unmatchedExisting":[{"sectionId":"c","title":"Gone","wordCount":1}],)"
                         R"("incomingTexts":[["Second."],["First words\nhere."],["New text, five words."]],)"
                         R"("existingTexts":[["Second."],["First  words here."],[]],"review":)"),
            std::string::npos);
}

// The records the front end is answered with, each written in its own key order: a new row has
// no matched keys at all, a row's images and content only when it has them, and the canon book's
// branch label is null.
TEST(ReimportRecords, EachIsWrittenInItsKeyOrder) {
  ImageReviewItem item{.block = 1,
                       .filename = "a.png",
                       .missing = true,
                       .width_percent = 50.0,
                       .settings = json::Value(json::Object{{"kind", json::Value("image")}})};
  ReimportPreview preview;
  preview.chapters.push_back({.incoming_index = 0,
                              .incoming_title = "One",
                              .incoming_word_count = 2,
                              .status = ReimportChapterStatus::matched,
                              .matched_section_id = "c1",
                              .existing_title = "One",
                              .existing_word_count = 3,
                              .changed = true,
                              .text_changed = false,
                              .images = ChapterImageReview{.changed = true, .existing = {item}},
                              .content = ReimportContentReview{.title_changed = true},
                              .reordered = true});
  preview.chapters.push_back(
      {.incoming_index = 1, .incoming_title = "New", .changed = true, .text_changed = true});
  preview.unmatched_existing.push_back({"c9", "Gone", 4});
  preview.incoming_texts = {{"a b"}, {}};
  preview.existing_texts = {{"a b c"}, {}};
  preview.review = {"/p", "/s.md", model::ReimportFormat::markdown, "b", "m", "s", "i"};
  preview.book_title = "T";
  preview.book_language = "en";
  preview.incoming_comments = 2;
  preview.incoming_comments_dropped = 1;
  EXPECT_EQ(
      write_reimport_preview(preview),
      R"({"chapters":[{"incomingIndex":0,"incomingTitle":"One","incomingWordCount":2,"status":"matched",)"
      R"("matchedSectionId":"c1","existingTitle":"One","existingWordCount":3,"changed":true,)"
      R"("textChanged":false,"images":{"changed":true,"existing":[{"block":1,"filename":"a.png",)"
      R"("altText":null,"caption":null,"missing":true,"widthPercent":50.0,"settings":{"kind":"image"},)"
      R"("previewDataUrl":null}],"incoming":[]},"content":{"titleChanged":true,"blocks":[]},)"
      R"("reordered":true},{"incomingIndex":1,"incomingTitle":"New","incomingWordCount":0,)"
      R"("status":"new","changed":true,"textChanged":true,"reordered":false}],)"
      R"("unmatchedExisting":[{"sectionId":"c9","title":"Gone","wordCount":4}],)"
      R"("incomingTexts":[["a b"],[]],"existingTexts":[["a b c"],[]],)"
      R"("review":{"projectPath":"/p","sourcePath":"/s.md","format":"markdown","bookSha256":"b",)"
      R"("manifestSha256":"m","sourceSha256":"s","imagesSha256":"i"},"bookTitle":"T",)"
      R"("bookLanguage":"en","branchLabel":null,"incomingComments":2,"incomingCommentsDropped":1})");
  preview.branch_label = "Experimental branch: Winter";
  EXPECT_NE(write_reimport_preview(preview).find(R"("branchLabel":"Experimental branch: Winter",)"),
            std::string::npos);

  EXPECT_EQ(write_reimport_apply_result({1, 2, 3, 4, 5}),
            R"({"applied":1,"skipped":2,"inserted":3,"comments":4,"commentsDropped":5})");
  const std::string docx = write_reimport_docx_result({model::Book{}, 6, 7});
  EXPECT_EQ(docx.rfind("{\"book\":" + json::write_compact(model::Book{}), 0), 0u);
  EXPECT_TRUE(docx.ends_with(R"(},"matchedCount":6,"newCount":7})")) << docx;
}

TEST(ReimportReview, ContentChangesIgnoreIdsAndRenumberedNotes) {
  auto with_note = [](const std::string& note_id, const std::string& ref) {
    model::Chapter c = chapter("a", "One");
    model::Paragraph p;
    p.id = "p-" + note_id;
    model::TextRun run{.text = "Text"};
    run.footnote_ref = ref;
    p.runs.push_back(run);
    c.nodes.push_back(p);
    model::FootnoteNode note;
    note.id = note_id;
    note.content.push_back(model::TextRun{.text = "A note."});
    c.nodes.push_back(note);
    return c;
  };
  // The saved chapter "a" of a book against one incoming chapter.
  model::Book book;
  book.sections = {with_note("n1", "n1")};
  auto compare = [&](const model::Chapter& incoming) {
    std::vector<ReimportChapterReview> rows{{.incoming_index = 0, .matched_section_id = "a"}};
    auto compared = compare_reviewed_chapters(rows, book, {incoming});
    EXPECT_TRUE(compared) << compared.error();
    return rows[0];
  };
  auto same = compare(with_note("n7", "n7"));
  EXPECT_FALSE(same.changed);
  EXPECT_FALSE(same.content);
  // A reference to a note that is not the one beside it is a change.
  auto moved = compare(with_note("n7", "elsewhere"));
  ASSERT_TRUE(moved.changed && moved.content);
  ASSERT_EQ(moved.content->blocks.size(), 1u);
  EXPECT_EQ(moved.content->blocks[0].block, 0u);  // the first block
  // A title change with the same blocks.
  auto retitled = with_note("n1", "n1");
  retitled.title = "One!";
  auto changes = compare(retitled);
  ASSERT_TRUE(changes.changed && changes.content);
  EXPECT_TRUE(changes.content->title_changed);
  EXPECT_TRUE(changes.content->blocks.empty());
  EXPECT_EQ(write_reimport_content_review(*changes.content), R"({"titleChanged":true,"blocks":[]})");
}

// Two notes under one id: a reference means the later of them, in both chapters alike.
TEST(ReimportReview, ARepeatedNoteIdStandsForTheLaterNote) {
  auto chapter_of = [](const std::string& first_id, const std::string& second_id, const std::string& ref) {
    model::Chapter c = chapter("a", "One");
    for (const auto& [id, text] : {std::pair{first_id, "First."}, std::pair{second_id, "Second."}}) {
      model::FootnoteNode note;
      note.id = id;
      note.content.push_back(model::TextRun{.text = text});
      c.nodes.push_back(note);
    }
    model::Paragraph p;
    p.id = "p";
    model::TextRun run{.text = "Text"};
    run.footnote_ref = ref;
    p.runs.push_back(run);
    c.nodes.push_back(p);
    return c;
  };
  model::Book book;
  book.sections = {chapter_of("n", "n", "n")};
  std::vector<ReimportChapterReview> rows{{.incoming_index = 0, .matched_section_id = "a"}};
  ASSERT_TRUE(compare_reviewed_chapters(rows, book, {chapter_of("x", "y", "y")}));
  EXPECT_FALSE(rows[0].changed);
  EXPECT_FALSE(rows[0].content);
}

TEST(ReimportReview, ARowPastTheIncomingChaptersFailsTheComparison) {
  model::Book book;
  book.sections = {chapter("a", "One", {"Text."})};
  // An id that names no chapter compares against an empty one.
  std::vector<ReimportChapterReview> rows{{.incoming_index = 0, .matched_section_id = "nowhere"}};
  ASSERT_TRUE(compare_reviewed_chapters(rows, book, {chapter("x", "One", {"Text."})}));
  ASSERT_TRUE(rows[0].content);
  ASSERT_EQ(rows[0].content->blocks.size(), 1u);
  EXPECT_EQ(write_reimport_block_change(rows[0].content->blocks[0]),
            R"({"block":0,"existing":null,"incoming":{"kind":"paragraph","runs":[{"text":"Text."}]}})");
  // One block more than the saved chapter: the last position, counted from 0, has no saved side.
  rows = {{.incoming_index = 0, .matched_section_id = "a"}};
  ASSERT_TRUE(compare_reviewed_chapters(rows, book, {chapter("x", "One", {"Text.", "More."})}));
  ASSERT_TRUE(rows[0].content);
  ASSERT_EQ(rows[0].content->blocks.size(), 1u);
  EXPECT_EQ(write_reimport_block_change(rows[0].content->blocks[0]),
            R"({"block":1,"existing":null,"incoming":{"kind":"paragraph","runs":[{"text":"More."}]}})");
  // Past the incoming list, or at a section that is no chapter.
  rows = {{.incoming_index = 1, .matched_section_id = "a"}};
  auto missing = compare_reviewed_chapters(rows, book, {chapter("x", "One", {"Text."})});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "The reviewed chapter is missing.");
  rows = {{.incoming_index = 0, .matched_section_id = "a"}};
  auto not_a_chapter = compare_reviewed_chapters(rows, book, {model::Part{}});
  ASSERT_FALSE(not_a_chapter);
  EXPECT_EQ(not_a_chapter.error(), "The reviewed chapter is missing.");
}

// The content review shows a block's numbers as the book file holds them: a picture width of
// 33.3 is 33.3 on both sides, not the widened single-precision 33.29999923706055.
TEST(ReimportReview, ChangedBlocksKeepTheirWrittenNumbers) {
  auto with_width = [](float width, const std::string& caption) {
    model::ImageNode image;
    image.id = "i";
    image.asset_id = "a";
    image.width_pct = width;
    image.caption = caption;
    model::Chapter c = chapter("a", "One");
    c.nodes.push_back(image);
    return c;
  };
  model::Book book;
  book.sections = {with_width(33.3f, "Old")};
  std::vector<ReimportChapterReview> rows{{.incoming_index = 0, .matched_section_id = "a"}};
  ASSERT_TRUE(compare_reviewed_chapters(rows, book, {with_width(12.7f, "New")}));
  ASSERT_TRUE(rows[0].content);
  ASSERT_EQ(rows[0].content->blocks.size(), 1u);
  EXPECT_EQ(write_reimport_block_change(rows[0].content->blocks[0]),
            R"({"block":0,"existing":{"caption":"Old","kind":"image","widthPct":33.3},)"
            R"("incoming":{"caption":"New","kind":"image","widthPct":12.7}})");
}

TEST(ReimportReview, LongBlocksAreCutForShowingOnly) {
  const std::string head(20'000, 'a');
  auto one = chapter("a", "One", {head + std::string(5'000, 'b')});
  auto two = chapter("a", "One", {head + std::string(5'000, 'c')});
  EXPECT_EQ(chapter_display_texts(one), std::vector<std::string>{head});
  EXPECT_NE(chapter_compare_text(one), chapter_compare_text(two));
}

TEST(ReimportReview, OnlyTheAuthorsWordsAreComparedAndCounted) {
  model::SceneBreak scene_break;
  scene_break.id = "s";
  model::ImageNode image;
  image.id = "i";
  image.asset_id = "asset";
  model::EndnoteNode note;
  note.id = "n";
  note.marker = "1";
  note.content = "Source of the quotation";
  // A conversation's senders and times are no words of the manuscript to compare.
  model::TextMessage message;
  message.sender = "Mara";
  message.timestamp = "09:14";
  message.text = "Come at once";
  model::TextConversation conversation;
  conversation.id = "t";
  conversation.messages = {message};
  model::TableBlock table;
  table.id = "tb";
  table.headers = {"Year", "Dutch"};
  table.rows = {{"1600", "983"}};
  table.caption = "Passages by flag";
  model::FootnoteNode footnote;
  footnote.id = "f";
  footnote.marker = "12";
  footnote.content = {model::TextRun{}, model::TextRun{}};
  footnote.content[0].text = "Elsinore led";
  footnote.content[1].text = "ger";
  const struct {
    model::ContentNode node;
    std::optional<std::string> text;
    std::uint64_t words;
  } cases[] = {
      {paragraph("one two three"), "one two three", 3},
      {scene_break, std::nullopt, 0},
      {image, std::nullopt, 0},
      {note, "Source of the quotation", 4},
      {conversation, "Come at once", 3},
      // Cells without the separators a rendering puts between them, a note without its marker.
      {table, "Year\nDutch\n1600\n983", 4},
      {footnote, "Elsinore ledger", 2},
  };
  for (const auto& c : cases) {
    const std::string kind = json::to_value(c.node)["kind"].as_string();
    EXPECT_EQ(content_node_text(c.node), c.text) << kind;
    EXPECT_EQ(domain::content_node_word_count(c.node), c.words) << kind;
  }
  // An endnote reworded in the manuscript is a change of text.
  model::Chapter before = chapter("a", "One", {"Text."}), after = before;
  before.nodes.push_back(note);
  note.content = "Another source";
  after.nodes.push_back(note);
  EXPECT_NE(chapter_compare_text(before), chapter_compare_text(after));
}

std::vector<std::string> outline(const model::Book& book) {
  std::vector<std::string> out;
  for (const auto& section : book.sections) {
    if (const auto* c = std::get_if<model::Chapter>(&section))
      out.push_back(c->id + (c->chapter_number ? "#" + std::to_string(*c->chapter_number) : ""));
    else if (const auto* f = std::get_if<model::FrontMatterBlock>(&section))
      out.push_back("front:" + f->id);
    else if (const auto* b = std::get_if<model::BackMatterBlock>(&section))
      out.push_back("back:" + b->id);
  }
  return out;
}

model::Book saved_book() {
  model::Book book;
  model::FrontMatterBlock front;
  front.id = "f";
  model::BackMatterBlock back;
  back.id = "b";
  auto kept = chapter("s2", "Two", {"Old two."}, 2);
  kept.subtitle = "kept";
  auto unnumbered = chapter("s3", "Interlude", {"Between."}, 7);
  unnumbered.numbered = false;
  book.sections = {front, chapter("s1", "One", {"Old one."}, 1), kept, unnumbered, back};
  return book;
}

TEST(ReimportApply, DecisionsReplaceInsertAndRenumber) {
  const std::vector<model::Chapter> incoming = {
      chapter("n0", "Prologue", {"New first."}), chapter("i1", "One", {"New one."}),
      chapter("n1", "Added A", {"A."}), chapter("n2", "Added B", {"B."}), chapter("i2", "Two", {"New two."})};
  // Everything accepted: new chapters land before the first chapter and after their predecessor.
  auto book = saved_book();
  auto counts = apply_chapter_decisions(book, incoming, std::nullopt);
  EXPECT_EQ(counts.applied, 2u);
  EXPECT_EQ(counts.inserted, 3u);
  EXPECT_EQ(counts.skipped, 0u);
  EXPECT_EQ(outline(book),
            (std::vector<std::string>{"front:f", "n0#1", "s1#2", "n1#3", "n2#4", "s2#5", "s3", "back:b"}));
  const auto& two = std::get<model::Chapter>(book.sections[5]);
  EXPECT_EQ(two.id, "s2");
  EXPECT_EQ(two.subtitle, "kept");
  EXPECT_EQ(std::get<model::Paragraph>(two.nodes[0]).runs[0].text, "New two.");
  EXPECT_FALSE(book.updated_at.empty());

  // Skipping the paired chapter still anchors the new ones after it; the last decision wins;
  // an index past the end is ignored; nothing inserted leaves the numbers alone.
  book = saved_book();
  counts = apply_chapter_decisions(book, incoming,
                                   std::vector<model::ReimportDecision>{{1, model::ReimportAction::accept},
                                                                        {1, model::ReimportAction::skip},
                                                                        {3, model::ReimportAction::accept},
                                                                        {99, model::ReimportAction::accept}});
  EXPECT_EQ(counts.applied, 0u);
  EXPECT_EQ(counts.inserted, 1u);
  EXPECT_EQ(counts.skipped, 4u);
  EXPECT_EQ(outline(book), (std::vector<std::string>{"front:f", "s1#1", "n2#2", "s2#3", "s3", "back:b"}));
  EXPECT_EQ(std::get<model::Paragraph>(std::get<model::Chapter>(book.sections[1]).nodes[0]).runs[0].text,
            "Old one.");

  book = saved_book();
  counts = apply_chapter_decisions(book, incoming, std::vector<model::ReimportDecision>{});
  EXPECT_EQ(counts.skipped, incoming.size());
  EXPECT_EQ(outline(book), outline(saved_book()));
}

TEST(ReimportApply, ABookWithoutChaptersTakesNewOnesBeforeItsBackMatter) {
  model::Book book = saved_book();
  std::erase_if(book.sections,
                [](const model::Section& s) { return std::holds_alternative<model::Chapter>(s); });
  apply_chapter_decisions(book, {chapter("n1", "A"), chapter("n2", "B")}, std::nullopt);
  EXPECT_EQ(outline(book), (std::vector<std::string>{"front:f", "n1#1", "n2#2", "back:b"}));
}

TEST(ReimportApply, AcceptedPicturesJoinTheBookOnlyWhenUsed) {
  model::Book book;
  auto c = chapter("a", "One");
  model::ImageNode image;
  image.id = "i";
  image.asset_id = "pic";
  c.nodes.push_back(image);
  book.sections = {c};
  const model::ImageAsset used{.id = "pic", .filename = "pic.png", .mime_type = "image/png"};
  const model::ImageAsset unused{.id = "other", .filename = "o.png", .mime_type = "image/png"};
  auto accepted = merge_accepted_images(book, {used, unused});
  ASSERT_TRUE(accepted);
  ASSERT_EQ(accepted->size(), 1u);
  EXPECT_EQ(book.assets.size(), 1u);
  auto clash = used;
  clash.alt_text = "other";
  EXPECT_EQ(merge_accepted_images(book, {clash}).error(),
            "An accepted image conflicts with an existing manuscript image.");
}

using ReimportStaging = persistence::testing::TempFolderTest;

// The copy in the staging folder is written in place: a file already standing there takes the
// bytes given, whatever the file on disk holds, and they are what is read.
TEST_F(ReimportStaging, TheStagedCopyIsWrittenInPlace) {
  namespace fs = std::filesystem;
  fs::create_directories(root() / "stage");
  persistence::testing::write_text(root() / "kept.md", "# Old\n\nOld text.\n");
  fs::create_hard_link(root() / "kept.md", root() / "stage" / "Chapters.md");
  auto read = read_reimport_source(model::ReimportFormat::markdown, root() / "elsewhere" / "Chapters.md",
                                   "# One\n\nNew text.\n", root() / "stage");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(persistence::testing::read_text(root() / "kept.md"), "# One\n\nNew text.\n");
  ASSERT_EQ(top_level_chapters(read->book).size(), 1u);
  EXPECT_EQ(top_level_chapters(read->book)[0].title, "One");
}

// An author's folder holding Pic.md, whose one picture red.png stands beside it, and an empty
// staging folder; the manuscript's text.
std::string write_manuscript_with_relative_picture(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  fs::create_directories(root / "author");
  fs::create_directories(root / "stage");
  persistence::testing::write_text(root / "author" / "red.png", test_support::sixteen_bit_grey_png(1));
  const std::string text = "# One\n\n![A red](red.png)\n";
  persistence::testing::write_text(root / "author" / "Pic.md", text);
  return text;
}

// A Markdown manuscript's relative pictures stand beside the author's file, not beside the
// staged copy: a picture read from there stays in the incoming book.
TEST_F(ReimportStaging, RelativePicturesAreFoundBesideTheSource) {
  namespace fs = std::filesystem;
  const std::string text = write_manuscript_with_relative_picture(root());
  auto read = read_reimport_source(model::ReimportFormat::markdown, root() / "author" / "Pic.md", text,
                                   root() / "stage");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->pictures_dropped, 0u);
  ASSERT_EQ(read->book.assets.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(root() / "stage" / "assets" / read->book.assets[0].filename));
  const auto chapters = top_level_chapters(read->book);
  ASSERT_EQ(chapters.size(), 1u);
  ASSERT_EQ(chapters[0].nodes.size(), 1u);
  const auto* image = std::get_if<model::ImageNode>(&chapters[0].nodes[0]);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->asset_id, read->book.assets[0].id);
}

// A manuscript named relative to the working folder finds its pictures there too.
TEST_F(ReimportStaging, RelativePicturesOfARelativelyNamedSourceAreFound) {
  namespace fs = std::filesystem;
  const std::string text = write_manuscript_with_relative_picture(root());
  const fs::path was = fs::current_path();
  fs::current_path(root() / "author");
  auto read = read_reimport_source(model::ReimportFormat::markdown, "Pic.md", text, root() / "stage");
  fs::current_path(was);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->pictures_dropped, 0u);
  ASSERT_EQ(read->book.assets.size(), 1u);
  const auto chapters = top_level_chapters(read->book);
  ASSERT_EQ(chapters.size(), 1u);
  ASSERT_EQ(chapters[0].nodes.size(), 1u);
  EXPECT_NE(std::get_if<model::ImageNode>(&chapters[0].nodes[0]), nullptr);
}

// The manuscript is read whole whatever its size: one past the 1 GB of a picture (a sparse file
// here, so it takes no disk) is hashed and kept, not refused as unreadable.
TEST_F(ReimportStaging, AManuscriptOfAnySizeIsReadWhole) {
  namespace fs = std::filesystem;
  const fs::path source = root() / "Large.txt";
  persistence::testing::write_text(source, "");
  constexpr std::uintmax_t kSize = (std::uintmax_t{1} << 30) + 1;
  fs::resize_file(source, kSize);
  ImportBaseline baseline;
  baseline.project_folder = root();
  auto basis = build_reimport_review(baseline, source, model::ReimportFormat::txt);
  ASSERT_TRUE(basis) << basis.error();
  EXPECT_EQ(basis->source_bytes.size(), kSize);
}

}  // namespace
}  // namespace sorvel::importers
