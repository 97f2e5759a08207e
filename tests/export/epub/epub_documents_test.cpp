// The EPUB's content documents: each page's title and heading in the book's language, the short
// frame of part, volume and box-set title pages, the branch identity heading, and the store links
// of the "Also by" page; links to sections resolved to the documents that hold them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/epub/chapters/chapter_documents.hpp"

namespace sorvel::exporting {
namespace {

// Parses a JSON array of sections. A text that does not parse is recorded with EXPECT, which lets
// the test run on, and an empty vector comes back; the callers' size assertions or `.at(0)` then
// stop the test before an element that is not there is read.
std::vector<model::Section> outline(std::string_view text) {
  auto read = json::read_text<std::vector<model::Section>>(text);
  EXPECT_TRUE(read.ok()) << (read ? "" : read.error());
  return read ? std::move(read).value() : std::vector<model::Section>{};
}

// Sets the target alone and leaves the other options at their defaults, so the page counts in
// these tests hold for default options. A test that needs another option, such as the colophon or
// a style, fills its own DocumentOptions and calls the assembler directly.
std::vector<ChapterDocument> documents_of(const model::Book& book, const std::string& target = "generic") {
  DocumentOptions options;
  options.target = target;
  return assemble_epub_documents(book, options);
}

// The text of the page's section heading, or "-" when it has none.
std::string section_heading(const std::string& content) {
  // The search text stops before the tag's closing bracket, so a heading that carries further
  // attributes after its class, like the branch identity's inline style, is found too. The text
  // then starts behind the next '>', wherever the tag ends.
  const auto open = content.find("<h1 class=\"section-title\"");
  if (open == std::string::npos) return "-";
  const auto start = content.find('>', open) + 1;
  return content.substr(start, content.find("</h1>", start) - start);
}

TEST(EpubSectionDocuments, TitlesAndHeadingsFollowThePageAndTheBooksLanguage) {
  // `section` is one JSON object, which the loop wraps in brackets to make a list. `title` is
  // expected twice, as the document's title and in its title element. In `heading`, "-" is what
  // section_heading returns when there is none, and "*" turns the heading check off.
  struct Case {
    std::string language, section, title, heading;
  };
  // Front and back matter differ here. A titled blurb in front shows no heading until showHeading
  // asks for it, while an afterword shows its title unasked and loses it only with the blank
  // layout. Untitled French acknowledgements get the localised role name as title and as heading.
  // A chapter without a title is named from its number, so 3 gives "Kapitel 3" in German; with no
  // number either, a title of two spaces counts as blank and gives "Untitled Chapter".
  const std::vector<Case> cases = {
      // A page without a title of its own is named in the contents but shows no heading.
      {"en", R"({"kind":"front_matter","id":"f","role":"foreword","nodes":[]})", "Foreword", "-"},
      {"en", R"({"kind":"front_matter","id":"f","role":"blurb","title":"Praise","nodes":[]})", "Praise", "-"},
      {"en",
       R"({"kind":"front_matter","id":"f","role":"foreword","title":"Before","showHeading":true,"nodes":[]})",
       "Before", "Before"},
      // The heading is the title as written; the contents take the display name.
      {"en",
       R"({"kind":"back_matter","id":"b","role":"afterword","displayName":"After all","title":"Afterword","nodes":[]})",
       "After all", "Afterword"},
      {"en",
       R"({"kind":"back_matter","id":"b","role":"afterword","title":"Notes","layout":"blank","nodes":[]})",
       "Notes", "-"},
      {"fr", R"({"kind":"back_matter","id":"b","role":"acknowledgements","nodes":[]})", "Remerciements",
       "Remerciements"},
      {"de", R"({"kind":"chapter","id":"c","title":"","chapterNumber":3,"nodes":[]})", "Kapitel 3", "*"},
      {"ja", R"({"kind":"chapter","id":"c","title":"","chapterNumber":3,"nodes":[]})", "\u7b2c3\u7ae0", "*"},
      {"en", R"({"kind":"chapter","id":"c","title":"  ","nodes":[]})", "Untitled Chapter", "*"},
  };
  for (const Case& c : cases) {
    model::Book book;
    book.metadata.language = c.language;
    book.sections = outline("[" + c.section + "]");
    const auto documents = documents_of(book);
    // An ASSERT rather than an EXPECT, because the next lines index the first document.
    ASSERT_EQ(documents.size(), 1u) << c.section;
    EXPECT_EQ(documents[0].title, c.title) << c.section;
    // The title is put into the expected markup unescaped, so a case added here must not use a
    // title with &, < or >; escaping is covered by the title-page tests.
    EXPECT_NE(documents[0].content.find("<title>" + c.title + "</title>"), std::string::npos) << c.section;
    // A chapter's heading is its opener's.
    if (c.heading != "*") {
      EXPECT_EQ(section_heading(documents[0].content), c.heading) << c.section;
    }
  }
}

TEST(EpubSectionDocuments, TheBranchIdentityHeadingMayBreakAnywhere) {
  model::Book book;
  book.metadata.title = "Salt Roads";
  book.metadata.language = "en";
  // The second value, "North", is the one that appears behind the colon in the page's heading and
  // title element.
  book.metadata.experimental_branch = model::ExperimentalBranch{"branch-1", "North", "book", "world"};
  book.sections = outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[]}])");
  auto marked = mark_branch_export(book);
  // Two layers are tested: the call's own result, then the value inside it. Only when both hold
  // may `**marked` be used to reach the marked book.
  ASSERT_TRUE(marked && *marked);
  const auto documents = documents_of(**marked);
  // The book has a single chapter, so the second document comes from the marking; the identity
  // page stands in front of the chapter.
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_NE(
      documents[0].content.find(
          "<h1 class=\"section-title\" "
          "style=\"overflow-wrap:anywhere;word-wrap:break-word;word-break:break-word\">Experimental branch: "
          "North</h1>"),
      std::string::npos)
      << documents[0].content;
  // The inline break styles belong to the identity heading alone; the ordinary chapter behind it
  // must not pick them up.
  EXPECT_EQ(documents[1].content.find("overflow-wrap"), std::string::npos);
}

