// The DOCX package built in memory: what a styled story block carries into the manuscript.
#include "src/export/docx/docx_package.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "json/text.hpp"
#include "model/feature/writing/editorial.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/export/docx/docx_normal_texts.hpp"
#include "tests/support/files.hpp"
#include "tests/support/one_chapter_book.hpp"

namespace sorvel::exporting {
namespace {

// A run made this way carries no marks, and the run property cases below show that such a run is
// written without a w:rPr element.
model::TextRun text_run(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  return run;
}

namespace fs = std::filesystem;

// A chapter holding one written note with a bold line and a pinned photograph: the figure makes
// it a styled story block.
model::Book book_with_styled_note() {
  // The only mark in the note, so a w:b element in the document can be traced to this run.
  model::TextRun bold;
  bold.text = "Burn this";
  bold.bold = true;
  // The figure finds its picture by id: asset_id "map" has to equal the id of the ImageAsset
  // handed to the book below, whose file is map.png. The alt text and caption differ so that a
  // test can tell which of the two was written.
  model::StoryFigure photo;
  photo.id = "photo";
  photo.asset_id = "map";
  photo.alt_text = std::string("The old mill");
  photo.caption = std::string("Taken in spring");
  model::WrittenNote note;
  note.id = "note";
  note.runs = {bold};
  note.figures = {photo};
  return test_support::one_chapter_book({note},
                                        {model::ImageAsset{"map", "map.png", "image/png", {}, {}, {}}});
}

// The package built, with no project folder, from a book of one chapter holding `nodes`.
Result<archive::ZipArchive> package_of_chapter(std::vector<model::ContentNode> nodes) {
  auto bytes =
      build_docx_package(test_support::one_chapter_book(std::move(nodes)), std::nullopt, std::nullopt);
  // The error moves on unchanged, so a caller that prints zip.error() sees why the build failed,
  // not a later complaint about the archive.
  if (!bytes) return std::move(bytes).take_error();
  return archive::ZipArchive::from_bytes(std::move(*bytes));
}

// Two kinds of nothing are kept apart here. An optional without a value writes no paragraph, while
// an empty string in a plain list writes a paragraph with an empty run.
TEST(DocxNormalTexts, PresentTextsOnlyInOrder) {
  const std::string normal =
      "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">";
  const std::string end = "</w:t></w:r></w:p>\n";
  // The absent text stands before and between the present ones, so a writer that stopped at the
  // first gap, or left an empty paragraph for it, would fail.
  model::OptionalText absent, second = std::string("it's \"two\""), fourth = std::string("<4>");
  // The list holds pointers to the optionals. The two present texts come out in list order and
  // escaped for XML: the apostrophe, the quotation marks and the angle brackets all turn into
  // entities.
  EXPECT_EQ(optional_texts_docx_normal({&absent, &second, &absent, &fourth}),
            normal + "it&apos;s &quot;two&quot;" + end + normal + "&lt;4&gt;" + end);
  // The blanks around "a" survive untrimmed, which is why the run carries xml:space="preserve":
  // without it a reader may drop them.
  EXPECT_EQ(texts_docx_normal({" a ", ""}), normal + " a " + end + normal + end);
  EXPECT_EQ(texts_docx_normal({}), "");
  EXPECT_EQ(optional_texts_docx_normal({&absent, &absent, &absent, &absent}), "");
}

// The same book is built twice and differs only in the folder given. The pictures' bytes come from
// that folder, so without it the photograph has to fall back to words, and its bold line must look
// the same both times.
TEST(DocxPackage, AStyledStoryBlockKeepsItsFormattingAndEmbedsItsPictures) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path project = fs::temp_directory_path() / ("docx-story-" + std::to_string(::getpid()));
  fs::create_directories(project / "assets");
  // The copy lands under assets with the file name the ImageAsset gives. Overwriting lets the test
  // run again over a folder left behind under the same process id, where a plain copy_file would
  // throw.
  fs::copy_file(fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/book/assets/map.png",
                project / "assets/map.png", fs::copy_options::overwrite_existing);
  struct Case {
    const char* what;
    std::optional<fs::path> folder;
    // Every text in `present` has to occur in word/document.xml and no text in `absent` may. The
    // "[Image" entry rules out a bracketed placeholder in both cases.
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"with the project folder the photograph is embedded",
       project,
       {"<w:b/><w:bCs/></w:rPr><w:t xml:space=\"preserve\">Burn this</w:t>", "<a:blip r:embed=\"image1\"/>",
        "<wp:docPr id=\"1\" name=\"Image 1\" descr=\"The old mill\"/>",
        "<w:t xml:space=\"preserve\">Taken in spring</w:t>"},
       {"[Image"}},
      {"without it the photograph is its alt text and caption",
       std::nullopt,
       {"<w:b/><w:bCs/></w:rPr><w:t xml:space=\"preserve\">Burn this</w:t>",
        "<w:t xml:space=\"preserve\">The old mill</w:t>",
        "<w:t xml:space=\"preserve\">Taken in spring</w:t>"},
       {"<w:drawing>", "[Image"}},
  };
  for (const Case& c : cases) {
    auto bytes = build_docx_package(book_with_styled_note(), std::nullopt, c.folder);
    ASSERT_TRUE(bytes) << c.what << ": " << bytes.error();
    auto zip = archive::ZipArchive::from_bytes(*bytes);
    ASSERT_TRUE(zip) << c.what;
    auto document = zip->read("word/document.xml");
    ASSERT_TRUE(document) << c.what;
    for (const std::string& text : c.present)
      EXPECT_NE(document->find(text), std::string::npos) << c.what << ": " << text;
    for (const std::string& text : c.absent)
      EXPECT_EQ(document->find(text), std::string::npos) << c.what << ": " << text;
    // The media part has to agree with the drawing: it exists exactly when a folder was given. A
    // drawing without its part would point at nothing, and a part without a drawing would be dead
    // weight.
    EXPECT_EQ(static_cast<bool>(zip->find("word/media/image1.png")), c.folder.has_value()) << c.what;
  }
  fs::remove_all(project);
}

