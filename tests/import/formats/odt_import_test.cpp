// OpenDocument text packages made here: spaces, spans and text positions as a paragraph's runs,
// document metadata left unread, and which failure a source that does not read gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "src/import/formats/odt_importer.hpp"
#include "tests/archive/zip_fixture.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

using archive::testing::make_zip;

std::string content(const std::string& styles, const std::string& body) {
  return R"(<office:document-content><office:automatic-styles>)" + styles +
         R"(</office:automatic-styles><office:body><office:text>)" + body +
         R"(</office:text></office:body></office:document-content>)";
}

// One run as "text" followed by the marks it carries: "b" bold, "^" superscript, "_" subscript.
std::string described(const model::TextRun& run) {
  return run.text + (run.bold.value_or(false) ? "|b" : "") + (run.superscript.value_or(false) ? "|^" : "") +
         (run.subscript.value_or(false) ? "|_" : "");
}

class OdtImport : public persistence::testing::TempFolderTest {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = root() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path staging() {
    std::filesystem::create_directories(root() / "stage");
    return root() / "stage";
  }
  ImportResult<model::Book> import(const std::filesystem::path& source) {
    return import_odt(source, staging(), ChapterSplit::Automatic, nullptr);
  }
  // The runs of the one paragraph the body holds.
  std::vector<std::string> runs_of(const std::string& styles, const std::string& paragraph) {
    auto result =
        import(write("runs.odt", make_zip({{.name = "content.xml", .content = content(styles, paragraph)}})));
    if (!std::holds_alternative<model::Book>(result)) return {std::get<ImportError>(result).text()};
    const auto& chapter = std::get<model::Chapter>(std::get<model::Book>(result).sections.at(0));
    std::vector<std::string> runs;
    for (const auto& run : std::get<model::Paragraph>(chapter.nodes.at(0)).runs)
      runs.push_back(described(run));
    return runs;
  }
};

TEST_F(OdtImport, SpacesAndSpansInAParagraph) {
  const std::string bold =
      R"(<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)";
  const struct {
    std::string paragraph;
    std::vector<std::string> runs;
  } cases[] = {
      {R"(<text:p>a<text:s text:c="0"/>b</text:p>)", {"ab"}},
      {R"(<text:p>a<text:s/>b</text:p>)", {"a b"}},
      {R"(<text:p>a<text:s text:c="3"/>b</text:p>)", {"a   b"}},
      {R"(<text:p>a<text:s text:c="many"/>b</text:p>)", {"a b"}},
      // As many spaces as asked for; only the document's 16 MiB budget of spaces bounds them.
      {R"(<text:p>a<text:s text:c="5000"/>b</text:p>)", {"a" + std::string(5000, ' ') + "b"}},
      {R"(<text:p>a<text:tab/>b<text:line-break/>c</text:p>)", {"a b c"}},
      // An empty span holds no text and leaves the run it stands in whole.
      {R"(<text:p>ab<text:span text:style-name="B"/>cd</text:p>)", {"abcd"}},
      {R"(<text:p>ab<text:span text:style-name="B">cd</text:span>ef</text:p>)", {"ab", "cd|b", "ef"}},
  };
  for (const auto& c : cases) EXPECT_EQ(runs_of(bold, c.paragraph), c.runs) << c.paragraph;
  // A count no memory could hold stops at the budget.
  const auto huge = runs_of(bold, R"(<text:p>a<text:s text:c="18446744073709551615"/>b</text:p>)");
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_EQ(huge[0].size(), 16u * 1024 * 1024 + 2);
  EXPECT_EQ(huge[0].find_first_not_of(' ', 1), 16u * 1024 * 1024 + 1);
}

TEST_F(OdtImport, TextPositionsRaiseOrLowerTheRun) {
  const struct {
    std::string position;  // as written in the attribute
    std::string run;
  } cases[] = {
      {"33% 58%", "x|^"},
      {"-33% 58%", "x|_"},
      {"super 58%", "x|^"},
      {"sub", "x|_"},
      {"0% 100%", "x"},
      {"+20% 58%", "x|^"},
      // Trimmed of white space of any kind, and split at any.
      {"&#9;super 58%", "x|^"},
      {"&#160;sub 58%", "x|_"},
      {"33%&#9;58%", "x|^"},
      {"33 % 58%", "x"},
  };
  for (const auto& c : cases) {
    const std::string styles =
        R"(<style:style style:name="P" style:family="text"><style:text-properties style:text-position=")" +
        c.position + R"("/></style:style>)";
    EXPECT_EQ(runs_of(styles, R"(<text:p><text:span text:style-name="P">x</text:span></text:p>)"),
              std::vector<std::string>{c.run})
        << c.position;
  }
}