// The identity page is listed by the identity's heading in the book's language, not by the
// branch's name; the page's own title is its display title, which names the branch.
TEST(EpubSectionDocuments, TheBranchIdentityPageIsNamedByTheIdentityHeading) {
  // A regional tag uses its base language, so "fr-CA" gives the French heading, and a language
  // without a translation, "xx", falls back to English.
  for (const auto& [language, title] :
       {std::pair{"en", "Experimental branch"}, std::pair{"fr-CA", "Branche exp\u00e9rimentale"},
        std::pair{"xx", "Experimental branch"}}) {
    model::Book book;
    book.metadata.title = "Salt Roads";
    book.metadata.language = language;
    book.metadata.experimental_branch = model::ExperimentalBranch{"branch-1", "North", "book", "world"};
    book.sections = outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[]}])");
    auto marked = mark_branch_export(book);
    ASSERT_TRUE(marked && *marked);
    const auto documents = documents_of(**marked);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0].title, title) << language;
    // The title element adds ": North" to the heading that names the page in the contents, so the
    // two titles of one document differ on purpose and neither can be checked in place of the
    // other.
    EXPECT_NE(documents[0].content.find(std::string("<title>") + title + ": North</title>"),
              std::string::npos)
        << documents[0].content;
    EXPECT_EQ(documents[1].title, "One");
  }
}