// A styled conversation's labels follow the book's language, as they do in the other exports.
// The manuscript is the book's text, pictures and notes: the project's comment threads, even on
// a paragraph it holds, stay with the project.
TEST(DocxPackage, AProjectsCommentThreadsStayOutOfThePackage) {
  const fs::path project = fs::temp_directory_path() / ("docx-comments-" + std::to_string(::getpid()));
  fs::create_directories(project);
  model::CommentsFile comments;
  // The thread is tied to the paragraph built below: it names "p1", and the range 0 to 6 covers
  // the six letters of "Nobody" in "Nobody came." A thread on some other paragraph would prove
  // little, since it could be left out for want of a place.
  comments.threads.push_back(model::CommentThread{
      "t1",
      "c1",
      "p1",
      "Nobody",
      0,
      6,
      "2024-03-01T10:00:00Z",
      false,
      {model::CommentMessage{"m1", "editor", "Editor Ed", "Who?", "2024-03-01T10:00:00Z"}}});
  // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
  // file is complete on disk before the package is built.
  std::ofstream(project / "comments.json") << json::write_compact(json::to_value(comments));
  model::Paragraph paragraph;
  paragraph.id = "p1";
  paragraph.runs = {text_run("Nobody came.")};
  auto bytes = build_docx_package(test_support::one_chapter_book({paragraph}), std::nullopt, project);
  // The package is in memory by now, so the folder can go before the first assertion. A failing
  // check then leaves nothing behind.
  fs::remove_all(project);
  ASSERT_TRUE(bytes) << bytes.error();
  auto zip = archive::ZipArchive::from_bytes(*bytes);
  ASSERT_TRUE(zip);
  std::vector<std::string> names;
  for (const auto& entry : zip->entries()) names.push_back(entry.name);
  // The full list is compared, in archive order, so an extra part of any name fails here, and so
  // does a change in the order the parts are written. A book without pictures or notes has no
  // media, footnotes or endnotes part.
  EXPECT_EQ(names,
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                      "word/_rels/document.xml.rels", "word/styles.xml", "word/document.xml"}));
  // Leaving off the first letter lets one search catch both "Comment" and "comment", in content
  // types, relationships and comment marks in the text.
  for (const char* part : {"[Content_Types].xml", "word/_rels/document.xml.rels", "word/document.xml"})
    EXPECT_EQ(zip->read(part)->find("omment"), std::string::npos) << part;
  EXPECT_NE(zip->read("word/document.xml")->find("<w:t xml:space=\"preserve\">Nobody came.</w:t>"),
            std::string::npos);
}

