// Whole DOCX packages, made here, through the importer and the preparation step.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/docx_importer/docx_importer.hpp"
#include "src/import/formats/markdown_images.hpp"
#include "src/import/formats/markdown_importer.hpp"
#include "src/import/formats/odt_importer.hpp"
#include "tests/archive/zip_fixture.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

using archive::testing::FixtureEntry;
using archive::testing::make_zip;

// A 2 x 3 PNG header is all the size probe reads.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0", 29);

// The text goes in unescaped, so a caller can pass an entity reference. The style is given by its
// identifier, and without one the paragraph has no properties at all.
std::string paragraph(const std::string& text, const std::string& style = "") {
  return "<w:p>" + (style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>") +
         "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Only w and r are declared. The drawings in the tests also use wp and a, so the importer has to
// read elements whose prefixes were never bound.
std::string document(const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="w" xmlns:r="r"><w:body>)" + body +
         "</w:body></w:document>";
}

// Heading1 and Title are the identifiers that the paragraphs below refer to.
const std::string kStyles =
    R"(<w:styles><w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/></w:style></w:styles>)";
// Targets are relative to the word folder, so rId7 means word/media/image1.PNG. No package here
// holds the chart.emf of rId9: a picture of a kind that is not brought in may be absent, while an
// absent PNG fails the import.
const std::string kRelationships =
    R"(<Relationships><Relationship Id="rId1" Target="styles.xml"/><Relationship Id="rId7" Target="media/image1.PNG"/>)"
    R"(<Relationship Id="rId8" Target="https://example.invalid/x.png"/><Relationship Id="rId9" Target="media/chart.emf"/></Relationships>)";
// The entry of type separator is Word's rule above the notes and not a note of the author. Id 1 is
// the one the body's reference asks for.
const std::string kFootnotes =
    R"(<w:footnotes><w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)"
    R"(<w:footnote w:id="1"><w:p><w:r><w:t>A note.</w:t></w:r></w:p></w:footnote></w:footnotes>)";

// Serves the ODT and Markdown tests too. Sources and the staging folder both lie below root().
class DocxImport : public persistence::testing::TempFolderTest {
 protected:
  // The temporary stream is closed at the end of its statement, so the bytes are on file before
  // the path is returned. Writing the same name again replaces the file, which the loops below
  // rely on. A name with folders in it needs those folders to exist already.
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = root() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Can be called repeatedly, since creating a folder that exists is no error. Imports within one
  // test therefore share the folder and whatever earlier ones left in it.
  std::filesystem::path staging() {
    std::filesystem::create_directories(root() / "stage");
    return root() / "stage";
  }
};

// Takes one package through the whole importer: a title page, two numbered chapters with a note, a
// picture and a scene break, and a closing page about the author.
TEST_F(DocxImport, BuildsChaptersNotesAndPictures) {
  const std::string body =
      paragraph("My Novel", "Title") + paragraph("\xC2\xA9 2024 Jane Doe") +
      paragraph("Chapter One", "Heading1") +
      "<w:p><w:r><w:t>It was dark.</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>" +
      "<w:p><w:r><w:drawing><wp:docPr descr=\"The map\"/><a:blip r:embed=\"rId7\"/></w:drawing></w:r></w:p>" +
      paragraph("* * *") + paragraph("Chapter Two", "Heading1") + paragraph("Then light.") +
      paragraph("About the Author", "Heading1") + paragraph("She writes.");
  const auto source =
      write("My Novel (copy).docx", make_zip({
                                        {.name = "word/document.xml", .content = document(body)},
                                        {.name = "word/styles.xml", .content = kStyles},
                                        {.name = "word/_rels/document.xml.rels", .content = kRelationships},
                                        {.name = "word/footnotes.xml", .content = kFootnotes},
                                        {.name = "word/media/image1.PNG", .content = kPng},
                                    }));
  std::vector<std::string> stages;
  auto result =
      import_docx(source, staging(), ChapterSplit::Automatic,
                  [&](std::string_view stage, std::uint32_t step, std::uint32_t total) {
                    // Each report becomes one string such as "notes2/5", so a single comparison
                    // checks the names, their order and the numbers.
                    stages.push_back(std::string(stage) + std::to_string(step) + "/" + std::to_string(total));
                  });
  // The message after << is evaluated only when the assertion fails, so std::get for the error is
  // not reached while the result holds a book.
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  const auto& book = std::get<model::Book>(result);
  // Steps count from zero and name the stage that is starting, so the last report is 4/5 and not
  // 5/5.
  EXPECT_EQ(stages,
            (std::vector<std::string>{"reading0/5", "parsing1/5", "notes2/5", "images3/5", "building4/5"}));
  // The Title paragraph and the file name without its "(copy)" both read "My Novel", so this check
  // does not tell which of them was used.
  EXPECT_EQ(book.metadata.title, "My Novel");
  EXPECT_EQ(book.metadata.author_name, "Jane Doe");
  ASSERT_EQ(book.sections.size(), 4u);
  EXPECT_EQ(std::get<model::FrontMatterBlock>(book.sections[0]).role, "title_page");
  const auto& one = std::get<model::Chapter>(book.sections[1]);
  EXPECT_EQ(one.title, "Chapter One");
  // Chapter numbers skip the title page: the second section is chapter 1.
  EXPECT_EQ(one.chapter_number, 1u);
  // In order: the paragraph, the note it refers to, the picture, and the scene break made from "*
  // * *". A note is placed right behind the paragraph that holds its reference.
  ASSERT_EQ(one.nodes.size(), 4u);
  const auto& text = std::get<model::Paragraph>(one.nodes[0]);
  const auto& note = std::get<model::FootnoteNode>(one.nodes[1]);
  // The reference is a run of its own at the end of the paragraph, tied to the note by the note's
  // id and not by the number in the file.
  EXPECT_EQ(text.runs.back().footnote_ref, note.id);
  EXPECT_EQ(note.content.at(0).text, "A note.");
  const auto& image = std::get<model::ImageNode>(one.nodes[2]);
  // The alternative text comes from the description attribute of the drawing.
  EXPECT_EQ(image.alt_text, "The map");
  EXPECT_TRUE(std::holds_alternative<model::SceneBreak>(one.nodes[3]));
  EXPECT_EQ(std::get<model::Chapter>(book.sections[2]).chapter_number, 2u);
  EXPECT_EQ(std::get<model::BackMatterBlock>(book.sections[3]).role, "about_the_author");
  // One picture: the web link and the EMF are no pictures to bring in.
  ASSERT_EQ(book.assets.size(), 1u);
  const auto& asset = book.assets[0];
  // The picture in the text and the stored file are joined by the asset's id, and the file's name
  // starts with the first eight characters of that id. The extension is written in small letters
  // although the package has .PNG.
  EXPECT_EQ(image.asset_id, asset.id);
  EXPECT_EQ(asset.mime_type, "image/png");
  EXPECT_EQ(asset.filename, asset.id.substr(0, 8) + ".png");
  EXPECT_EQ(asset.width_px, 2u);
  EXPECT_EQ(asset.height_px, 3u);
  // The picture has been copied into the assets folder below staging by the time the import
  // returns.
  EXPECT_TRUE(std::filesystem::is_regular_file(root() / "stage" / "assets" / asset.filename));
}

// A front-matter heading with nothing under it before the next one still makes its page.
TEST_F(DocxImport, AFrontMatterHeadingAloneStillMakesItsPage) {
  const std::string body = paragraph("Dedication", "Heading1") + paragraph("Epigraph", "Heading1") +
                           paragraph("Some words first.") + paragraph("Chapter One", "Heading1") +
                           paragraph("It began.");
  const auto source = write("Alone.docx", make_zip({{.name = "word/document.xml", .content = document(body)},
                                                    {.name = "word/styles.xml", .content = kStyles}}));
  auto result = import_docx(source, staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  // Each section is reduced to its kind, title and number of blocks, so that a failure shows the
  // whole shape of the book at once.
  std::vector<std::string> outline;
  for (const auto& section : std::get<model::Book>(result).sections) {
    if (const auto* front = std::get_if<model::FrontMatterBlock>(&section))
      outline.push_back("front " + front->title.value_or("") + " " + std::to_string(front->nodes.size()));
    else if (const auto* chapter = std::get_if<model::Chapter>(&section))
      outline.push_back("chapter " + chapter->title + " " + std::to_string(chapter->nodes.size()));
    else
      outline.push_back("other");
  }
  // Dedication has no blocks, since the next heading follows at once. The words after Epigraph
  // belong to Epigraph alone.
  EXPECT_EQ(outline,
            (std::vector<std::string>{"front Dedication 0", "front Epigraph 1", "chapter Chapter One 1"}));
}

// A colophon and a copyright notice after the chapters stay at the back, as an EPUB's do.
TEST_F(DocxImport, AColophonAndAnUncopyrightAfterTheChaptersStayAtTheBack) {
  const std::string body = paragraph("Chapter One", "Heading1") + paragraph("It began.") +
                           paragraph("Colophon", "Heading1") + paragraph("Set in 1813.") +
                           paragraph("Uncopyright", "Heading1") + paragraph("Do good.");
  const auto source = write("Back.docx", make_zip({{.name = "word/document.xml", .content = document(body)},
                                                   {.name = "word/styles.xml", .content = kStyles}}));
  auto result = import_docx(source, staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  // The role is listed beside the title, because the two are separate results: the heading
  // "Colophon" must also give the role colophon.
  std::vector<std::string> outline;
  for (const auto& section : std::get<model::Book>(result).sections) {
    if (const auto* back = std::get_if<model::BackMatterBlock>(&section))
      outline.push_back("back " + back->title.value_or("") + " [" + back->role + "]");
    else if (const auto* chapter = std::get_if<model::Chapter>(&section))
      outline.push_back("chapter " + chapter->title);
    else
      outline.push_back("other");
  }
  EXPECT_EQ(outline, (std::vector<std::string>{"chapter Chapter One", "back Colophon [colophon]",
                                               "back Uncopyright [uncopyright]"}));
}

// A page with a front-matter heading between chapters is a chapter where it stands, not moved to
// the back of the book: only the pages after the last chapter are back matter.
TEST_F(DocxImport, AnEpigraphBetweenChaptersStaysWhereItStands) {
  // Epigraph and Dedication stand between chapters and Colophon after the last one, so the same
  // kind of heading is met on both sides of the rule.
  const std::string body = paragraph("Chapter One", "Heading1") + paragraph("It began.") +
                           paragraph("Epigraph", "Heading1") + paragraph("All things pass.") +
                           paragraph("Chapter Two", "Heading1") + paragraph("It went on.") +
                           paragraph("Dedication", "Heading1") + paragraph("For my mother.") +
                           paragraph("Chapter Three", "Heading1") + paragraph("It ended.") +
                           paragraph("Colophon", "Heading1") + paragraph("Set in 1813.");
  const auto source = write("Mid.docx", make_zip({{.name = "word/document.xml", .content = document(body)},
                                                  {.name = "word/styles.xml", .content = kStyles}}));
  auto result = import_docx(source, staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  // A chapter without a number is written as 0; real numbers start at 1.
  std::vector<std::string> outline;
  for (const auto& section : std::get<model::Book>(result).sections) {
    if (const auto* back = std::get_if<model::BackMatterBlock>(&section))
      outline.push_back("back " + back->title.value_or(""));
    else if (const auto* chapter = std::get_if<model::Chapter>(&section))
      outline.push_back("chapter " + chapter->title + " " +
                        std::to_string(chapter->chapter_number.value_or(0)) + " " +
                        std::to_string(chapter->nodes.size()));
    else
      outline.push_back("other");
  }
  // The epigraph takes number 2 and pushes Chapter Two to 3. The dedication stays a chapter but
  // gets no number, so Chapter Three is 4 and not 5. The numbers follow the position in the book,
  // not the words of the headings.
  EXPECT_EQ(outline, (std::vector<std::string>{"chapter Chapter One 1 1", "chapter Epigraph 2 1",
                                               "chapter Chapter Two 3 1", "chapter Dedication 0 1",
                                               "chapter Chapter Three 4 1", "back Colophon"}));
}

// A front-matter page is classed by the text of all its blocks, its notes among them.
TEST_F(DocxImport, ANoteOfAFrontPageCountsTowardsItsRole) {
  // The word names the part, its elements and the reference alike: "footnote" gives footnotes.xml,
  // w:footnote and w:footnoteReference. Notes and endnotes thus go through the same checks.
  for (const std::string kind : {"footnote", "endnote"}) {
    const std::string notes = "<w:" + kind + "s><w:" + kind +
                              R"( w:id="1"><w:p><w:r><w:t>ISBN 978-0-00-000000-0</w:t></w:r></w:p></w:)" +
                              kind + "></w:" + kind + "s>";
    const std::string body = "<w:p><w:r><w:t>Printed in Romania.</w:t></w:r><w:r><w:" + kind +
                             "Reference w:id=\"1\"/></w:r></w:p>" + paragraph("Chapter One", "Heading1") +
                             paragraph("It began.");
    const auto source =
        write(kind + ".docx", make_zip({{.name = "word/document.xml", .content = document(body)},
                                        {.name = "word/styles.xml", .content = kStyles},
                                        {.name = "word/" + kind + "s.xml", .content = notes}}));
    auto result = import_docx(source, staging(), ChapterSplit::Automatic, nullptr);
    ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
    // What precedes the first heading is the first section. If the note were left out of the
    // classing, the role would have to rest on the printing line alone.
    const auto& front = std::get<model::FrontMatterBlock>(std::get<model::Book>(result).sections.at(0));
    EXPECT_EQ(front.role, "copyright") << kind;
    EXPECT_EQ(front.title, "Copyright") << kind;
  }
}

// Each case goes through the preparation step, whose answers are codes followed by the file name,
// or a full sentence where the author can act on it.
TEST_F(DocxImport, RefusesWhatItCannotTake) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string answer;
  };
  // An insertion that was neither accepted nor rejected is enough to count as tracked changes.
  const std::string tracked = document("<w:p><w:ins><w:r><w:t>x</w:t></w:r></w:ins></w:p>");
  const std::string zeros(64 * 1024 * 1024, '\0');
  // The codes separate three causes. Bytes that are no package, an entry that climbs out with
  // "../" and an entry stored as a symbolic link (mode 0120777) are not this format; a sound
  // package without word/document.xml has unreadable content; a part that unpacks to 64 MiB of
  // zeros cannot be read.
  const std::vector<Case> cases = {
      {"Draft.docx", make_zip({{.name = "word/document.xml", .content = tracked}}), "Tracked changes: Draft"},
      {"plain.docx", "just some text", "IMPORT_NOT_THIS_FORMAT:plain.docx"},
      {"empty.docx", make_zip({{.name = "other.xml", .content = "<a/>"}}),
       "IMPORT_UNREADABLE_CONTENT:empty.docx"},
      {"climb.docx",
       make_zip({{.name = "word/document.xml", .content = document("")}, {.name = "../x", .content = "x"}}),
       "IMPORT_NOT_THIS_FORMAT:climb.docx"},
      {"link.docx",
       make_zip({{.name = "word/document.xml", .content = document("")},
                 {.name = "word/media/a.png", .content = "/etc/passwd", .unix_mode = 0120777}}),
       "IMPORT_NOT_THIS_FORMAT:link.docx"},
      {"bomb.docx", make_zip({{.name = "word/document.xml", .content = zeros}}),
       "IMPORT_CANNOT_READ:bomb.docx"},
      {"missing-picture.docx",
       make_zip(
           {{.name = "word/document.xml", .content = document("")},
            {.name = "word/_rels/document.xml.rels",
             .content = R"(<Relationships><Relationship Id="r" Target="media/gone.png"/></Relationships>)"}}),
       // The author is told which picture to mend, not only that the import failed.
       "missing-picture.docx could not be imported: its picture word/media/gone.png is missing from the file "
       "or "
       "damaged. Save it again from the program that made it, with its pictures, then import it."},
  };
  for (const auto& c : cases) {
    // Each case gets a folder of its own, so nothing left by one can satisfy or spoil the check of
    // another.
    const auto stage = root() / ("stage-" + c.name);
    std::filesystem::create_directories(stage);
    auto prepared =
        prepare_manuscript(write(c.name, c.bytes), stage, "docx", ChapterSplit::Automatic, nullptr);
    // Must stop the test on success, because error() may be asked only of a failed result.
    ASSERT_FALSE(prepared) << c.name;
    EXPECT_EQ(prepared.error(), c.answer);
    EXPECT_FALSE(std::filesystem::exists(stage / "assets" / "x")) << c.name;
  }
  // No file of this name was written, and still the answer is not a reading failure: the extension
  // is judged before the file is opened.
  EXPECT_EQ(
      prepare_manuscript(root() / "story.txt", staging(), "docx", ChapterSplit::Automatic, nullptr).error(),
      "IMPORT_UNSUPPORTED:story.txt");
}

// Calls the importer directly, where the error names the entry and the cause. The preparation step
// above turns the same kind of failure into a sentence for the author.
TEST_F(DocxImport, APictureThatCannotBeReadNamesTheCause) {
  const auto rels = [](const std::string& target) {
    return R"(<Relationships><Relationship Id="r" Target=")" + target + R"("/></Relationships>)";
  };
  struct Case {
    std::string target;
    // Extra entries of the package; the first case has none, so its picture is really absent.
    std::vector<FixtureEntry> media;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"media/gone.png",
       {},
       "Import failed: Could not read image word/media/gone.png: entry not found in ZIP: "
       "word/media/gone.png"},
      // A name flagged as UTF-8 that is not stops the search for any non-ASCII name.
      {"media/\u00e9.png",
       {{.name = "word/media/\xff.png", .content = kPng, .flags = 0x0800}},
       "Import failed: Could not read image word/media/\u00e9.png: ZIP entry name is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    // The list is built anew for each case, so the badly named entry of one never reaches another.
    std::vector<FixtureEntry> entries = {{.name = "word/document.xml", .content = document("")},
                                         {.name = "word/_rels/document.xml.rels", .content = rels(c.target)}};
    entries.insert(entries.end(), c.media.begin(), c.media.end());
    auto imported =
        import_docx(write("pictures.docx", make_zip(entries)), staging(), ChapterSplit::Automatic, nullptr);
    // Asking for a pointer lets a successful import fail the assertion with the target's name,
    // where std::get would throw.
    auto* failure = std::get_if<ImportError>(&imported);
    ASSERT_NE(failure, nullptr) << c.target;
    EXPECT_EQ(failure->text(), c.answer);
  }
}

// Reading the text and reading the pictures are two separate openings of the path, and this test
// tells them apart by changing the file in between.
TEST_F(DocxImport, PicturesAreReadFromTheFileOpenedAgain) {
  // This package names a picture that it does not hold, so an import that stayed with it would
  // fail.
  const std::vector<FixtureEntry> text = {
      {.name = "word/document.xml", .content = document(paragraph("Words"))},
      {.name = "word/_rels/document.xml.rels",
       .content = R"(<Relationships><Relationship Id="r" Target="media/a.png"/></Relationships>)"}};
  std::vector<FixtureEntry> with_picture = text;
  with_picture.push_back({.name = "word/media/a.png", .content = kPng});
  const auto source = write("book.docx", make_zip(text));
  // Written before the import starts and in the same folder, so that the swap is a plain rename
  // within one file system.
  const auto replacement = write("replacement.docx", make_zip(with_picture));
  // The file is replaced between the text and the pictures; only a second opening sees the picture.
  const ImportProgress progress = [&](std::string_view stage, std::uint32_t, std::uint32_t) {
    // The report for "images" comes before the pictures are read, which makes it the moment to
    // swap. A rename gives the path a new file, while a handle opened earlier would keep showing
    // the old one.
    if (stage == "images") std::filesystem::rename(replacement, source);
  };
  auto imported = import_docx(source, staging(), ChapterSplit::Automatic, progress);
  ASSERT_TRUE(std::holds_alternative<model::Book>(imported)) << std::get<ImportError>(imported).text();
  // No paragraph uses the picture. Being named in the relationships is enough to make it an asset.
  EXPECT_EQ(std::get<model::Book>(imported).assets.size(), 1u);
}

TEST_F(DocxImport, StylesAndAManuscriptNotTitledByItsFileNameWhenItsPropertiesNameIt) {
  // Formatting that lives in the paragraph and character styles, known by identifier only: a
  // style whose display name reads "heading 1" is no heading.
  const std::string styles =
      R"(<w:styles><w:style w:type="paragraph" w:styleId="Aside"><w:rPr><w:i/><w:color w:val="336699"/></w:rPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="berschrift1"><w:name w:val="heading 1"/></w:style>)"
      R"(<w:style w:type="character" w:styleId="Caps"><w:rPr><w:smallCaps/><w:vertAlign w:val="superscript"/></w:rPr></w:style></w:styles>)";
  // The second paragraph combines both sources of formatting: its paragraph style applies to both
  // runs, its character style to the second one only.
  const std::string body = paragraph("Not a chapter", "berschrift1") +
                           R"(<w:p><w:pPr><w:pStyle w:val="Aside"/></w:pPr><w:r><w:t>Said </w:t></w:r>)"
                           R"(<w:r><w:rPr><w:rStyle w:val="Caps"/></w:rPr><w:t>she</w:t></w:r></w:p>)";
  // The title has spaces around it and the description a line break inside, so the expected values
  // also check the trimming and folding of white space.
  const std::string core =
      R"(<cp:coreProperties xmlns:cp="cp" xmlns:dc="dc"><dc:title> The Long Night </dc:title>)"
      R"(<dc:creator>Ada Quill</dc:creator><dc:description> A winter
 tale. </dc:description></cp:coreProperties>)";
  // The file name is a blank before the extension and offers no title of its own.
  const auto source = write(" .docx", make_zip({{.name = "word/document.xml", .content = document(body)},
                                                {.name = "word/styles.xml", .content = styles},
                                                {.name = "docProps/core.xml", .content = core}}));
  auto result = import_docx(source, staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  const auto& book = std::get<model::Book>(result);
  // The package's properties name the book, its author and its description.
  EXPECT_EQ(book.metadata.title, "The Long Night");
  EXPECT_EQ(book.metadata.author_name, "Ada Quill");
  EXPECT_EQ(book.metadata.description, "A winter tale.");
  ASSERT_EQ(book.sections.size(), 1u);
  const auto& chapter = std::get<model::Chapter>(book.sections[0]);
  // No paragraph counts as a heading, so the text becomes one chapter with a made-up title. "Not a
  // chapter" stays in it as the first paragraph.
  EXPECT_EQ(chapter.title, "Chapter 1");
  ASSERT_EQ(chapter.nodes.size(), 2u);
  const auto& runs = std::get<model::Paragraph>(chapter.nodes[1]).runs;
  ASSERT_EQ(runs.size(), 2u);
  // The italic comes from the Aside paragraph style; the first run has no formatting of its own.
  EXPECT_EQ(runs[0].italic, true);
  // Word writes the colour as bare hexadecimal digits, and the book's form puts a # in front.
  EXPECT_EQ(runs[0].color, "#336699");
  EXPECT_EQ(runs[1].small_caps, true);
  EXPECT_EQ(runs[1].superscript, true);
  // The character style is laid over the paragraph style and does not replace it: the second run
  // is italic as well as small capitals and superscript.
  EXPECT_EQ(runs[1].italic, true);

  // The properties' title comes before the file name's; a copyright line names the author before
  // the properties (a word processor may fill in whoever saved the file).
  const auto named =
      write("Harbour Lights.docx",
            make_zip({{.name = "word/document.xml", .content = document(paragraph("\xC2\xA9 2020 Bo Lind"))},
                      {.name = "docProps/core.xml", .content = core}}));
  const auto& own = std::get<model::Book>(import_docx(named, staging(), ChapterSplit::Automatic, nullptr));
  EXPECT_EQ(own.metadata.title, "The Long Night");
  EXPECT_EQ(own.metadata.author_name, "Bo Lind");
  // Without properties the file name titles the book.
  const auto bare = write("Harbour Lights.docx",
                          make_zip({{.name = "word/document.xml", .content = document(paragraph("x"))}}));
  const auto& plain = std::get<model::Book>(import_docx(bare, staging(), ChapterSplit::Automatic, nullptr));
  EXPECT_EQ(plain.metadata.title, "Harbour Lights");
  EXPECT_FALSE(plain.metadata.description.has_value());
}

// A source that cannot be opened is a reading failure, not a package of another kind.
// Quotations and captions as Word writes them: by style, or a quotation indented by hand.
TEST_F(DocxImport, QuotationsAndCaptionsAsWordWritesThem) {
  // Takes the attributes of the indent as written, so a case can use left, start, firstLine or
  // hanging, alone or together.
  const auto indented = [](const std::string& ind, const std::string& text) {
    return "<w:p><w:pPr><w:ind " + ind + "/></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  };
  const std::string table = "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>1600</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  struct Case {
    // The kinds of the whole chapter, in order. A caption that was taken up by its table or
    // picture leaves no block behind, so a single "Table" also proves that no stray paragraph
    // remained.
    std::string body;
    std::vector<std::string> kinds;
    std::string caption;  // of the one picture or table
  };
  // The packages have no styles part, so Quote, IntenseQuote, Caption and TableCaption are known
  // by their identifiers alone. Indents are in twentieths of a point: 720 is half an inch and
  // makes a quotation, as does 567, while 200 is too slight. With left and hanging both at 720 the
  // first line starts at the margin again, which is the form of a bibliography entry.
  const std::vector<Case> cases = {
      {paragraph("Said the king.", "Quote"), {"block_quote"}, ""},
      {paragraph("Said the king.", "IntenseQuote"), {"block_quote"}, ""},
      {indented(R"(w:left="720")", "Set in."), {"block_quote"}, ""},
      {indented(R"(w:start="567")", "Set in."), {"block_quote"}, ""},
      // A first line set in, a slight indent, or a hanging one (a bibliography's entry) is prose.
      {indented(R"(w:firstLine="720")", "Prose."), {"paragraph"}, ""},
      {indented(R"(w:left="720" w:hanging="720")", "Brandt, J. The Sound. 2011."), {"paragraph"}, ""},
      {indented(R"(w:left="200")", "Prose."), {"paragraph"}, ""},
      // Word's captions sit below the table or picture they name.
      {table + paragraph("Table 1: Ships", "Caption"), {"Table"}, "Table 1: Ships"},
      {R"(<w:p><w:r><w:drawing><a:blip r:embed="rId7"/></w:drawing></w:r></w:p>)" +
           paragraph("Map", "Caption"),
       {"image"},
       "Map"},
      // A caption above its table, as a table caption or with nothing before it to take it.
      {paragraph("Ships", "TableCaption") + table, {"Table"}, "Ships"},
      {paragraph("Ships", "Caption") + table, {"Table"}, "Ships"},
      // A caption with nothing to name stays the author's paragraph.
      {paragraph("Alone", "Caption"), {"paragraph"}, ""},
  };
  for (const auto& c : cases) {
    // The same name is written for each case, and the picture and its relationship are in the
    // package even where the body does not use them.
    const auto source =
        write("quotes.docx", make_zip({{.name = "word/document.xml", .content = document(c.body)},
                                       {.name = "word/_rels/document.xml.rels", .content = kRelationships},
                                       {.name = "word/media/image1.PNG", .content = kPng}}));
    auto result = import_docx(source, staging(), ChapterSplit::Automatic, nullptr);
    ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
    const auto& nodes = std::get<model::Chapter>(std::get<model::Book>(result).sections.at(0)).nodes;
    std::vector<std::string> kinds;
    for (const auto& node : nodes) kinds.push_back(model::content_node_kind(node));
    EXPECT_EQ(kinds, c.kinds) << c.body;
    // EXPECT above does not stop the loop, so an empty chapter has to be kept away from nodes[0]
    // here.
    if (c.caption.empty() || nodes.empty()) continue;
    // The captioned block is the first one whether its caption stood above or below it.
    if (const auto* image = std::get_if<model::ImageNode>(&nodes[0])) {
      EXPECT_EQ(image->caption, c.caption);
    } else {
      EXPECT_EQ(std::get<model::TableBlock>(nodes[0]).caption, c.caption);
    }
  }
}

TEST_F(DocxImport, AnUnopenableSourceIsAReadingFailure) {
  // A folder with a .docx name exists but cannot be read as a file, and unlike a file without
  // permissions it behaves the same for any user.
  const auto folder = root() / "folder.docx";
  std::filesystem::create_directories(folder);
  auto result = import_docx(folder, staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(std::holds_alternative<ImportError>(result));
  EXPECT_EQ(std::get<ImportError>(result).kind, ImportError::Kind::Io);
  // The preparation step keeps the difference: CANNOT_READ, where a readable file of another kind
  // gives NOT_THIS_FORMAT.
  EXPECT_EQ(prepare_manuscript(folder, staging(), "docx", ChapterSplit::Automatic, nullptr).error(),
            "IMPORT_CANNOT_READ:folder.docx");
}

// A reference to an entity the part never declares adds nothing, and the text after it is read.
TEST_F(DocxImport, AnUndeclaredEntityLosesNoText) {
  // Joins the runs of each paragraph, so the check does not depend on whether the reference splits
  // "Second" into two runs. It looks at the first section only, which is enough because the
  // imports below do not split into chapters.
  const auto texts = [](const model::Book& book) {
    std::vector<std::string> out;
    for (const auto& node : std::get<model::Chapter>(book.sections.at(0)).nodes)
      if (const auto* p = std::get_if<model::Paragraph>(&node)) {
        std::string text;
        for (const auto& run : p->runs) text += run.text;
        out.push_back(text);
      }
    return out;
  };
  const std::vector<std::string> expected = {"First", "Second", "Third"};
  const std::string body = document(paragraph("First") + paragraph("Sec&nbsp;ond") + paragraph("Third"));
  // Runs with and without a styles part, since the text has to survive in both kinds of package.
  for (const std::string& styles : {std::string(), kStyles}) {
    std::vector<FixtureEntry> entries = {{.name = "word/document.xml", .content = body}};
    if (!styles.empty()) entries.push_back({.name = "word/styles.xml", .content = styles});
    auto result = import_docx(write("nbsp.docx", make_zip(entries)), staging(), ChapterSplit::Never, nullptr);
    ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
    EXPECT_EQ(texts(std::get<model::Book>(result)), expected) << styles;
  }
  const std::string content =
      R"(<office:document-content><office:body><office:text><text:p>First</text:p>)"
      R"(<text:p>Sec&nbsp;ond</text:p><text:p>Third</text:p></office:text></office:body></office:document-content>)";
  // The ODT importer is held to the same list, so the two formats agree on what an unknown
  // reference means.
  auto odt = import_odt(write("nbsp.odt", make_zip({{.name = "content.xml", .content = content}})), staging(),
                        ChapterSplit::Never, nullptr);
  ASSERT_TRUE(std::holds_alternative<model::Book>(odt)) << std::get<ImportError>(odt).text();
  EXPECT_EQ(texts(std::get<model::Book>(odt)), expected);
}

// Declaring an entity is refused outright, where merely using an undeclared one, as in the test
// above, is harmless to the text around it.
TEST_F(DocxImport, ADocumentThatDeclaresEntitiesIsRefused) {
  // The second entity is made of four references to the first, the pattern by which a few bytes
  // can grow into a very long text when such definitions are stacked.
  const std::string laughs =
      R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;">]>)"
      R"(<w:document xmlns:w="w"><w:body><w:p><w:r><w:t>&lol2;</w:t></w:r></w:p></w:body></w:document>)";
  const std::string sentence =
      "The document declares entities of its own, which Sorvel does not accept in a manuscript.";
  // The refusal and its wording are the same whether or not the package has a styles part.
  for (const std::string styles :
       {"", R"(<w:styles><w:style w:type="paragraph" w:styleId="P"/></w:styles>)"}) {
    std::vector<FixtureEntry> entries = {{.name = "word/document.xml", .content = laughs}};
    if (!styles.empty()) entries.push_back({.name = "word/styles.xml", .content = styles});
    const auto source = write("laughs.docx", make_zip(entries));
    auto result = import_docx(source, staging(), ChapterSplit::Automatic, nullptr);
    ASSERT_TRUE(std::holds_alternative<ImportError>(result));
    EXPECT_EQ(std::get<ImportError>(result).text(), "XML parse error: " + sentence);
    auto prepared = prepare_manuscript(source, staging(), "docx", ChapterSplit::Automatic, nullptr);
    ASSERT_FALSE(prepared);
    // The importer's sentence is meant for detail; the preparation step answers with a general
    // code and the file name.
    EXPECT_EQ(prepared.error(), "IMPORT_FAILED:laughs.docx");
  }
  // One entity with three letters would not grow at all, and it is refused too: the declaration
  // decides, not the size it expands to.
  const std::string odt_laughs =
      R"(<?xml version="1.0"?><!DOCTYPE office:document-content [<!ENTITY lol "lol">]>)"
      R"(<office:document-content><office:body><office:text><text:p>&lol;</text:p></office:text></office:body></office:document-content>)";
  auto odt = import_odt(write("laughs.odt", make_zip({{.name = "content.xml", .content = odt_laughs}})),
                        staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(std::holds_alternative<ImportError>(odt));
  EXPECT_EQ(std::get<ImportError>(odt).text(), "XML parse error: " + sentence);
}

TEST_F(DocxImport, WithoutHeadingsEverythingIsChapterOne) {
  const auto source = write(
      "x.docx",
      make_zip({{.name = "word/document.xml", .content = document(paragraph("One") + paragraph("Two"))}}));
  // With no heading to split at, Automatic must give the same book as Never: one chapter titled
  // "Chapter 1" with both paragraphs.
  for (auto split : {ChapterSplit::Automatic, ChapterSplit::Never}) {
    auto result = import_docx(source, staging(), split, nullptr);
    const auto& book = std::get<model::Book>(result);
    ASSERT_EQ(book.sections.size(), 1u);
    const auto& chapter = std::get<model::Chapter>(book.sections[0]);
    EXPECT_EQ(chapter.title, "Chapter 1");
    EXPECT_EQ(chapter.nodes.size(), 2u);
  }
}

TEST_F(DocxImport, OdtStylesNotesAndBoundedSpaces) {
  // Each element asks for the largest 32-bit count, so the limit has to hold over the whole
  // document and not for each element by itself.
  std::string spaces;
  for (int i = 0; i < 200; ++i) spaces += R"(<text:s text:c="4294967295"/>)";
  // P1 names Base as its parent before Base is defined, so parents have to be looked up after the
  // styles are read. The paragraph inside the tracked changes must not show up among the blocks.
  const std::string content =
      R"(<office:document-content><office:automatic-styles>)"
      R"(<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)"
      R"(<style:style style:name="P1" style:parent-style-name="Base"/><style:style style:name="Base">)"
      R"(<style:text-properties fo:font-style="italic"/></style:style></office:automatic-styles>)"
      R"(<office:body><office:text><text:tracked-changes><text:p>gone</text:p></text:tracked-changes>)"
      R"(<text:h text:outline-level="1">Chapter One</text:h>)"
      R"(<text:p text:style-name="P1">Plain <text:span text:style-name="T1">bold</text:span> end)"
      R"(<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation>)"
      R"(<text:note-body><text:p>The note.</text:p></text:note-body></text:note> after.</text:p>)"
      R"(<text:p>a)" +
      spaces + R"(x</text:p></office:text></office:body></office:document-content>)";
  const auto source = write("novel.odt", make_zip({{.name = "content.xml", .content = content}}));
  auto result = import_odt(source, staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  const auto& book = std::get<model::Book>(result);
  ASSERT_EQ(book.sections.size(), 1u);
  const auto& chapter = std::get<model::Chapter>(book.sections[0]);
  EXPECT_EQ(chapter.title, "Chapter One");
  // The first paragraph, its note, and the paragraph of spaces; the heading became the chapter's
  // title and is no block.
  ASSERT_EQ(chapter.nodes.size(), 3u);
  const auto& runs = std::get<model::Paragraph>(chapter.nodes[0]).runs;
  // The bold span and the note's reference each cut the paragraph: "Plain ", "bold", " end", the
  // reference, " after.".
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, "Plain ");
  EXPECT_EQ(runs[0].italic, true);  // from the parent of its paragraph style
  EXPECT_EQ(runs[1].bold, true);
  EXPECT_EQ(runs[2].text, " end");
  // The reference sits between the texts before and after the note, while the note's own words go
  // to the block behind the paragraph.
  EXPECT_EQ(runs[3].footnote_ref, std::get<model::FootnoteNode>(chapter.nodes[1]).id);
  EXPECT_EQ(runs[4].text, " after.");
  // 200 space elements asking for four billion spaces each stop at the document's 16 MiB budget.
  EXPECT_EQ(std::get<model::Paragraph>(chapter.nodes[2]).runs[0].text.size(), 16u * 1024 * 1024 + 2);
}

TEST_F(DocxImport, MarkdownStructureAndPictureSafety) {
  std::filesystem::create_directories(root() / "book" / "img");
  std::filesystem::create_directories(root() / "elsewhere");
  // The three files have the same bytes, so the number of assets below shows that they are told
  // apart by file and not by content.
  write("book/img/in.png", kPng);
  write("elsewhere/out.png", kPng);
  write("elsewhere/secret.png", kPng);
  std::filesystem::create_symlink(root() / "elsewhere" / "secret.png", root() / "book" / "img" / "link.png");
  // The header between the --- lines is skipped, title included. Five picture lines follow the
  // scene break: one file named twice, one outside the folder, one link and one web address.
  const std::string text =
      "---\ntitle: Ignored\n---\nA preface line.\n\n# Chapter 1\nSome _very_ *plain* text\ncontinues.\n\n"
      "- one\n- two\n1. first\n\n> quoted\n> more\n\n* * *\n\n![In](img/in.png)\n![Again](<img/in.png>)\n"
      "![Out](../elsewhere/out.png)\n![Link](img/link.png)\n![Web](HTTP://example.invalid/a.png)\n"
      "## Inside\n\nPrologue\n========\nText.\n\nIt was late.\n===\n";
  const auto source = write("book/Story.md", text);
  auto imported = import_markdown(source, staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(imported) << imported.error();
  const auto& book = imported->book;
  // The line before the first heading, Chapter 1 and Prologue. The second-level heading "Inside"
  // opens no section.
  ASSERT_EQ(book.sections.size(), 3u);
  EXPECT_EQ(std::get<model::FrontMatterBlock>(book.sections[0]).title, "Preface");
  const auto& chapter = std::get<model::Chapter>(book.sections[1]);
  std::vector<std::string> kinds;
  for (const auto& node : chapter.nodes) kinds.push_back(model::content_node_kind(node));
  // A bullet list and a numbered list that touch are kept as two lists. Two of the five pictures
  // are missing because they were dropped, and "Inside" stays as a heading within the chapter.
  EXPECT_EQ(kinds, (std::vector<std::string>{"paragraph", "List", "List", "block_quote", "scene_break",
                                             "image", "image", "image", "heading"}));
  // The emphasis marks are gone from the text, and the line break within the paragraph has become
  // a space.
  EXPECT_EQ(std::get<model::Paragraph>(chapter.nodes[0]).runs[0].text, "Some very plain text continues.");
  EXPECT_EQ(std::get<model::Chapter>(book.sections[2]).title, "Prologue");
  // A sentence over an underline is no title: it stays text of the chapter.
  EXPECT_EQ(std::get<model::Chapter>(book.sections[2]).nodes.size(), 2u);
  // One file, one asset; the link and the web address are dropped; a file outside the folder is read.
  EXPECT_EQ(book.assets.size(), 2u);
  EXPECT_EQ(std::get<model::ImageNode>(chapter.nodes[5]).asset_id,
            std::get<model::ImageNode>(chapter.nodes[6]).asset_id);
  // The linked file and the web address are counted, so the author can be told that pictures were
  // left out.
  EXPECT_EQ(imported->pictures_dropped, 2u);
}

// Paragraph lines are joined as written (inner spaces kept), list items sit at depth 0, and a
// manuscript opened through a linked folder, or whose picture folder is a link, keeps its
// pictures; only a picture that is itself a link is refused.
TEST_F(DocxImport, MarkdownRawLinesListDepthWhiteSpaceAndLinkedFolders) {
  // The folder real is reached again through the link via, and its pics folder through the link
  // linked, while b.png is a link to a single file.
  std::filesystem::create_directories(root() / "real" / "pics");
  write("real/pics/a.png", kPng);
  std::filesystem::create_symlink(root() / "real" / "pics", root() / "real" / "linked");
  std::filesystem::create_symlink(root() / "real", root() / "via");
  std::filesystem::create_symlink(root() / "real" / "pics" / "a.png", root() / "real" / "pics" / "b.png");
  // "far/.." is the parent of the link's target, as the system reads it, not "real" folded by text.
  std::filesystem::create_directories(root() / "other" / "deep");
  write("other/up.png", kPng);
  // The link far points to other/deep. Followed by the system, far/../up.png is other/up.png,
  // which exists; folded as text it would be real/up.png, which does not.
  std::filesystem::create_symlink(root() / "other" / "deep", root() / "real" / "far");
  write("real/Raw.md",
        "# Chapter 1\nfoo  \n  bar\n\n- item\n\n*\u00A0*\u00A0*\n![A](pics/a.png\u3000\"A title\")\n"
        "![L](linked/a.png)\n![Self](pics/b.png)\n![Far](far/../up.png)\n");
  // Opened through the link, so the picture paths are resolved from a folder that is itself
  // reached by a link.
  auto imported = import_markdown(root() / "via" / "Raw.md", staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(imported) << imported.error();
  const auto& chapter = std::get<model::Chapter>(imported->book.sections.at(0));
  std::vector<std::string> kinds;
  for (const auto& node : chapter.nodes) kinds.push_back(model::content_node_kind(node));
  ASSERT_EQ(kinds, (std::vector<std::string>{"paragraph", "List", "scene_break", "image", "image", "image"}));
  // Five spaces: two at the end of the first line, one for the line break, two at the start of the
  // second.
  EXPECT_EQ(std::get<model::Paragraph>(chapter.nodes[0]).runs.at(0).text, "foo     bar");
  const auto& list = std::get<model::ListBlock>(chapter.nodes[1]);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].depth, std::optional<std::uint32_t>(0));
  // The source ends at the ideographic space before its title.
  EXPECT_FALSE(std::get<model::ImageNode>(chapter.nodes[3]).asset_id.empty());
  EXPECT_FALSE(std::get<model::ImageNode>(chapter.nodes[4]).asset_id.empty());
  EXPECT_FALSE(std::get<model::ImageNode>(chapter.nodes[5]).asset_id.empty());
  // The picture a.png is brought in twice, once through pics and once through linked, so with
  // up.png there are three assets for two files.
  EXPECT_EQ(imported->book.assets.size(), 3u);
  // The one dropped is b.png, the link to a single file.
  EXPECT_EQ(imported->pictures_dropped, 1u);
}

// The source is the first word of what stands between the parentheses, wherever it starts.
TEST(MarkdownPictureLine, SourceIsTheFirstWordBetweenTheParentheses) {
  using Line = std::optional<std::pair<std::string, std::string>>;
  // The answer is the pair of alternative text and source, or nothing when the line is no picture.
  // White space ends the source, the ideographic space included, and a title after it is ignored;
  // angle brackets are what lets a source contain a space. The picture has to open the line, so
  // one behind the word "see" is ordinary text.
  const struct {
    std::string line;
    Line expected;
  } cases[] = {
      {"![Map](maps/north.png)", Line({"Map", "maps/north.png"})},
      {"![Map]( maps/north.png)", Line({"Map", "maps/north.png"})},
      {"![Map](\u3000maps/north.png \"The north\")", Line({"Map", "maps/north.png"})},
      {"![](<my maps/north.png>)", Line({"", "my maps/north.png"})},
      {"![Map]( )", std::nullopt},
      {"![Map]()", std::nullopt},
      {"see ![Map](north.png)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_markdown_image_line(c.line), c.expected) << c.line;
}

// The front-matter fences may carry any Unicode white space after them, and a key line may be
// indented with it.
TEST_F(DocxImport, MarkdownFrontMatterFencesAllowUnicodeWhiteSpace) {
  // The opening fence is followed by an ideographic space, the closing one by a no-break space,
  // and a list line inside is indented with another.
  const auto source =
      write("Fenced.md", "---\u3000\ntitle: X\n\u00A0 - tag\n---\u00A0\n# Chapter 1\nText.\n");
  auto imported = import_markdown(source, staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(imported) << imported.error();
  // If either fence were missed, the header lines would count as text before the first heading and
  // make a section of their own.
  ASSERT_EQ(imported->book.sections.size(), 1u);
  const auto& chapter = std::get<model::Chapter>(imported->book.sections[0]);
  ASSERT_EQ(chapter.nodes.size(), 1u);
  EXPECT_EQ(std::get<model::Paragraph>(chapter.nodes[0]).runs.at(0).text, "Text.");
}

// The book is titled after the file name, even one that is not UTF-8 (its bad byte shown as
// U+FFFD); a name that gives no title gives "Imported Book".
TEST_F(DocxImport, MarkdownBookTitleComesFromTheFileName) {
  const struct {
    std::string name, title;
  } cases[] = {
      {"My Novel_v2.md", "My Novel"}, {"Caf\xE9 (copy).md", "Caf\uFFFD"}, {"   .md", "Imported Book"}};
  // File names are raw bytes to the system, so a name with the lone byte E9 can be created
  // although it is no valid UTF-8. The endings "_v2" and "(copy)" are taken off the title, and a
  // name of blanks leaves nothing to use.
  for (const auto& c : cases) {
    auto imported = import_markdown(write(c.name, "Text.\n"), staging(), ChapterSplit::Automatic, nullptr);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->book.metadata.title, c.title) << c.name;
  }
}

// A numbered item is a line that starts with a digit and has its first ". " within its first four
// characters, whatever stands between them; the item is what follows that ". ".
TEST_F(DocxImport, MarkdownNumberedItemsStartWithADigitAndAnEarlyDot) {
  // In "3a. two" and "1\. three" the dot and space begin at the third character, early enough for
  // an item. In "1.5 litres. Text" the first dot has no space after it and the one that has comes
  // much later; in "12345. Text" five digits stand before it. Both stay paragraphs.
  const auto source =
      write("Numbers.md", "# Chapter 1\n1. one\n3a. two\n1\\. three\n\n1.5 litres. Text\n\n12345. Text\n");
  auto imported = import_markdown(source, staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(imported) << imported.error();
  const auto& chapter = std::get<model::Chapter>(imported->book.sections.at(0));
  ASSERT_EQ(chapter.nodes.size(), 3u);
  const auto& list = std::get<model::ListBlock>(chapter.nodes[0]);
  EXPECT_EQ(list.list_type, "numbered");
  std::vector<std::string> items;
  for (const auto& item : list.items) items.push_back(item.runs.at(0).text);
  // The marker is removed up to and including the dot and its space, and the lines make one list
  // although their numbers do not count up.
  EXPECT_EQ(items, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(std::get<model::Paragraph>(chapter.nodes[1]).runs.at(0).text, "1.5 litres. Text");
  EXPECT_EQ(std::get<model::Paragraph>(chapter.nodes[2]).runs.at(0).text, "12345. Text");
}

TEST_F(DocxImport, MarkdownDivisionHeadingsOpenTheirKindOfPage) {
  // The words of a heading choose the kind of section. "Opening." stands under the part, with no
  // chapter heading between them.
  const auto source = write("Divisions.md",
                            "# Dedication\nFor you.\n\n# Part One\nOpening.\n\n# Chapter 1\nText.\n\n"
                            "# Prologue\nAfter.\n\n# Acknowledgements\nThanks.\n");
  auto imported = import_markdown(source, staging(), ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(imported) << imported.error();
  // The dash marks a chapter without a number, so a missing number cannot be mistaken for a real
  // one.
  std::vector<std::string> outline;
  for (const auto& section : imported->book.sections) {
    if (const auto* front = std::get_if<model::FrontMatterBlock>(&section))
      outline.push_back("front " + front->role + " " + front->title.value_or(""));
    else if (const auto* part = std::get_if<model::Part>(&section))
      outline.push_back("part " + part->title);
    else if (const auto* chapter = std::get_if<model::Chapter>(&section))
      outline.push_back("chapter " + chapter->title + " " +
                        (chapter->chapter_number ? std::to_string(*chapter->chapter_number) : "-"));
    else if (const auto* back = std::get_if<model::BackMatterBlock>(&section))
      outline.push_back("back " + back->role);
  }
  // A part holds no text of its own here, so "Opening." goes into a chapter with neither title nor
  // number behind it. Chapter 1 is still numbered 1, and the prologue stays where it was written,
  // after that chapter and without a number.
  EXPECT_EQ(outline,
            (std::vector<std::string>{"front dedication Dedication", "part Part One", "chapter  -",
                                      "chapter Chapter 1 1", "chapter Prologue -", "back acknowledgements"}));
}

}  // namespace
}  // namespace sorvel::importers