TEST(EpubSectionDocuments, PartVolumeAndBoxSetTitlePagesUseTheShortFrame) {
  model::Book book;
  // The ampersand shows that the language is escaped when written as an attribute: the expected
  // head below holds "en&amp;GB".
  book.metadata.language = "en&GB";
  book.sections = outline(R"([
    {"kind":"Part","id":"p","title":"Rise & Fall","partNumber":2,"subtitle":"The <second> part"},
    {"kind":"Volume","id":"v","title":"Book One","authorName":"A. Writer","sections":[]}])");
  const auto documents = documents_of(book);
  ASSERT_EQ(documents.size(), 2u);
  // The frame is cut at the title text: `head` ends with the opening title tag and `link` starts
  // with the closing one, so `head + title + link` is everything up to the body. Whole pages are
  // compared, so a changed line break or space fails the test. The html element declares the XHTML
  // namespace only, unlike the colophon page further down.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en&amp;GB\">\n<head><meta "
      "charset=\"UTF-8\"/><title>";
  const std::string link =
      "</title><link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\"/></head>\n<body>\n";
  EXPECT_EQ(documents[0].content,
            head + "Rise &amp; Fall" + link +
                "<div class=\"part-title-page\">\n<p class=\"part-number\">Part 2</p>\n"
                "<h1 class=\"part-title\">Rise &amp; Fall</h1>\n"
                "<p class=\"subtitle\">The &lt;second&gt; part</p>\n</div>\n</body>\n</html>");
  // The volume has no subtitle, and no line is written for it; the author follows the heading
  // directly.
  EXPECT_EQ(documents[1].content,
            head + "Book One" + link +
                "<div class=\"volume-title-page\">\n<h1 class=\"volume-title\">Book One</h1>\n"
                "<p class=\"volume-author\">A. Writer</p>\n</div>\n</body>\n</html>");

  model::BoxSetBook member;
  member.title = "The First";
  member.source_project_path = "first.bookproj";
  // With the sections cleared, the one page that results can only come from the box-set member. It
  // uses the same classes as a volume's page, and as the member's author is unset there is no
  // author line.
  book.sections.clear();
  book.box_set_books = std::vector<model::BoxSetBook>{member};
  const auto box_set = documents_of(book);
  ASSERT_EQ(box_set.size(), 1u);
  EXPECT_EQ(box_set[0].content,
            head + "The First" + link +
                "<div class=\"volume-title-page\">\n<h1 class=\"volume-title\">The First</h1>\n"
                "</div>\n</body>\n</html>");
  // An author name that is present gets its line, even an empty one.
  book.box_set_books->front().author_name = "";
  const auto empty_author = documents_of(book);
  ASSERT_EQ(empty_author.size(), 1u);
  EXPECT_EQ(empty_author[0].content,
            head + "The First" + link +
                "<div class=\"volume-title-page\">\n<h1 class=\"volume-title\">The First</h1>\n"
                "<p class=\"volume-author\"></p>\n</div>\n</body>\n</html>");

  // A subtitle that is set gets its paragraph, even an empty one.
  book.box_set_books.reset();
  book.sections = outline(R"([{"kind":"Part","id":"p","title":"Rise","subtitle":""},
    {"kind":"Volume","id":"v","title":"One","subtitle":" ","sections":[]}])");
  const auto empty_subtitles = documents_of(book);
  ASSERT_EQ(empty_subtitles.size(), 2u);
  EXPECT_NE(
      empty_subtitles[0].content.find("<h1 class=\"part-title\">Rise</h1>\n<p class=\"subtitle\"></p>\n"),
      std::string::npos);
  // The subtitle is one space and is written untrimmed; being set is what counts, not having
  // visible text.
  EXPECT_NE(
      empty_subtitles[1].content.find("<h1 class=\"volume-title\">One</h1>\n<p class=\"subtitle\"> </p>\n"),
      std::string::npos);
}

// A part's or volume's page shows its own title; its display name only names it in the contents.
TEST(EpubSectionDocuments, TitlePagesShowTheirOwnTitle) {
  model::Book book;
  book.metadata.language = "en";
  book.sections = outline(R"([
    {"kind":"Part","id":"p","title":"Rise & Fall","displayName":"  Part the First "},
    {"kind":"Volume","id":"v","title":"Book One","displayName":"Volume I","sections":[]}])");
  const auto documents = documents_of(book);
  ASSERT_EQ(documents.size(), 2u);
  // Each tuple holds its own copy of the document, and the braced list lives until the loop ends,
  // so the reference bindings stay valid throughout.
  for (const auto& [document, title, heading] :
       {std::tuple{documents[0], "Part the First", "<title>Rise &amp; Fall</title>"},
        std::tuple{documents[1], "Volume I", "<title>Book One</title>"}}) {
    // The display name is trimmed for the contents: "  Part the First " becomes "Part the First".
    EXPECT_EQ(document.title, title);
    EXPECT_NE(document.content.find(heading), std::string::npos) << document.content;
    // The display name may appear nowhere in the page, neither in the title element nor in the
    // body.
    EXPECT_EQ(document.content.find(title), std::string::npos) << document.content;
  }
  EXPECT_NE(documents[0].content.find("<h1 class=\"part-title\">Rise &amp; Fall</h1>"), std::string::npos);
  EXPECT_NE(documents[1].content.find("<h1 class=\"volume-title\">Book One</h1>"), std::string::npos);

  // Without any title the page and its contents entry are still named: checkers refuse an empty
  // title element and an empty contents link.
  book.sections = outline(R"([{"kind":"Part","id":"p","title":"","partNumber":2},
    {"kind":"Part","id":"q","title":" "}, {"kind":"Volume","id":"v","title":"","sections":[]}])");
  const auto untitled = documents_of(book);
  ASSERT_EQ(untitled.size(), 3u);
  // The fallback name uses the part's number when there is one, "Part 2", and otherwise the
  // untitled form of the section's kind. A title of one space is treated like an empty one.
  for (const auto& [document, name] :
       {std::pair{untitled[0], "Part 2"}, std::pair{untitled[1], "Untitled Part"},
        std::pair{untitled[2], "Untitled Volume"}}) {
    EXPECT_EQ(document.title, name);
    EXPECT_NE(document.content.find("<title>" + std::string(name) + "</title>"), std::string::npos)
        << document.content;
  }
  // The fallback goes into the title element and the contents only; the visible heading stays as
  // empty as the stored title.
  EXPECT_NE(untitled[0].content.find("<h1 class=\"part-title\"></h1>"), std::string::npos);
}