// The file knows its manuscript: title, author, description and language in its core properties,
// which Word shows and an import reads back; the package stays the same bytes for the same book.
TEST(DocxPackage, TheFileCarriesTheBooksTitleAuthorAndDescription) {
  model::Paragraph paragraph;
  paragraph.id = "p1";
  paragraph.runs = {text_run("Text.")};
  auto book = test_support::one_chapter_book({paragraph});
  // The title and the author hold characters that XML reserves, so the test also shows that core
  // properties are escaped: "&" becomes "&amp;" and "<Quill>" becomes "&lt;Quill&gt;".
  book.metadata.title = "Salt & Stone";
  book.metadata.author_name = "Mara <Quill>";
  book.metadata.description = "A harbour history.";
  book.metadata.language = "en-GB";
  auto bytes = build_docx_package(book, std::nullopt, std::nullopt);
  ASSERT_TRUE(bytes) << bytes.error();
  auto zip = archive::ZipArchive::from_bytes(*bytes);
  ASSERT_TRUE(zip);
  // Taken as a string of its own, because the result of read is a temporary that ends with this
  // statement.
  const std::string core = *zip->read("docProps/core.xml");
  for (const char* element : {"<dc:title>Salt &amp; Stone</dc:title>", "<dc:creator>Mara &lt;Quill&gt;</dc:creator>",
                              "<dc:description>A harbour history.</dc:description>", "<dc:language>en-GB</dc:language>"})
    EXPECT_NE(core.find(element), std::string::npos) << element << "\n" << core;
  // The part alone is not enough: a reader finds the core properties through the package
  // relationships and learns their type from the content types, so both have to name it.
  EXPECT_NE(zip->read("_rels/.rels")->find("Target=\"docProps/core.xml\""), std::string::npos);
  EXPECT_NE(zip->read("[Content_Types].xml")->find("/docProps/core.xml"), std::string::npos);
  // A second build has to match byte for byte. Writing the current time or a random id anywhere in
  // the package would break this.
  EXPECT_EQ(*build_docx_package(book, std::nullopt, std::nullopt), *bytes);
}

// The message's status is stored as the word "read" and shown as a label. The expected English
// label has a capital letter, so writing the stored word straight through would fail as well.
TEST(DocxPackage, AStyledBlockNamesItsLabelsInTheBooksLanguage) {
  model::TextMessage message;
  message.sender = "Ada";
  message.text = "Bin da";
  message.status = std::string("read");
  model::TextConversation conversation;
  conversation.id = "chat";
  conversation.messages = {message};
  // "de-DE" shows that a region after the language does not hinder the match, and the empty
  // language shows that the labels fall back to English.
  for (const auto& [language, label] :
       {std::pair{"de-DE", "Gelesen"}, std::pair{"fr", "Lu"}, std::pair{"", "Read"}}) {
    model::Book book = test_support::one_chapter_book({conversation});
    book.metadata.language = language;
    auto bytes = build_docx_package(book, std::nullopt, std::nullopt);
    ASSERT_TRUE(bytes) << language << ": " << bytes.error();
    auto zip = archive::ZipArchive::from_bytes(*bytes);
    ASSERT_TRUE(zip) << language;
    auto document = zip->read("word/document.xml");
    ASSERT_TRUE(document) << language;
    // The closing tag straight after the label makes it the whole text of its run, so a longer
    // word that merely starts with it does not pass.
    EXPECT_NE(document->find(std::string("<w:t xml:space=\"preserve\">") + label + "</w:t>"),
              std::string::npos)
        << language;
  }
}

// Two footnotes met as intro then aside are numbered 1 and 2; the part lists them in id order,
// each paragraph ending in the part's only line feeds.
TEST(DocxPackage, FootnotesPartListsNotesByIdWithTheirParagraphs) {
  // Without a second argument the run is plain text. With one it becomes a call of that footnote,
  // and its own text is just the marker the author stored.
  auto run = [](std::string text, model::OptionalText ref = {}) {
    model::TextRun r;
    r.text = std::move(text);
    r.footnote_ref = std::move(ref);
    return r;
  };
  model::Paragraph body;
  body.id = "p1";
  // The last run calls "intro" again. It has to reuse number 1 and add no third entry: met in
  // order the ids are intro, aside, intro, which gives intro 1 and aside 2.
  body.runs = {run("Start"), run("1", std::string("intro")), run("end"), run("2", std::string("aside")),
               run("1", std::string("intro"))};
  model::FootnoteNode intro{"intro", "1", {run("First")}}, aside{"aside", "2", {run("Second")}};
  auto zip = package_of_chapter({body, intro, aside});
  ASSERT_TRUE(zip) << zip.error();
  auto notes = zip->read("word/footnotes.xml");
  ASSERT_TRUE(notes);
  const std::string para =
      "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">";
  // The whole part is compared, not searched. Sorted by id, "aside" comes before "intro", so the
  // entry with w:id 2 stands first. The number ties a note to its call, so the order within the
  // part is free to differ from the order of the calls.
  EXPECT_EQ(*notes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:footnotes xmlns:w=\""
            "http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:footnote w:id=\"2\">" +
                para +
                "Second</w:t></w:r></w:p>\n</w:footnote>"
                "<w:footnote w:id=\"1\">" +
                para +
                "First</w:t></w:r></w:p>\n</w:footnote>"
                "</w:footnotes>");
  // Nothing here calls an endnote, so that part is left out altogether and not written empty.
  EXPECT_FALSE(zip->find("word/endnotes.xml"));
}

