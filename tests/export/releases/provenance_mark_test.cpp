// The authorship mark on the copyright pages, the QR pictures the EPUB draws, and the package
// that carries both.
#include "src/export/epub/provenance_mark.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "src/archive/zip_reader.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/certificate/provenance_certificate.hpp"
#include "src/export/common/certificate/verification_qr.hpp"
#include "src/export/epub/chapters/chapter_design_styles.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {
namespace {
namespace fs = std::filesystem;

// 20 bytes: the second QR version, 25 modules a side.
constexpr std::string_view kUrl = "https://v.example/c1";

// The view points into the vector without copying, so the vector must outlive it. A temporary such
// as the picture drawn inside an EXPECT_EQ lasts until that whole expression has ended, which is
// long enough for the size to be read.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

model::FrontMatterBlock copyright_page(const std::string& id) {
  model::FrontMatterBlock page;
  page.id = id;
  page.role = "copyright";
  return page;
}

// The tests give a document the same section id as the book section it stands for, and that
// pairing picks the documents to mark. The file name follows from the id: "copy" becomes
// "copy.xhtml".
ChapterDocument document(const std::string& section_id, const std::string& content) {
  ChapterDocument d;
  d.section_id = section_id;
  d.file_name = section_id + ".xhtml";
  d.content = content;
  return d;
}

// The side is the module size times the symbol's modules and the four-module quiet zone on each
// side; the top-left finder pattern (7 dark modules wide) starts right after the quiet zone.
TEST(ProvenanceQr, DrawsTheSymbolInsideItsQuietZoneAtTheModuleSize) {
  // Pins the symbol's width, because the 33 used below is these 25 modules plus 4 quiet modules on
  // both sides.
  ASSERT_EQ(build_verification_qr(kUrl)->width, 25u);
  // An asked size of 0 is drawn as 1, which gives a picture 33 pixels a side instead of an empty
  // one.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{6, 6}, {0, 1}, {1, 1}};  // asked, drawn
  for (const auto& [asked, s] : cases) {
    auto png = draw_provenance_mark(kUrl, asked);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(domain::png_channels(as_text(*png)), domain::PngChannels::grey) << asked;
    auto picture = domain::decode_raster_rgba(as_text(*png));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, s * 33) << asked;
    EXPECT_EQ(picture->height, s * 33) << asked;
    // Decoded pixels lie row by row with four bytes each. The first channel is enough here, since
    // the picture was just checked to be grey.
    const auto grey = [&](std::uint32_t x, std::uint32_t y) {
      return picture->pixels[(y * picture->width + x) * 4];
    };
    // With s = 6 these probes are pixel 23, the last of the quiet zone; 24, the finder's first
    // dark pixel; 65, its last; 66 in row 24, the light separator beside it; and 197, the
    // picture's far corner. A shift of one pixel at the finder would turn one of them over.
    EXPECT_EQ(grey(4 * s - 1, 4 * s - 1), 255) << asked;
    EXPECT_EQ(grey(4 * s, 4 * s), 0) << asked;
    EXPECT_EQ(grey(11 * s - 1, 11 * s - 1), 0) << asked;
    EXPECT_EQ(grey(11 * s, 4 * s), 255) << asked;
    EXPECT_EQ(grey(33 * s - 1, 33 * s - 1), 255) << asked;
  }
  // Six pixels a module over 33 modules make 198.
  EXPECT_EQ(domain::raster_pixel_size(as_text(*draw_provenance_mark(kUrl, 6))),
            (domain::PixelSize{198, 198}));
}

TEST(ProvenanceQr, ARunOfDigitsTakesTheSmallerSymbolOfItsOwnMode) {
  // 18 bytes and 48 digits: 66 bytes would need version 5 (37 modules) at level M; with the
  // digits in numeric mode the address fits version 3 or 4.
  const std::string address = "https://v.example/" + std::string(48, '7');
  auto grid = build_verification_qr(address);
  ASSERT_TRUE(grid) << grid.error();
  // A side grows by four modules with each version, so version 4 has 33 and version 5 has 37.
  // Staying below 37 shows that the digits were not spent as bytes.
  EXPECT_LT(grid->width, 37u);
  // Building the same address again must repeat the symbol module for module, so the choice of
  // modes may not vary between calls.
  EXPECT_EQ(build_verification_qr(address)->modules, grid->modules);
}

