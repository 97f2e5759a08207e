// The fonts an EPUB carries: which faces, their media types and font-face rules, and the
// package holding each of them pruned to the package's characters.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "src/archive/zip_reader.hpp"
#include "src/export/epub/chapters/chapter_design_styles.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/export/fonts/ebook_fonts.hpp"
#include "src/export/playlist/playlist_markup.hpp"
#include "src/fonts/faces/resources.hpp"

namespace sorvel::exporting {
namespace {
namespace fs = std::filesystem;

// The extension lookup is case-sensitive: "OTF" matches no entry and gets the default font/ttf, so
// callers must lower-case an extension first, as AnUpperCaseExtensionIsReadInLowerCase checks for
// project fonts.
TEST(EbookFonts, MediaTypesAndFontFaceRules) {
  const std::pair<const char*, const char*> types[] = {
      {"otf", "font/otf"}, {"OTF", "font/ttf"}, {"woff2", "font/woff2"}, {"ttf", "font/ttf"}, {"woff", "font/ttf"}};
  for (const auto& [extension, type] : types) EXPECT_EQ(ebook_font_media_type(extension), type) << extension;

  const std::string caveat =
      "@font-face { font-family: 'Caveat'; font-weight: normal; font-style: normal; "
      "src: url('fonts/Caveat-Regular.ttf') format('truetype'); }\n";
  // An empty list still yields the Caveat rule, and below the same rule follows the listed fonts.
  EXPECT_EQ(font_face_rules({}), caveat);
  std::vector<EbookFont> fonts(3);
  // The data pointers stay null because the rules need only names and extensions. The file name
  // comes from the list position, so entry 0 with "otf" becomes fonts/font0.otf.
  fonts[0] = {"O'Brien Sans", "bold", "italic", "otf", "font/otf", nullptr};
  fonts[1] = {"Lora", "normal", "normal", "woff2", "font/woff2", nullptr};
  // An author's name for a custom font stays inside its string.
  fonts[2] = {"Back\\'; }\nbody { x", "normal", "normal", "ttf", "font/ttf", nullptr};
  // In the third name the backslash becomes "\5c ", the quote "\'" and the newline "\a ". The
  // space ends a CSS hex escape; without it "\a" followed by "body" would be read as "\ab", since
  // b is a hex digit.
  EXPECT_EQ(font_face_rules(fonts),
            "@font-face { font-family: 'O\\'Brien Sans'; font-weight: bold; font-style: italic; "
            "src: url('fonts/font0.otf') format('opentype'); }\n"
            "@font-face { font-family: 'Lora'; font-weight: normal; font-style: normal; "
            "src: url('fonts/font1.woff2') format('woff2'); }\n"
            "@font-face { font-family: 'Back\\5c \\'; }\\a body { x'; font-weight: normal; font-style: normal; "
            "src: url('fonts/font2.ttf') format('truetype'); }\n" +
                caveat);
}

// Only documents holding the marker get the inline block, and each only the rules it needs.
TEST(ChapterDesignStyles, FillTheMarkedDocumentsOnly) {
  std::vector<ChapterDocument> documents(4);
  documents[0].content = "<head>\n<!--sorvel-chapter-design-fonts-->\n</head><body><p>plain</p>";
  documents[1].content = "<head>\n<!--sorvel-chapter-design-fonts-->\n</head><div class=\"social-post-block\">";
  documents[2].content = "<head><link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\"/></head>";
  documents[3].content = "<!--sorvel-chapter-design-fonts--><aside id=\"c\" class=\"listening-cue\">";
  // The call edits the documents in place, so a copy is needed to show that the one without a
  // marker is untouched.
  const std::string linked = documents[2].content;
  std::vector<EbookFont> fonts(1);
  fonts[0] = {"Gelasio", "normal", "normal", "ttf", "font/ttf", nullptr};

  chapter_design_style_element(documents, fonts, true);
  // The block sits inside XHTML, where a raw "<" or "&" in the rules would be parsed as markup, so
  // the expected text is escaped too.
  const std::string block = "<style type=\"text/css\">\n" + escape_xhtml(font_face_rules(fonts)) +
                            escape_xhtml(std::string(kProvenanceMarkStyle));
  // Full equality also shows that no playlist rules came along; they are expected in document 3,
  // which holds a listening-cue element.
  EXPECT_EQ(documents[0].content, "<head>\n" + block + "\n</style>\n</head><body><p>plain</p>");
  // The social-post rules come with the design's own sheet before the marker, not with the fonts.
  EXPECT_EQ(documents[1].content, "<head>\n" + block + "\n</style>\n</head><div class=\"social-post-block\">");
  EXPECT_EQ(documents[2].content, linked);
  EXPECT_NE(documents[3].content.find(escape_xhtml(playlist_style_rules())), std::string::npos);

  // The first call replaced the marker, so the document needs a new one for the second call to
  // fill. With the last argument false, the provenance style must be absent.
  documents[0].content = "<!--sorvel-chapter-design-fonts-->";
  chapter_design_style_element(documents, fonts, false);
  EXPECT_EQ(documents[0].content.find("provenance"), std::string::npos);
}

// Each test gets a project folder with one real font and one file that is no font, and a
// one-chapter book whose active style names both. Tests then change the folder or the book before
// asking for faces.
class EbookFontPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    project = fs::temp_directory_path() / ("sorvel-ebook-fonts-" + std::to_string(::getpid()));
    fs::create_directories(project / "fonts");
    gelasio = *fonts::builtin_face_bytes("Gelasio", fonts::FaceStyle::Regular);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a test reads it.
    std::ofstream(project / "fonts/Gelasio-Regular.ttf", std::ios::binary) << gelasio;
    std::ofstream(project / "fonts/Brokenface.ttf", std::ios::binary) << "not a font at all, only words";