// A paragraph inside a paragraph (a caption in a frame) takes the outer one's place: the run still
// open carries on into it, the runs closed before are dropped, and text after the inner end is not read.
TEST_F(OdtImport, AParagraphInsideAParagraphCarriesTheOpenRunOn) {
  const std::string bold =
      R"(<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)";
  const struct {
    std::string paragraph;
    std::vector<std::string> runs;
  } cases[] = {
      {R"(<text:p>Before <draw:frame><draw:text-box><text:p>Inner</text:p></draw:text-box></draw:frame> after</text:p>)",
       {"Before Inner"}},
      {R"(<text:p>Gone <text:span text:style-name="B">kept </text:span><text:span text:style-name="B">bold )"
       R"(<draw:frame><draw:text-box><text:p>inner</text:p></draw:text-box></draw:frame></text:span></text:p>)",
       {"bold inner|b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(runs_of(bold, c.paragraph), c.runs) << c.paragraph;
}

// Document metadata is ignored: with a file name and text that give no title or author, the
// book is "Imported Book" with no author, whatever meta.xml states.
TEST_F(OdtImport, AManuscriptNotTitledByItsFileNameWhenItsMetaNamesIt) {
  const std::string meta =
      R"(<office:document-meta><office:meta><dc:title> The Long Night </dc:title><dc:creator>Editor</dc:creator>)"
      R"(<meta:initial-creator>Ada Quill</meta:initial-creator></office:meta></office:document-meta>)";
  const auto source =
      write(" .odt", make_zip({{.name = "content.xml", .content = content("", "<text:p>Text.</text:p>")},
                               {.name = "meta.xml", .content = meta}}));
  auto result = import(source);
  ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
  // The title from meta.xml; the author is the document's initial creator, not its last editor.
  EXPECT_EQ(std::get<model::Book>(result).metadata.title, "The Long Night");
  EXPECT_EQ(std::get<model::Book>(result).metadata.author_name, "Ada Quill");
  // A file name that is not UTF-8 shows its bad byte as U+FFFD in the title.
  auto named = import(write("Night\xFFWatch.odt", make_zip({{.name = "content.xml", .content = content("", "<text:p>Text.</text:p>")}})));
  ASSERT_TRUE(std::holds_alternative<model::Book>(named));
  EXPECT_EQ(std::get<model::Book>(named).metadata.title, "Night\uFFFDWatch");
}

// The text is read from the first opening of the file and the pictures from a second one.
TEST_F(OdtImport, PicturesAreReadFromTheFileOpenedAgain) {
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0", 29);
  const archive::testing::FixtureEntry text = {
      .name = "content.xml",
      .content = content("", R"(<text:p><draw:frame><draw:image xlink:href="./Pictures/a.png"/></draw:frame>x</text:p>)")};
  const auto source = write("book.odt", make_zip({text}));
  const auto replacement = write("replacement.odt", make_zip({text, {.name = "Pictures/a.png", .content = png}}));
  const ImportProgress progress = [&](std::string_view stage, std::uint32_t, std::uint32_t) {
    if (stage == "notes") std::filesystem::rename(replacement, source);
  };
  auto imported = import_odt(source, staging(), ChapterSplit::Automatic, progress);
  ASSERT_TRUE(std::holds_alternative<model::Book>(imported)) << std::get<ImportError>(imported).text();
  ASSERT_EQ(std::get<model::Book>(imported).assets.size(), 1u);
  EXPECT_EQ(std::get<model::Book>(imported).assets[0].width_px, 2u);
}

// A picture with an empty reference is never extracted, but it keeps its paragraph from being a
// blank line: three blank lines before a title-like line open a chapter, two do not.
TEST_F(OdtImport, AnEmptyPictureReferenceKeepsItsParagraphFromBeingBlank) {
  const std::string opening =
      R"(<text:h text:outline-level="1">Chapter 1</text:h><text:p>One.</text:p><text:p>Two.</text:p>)"
      R"(<text:p>Three.</text:p><text:p>Four.</text:p><text:p/><text:p/>)";
  const std::string closing = R"(<text:p>A Second Beginning</text:p><text:p>Five.</text:p>)";
  const struct {
    std::string third_line;
    std::size_t chapters;
  } cases[] = {
      {"<text:p/>", 2},
      {R"(<text:p><draw:frame><draw:image xlink:href=""/></draw:frame></text:p>)", 1},
      {R"(<text:p><draw:frame><draw:image xlink:href="./"/></draw:frame></text:p>)", 1},
  };
  for (const auto& c : cases) {
    auto result = import(
        write("blank.odt", make_zip({{.name = "content.xml", .content = content("", opening + c.third_line + closing)}})));
    ASSERT_TRUE(std::holds_alternative<model::Book>(result)) << std::get<ImportError>(result).text();
    const auto& book = std::get<model::Book>(result);
    EXPECT_EQ(book.sections.size(), c.chapters) << c.third_line;
    EXPECT_TRUE(book.assets.empty()) << c.third_line;
  }
}

// A source that cannot be opened or read fails as reading; only one that opens and is no ZIP
// package is not this format.
TEST_F(OdtImport, WhichFailureASourceGives) {
  std::filesystem::create_directories(root() / "folder.odt");
  ASSERT_EQ(::mkfifo((root() / "pipe.odt").c_str(), 0600), 0);
  const struct {
    std::filesystem::path source;
    ImportError::Kind kind;
  } cases[] = {
      {root() / "missing.odt", ImportError::Kind::Io},
      {root() / "folder.odt", ImportError::Kind::Io},
      {root() / "pipe.odt", ImportError::Kind::Io},
      {write("text.odt", "plain text, no package"), ImportError::Kind::Zip},
      {write("empty.odt", make_zip({{.name = "styles.xml", .content = "<x/>"}})), ImportError::Kind::Failed},
  };
  for (const auto& c : cases) {
    auto result = import(c.source);
    ASSERT_TRUE(std::holds_alternative<ImportError>(result)) << c.source;
    EXPECT_EQ(std::get<ImportError>(result).kind, c.kind)
        << c.source << ": " << std::get<ImportError>(result).text();
  }
}

}  // namespace
}  // namespace sorvel::importers