// The pages the export makes itself carry both namespaces, the language once, and the head on
// one line.
TEST(EpubSectionDocuments, GeneratedPagesUseTheOneLineHead) {
  model::Book book;
  book.metadata.language = "en&GB";
  book.sections = outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[]}])");
  DocumentOptions options;
  options.target = "generic";
  options.colophon = true;
  const auto documents = assemble_epub_documents(book, options);
  // The chapter comes first and the colophon page after it, hence index 1 below.
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[1].content,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"\n"
            "      xml:lang=\"en&amp;GB\">\n<head><meta charset=\"UTF-8\"/><title>About this book</title>"
            "<link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\"/></head>\n"
            "<body epub:type=\"backmatter\">\n<section class=\"colophon-page\">\n"
            "<p class=\"colophon-line\">Formatted with Sorvel</p>\n"
            "<p class=\"colophon-url\">https://sorvel.app</p>\n</section>\n</body>\n</html>");
}

// The layout wrapper: the generated index and bibliography by their ids, then the section's own
// layout, then, for front matter, its role; parts, volumes and everything else have none.
TEST(EpubSectionDocuments, LayoutClassesFollowTheLayoutThenTheRole) {
  // Each pair is a section and the class expected for it, with "" for none. Underscores in a
  // layout name become hyphens: "page_foot" gives "layout-page-foot". "blank" adds no class, and
  // an unknown name such as "sideways" is passed over, so the dedication's role decides and gives
  // "section-centered". An epigraph gets that class in front matter only, not in back matter. The
  // index id wins even over a valid layout, "upper".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"kind":"chapter","id":"c","title":"t","layout":"upper","nodes":[]})", "layout-upper"},
      {R"({"kind":"chapter","id":"c","title":"t","layout":"page_foot","nodes":[]})", "layout-page-foot"},
      {R"({"kind":"chapter","id":"c","title":"t","layout":"blank","nodes":[]})", ""},
      {R"({"kind":"front_matter","id":"f","role":"dedication","layout":"book_title_upper","nodes":[]})",
       "layout-book-title-upper"},
      {R"({"kind":"front_matter","id":"f","role":"dedication","layout":"sideways","nodes":[]})",
       "section-centered"},
      {R"({"kind":"front_matter","id":"f","role":"epigraph","nodes":[]})", "section-centered"},
      {R"({"kind":"front_matter","id":"f","role":"half_title","nodes":[]})", "layout-centered"},
      {R"({"kind":"front_matter","id":"f","role":"foreword","nodes":[]})", ""},
      {R"({"kind":"back_matter","id":"b","role":"epigraph","nodes":[]})", ""},
      {R"({"kind":"back_matter","id":"b","role":"notes","layout":"title_page","nodes":[]})",
       "layout-title-page"},
      {R"({"kind":"back_matter","id":"__apparatus_index__","role":"index","layout":"upper","nodes":[]})",
       "apparatus-index"},
      {R"({"kind":"back_matter","id":"__apparatus_bibliography__","role":"bibliography","nodes":[]})",
       "apparatus-bibliography"},
      {R"({"kind":"Part","id":"p","title":"t"})", ""},
  };
  // `.at(0)` throws when the section did not parse and the outline is empty, where `[0]` would
  // read past the end.
  for (const auto& [section, expected] : cases)
    EXPECT_EQ(section_layout_class(outline("[" + section + "]").at(0)), expected) << section;
}