// An endnote keeps its runs while they spell its text, an empty list for an empty note too; a
// stale list gives one plain run of the note's text.
TEST(DocxPackage, EndnotesWriteTheirTrustedRunsOrOnePlainRun) {
  auto ref = [](std::string id) {
    model::TextRun r;
    r.text = "*";
    r.endnote_ref = std::move(id);
    return r;
  };
  model::Paragraph body;
  body.id = "p1";
  // Calls come in the same order as the notes below, so "empty" gets number 1, which the first
  // check relies on.
  body.runs = {ref("empty"), ref("stale"), ref("kept")};
  model::TextRun bold;
  bold.text = "Kept";
  bold.bold = true;
  // Runs are trusted when their joined text equals the note's text. Here both are empty, so the
  // empty list stands and the note is a paragraph with no run at all. For "stale" the runs spell
  // "Lat" and the text is "Later", so the text wins. For "kept" both say "Kept", so its bold run
  // stays.
  model::EndnoteNode empty{"empty", "1", "", std::vector<model::TextRun>{}, {}};
  model::TextRun lat;
  lat.text = "Lat";
  model::EndnoteNode stale{"stale", "2", "Later", std::vector<model::TextRun>{lat}, {}};
  model::EndnoteNode kept{"kept", "3", "Kept", std::vector<model::TextRun>{bold}, {}};
  auto zip = package_of_chapter({body, empty, stale, kept});
  ASSERT_TRUE(zip) << zip.error();
  auto notes = zip->read("word/endnotes.xml");
  ASSERT_TRUE(notes);
  const std::string para = "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr>";
  const std::string plain = "<w:r><w:t xml:space=\"preserve\">";
  EXPECT_NE(notes->find("<w:endnote w:id=\"1\">" + para + "</w:p>"), std::string::npos) << *notes;
  EXPECT_NE(notes->find(para + plain + "Later</w:t></w:r></w:p>"), std::string::npos) << *notes;
  // The run in "kept" is the only bold one in this book's notes, so finding the mark anywhere in
  // the part is proof enough.
  EXPECT_NE(notes->find("<w:b/>"), std::string::npos) << "the trusted runs keep their marks: " << *notes;
}

// The heading over front and back matter: hidden headings, blank layouts and title pages write
// none, a blank own title writes none, and a role without a title is named in the book's language.
TEST(DocxPackage, FrontAndBackMatterHeadingsFollowTheSectionsChoices) {
  auto front = [](std::string role, std::optional<std::string> title = {}) {
    model::FrontMatterBlock f;
    f.id = "f-" + role;
    f.role = std::move(role);
    f.title = std::move(title);
    return f;
  };
  // This block has a title that could be shown, so a missing heading can be put down to
  // show_heading alone. The blank layout below is set up the same way.
  model::FrontMatterBlock hidden = front("dedication", std::string("For Ana"));
  hidden.show_heading = false;
  model::FrontMatterBlock blank = front("epigraph", std::string("Words"));
  blank.layout = std::string("blank");
  model::BackMatterBlock thanks;
  thanks.id = "b-thanks";
  thanks.role = "acknowledgements";
  // A copy of `thanks` that differs just in its title. No title at all means the role is named,
  // here "Remerciements" in French, while a title of two blanks counts as the author's own and
  // writes no heading.
  model::BackMatterBlock blank_title = thanks;
  blank_title.title = std::string("  ");
  struct Case {
    const char* what;
    model::Section section;
    std::string language;
    std::optional<std::string> heading;
  };
  const Case cases[] = {
      {"hidden heading", hidden, "en", std::nullopt},
      {"blank layout", blank, "en", std::nullopt},
      {"title page", front("title_page", std::string("The Mill")), "en", std::nullopt},
      {"own title", front("preface", std::string("Before")), "fr", "Before"},
      {"role in the book's language", thanks, "fr", "Remerciements"},
      {"role in English", thanks, "en", "Acknowledgements"},
      {"own title blank", blank_title, "fr", std::nullopt},
  };
  for (const Case& c : cases) {
    model::Book book;
    book.metadata.language = c.language;
    book.sections = {c.section};
    // The document text is made directly, without zipping a package. The empty context is enough,
    // because these sections hold no pictures or notes.
    const std::string document = docx_document_xml(book.sections, book.metadata.language, std::nullopt, {});
    // The book has one section, so the first Heading1 found, if there is one, is that section's
    // heading.
    const auto at = document.find("<w:pStyle w:val=\"Heading1\"/>");
    if (!c.heading) {
      EXPECT_EQ(at, std::string::npos) << c.what << "\n" << document;
      continue;
    }
    EXPECT_NE(document.find("<w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" +
                            *c.heading + "</w:t>"),
              std::string::npos)
        << c.what << "\n"
        << document;
  }
}