TEST(ProvenanceQr, FailuresSayWhatCouldNotBeMade) {
  // The address has 18 + 3000 = 3018 bytes. The largest QR symbol holds 2953 in byte mode, even at
  // its lowest correction level, and lowercase letters fit no denser mode.
  auto too_long = draw_provenance_mark("https://v.example/" + std::string(3000, 'x'), 6);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(),
            "The verification QR code could not be built: the address is too long for a QR code");
  // A module size no picture could hold is refused before anything is allocated.
  auto huge = draw_provenance_mark(kUrl, 4'000'000'000u);
  ASSERT_FALSE(huge);
  // The symbol itself can be built here, so the failure must come from the picture step and carry
  // its message. The side would be 33 × 4,000,000,000 pixels, far beyond 32 bits.
  EXPECT_TRUE(huge.error().starts_with("The verification QR PNG could not be encoded: ")) << huge.error();
}

TEST(ProvenanceQr, TheWalkDrawsOnlyReferredImagesInNameOrderAndEndsAtAnError) {
  const std::map<std::string, std::string> urls = {{"qr-c.png", "https://c.example"},
                                                   {"qr-a.png", "https://a.example"},
                                                   {"qr-b.png", "https://b.example"}};
  // The documents refer to c before a, while the walk answers a before c: the order comes from the
  // sorted map of addresses, not from the text. Nothing refers to qr-b.png, so it must not be
  // drawn.
  const DocumentTexts documents = {{"one.xhtml", "<img src=\"images/qr-c.png\"/>"},
                                   {"two.xhtml", "<img src=\"images/qr-a.png\"/>"}};
  QrReferenceWalk walk(urls, documents);
  auto first = qr_image_for_reference(walk);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first, "qr-a.png");
  // Eight pixels a module.
  const std::uint32_t side = 8 * (build_verification_qr("https://a.example")->width + 8);
  EXPECT_EQ(domain::raster_pixel_size(as_text(first->second)), (domain::PixelSize{side, side}));
  auto second = qr_image_for_reference(walk);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->first, "qr-c.png");
  // An empty answer means either that the walk is done or that it failed, so a caller has to read
  // error() afterwards to tell the two apart.
  EXPECT_FALSE(qr_image_for_reference(walk));
  EXPECT_FALSE(walk.error());

  // The name a.png sorts first and its address is too long, while b.png is referred to as well and
  // has a short address. The failure therefore happens with drawable work still left.
  const std::map<std::string, std::string> failing = {{"a.png", std::string(3000, 'x')},
                                                      {"b.png", "https://b"}};
  const DocumentTexts both = {{"one.xhtml", "images/a.png images/b.png"}};
  QrReferenceWalk broken(failing, both);
  EXPECT_FALSE(qr_image_for_reference(broken));
  ASSERT_TRUE(broken.error());
  EXPECT_TRUE(broken.error()->starts_with("The verification QR code could not be built: "))
      << *broken.error();
  EXPECT_FALSE(qr_image_for_reference(broken)) << "the walk has ended";
}