// A record takes its file name from its order and the rest from its section; only the notes
// placed at the book's end are gathered for the endnotes page.
TEST(EpubSectionDocuments, RecordsAndBookEndNotesComeFromTheSection) {
  // Of the four endnotes only e1 and e4 ask for the book's end. e2 names no placement and e3 names
  // the chapter's end, so both must stay out of the gathered list.
  const auto sections = outline(R"([
    {"kind":"chapter","id":"c","title":"One","subtitle":"Sub","chapterNumber":4,"nodes":[
      {"kind":"heading","id":"h1","level":1,"text":"Top"},{"kind":"heading","id":"h2","level":3,"text":"Deep"},
      {"kind":"Endnote","id":"e1","marker":"1","content":"At the end","placement":"book_end"},
      {"kind":"Endnote","id":"e2","marker":"2","content":"Here"},
      {"kind":"Endnote","id":"e3","marker":"3","content":"Here too","placement":"chapter_end"},
      {"kind":"Endnote","id":"e4","marker":"4","content":"Also at the end","placement":"book_end"}]},
    {"kind":"Part","id":"p","title":"Rise","subtitle":"Fall"}])");
  // The number passed in decides both `order` and the file name, 7 giving "chapter_7.xhtml",
  // although this section stands first in its list. The markup and the title are handed over
  // ready-made.
  const ChapterDocument chapter = make_chapter_document(sections[0], 7, "<x/>", "One");
  EXPECT_EQ(chapter.file_name, "chapter_7.xhtml");
  EXPECT_EQ(chapter.order, 7u);
  EXPECT_EQ(chapter.kind, DocumentKind::chapter);
  EXPECT_EQ(chapter.section_id, "c");
  EXPECT_EQ(chapter.subtitle, "Sub");
  EXPECT_EQ(chapter.chapter_number, 4u);
  // The level 1 heading "Top" is not recorded as a subheading; "Deep" is, together with its level,
  // which the navigation document later needs for its depth limit.
  EXPECT_EQ(chapter.subheadings, (std::vector<std::pair<std::string, std::uint8_t>>{{"Deep", 3}}));
  const ChapterDocument part = make_chapter_document(sections[1], 0, "<x/>", "Rise");
  EXPECT_EQ(part.kind, DocumentKind::part);
  EXPECT_EQ(part.subtitle, "Fall");
  EXPECT_EQ(part.chapter_number, std::nullopt);

  // The list is added to, not replaced, so one vector can be passed through all sections in turn.
  // The second call, for a part without notes, leaves it at two entries.
  std::vector<BookEndnote> notes;
  collect_book_end_notes(sections[0], "chapter_7.xhtml", MarkupContext{}, notes);
  collect_book_end_notes(sections[1], "chapter_8.xhtml", MarkupContext{}, notes);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].id, "e1");
  EXPECT_EQ(notes[0].anchor, "e1");
  EXPECT_EQ(notes[0].content, "At the end");
  // The file name is the one given by the caller and is stored with each note; it is not worked
  // out from the section.
  EXPECT_EQ(notes[0].file_name, "chapter_7.xhtml");
  EXPECT_EQ(notes[1].id, "e4");
}

// A volume's page comes first and its sections follow it with consecutive numbers; a section this
// edition leaves out takes no number, and a part inside the volume gets its own title page.
TEST(EpubSectionDocuments, AVolumeNumbersItsSectionsOnAndGivesItsPartsTitlePages) {
  model::Book book;
  book.metadata.language = "en";
  // The chapter c2 is meant for print alone and is left out for the generic target. That leaves v,
  // c1, p, c3 and c5, the volume's own page included.
  book.sections = outline(R"([
    {"kind":"Volume","id":"v","title":"Book One","sections":[
      {"kind":"chapter","id":"c1","title":"One","nodes":[]},
      {"kind":"chapter","id":"c2","title":"Print","includedInPlatforms":["print"],"nodes":[]},
      {"kind":"Part","id":"p","title":"Inner Part","partNumber":2},
      {"kind":"chapter","id":"c3","title":"Three","nodes":[]}]},
    {"kind":"chapter","id":"c5","title":"Five","nodes":[]}])");
  const auto documents = documents_of(book);
  ASSERT_EQ(documents.size(), 5u);
  const std::vector<std::pair<std::string, DocumentKind>> expected = {{"v", DocumentKind::volume},
                                                                      {"c1", DocumentKind::chapter},
                                                                      {"p", DocumentKind::part},
                                                                      {"c3", DocumentKind::chapter},
                                                                      {"c5", DocumentKind::chapter}};
  // Position, `order` and file name must agree for each document. c3 is the fourth entry inside
  // the volume, yet it becomes chapter_3.xhtml: the volume takes 0, c1 takes 1, the part 2, and
  // the skipped c2 uses up no number.
  for (std::size_t n = 0; n < documents.size(); ++n) {
    EXPECT_EQ(documents[n].section_id, expected[n].first);
    EXPECT_EQ(documents[n].kind, expected[n].second) << documents[n].section_id;
    EXPECT_EQ(documents[n].order, n);
    // Volume and part pages share the "chapter_" prefix, so a file name does not tell what kind of
    // page it is.
    EXPECT_EQ(documents[n].file_name, "chapter_" + std::to_string(n) + ".xhtml");
  }
  EXPECT_NE(documents[2].content.find("<div class=\"part-title-page\">\n<p class=\"part-number\">Part 2</p>\n"
                                      "<h1 class=\"part-title\">Inner Part</h1>\n"),
            std::string::npos)
      << documents[2].content;
  EXPECT_EQ(documents[2].title, "Inner Part");
}