// A subtitle is written untrimmed unless it is blank by Unicode white space.
TEST(DocxPackage, ASubtitleOfOnlyWhiteSpaceWritesNothing) {
  // The second subtitle is made of U+00A0 and U+3000, which a test for ASCII blanks alone would
  // take for text.
  const struct {
    const char* what;
    std::string subtitle;
    bool written;
  } cases[] = {
      {"blanks", "   ", false},
      {"no-break and ideographic spaces", "\u00a0\u3000", false},
      {"blanks around a word", " Dawn ", true},
  };
  for (const auto& c : cases) {
    model::Chapter chapter;
    chapter.id = "c";
    chapter.title = "One";
    chapter.subtitle = c.subtitle;
    model::Book book;
    book.sections = {chapter};
    const std::string document = docx_document_xml(book.sections, book.metadata.language, std::nullopt, {});
    // The subtitle goes into the expected text as it was given, so " Dawn " has to keep both its
    // blanks.
    const std::string subtitle =
        "<w:pStyle w:val=\"Subtitle\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + c.subtitle + "</w:t>";
    EXPECT_EQ(document.find(subtitle) != std::string::npos, c.written) << c.what << "\n" << document;
    if (!c.written) {
      // Searching for the bare style name also catches an empty paragraph left in that style. It
      // can be this broad because docx_document_xml returns the document part, not the style
      // definitions.
      EXPECT_EQ(document.find("Subtitle"), std::string::npos) << c.what;
    }
  }
}

// The body of one chapter holding `nodes`, written with `scenes` and `context`.
std::string chapter_body(std::vector<model::ContentNode> nodes, const std::optional<DocxSceneOptions>& scenes = {},
                         const DocxExportContext& context = {}) {
  // The chapter has no title, so no heading comes before the nodes and the result can be compared
  // with their output alone.
  model::Chapter chapter;
  chapter.id = "c";
  chapter.nodes = std::move(nodes);
  const std::string document = docx_document_xml({model::Section{chapter}}, "en", scenes, context);
  const std::string open = "<w:body>\n", close = "</w:body>";
  // The opening text includes the line feed after the tag, so the result starts at the first
  // block. It ends just before the closing tag and keeps the line feed that ends the last
  // paragraph.
  const auto from = document.find(open) + open.size();
  return document.substr(from, document.find(close) - from);
}

// The text is pasted in as it is, so a caller has to pass it already escaped. An empty text still
// gives a paragraph with one empty run.
std::string normal(const std::string& text, const std::string& style = "Normal") {
  return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r></w:p>\n";
}