// The book's copyright page and a box-set book's are both marked before their first "</body>";
// one picture serves both; the address is escaped in the line.
TEST(ProvenanceMark, MarksEveryCopyrightPageOnceWithOnePicture) {
  model::Book book;
  book.sections = {copyright_page("copy"), model::Chapter{}};
  model::BoxSetBook volume;
  volume.sections = {copyright_page("copy-2")};
  book.box_set_books = std::vector<model::BoxSetBook>{volume};
  // The first text holds a second "</body>" after "</html>", so an insertion before the last one,
  // or before both, would show in the comparison.
  std::vector<ChapterDocument> documents = {
      document("copy", "<body>\n<p>All rights.</p>\n</body>\n</html></body>"),
      document("ch", "<body>\n</body>"), document("copy-2", "<body>\n</body>\n</html>")};
  // One picture is already in the list. The mark's picture must be appended behind it, which is
  // why the checks below expect a size of 2 and look at index 1.
  std::vector<GeneratedImage> generated(1);
  auto marked = insert_provenance_mark(documents, book, generated, "https://v.example/c?a=1&b=2");
  ASSERT_TRUE(marked) << marked.error();
  // The result has two layers: the outer one says whether the step failed, the inner bool whether
  // a page was marked.
  EXPECT_TRUE(*marked);
  const std::string mark =
      "<div class=\"provenance-mark\">\n"
      "<p class=\"provenance-line\">Written by hand in Sorvel. Verify: https://v.example/c?a=1&amp;b=2</p>\n"
      "<img class=\"provenance-qr\" src=\"images/sorvel-provenance-qr.png\" alt=\"Verification QR code\"/>\n"
      "</div>\n";
  EXPECT_EQ(documents[0].content, "<body>\n<p>All rights.</p>\n" + mark + "</body>\n</html></body>");
  EXPECT_EQ(documents[1].content, "<body>\n</body>");
  EXPECT_EQ(documents[2].content, "<body>\n" + mark + "</body>\n</html>");
  ASSERT_EQ(generated.size(), 2u);
  EXPECT_EQ(generated[1].name, "sorvel-provenance-qr.png");
  // The expected size comes from a picture drawn at six pixels a module from the plain address,
  // with "&" and not "&amp;", since the escaping belongs to the XHTML line.
  EXPECT_EQ(domain::raster_pixel_size(as_text(generated[1].png)),
            domain::raster_pixel_size(as_text(*draw_provenance_mark("https://v.example/c?a=1&b=2", 6))));
}

TEST(ProvenanceMark, WithoutAMarkableCopyrightPageNothingChanges) {
  struct Case {
    const char* what;
    std::vector<model::Section> sections;
    std::string content;
  };
  model::FrontMatterBlock capitalised = copyright_page("copy");
  capitalised.role = "Copyright";
  // The first case has no section with the exact role, the second has the right page but no place
  // to insert the mark. Both count as success with a false answer, not as an error.
  const Case cases[] = {
      {"no copyright page", {model::Chapter{}, capitalised}, "<body>\n</body>"},
      {"no closing body tag", {copyright_page("copy")}, "<body>\n<p>All rights.</p>"},
  };
  for (const Case& c : cases) {
    model::Book book;
    book.sections = c.sections;
    std::vector<ChapterDocument> documents = {document("copy", c.content)};
    std::vector<GeneratedImage> generated;
    auto marked = insert_provenance_mark(documents, book, generated, kUrl);
    ASSERT_TRUE(marked) << c.what;
    EXPECT_FALSE(*marked) << c.what;
    EXPECT_EQ(documents[0].content, c.content) << c.what;
    // A picture added without a page that shows it would travel in the package unused.
    EXPECT_TRUE(generated.empty()) << c.what;
  }
}

// The package carries the picture, lists it, styles the mark in the shared sheet and in the
// inline sheet of a chapter with a design of its own; without a copyright page none of these.
class ProvenancePackage : public ::testing::Test {
 protected:
  void SetUp() override {
    model::StyleProfile style;
    style.id = "s";
    book.style_profiles = {style};
    book.active_style_profile_id = "s";
    book.metadata.language = "en";
    model::ChapterDesign design;
    design.id = "d";
    book.chapter_designs = {design};
    model::Chapter chapter;
    chapter.id = "c1";
    chapter.title = "One";
    chapter.chapter_design_id = "d";
    book.sections = {copyright_page("copy"), chapter};
    certificate.verify_url = std::string(kUrl);
  }
  // The request holds pointers to the fixture's book and certificate, so a test changes the book
  // before calling this. The checks are EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  archive::ZipArchive package() {
    EpubPackageRequest request;
    request.book = &book;
    request.project = fs::temp_directory_path();
    request.provenance_certificate = &certificate;
    auto bytes = build_epub_package(request);
    EXPECT_TRUE(bytes) << bytes.error();
    auto zip = archive::ZipArchive::from_bytes(bytes ? *bytes : std::string());
    EXPECT_TRUE(zip);
    return std::move(*zip);
  }
  // Finds the chapter by its rendered heading, so the test does not depend on the file name the
  // exporter gives it. The answer is an empty string if no entry has that heading.
  std::string designed_chapter(archive::ZipArchive& zip) {
    for (std::size_t i = 0; i < zip.entries().size(); ++i) {
      std::string text = *zip.read(i);
      if (text.find("<h1") != std::string::npos && text.find(">One</h1>") != std::string::npos) return text;
    }
    return {};
  }
  model::Book book;
  ExportCertificate certificate;
};