// Every block of a section is followed by one line break, also a block that writes nothing (a
// picture whose asset the book lacks).
TEST(EpubSectionDocuments, EveryBlockIsFollowedByALineBreak) {
  model::Book book;
  book.metadata.language = "en";
  book.sections = outline(R"([{"kind":"chapter","id":"c","title":"One","nodes":[
    {"kind":"paragraph","id":"p1","runs":[{"text":"First words."}]},
    {"kind":"image","id":"i","assetId":"gone"},
    {"kind":"paragraph","id":"p2","runs":[{"text":"Last words."}]}]}])");
  DocumentOptions options;
  options.target = "generic";
  const std::string content = write_section_document(book.sections[0], book, options);
  // The two line breaks are one after the first paragraph and one after the picture, which wrote
  // nothing itself.
  EXPECT_NE(content.find("First words.</p>\n\n<p"), std::string::npos) << content;
  // Writing a section alone and assembling the whole book must give the same page for this book,
  // which has one section and no links to resolve.
  EXPECT_EQ(content, assemble_epub_documents(book, options).at(0).content);
}

// A chapter's design stands for the chapter in its document: the indents and the drop capital
// it switches off are off, though the stored chapter leaves them on.
TEST(EpubSectionDocuments, TheDesignedChapterStandsForTheStoredOne) {
  model::Book book;
  book.metadata.language = "en";
  // The drop capital is switched on for the whole book, so both chapters would get one; only the
  // design can account for the second chapter lacking it.
  model::StyleProfile style;
  style.id = "s";
  style.drop_cap = model::DropCapSettings{};
  style.drop_cap->enabled = true;
  style.drop_cap->lines = 3;
  model::ChapterDesign quiet;
  quiet.id = "quiet";
  quiet.name = "Quiet";
  // The overrides are kept as JSON in the chapter's own field names. The parse result is
  // dereferenced unchecked, which holds only while this literal stays valid JSON.
  quiet.overrides.chapter = *json::parse(R"({"firstLineIndentDisabled":true,"dropCapDisabled":true})");
  book.chapter_designs = {quiet};
  // The second chapter refers to its design by id, "quiet", not by the name "Quiet"; the first
  // refers to none and serves as the comparison.
  book.sections = outline(R"([
      {"kind":"chapter","id":"plain","title":"Plain","nodes":[
        {"kind":"paragraph","id":"p1","runs":[{"text":"The harbour lay still under the morning fog."}]}]},
      {"kind":"chapter","id":"designed","title":"Designed","chapterDesignId":"quiet","nodes":[
        {"kind":"paragraph","id":"p2","runs":[{"text":"Nobody spoke on the ferry that crossed at dawn."}]}]}])");
  DocumentOptions options;
  options.target = "generic";
  // Only the address is passed, so the style must outlive the assembling call.
  options.pictures.style = &style;
  const auto documents = assemble_epub_documents(book, options);
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0].content.find("indent-off"), std::string::npos);
  EXPECT_NE(documents[0].content.find("drop-cap-letter"), std::string::npos) << documents[0].content;
  EXPECT_NE(documents[1].content.find("<body class=\"indent-off\">"), std::string::npos)
      << documents[1].content;
  // The search is for the opening span tag, not just the class name, so only a drop capital really
  // set in the text would fail it.
  EXPECT_EQ(documents[1].content.find("<span class=\"drop-cap-letter\""), std::string::npos)
      << documents[1].content;
}