// Each run's properties, in the order Word reads them; a run whose note the context does not know
// stays text.
TEST(DocxBody, RunPropertiesSizesAndColours) {
  auto run = [](model::TextRun r) {
    // A case that is about marks need not name a text, but a text it does set is kept.
    if (r.text.empty()) r.text = "x";
    return r;
  };
  // Sizes are written in half-points, rounded and held between 2 and 400: 10.25 pt gives 20.5 and
  // so 21, 10.2 pt gives 20.4 and so 20, 0.3 pt is raised to 2, and 500 pt gives 1000, cut to 400.
  // A size of 0 counts as none. A colour that is not "#" and six hex digits is dropped but leaves
  // an empty w:rPr. Superscript wins over subscript, and code wins over the run's own font family.
  const struct {
    const char* what;
    model::TextRun run;
    std::string properties;
  } cases[] = {
      {"no marks", run({}), ""},
      {"11 pt", run({.size_pt = 11.0f}), "<w:rPr><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr>"},
      {"10.25 pt", run({.size_pt = 10.25f}), "<w:rPr><w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/></w:rPr>"},
      {"10.2 pt", run({.size_pt = 10.2f}), "<w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr>"},
      {"0.3 pt", run({.size_pt = 0.3f}), "<w:rPr><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr>"},
      {"500 pt", run({.size_pt = 500.0f}), "<w:rPr><w:sz w:val=\"400\"/><w:szCs w:val=\"400\"/></w:rPr>"},
      {"0 pt", run({.size_pt = 0.0f}), ""},
      {"colour", run({.color = std::string("#1a2B3c")}), "<w:rPr><w:color w:val=\"1a2B3c\"/></w:rPr>"},
      {"named colour", run({.color = std::string("red")}), "<w:rPr></w:rPr>"},
      {"short colour", run({.color = std::string("#12345")}), "<w:rPr></w:rPr>"},
      {"superscript and subscript", run({.superscript = true, .subscript = true}),
       "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"},
      {"code with a family", run({.font_family = std::string("Arial"), .code = true}),
       "<w:rPr><w:rStyle w:val=\"SorvelCode\"/><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/></w:rPr>"},
      {"all in order",
       run({.font_family = std::string("A&B"), .bold = true, .italic = true, .underline = true,
            .strikethrough = true, .small_caps = true, .subscript = true, .size_pt = 9.0f,
            .color = std::string("#000000")}),
       "<w:rPr><w:rFonts w:ascii=\"A&amp;B\" w:hAnsi=\"A&amp;B\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/>"
       "<w:b/><w:bCs/><w:i/><w:iCs/><w:u w:val=\"single\"/><w:strike/><w:smallCaps/>"
       "<w:vertAlign w:val=\"subscript\"/><w:color w:val=\"000000\"/></w:rPr>"},
      {"unknown footnote", run({.text = "Tom & Jerry's <3", .footnote_ref = std::string("gone")}), ""},
  };
  for (const auto& c : cases) {
    model::Paragraph paragraph;
    paragraph.runs = {c.run};
    // The cases use two texts, "x" and the one with reserved characters, given here in escaped
    // form. A case with a third text would need its own expected form.
    const std::string text = c.run.text == "x" ? "x" : "Tom &amp; Jerry&apos;s &lt;3";
    // Comparing the whole body also checks that nothing else is written. The call of the unknown
    // footnote "gone" leaves its text and no note reference, because the context is empty.
    EXPECT_EQ(chapter_body({paragraph}),
              "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r>" + c.properties +
                  "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>\n")
        << c.what;
  }
}

// Scene breaks and level-2 headings read as scene pairs only when asked; "page" breaks stay breaks.
TEST(DocxBody, ScenePairsFollowTheOptions) {
  model::SceneBreak scene{.id = "s"}, page{.id = "pg", .style_variant = std::string("page")};
  // Level 2 matters: directly after a scene break such a heading is read as the scene's title.
  model::Heading dawn{.id = "h", .level = 2, .text = "Dawn"};
  model::Paragraph after;
  after.runs = {text_run("After")};
  const std::string page_break = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>\n";
  // This is how a scene break looks when pairs are not asked for. The marker is fixed then: the
  // `off` options name "***", yet "* * *" is expected.
  const std::string centred = "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>* * *</w:t></w:r></w:p>\n";
  // The first flag turns scene pairs on, the second keeps their titles, and the text is the marker
  // written for a break.
  const DocxSceneOptions titles{true, true, "* * *"}, no_titles{true, false, "* * *"}, silent{true, true, ""},
      off{false, true, "***"};
  // With pairs on, a break and the level-2 heading after it are taken together. After, break,
  // Dawn, After gives the marker and then Dawn in the scene title style, or the marker alone when
  // titles are off. Two breaks in a row give one marker, and a break before any content gives
  // none. A page break does count as something before it, so the marker follows. An empty marker
  // writes no paragraph, and a page break nearby still stands.
  const struct {
    const char* what;
    std::vector<model::ContentNode> nodes;
    std::optional<DocxSceneOptions> scenes;
    std::string body;
  } cases[] = {
      {"a titled scene", {after, scene, dawn, after}, titles,
       normal("After") + normal("* * *") + normal("Dawn", "SorvelSceneTitle") + normal("After")},
      {"without titles", {after, scene, dawn, after}, no_titles, normal("After") + normal("* * *") + normal("After")},
      {"two breaks in a row", {after, scene, scene, after}, titles,
       normal("After") + normal("* * *") + normal("After")},
      {"a break first", {scene, after}, titles, normal("After")},
      {"after a page break", {page, scene, after}, titles, page_break + normal("* * *") + normal("After")},
      {"an empty marker", {after, scene, page, after}, silent, normal("After") + page_break + normal("After")},
      {"pairs off", {after, scene, dawn}, off, normal("After") + centred + normal("Dawn", "Heading2")},
      {"no options", {scene, page}, std::nullopt, centred + page_break},
  };
  for (const auto& c : cases) EXPECT_EQ(chapter_body(c.nodes, c.scenes), c.body) << c.what;
}