TEST_F(ProvenancePackage, CarriesAndStylesTheMark) {
  archive::ZipArchive zip = package();
  auto png = zip.read("OEBPS/images/sorvel-provenance-qr.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(domain::raster_pixel_size(*png), (domain::PixelSize{198, 198}));
  EXPECT_NE(zip.read("OEBPS/content.opf")->find("href=\"images/sorvel-provenance-qr.png\""),
            std::string::npos);
  const std::string css = *zip.read("OEBPS/styles.css");
  // The mark's rules must close the shared sheet, after the rest of the styles. A failure prints
  // no more than the last 400 characters.
  EXPECT_TRUE(css.ends_with(kProvenanceMarkStyle)) << css.substr(css.size() > 400 ? css.size() - 400 : 0);
  const std::string chapter = designed_chapter(zip);
  ASSERT_NE(chapter.find("<style type=\"text/css\">"), std::string::npos) << chapter;
  // The inline sheet is text inside an XHTML document, so the rules appear there in escaped form
  // and are compared that way.
  EXPECT_NE(chapter.find(escape_xhtml(std::string(kProvenanceMarkStyle))), std::string::npos) << chapter;
  // The closing quote in the search matches the end of a class attribute, not the class name as a
  // selector in the sheet the chapter carries.
  EXPECT_EQ(chapter.find("provenance-mark\""), std::string::npos) << "only the copyright page shows the mark";
}

TEST_F(ProvenancePackage, NoCopyrightPageNoMark) {
  book.sections.erase(book.sections.begin());
  archive::ZipArchive zip = package();
  EXPECT_FALSE(zip.read("OEBPS/images/sorvel-provenance-qr.png"));
  EXPECT_EQ(zip.read("OEBPS/content.opf")->find("sorvel-provenance-qr"), std::string::npos);
  EXPECT_EQ(zip.read("OEBPS/styles.css")->find("provenance"), std::string::npos);
  EXPECT_EQ(designed_chapter(zip).find("provenance"), std::string::npos);
}

// An export marks the book whenever the author asked for the mark and the certificate is live;
// its address is handed on as stored.
TEST(ProvenanceMarkCertificate, OnlyALiveCertificateMarksAnExport) {
  // mkdtemp writes the final name over the six X characters, so it needs a writable buffer and not
  // a string literal.
  std::string pattern = (fs::temp_directory_path() / "sorvel-mark-XXXXXX").string();
  const fs::path book = ::mkdtemp(pattern.data());
  // Every call overwrites the file. The stream is a temporary that closes at the end of its
  // statement, so the text is on disk before it is read back. "enabled" stays false throughout,
  // which shows that it does not decide the answer.
  auto with = [&](bool mark, const std::string& url, bool revoked) {
    std::ofstream(book / "provenance.json")
        << R"({"version":1,"enabled":false,"markInExports":)" << (mark ? "true" : "false")
        << R"(,"salt":"","events":[],"head":"","certificate":{"id":"c","token":"t","issuedAt":"i","verifyUrl":")"
        << url << R"(","revoked":)" << (revoked ? "true" : "false") << "}}";
    return provenance_certificate_for_exports(book).has_value();
  };
  EXPECT_TRUE(with(true, "https://verify.sorvel.app/c", false));
  // The pair the mark is built from, and nothing else of the certificate.
  EXPECT_EQ(provenance_certificate_for_exports(book),
            (ExportCertificate{"c", "https://verify.sorvel.app/c"}));
  EXPECT_FALSE(with(false, "https://verify.sorvel.app/c", false));
  EXPECT_FALSE(with(true, "https://verify.sorvel.app/c", true));
  // The address is not judged here: a plain http one and even an empty one still count as a live
  // certificate.
  EXPECT_TRUE(with(true, "http://verify.sorvel.app/c", false));
  EXPECT_TRUE(with(true, "", false));
  fs::remove_all(book);
}

}  // namespace
}  // namespace sorvel::exporting