TEST(EpubAlsoByPage, StoreLinkAnchorsWalkTheLinksWithTheirStoresLabels) {
  // Six links give five anchors, since the one with a blank address is passed over. Labels depend
  // on the exact platform name: "apple" is "Apple Books", but "Apple" with a capital and the
  // unknown "shop" both become "Store".
  const std::vector<model::StoreLink> links = {
      {"kobo", "https://k.example/a&b"}, {"amazon", "  "},
      {"apple", "https://a.example/"},   {"amazon", "https://z.example/"},
      {"Apple", "https://b.example/"},   {"shop", "mailto:s@example.org"}};
  std::vector<std::string> anchors;
  // `at` is the caller's place in the list. Each call goes on from it, skips links it cannot use
  // and moves it past the link it returns; an empty result ends the loop.
  std::size_t at = 0;
  while (const auto anchor = store_link_anchor(links, at)) anchors.push_back(*anchor);
  EXPECT_EQ(anchors,
            (std::vector<std::string>{
                "<a href=\"https://k.example/a&amp;b\">Kobo</a>",
                "<a href=\"https://a.example/\">Apple Books</a>", "<a href=\"https://z.example/\">Amazon</a>",
                "<a href=\"https://b.example/\">Store</a>", "<a href=\"mailto:s@example.org\">Store</a>"}));
  // The position ends exactly at the list's size, and asking again from there gives nothing
  // instead of reading past the end.
  EXPECT_EQ(at, links.size());
  EXPECT_EQ(store_link_anchor(links, at), std::nullopt);
}

TEST(EpubAlsoByPage, OnlyWebAndMailAddressesBecomeLinks) {
  model::Book book;
  book.metadata.language = "en";
  book.metadata.author_name = "A. Writer";
  book.sections = outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[]}])");
  model::AlsoByEntry entry;
  entry.title = "Night Ferry";
  model::StoreLink amazon, kobo, apple, later_amazon;
  amazon.platform = "amazon";
  amazon.url = "javascript:alert(1)";
  // The store's first link is the one its page names; a later one does not stand in for it.
  later_amazon.platform = "amazon";
  later_amazon.url = "https://amazon.example/ferry";
  kobo.platform = "kobo";
  kobo.url = " https://kobo.example/ferry ";
  apple.platform = "apple";
  apple.url = "file:///etc/passwd";
  // The order matters for both checks below: the unusable Amazon link comes before the usable one,
  // and the generic page lists the usable links in this order.
  entry.store_links = std::vector<model::StoreLink>{amazon, kobo, apple, later_amazon};
  book.also_by = std::vector<model::AlsoByEntry>{entry};

  // An empty `links_line` means that the line is not checked, not that it must be absent.
  struct Case {
    std::string target, title_line, links_line;
  };
  // A store's own edition links the title through that store's first link. For "kindle" this is
  // the script address, so the title stays plain; for "apple" it is the file address, with the
  // same outcome. The generic edition leaves the title plain and lists each usable link instead,
  // so the later Amazon link does appear there, after Kobo.
  const std::vector<Case> cases = {
      {"kindle", "<p class=\"also-by-title\">Night Ferry</p>", ""},
      {"apple", "<p class=\"also-by-title\">Night Ferry</p>", ""},
      // The address is tested trimmed but written as stored (HTML allows spaces around it).
      {"kobo", "<p class=\"also-by-title\"><a href=\" https://kobo.example/ferry \">Night Ferry</a></p>", ""},
      {"generic", "<p class=\"also-by-title\">Night Ferry</p>",
       "<p class=\"also-by-links\"><a href=\" https://kobo.example/ferry \">Kobo</a> \u00b7 "
       "<a href=\"https://amazon.example/ferry\">Amazon</a></p>"},
  };
  for (const Case& c : cases) {
    const auto documents = documents_of(book, c.target);
    ASSERT_EQ(documents.size(), 2u) << c.target;
    const std::string& page = documents[1].content;
    EXPECT_NE(page.find(c.title_line), std::string::npos) << c.target << "\n" << page;
    if (!c.links_line.empty()) {
      EXPECT_NE(page.find(c.links_line), std::string::npos) << c.target << "\n" << page;
    }
    EXPECT_EQ(page.find("javascript:"), std::string::npos) << c.target;
    EXPECT_EQ(page.find("file:"), std::string::npos) << c.target;
  }
}