// A picture is six inches wide at most, 0.6 inch at least, its height kept in proportion.
TEST(DocxBody, PictureExtentsAlignmentAndCaption) {
  DocxExportContext context;
  // Picture number 3, 1000 by 500 pixels, so the height has to come out as half the width.
  context.images["pic"] = DocxImage{3, "png", "image/png", "", 1000, 500};
  // Two numberings meet in a drawing: the picture's own number names the relationship, and the
  // block's number names the drawing. The values 1, 2 and 4 avoid 3, so mixing the two up shows.
  context.image_blocks = {{"a", 1}, {"b", 2}, {"c", 4}};
  // Extents are in EMU, 914400 to the inch. Six inches is 5486400, and half of that is the height,
  // 2743200. A width of 150 percent is cut to six inches, and no width means the full six. Five
  // percent would be 0.3 inch, so it is raised to 0.6, which is 548640 by 274320. "Right" with a
  // capital is not recognised and falls back to centre.
  const struct {
    const char* id;
    std::optional<float> width;
    model::OptionalText align, caption;
    std::string extent, jc;
  } cases[] = {
      {"a", std::nullopt, {}, {}, "cx=\"5486400\" cy=\"2743200\"", "center"},
      {"b", 150.0f, std::string("left"), std::string(""), "cx=\"5486400\" cy=\"2743200\"", "left"},
      {"c", 5.0f, std::string("Right"), {}, "cx=\"548640\" cy=\"274320\"", "center"},
  };
  for (const auto& c : cases) {
    model::ImageNode image;
    image.id = c.id;
    image.asset_id = "pic";
    image.width_pct = c.width;
    image.align = c.align;
    image.caption = c.caption;
    const std::string body = chapter_body({image}, std::nullopt, context);
    EXPECT_TRUE(body.starts_with("<w:p><w:pPr><w:jc w:val=\"" + c.jc + "\"/></w:pPr>")) << c.id << body;
    EXPECT_NE(body.find("<wp:extent " + c.extent + "/>"), std::string::npos) << c.id << body;
    // The size stands in the drawing twice, once for the frame and once for the picture's shape,
    // and both have to say the same.
    EXPECT_NE(body.find("<a:ext " + c.extent + "/>"), std::string::npos) << c.id;
    const std::string number = std::to_string(context.image_blocks.at(c.id));
    EXPECT_NE(body.find("<wp:docPr id=\"" + number + "\" name=\"Image " + number + "\" descr=\"\"/>"),
              std::string::npos)
        << c.id;
    EXPECT_NE(body.find("<a:blip r:embed=\"image3\"/>"), std::string::npos) << c.id;
    // A caption that is present but empty still writes its empty paragraph after the picture. Only
    // an absent caption writes nothing.
    EXPECT_EQ(body.ends_with("</w:p>" + normal("")), c.caption.has_value()) << c.id << body;
  }
}

}  // namespace
// With empty tables the styles relationship is the one entry, and neither media nor note parts are
// produced.
TEST(DocxPackageParts, RelationshipsOfABookWithoutPicturesOrNotesAreTheFixedFourLines) {
  EXPECT_EQ(write_docx_document_rels({}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
            "  <Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
            "Target=\"styles.xml\"/>\n"
            "</Relationships>");
  EXPECT_TRUE(write_docx_media_and_note_parts({}).empty());
}

// The relationships and the parts are written by two functions from the same tables. They have to
// agree on names, since a Target such as media/image1.png is the part word/media/image1.png seen
// from the word folder.
TEST(DocxPackageParts, APictureAndNotesAddTheirRelationshipsAndPartsInOrder) {
  DocxPackageTables tables;
  // "b" goes in before "a" but carries number 2, so output in order of insertion would fail. The
  // number and the extension make the file name: 2 and "gif" give image2.gif.
  tables.images["b"] = DocxImage{2, "gif", "image/gif", "GIF", 1, 1};
  tables.images["a"] = DocxImage{1, "png", "image/png", "PNG", 1, 1};
  // A note with number 1 and no content.
  tables.endnotes["e"] = DocxNote{1, {}};
  const std::string rels = write_docx_document_rels(tables);
  const std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The search starts at the end of the styles line and runs to the closing tag, which pins the
  // order as styles, pictures, endnotes and leaves no room for a footnotes entry.
  EXPECT_NE(rels.find("Target=\"styles.xml\"/>\n<Relationship Id=\"image1\" Type=\"" + base +
                      "image\" Target=\"media/image1.png\"/><Relationship Id=\"image2\" Type=\"" + base +
                      "image\" Target=\"media/image2.gif\"/><Relationship Id=\"endnotes\" Type=\"" + base +
                      "endnotes\" Target=\"endnotes.xml\"/></Relationships>"),
            std::string::npos)
      << rels;
  const auto parts = write_docx_media_and_note_parts(tables);
  // Two pictures and the endnotes. This stops the test before the indexing below if a part is
  // missing.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], std::make_pair(std::string("word/media/image1.png"), std::string("PNG")));
  EXPECT_EQ(parts[1].first, "word/media/image2.gif");
  EXPECT_EQ(parts[2].first, "word/endnotes.xml");
  // Even a note without content gets one empty paragraph, so the endnote element is not left bare.
  EXPECT_EQ(parts[2].second,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:endnotes "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:endnote w:id=\"1\">"
            "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr></w:p>\n</w:endnote></w:endnotes>");
}

// The search goes through the JSON form of a book and goes by member name, so it does not depend
// on which kind of block holds a call.
TEST(DocxPackageParts, NoteReferencesAreStringMembersAtAnyDepthEachIdOnce) {
  auto parsed =
      json::parse(R"({"items":[{"runs":[{"footnoteRef":"b"},{"footnoteRef":"a"},{"footnoteRef":"b"}]}],)"
                  R"("x":{"footnoteRef":null,"endnoteRef":7},"y":[{"endnoteRef":"e"}]})");
  ASSERT_TRUE(parsed);
  std::set<std::string> footnotes, endnotes;
  // The null footnoteRef and the number 7 are passed over because they are not strings. The second
  // "b" adds nothing to the set, and the sets keep footnote and endnote ids apart.
  collect_note_references(*parsed, footnotes, endnotes);
  EXPECT_EQ(footnotes, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(endnotes, (std::set<std::string>{"e"}));
}

// The ids are numbered in the order expected, so the check reads as 1 to 4. Volumes are entered
// where they stand, which puts their chapters between the first and the last.
TEST(DocxPackageParts, BlocksAreListedInReadingOrderThroughVolumesAndNotForParts) {
  auto paragraph = [](std::string id) {
    model::Paragraph p;
    p.id = std::move(id);
    return model::ContentNode{p};
  };
  model::Chapter first, inner, last;
  first.nodes = {paragraph("1")};
  inner.nodes = {paragraph("2"), paragraph("3")};
  last.nodes = {paragraph("4")};
  model::Volume volume;
  // The part comes before the chapter, so the walk has to pass over it and go on with the sections
  // behind it.
  volume.sections = {model::Section{model::Part{}}, model::Section{inner}};
  const std::vector<model::Section> sections = {model::Section{first}, model::Section{volume},
                                                model::Section{last}};
  // The nodes are pointers into `sections`, which has to stay alive and unchanged while they are
  // used.
  std::vector<const model::ContentNode*> nodes;
  collect_manuscript_nodes(sections, nodes);
  std::vector<std::string> ids;
  for (const auto* node : nodes) ids.push_back(std::get<model::Paragraph>(*node).id);
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4"}));
  // The address is compared, not the value, which shows that nothing was copied on the way. Node
  // "2" is the first block of the volume's second section, as the part takes index 0. The path
  // starts from `sections`, because that vector holds its own copies of the chapters built above.
  EXPECT_EQ(nodes[1], &std::get<model::Chapter>(std::get<model::Volume>(sections[1]).sections[1]).nodes[0]);
}

}  // namespace sorvel::exporting