    model::StyleProfile style;
    style.id = "s";
    style.typography.body_font_family = "Gelasio";
    style.typography.heading_font_family = "Brokenface";
    book.style_profiles = {style};
    // Must equal the style's id: build_epub_package is handed the book but no profile, unlike
    // ebook_font_faces.
    book.active_style_profile_id = "s";
    book.metadata.title = "Fonts";
    book.metadata.language = "en";
    model::Chapter chapter;
    chapter.id = "c1";
    chapter.title = "One";
    model::Paragraph paragraph;
    paragraph.runs = {model::TextRun{}};
    paragraph.runs[0].text = "Quiet harbour";
    chapter.nodes = {paragraph};
    book.sections = {chapter};
  }
  // Also clears files a test renamed or added, so the next test starts from the same folder.
  void TearDown() override { fs::remove_all(project); }
  fs::path project;
  // The unpruned bytes, kept as the size to compare against and as the source for a second font
  // file.
  std::string gelasio;
  model::Book book;
};

TEST_F(EbookFontPackage, EmbedsTheProfileFacesAndTheHandwritingFacePruned) {
  const std::vector<EbookFont> faces = ebook_font_faces(book, project, book.style_profiles[0]);
  ASSERT_EQ(faces.size(), 1u) << "the unreadable file is left out";
  EXPECT_EQ(faces[0].family, "Gelasio");
  EXPECT_EQ(faces[0].media_type, "font/ttf");

  EpubPackageRequest request;
  // The request holds a pointer, so the book must outlive the build.
  request.book = &book;
  request.project = project;
  auto bytes = build_epub_package(request);
  ASSERT_TRUE(bytes) << bytes.error();
  auto zip = archive::ZipArchive::from_bytes(*bytes);
  ASSERT_TRUE(zip);
  auto font = zip->read("OEBPS/fonts/font0.ttf");
  auto handwriting = zip->read("OEBPS/fonts/Caveat-Regular.ttf");
  ASSERT_TRUE(font && handwriting);
  // Pruned: the package's characters are a few dozen, the faces hold a thousand glyphs each.
  EXPECT_LT(font->size(), gelasio.size() * 3 / 5);
  // Multiplying before dividing matters in integer arithmetic: 7 / 10 alone would be 0.
  EXPECT_LT(handwriting->size(), fonts::builtin_face_bytes("Caveat", fonts::FaceStyle::Regular)->size() * 7 / 10);

  auto opf = zip->read("OEBPS/content.opf");
  ASSERT_TRUE(opf);
  // The href is relative to content.opf, so fonts/font0.ttf names the entry OEBPS/fonts/font0.ttf
  // read above.
  EXPECT_NE(opf->find("<item id=\"font0\" href=\"fonts/font0.ttf\" media-type=\"font/ttf\"/>"), std::string::npos);
  EXPECT_NE(opf->find("<item id=\"font-caveat\" href=\"fonts/Caveat-Regular.ttf\" media-type=\"font/ttf\"/>"),
            std::string::npos);
  auto css = zip->read("OEBPS/styles.css");
  ASSERT_TRUE(css);
  EXPECT_TRUE(css->starts_with("@font-face { font-family: 'Gelasio'; font-weight: normal; "
                               "font-style: normal; src: url('fonts/font0.ttf') format('truetype'); }\n"
                               "@font-face { font-family: 'Caveat';"))
      << css->substr(0, 400);
}