// Links to sections point at the documents that hold them, an id that begins another id
// included; a section left out points at the page itself, and in the contents it is plain text.
TEST(EpubSectionDocuments, SectionLinksPointAtTheDocumentsHoldingThem) {
  model::Book book;
  book.metadata.language = "en";
  // The documents are numbered 0 for the contents page, 1 for c1, 2 for "c2.xhtml" and 3 for c2.
  // The id "c2.xhtml" begins with the id c2, so replacing names by prefix would send its links to
  // the wrong page.
  book.sections = outline(R"([
    {"kind":"front_matter","id":"t","role":"toc","nodes":[{"kind":"paragraph","id":"tp","runs":[
      {"text":"One","internalLinkTarget":"c1"},{"text":" and "},{"text":"Gone","internalLinkTarget":"gone"}]}]},
    {"kind":"chapter","id":"c1","title":"One","nodes":[{"kind":"paragraph","id":"p1","runs":[
      {"text":"Two","internalLinkTarget":"c2"},{"text":"There","internalLinkTarget":"c2#p"},
      {"text":"Away","internalLinkTarget":"gone"},{"text":"Odd","internalLinkTarget":"c2.xhtml"},
      {"text":"Self","internalLinkTarget":""}]}]},
    {"kind":"chapter","id":"c2.xhtml","title":"Odd","nodes":[]},
    {"kind":"chapter","id":"c2","title":"Two","nodes":[]}])");
  const auto documents = documents_of(book);
  ASSERT_EQ(documents.size(), 4u);
  const std::string& contents = documents[0].content;
  EXPECT_NE(contents.find(R"(<a href="chapter_1.xhtml">One</a> and Gone)"), std::string::npos) << contents;
  const std::string& chapter = documents[1].content;
  // "c2#p" keeps its fragment behind the resolved file name. The unknown target "gone" and the
  // empty target both lead back to chapter_1.xhtml, the page they stand on, while "c2.xhtml" finds
  // its own document and not that of c2.
  for (const char* link :
       {R"(href="chapter_3.xhtml">Two)", R"(href="chapter_3.xhtml#p">There)",
        R"(href="chapter_1.xhtml">Away)", R"(href="chapter_2.xhtml">Odd)", R"(href="chapter_1.xhtml">Self)"})
    EXPECT_NE(chapter.find(link), std::string::npos) << link << "\n" << chapter;
  for (const ChapterDocument& document : documents)
    EXPECT_EQ(document.content.find("section_"), std::string::npos);
}

// A book-end note of a section this edition leaves out is printed nowhere: a reference to it
// stays a bare superscript rather than a link into the endnotes page.
TEST(EpubSectionDocuments, ReferencesToNotesOfLeftOutSectionsLinkNowhere) {
  model::Book book;
  book.metadata.language = "en";
  book.sections = outline(R"([
    {"kind":"chapter","id":"c1","title":"One","nodes":[{"kind":"paragraph","id":"p1","runs":[
      {"text":"Seen"},{"text":"1","endnoteRef":"kept"},{"text":"Hidden"},{"text":"2","endnoteRef":"gone"}]},
      {"kind":"Endnote","id":"kept","marker":"1","content":"Kept","placement":"book_end"}]},
    {"kind":"chapter","id":"c2","title":"Print","includedInPlatforms":["print"],"nodes":[
      {"kind":"Endnote","id":"gone","marker":"2","content":"Print only","placement":"book_end"}]}])");
  const auto documents = documents_of(book);
  // The two documents are c1 and the endnotes page; c2 is for print only and produces none.
  ASSERT_EQ(documents.size(), 2u);
  const std::string& chapter = documents[0].content;
  // The note's place on the endnotes page is its id with "en-" in front.
  EXPECT_NE(chapter.find(R"(href="endnotes.xhtml#en-kept")"), std::string::npos) << chapter;
  EXPECT_EQ(chapter.find("#en-gone"), std::string::npos) << chapter;
  // The marker itself stays in the text, so the reader still sees the number; only the link around
  // it is dropped.
  EXPECT_NE(chapter.find("Hidden<sup>2</sup>"), std::string::npos) << chapter;
  EXPECT_EQ(documents[1].content.find("Print only"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::exporting