// The extension of a project font counts in lower case: "Face.OTF" is listed as OpenType.
TEST_F(EbookFontPackage, AnUpperCaseExtensionIsReadInLowerCase) {
  // Only the name changes and the bytes stay TrueType, so the expected font/otf shows that the
  // type follows the extension, not the content.
  fs::rename(project / "fonts/Gelasio-Regular.ttf", project / "fonts/Gelasio-Regular.OTF");
  const std::vector<EbookFont> faces = ebook_font_faces(book, project, book.style_profiles[0]);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].extension, "otf");
  EXPECT_EQ(faces[0].media_type, "font/otf");
}

// The profile's faces are kept as the resolver lists them: two files of the one face are both
// carried.
TEST_F(EbookFontPackage, TheProfileFacesAreKeptAsResolved) {
  // Same bytes under another name, so both files report the same family, weight and style.
  std::ofstream(project / "fonts/Gelasio-Spare.ttf", std::ios::binary) << gelasio;
  const std::vector<EbookFont> faces = ebook_font_faces(book, project, book.style_profiles[0]);
  ASSERT_EQ(faces.size(), 2u);
  for (const EbookFont& face : faces) {
    EXPECT_EQ(face.family, "Gelasio");
    EXPECT_EQ(face.weight, "normal");
    EXPECT_EQ(face.style, "normal");
  }
}

// A profile naming the handwriting face embeds it like any other face: only unusable faces leave
// the list.
TEST_F(EbookFontPackage, AProfileNamingCaveatKeepsItsRegularFace) {
  // Replaces Brokenface as the heading font. The project folder has no Caveat file.
  book.style_profiles[0].typography.heading_font_family = "Caveat";
  const std::vector<EbookFont> faces = ebook_font_faces(book, project, book.style_profiles[0]);
  const auto caveat = std::find_if(faces.begin(), faces.end(), [](const EbookFont& font) {
    return font.family == "Caveat" && font.weight == "normal" && font.style == "normal";
  });
  ASSERT_NE(caveat, faces.end());
  EXPECT_EQ(caveat->media_type, "font/ttf");
  // The list carries the whole face; pruning happens later, when the package is built.
  EXPECT_EQ(*caveat->data, *fonts::builtin_face_bytes("Caveat", fonts::FaceStyle::Regular));
}

TEST_F(EbookFontPackage, AnArabicBookFallsBackToTheEmbeddedNaskhFace) {
  book.metadata.language = "ar";
  // The new chapter has no nodes, so its title is the only Arabic text in the book.
  book.sections[0] = [] {
    model::Chapter chapter;
    chapter.id = "c1";
    chapter.title = "\u0648\u0627\u062d\u062f";
    return chapter;
  }();
  const std::vector<EbookFont> faces = ebook_font_faces(book, project, book.style_profiles[0]);
  ASSERT_TRUE(std::any_of(faces.begin(), faces.end(), [](const EbookFont& f) { return f.family == "Noto Naskh Arabic"; }));
  EpubPackageRequest request;
  request.book = &book;
  request.project = project;
  auto bytes = build_epub_package(request);
  ASSERT_TRUE(bytes) << bytes.error();
  auto css = archive::ZipArchive::from_bytes(*bytes)->read("OEBPS/styles.css");
  ASSERT_TRUE(css);
  // A reader tries the families in order for each character, so the profile's own font comes first
  // and Naskh supplies the Arabic letters it lacks.
  EXPECT_NE(css->find("body {\n  font-family: 'Gelasio', 'Noto Naskh Arabic', serif;\n"), std::string::npos)
      << css->substr(0, 900);
}

}  // namespace
}  // namespace sorvel::exporting
