// The writer's output judged by outside tools: qpdf, poppler's pdffonts, pdftotext and
// pdftoppm, and Ghostscript. One document exercises every kind of content the callers draw.
#include <gtest/gtest.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "pdfwriter/fonts/cff_charset.hpp"
#include "pdfwriter/fonts/text_encoding.hpp"
#include "pdfwriter/pdfwriter.hpp"
#include "tests/pdfwriter/shaped_drawing.hpp"
#include "tests/support/files.hpp"

namespace sorvel::pdfwriter {
namespace {

namespace fs = std::filesystem;

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
const std::string noto = "/usr/share/fonts/truetype/noto/";

struct Sample {
  const char* font;
  unsigned index;
  const char* text;
  bool actual_text;  // complex scripts reorder or merge glyphs: the span carries the text
};

// The text samples of the document, one line each.
const Sample samples[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 0, "office fine fluffy waffles", false},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 0, "Ελληνικά γράμματα", false},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 0, "Кириллица и буквы", false},
    {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", 0, "مرحبا بالعالم", true},
    {"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", 0, "שלום עולם", true},
    {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", 0, "नमस्ते दुनिया", true},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2, "汉字测试文本", false},
};

RgbaImage checkerboard(std::uint32_t size, std::uint8_t alpha) {
  RgbaImage image{size, size, {}};
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      std::uint8_t v = dark ? 30 : 220;
      image.rgba.insert(image.rgba.end(), {v, static_cast<std::uint8_t>(255 - v), 90, alpha});
    }
  }
  return image;
}

class WriterOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("sorvel-pdfwriter-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    auto created = new_pdf_document("Écrit — a sample", mm_to_pt(152.4), mm_to_pt(228.6), "Layer 1");
    PdfDocument& doc = *created.document;
    set_document_info(doc, "Sorvel", "Sorvel 1.45.2", "Zoë Author");
    set_document_flag(doc, DocumentFlag::strict_pdf_x);

    // Page 1: every text sample, one line each.
    PdfLayer* layer = layer_record(doc, created.layer);
    double y = mm_to_pt(200);
    std::map<std::string, test::LoadedFace> faces;
    for (const Sample& s : samples) {
      std::string key = std::string(s.font) + "#" + std::to_string(s.index);
      if (!faces.count(key)) faces[key] = test::load_face(doc, s.font, s.index);
      test::draw_shaped_text(doc, *layer, faces[key], s.text, mm_to_pt(15), y, 14, s.actual_text);
      y -= 28;
    }
    // The standard Times face, drawn through its character map.
    auto times = add_builtin_font(doc, BuiltinFace::times_bold);
    ASSERT_TRUE(times.ok());
    layer_add_operation(*layer, "BT");
    layer_add_operation(*layer, "Tf", {pdf_name(times->resource_name), 12.0});
    layer_add_operation(*layer, "Tm", {1.0, 0.0, 0.0, 1.0, mm_to_pt(15), y});
    layer_add_operation(*layer, "Tj", {encode_text_for_font(doc, times.value(), "Times Bold Heading")});
    layer_add_operation(*layer, "ET");

    // Page 2: shapes, colours, pictures (one with a soft mask, one placed twice), a link.
    auto second = add_pdf_page(doc, mm_to_pt(152.4), mm_to_pt(228.6), "Layer 1");
    ASSERT_TRUE(second.ok());
    PdfLayer* shapes = layer_record(doc, second->layer);
    layer_set_color(*shapes, PaintTarget::fill, RgbColor{0.8f, 0.1f, 0.1f});
    layer_add_polygon(
        *shapes, {{{50, 50}, {200, 50}, {200, 150}, {50, 150}}, {{80, 80}, {170, 80}, {170, 120}, {80, 120}}},
        PaintMode::fill, WindingRule::even_odd);
    layer_set_color(*shapes, PaintTarget::outline, GreyColor{0.2f});
    layer_add_operation(*shapes, "w", {1.5});
    layer_add_line(*shapes, {{50, 200}, {300, 200}, {300, 260}});
    layer_add_polygon(*shapes, {{{220, 300}, {380, 300}, {300, 420}}}, PaintMode::fill_and_stroke,
                      WindingRule::non_zero);
    auto translucent = image_xobject_with_alpha(checkerboard(64, 128));
    auto opaque = image_xobject_from_image(RgbImage{2, 1, {255, 0, 0, 0, 0, 255}});
    ASSERT_TRUE(translucent.ok() && opaque.ok());
    ASSERT_TRUE(
        add_image_to_layer(doc, second->layer, translucent.value(), {mm_to_pt(20), mm_to_pt(120), 4, 4, 300})
            .ok());
    ASSERT_TRUE(
        add_image_to_layer(doc, second->layer, opaque.value(), {mm_to_pt(80), mm_to_pt(120), 50, 50, 300})
            .ok());
    ASSERT_TRUE(
        add_image_to_layer(doc, second->layer, opaque.value(), {mm_to_pt(80), mm_to_pt(150), 50, 50, 300})
            .ok());
    ASSERT_TRUE(
        add_link_annotation(doc, second->page, PdfRect{50, 500, 200, 520}, "https://example.org/ä b").ok());
    PdfDictionary boxes;
    boxes.set("TrimBox", PdfArray{{8.5, 8.5, mm_to_pt(152.4) - 8.5, mm_to_pt(228.6) - 8.5}});
    boxes.set("BleedBox", PdfArray{{0, 0, mm_to_pt(152.4), mm_to_pt(228.6)}});
    ASSERT_TRUE(set_page_extra_dictionary(doc, second->page, boxes).ok());
    auto front = add_pdf_layer(doc, second->page, "Front");
    ASSERT_TRUE(front.ok());
    layer_set_color(*layer_record(doc, front.value()), PaintTarget::fill, RgbColor{0.1f, 0.3f, 0.9f});
    layer_add_polygon(*layer_record(doc, front.value()), {{{300, 500}, {350, 500}, {350, 550}, {300, 550}}},
                      PaintMode::fill, WindingRule::non_zero);

    auto bytes = save_pdf_document(doc);
    ASSERT_TRUE(bytes.ok()) << bytes.error().display_text();
    file_ = (dir_ / "sample.pdf").string();
    std::ofstream(file_, std::ios::binary) << bytes.value();
    auto packed = save_pdf_document(doc, SaveThreads::waited_on, CrossReferences::stream);
    ASSERT_TRUE(packed.ok()) << packed.error().display_text();
    packed_file_ = (dir_ / "packed.pdf").string();
    std::ofstream(packed_file_, std::ios::binary) << packed.value();
  }

  static void TearDownTestSuite() {
    if (!std::getenv("KEEP_PDF")) fs::remove_all(dir_);
  }

  static inline fs::path dir_;
  static inline std::string file_;
  static inline std::string packed_file_;  // the same document with a cross-reference stream
};

// qpdf's uniform text of a file: every object once, numbered in the order the file's root
// reaches it, streams decoded. The save's time and the file's ids are left out, as are the
// object numbers the file gave and the offsets, which differ between the two forms.
std::string objects_as_qpdf_reads_them(const std::string& file) {
  const std::string qdf = run("qpdf --qdf --object-streams=disable '" + file + "' -").output;
  std::istringstream lines(qdf);
  std::string kept;
  for (std::string line; std::getline(lines, line) && line != "xref";) {
    if (line.rfind("%% Original object ID", 0) == 0) continue;
    kept += line + "\n";
  }
  return std::regex_replace(
      kept, std::regex("\\d{4}-\\d\\d-\\d\\dT[0-9:]+Z|D:\\d{14}Z?|<[0-9a-f]{32}>|uuid:[0-9a-f-]+"), "");
}

TEST_F(WriterOracle, QpdfFindsNoProblem) {
  CommandResult check = run("qpdf --check '" + file_ + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

TEST_F(WriterOracle, EveryFaceIsEmbeddedAsASubset) {
  CommandResult fonts = run("pdffonts '" + file_ + "'");
  ASSERT_EQ(fonts.status, 0) << fonts.output;
  std::istringstream lines(fonts.output);
  std::string line;
  int rows = 0;
  std::getline(lines, line);
  std::getline(lines, line);
  // name type encoding emb sub uni object ID
  std::regex row(
      R"(^([A-Z]{6})\+(\S+)\s+(CID TrueType|CID Type 0C \(OT\)|CID Type 0C)\s+Identity-H\s+yes\s+yes\s+yes\s+\d+\s+0$)");
  while (std::getline(lines, line)) {
    ++rows;
    EXPECT_TRUE(std::regex_search(line, row)) << line;
  }
  EXPECT_EQ(rows, 6) << fonts.output;  // DejaVu, Naskh, Hebrew, Devanagari, CJK, Times
  EXPECT_NE(fonts.output.find("NimbusRoman-Bold"), std::string::npos);
}

// pdftotext gives a right-to-left line in visual order between U+202B and U+202C; turned back
// into logical order it must be the text drawn.
std::string logical_order(const std::string& line) {
  const std::string rle = "\u202B", pdf = "\u202C";
  if (line.rfind(rle, 0) != 0 || line.size() < rle.size() + pdf.size() ||
      line.compare(line.size() - pdf.size(), pdf.size(), pdf) != 0) {
    return line;
  }
  std::u32string code_points = decode_utf8(line.substr(rle.size(), line.size() - rle.size() - pdf.size()));
  std::string logical;
  for (auto it = code_points.rbegin(); it != code_points.rend(); ++it) append_utf8(logical, *it);
  return logical;
}

TEST_F(WriterOracle, TextComesBackOutOfThePage) {
  CommandResult text = run("pdftotext -f 1 -l 1 '" + file_ + "' -");
  ASSERT_EQ(text.status, 0) << text.output;
  std::vector<std::string> lines;
  std::istringstream stream(text.output);
  for (std::string line; std::getline(stream, line);) lines.push_back(logical_order(line));
  for (const Sample& s : samples) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), s.text), lines.end()) << s.text << "\n" << text.output;
  }
  EXPECT_NE(text.output.find("Times Bold Heading"), std::string::npos) << text.output;
}

TEST_F(WriterOracle, EveryPageRendersWithInk) {
  CommandResult render = run("pdftoppm -r 30 '" + file_ + "' '" + (dir_ / "page").string() + "'");
  ASSERT_EQ(render.status, 0) << render.output;
  for (const char* name : {"page-1.ppm", "page-2.ppm"}) {
    std::string ppm = test_support::slurp(dir_ / name);
    ASSERT_GT(ppm.size(), 100u) << name;
    // Past the header, any byte that is not white is ink.
    std::size_t header_end = ppm.find("255\n") + 4;
    std::size_t ink = 0;
    for (std::size_t i = header_end; i < ppm.size(); ++i) ink += static_cast<unsigned char>(ppm[i]) < 200;
    EXPECT_GT(ink, 500u) << name;
  }
}

TEST_F(WriterOracle, GhostscriptReadsItWithoutAWord) {
  for (const std::string& file : {file_, packed_file_}) {
    CommandResult gs = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + file + "'");
    EXPECT_EQ(gs.status, 0) << file << ": " << gs.output;
    EXPECT_EQ(gs.output, "") << file;
  }
}

// Packed into object streams behind a cross-reference stream, the file holds the very objects
// the plain one does, and qpdf finds nothing wrong with it.
TEST_F(WriterOracle, ACrossReferenceStreamKeepsEveryObject) {
  CommandResult check = run("qpdf --check '" + packed_file_ + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  EXPECT_NE(run("qpdf --show-object=trailer '" + packed_file_ + "'").output.find("/Type /XRef"),
            std::string::npos);
  EXPECT_NE(run("qpdf --show-xref '" + packed_file_ + "'").output.find("compressed; stream"),
            std::string::npos);
  EXPECT_EQ(run("qpdf --show-object=trailer '" + file_ + "'").output.find("/XRef"), std::string::npos);

  const std::string plain = objects_as_qpdf_reads_them(file_);
  const std::string packed = objects_as_qpdf_reads_them(packed_file_);
  ASSERT_NE(plain.find("/Type /Catalog"), std::string::npos) << plain.substr(0, 400);
  const auto differ =
      std::mismatch(plain.begin(), plain.end(), packed.begin(), packed.end()).first - plain.begin();
  EXPECT_TRUE(plain == packed) << "first difference:\n"
                               << plain.substr(static_cast<std::size_t>(differ), 200) << "\nagainst\n"
                               << packed.substr(static_cast<std::size_t>(differ), 200);
  EXPECT_EQ(run("pdftotext '" + packed_file_ + "' -").output, run("pdftotext '" + file_ + "' -").output);
}

// A kept file's pictures and masks carry their drawing entries and nothing else.
TEST_F(WriterOracle, PicturesHoldOnlyTheirDrawingEntries) {
  const std::string json = run("qpdf --json=2 --json-key=qpdf '" + packed_file_ + "'").output;
  const std::set<std::string> drawing{"/Type",   "/Subtype",          "/Width", "/Height", "/ColorSpace",
                                      "/Filter", "/BitsPerComponent", "/SMask", "/Length"};
  const std::regex dictionary("\"dict\": \\{([^}]*)\\}"), key("\"(/[^\"]+)\":");
  int pictures = 0;
  for (std::sregex_iterator at(json.begin(), json.end(), dictionary), end; at != end; ++at) {
    const std::string entries = (*at)[1];
    if (entries.find("\"/Subtype\": \"/Image\"") == std::string::npos) continue;
    ++pictures;
    for (std::sregex_iterator k(entries.begin(), entries.end(), key); k != end; ++k)
      EXPECT_TRUE(drawing.count((*k)[1])) << (*k)[1] << " in\n" << entries;
  }
  EXPECT_EQ(pictures, 3) << "the translucent picture, its mask and the opaque one placed twice";
}

// A folder of the test's own, gone when the test ends however it ends (kept with KEEP_PDF).
struct TestFolder {
  fs::path path = fs::temp_directory_path() / ("sorvel-pdfwriter-packs-" + std::to_string(getpid()));
  TestFolder() { fs::create_directories(path); }
  ~TestFolder() {
    if (!std::getenv("KEEP_PDF")) fs::remove_all(path);
  }
};

// A long book packs its objects a hundred to a stream: past the first streams, the pages, their
// links and the last of them still read back.
TEST(CrossReferenceStream, ManyPacksReadBackWhole) {
  const TestFolder dir;
  auto created = new_pdf_document("Packs", 200, 100, "Layer 1");
  PdfDocument& doc = *created.document;
  auto times = add_builtin_font(doc, BuiltinFace::times_roman);
  ASSERT_TRUE(times.ok());
  constexpr int pages = 230;
  for (int page = 1; page <= pages; ++page) {
    PdfLayerRef at = created.layer;
    if (page > 1) {
      auto added = add_pdf_page(doc, 200, 100, "Layer 1");
      ASSERT_TRUE(added.ok());
      at = added->layer;
      ASSERT_TRUE(
          add_link_annotation(doc, added->page, PdfRect{10, 10, 50, 30}, "https://example.org/").ok());
    }
    PdfLayer& layer = *layer_record(doc, at);
    layer_add_operation(layer, "BT");
    layer_add_operation(layer, "Tf", {pdf_name(times->resource_name), 12.0});
    layer_add_operation(layer, "Tm", {1.0, 0.0, 0.0, 1.0, 20.0, 50.0});
    layer_add_operation(layer, "Tj",
                        {encode_text_for_font(doc, times.value(), "Page " + std::to_string(page))});
    layer_add_operation(layer, "ET");
  }
  auto bytes = save_pdf_document(doc, SaveThreads::waited_on, CrossReferences::stream);
  ASSERT_TRUE(bytes.ok()) << bytes.error().display_text();
  const std::string file = (dir.path / "packs.pdf").string();
  std::ofstream(file, std::ios::binary) << bytes.value();

  CommandResult check = run("qpdf --check '" + file + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  EXPECT_EQ(run("qpdf --show-npages '" + file + "'").output, std::to_string(pages) + "\n");
  const std::string xref = run("qpdf --show-xref '" + file + "'").output;
  const std::regex packed("compressed; stream = (\\d+)");
  std::set<std::string> packs;
  for (std::sregex_iterator at(xref.begin(), xref.end(), packed), end; at != end; ++at)
    packs.insert((*at)[1]);
  EXPECT_GE(packs.size(), 5u) << "over four hundred objects make five packs";
  EXPECT_NE(
      run("pdftotext -f " + std::to_string(pages) + " -l " + std::to_string(pages) + " '" + file + "' -")
          .output.find("Page " + std::to_string(pages)),
      std::string::npos);
}

}  // namespace
}  // namespace sorvel::pdfwriter

namespace sorvel::pdfwriter {
namespace {

// A CID-keyed face whose CIDs are not its glyph ids: a plain subset of the CJK face keeps the
// original CIDs of the glyphs it renumbers.
std::string renumbered_cjk_face(const std::string& collection, const std::u32string& text) {
  hb_blob_t* blob = hb_blob_create(collection.data(), static_cast<unsigned>(collection.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 2);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  for (char32_t c : text) hb_set_add(hb_subset_input_unicode_set(input), c);
  hb_face_t* subset = hb_subset_or_fail(face, input);
  hb_blob_t* out = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(out, &length);
  std::string bytes(data, length);
  hb_blob_destroy(out);
  hb_face_destroy(subset);
  hb_subset_input_destroy(input);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return bytes;
}

std::string page_drawn_with(const std::string& face_bytes, unsigned index, const std::string& text,
                            fs::path dir, const std::string& name) {
  auto doc = create_pdf_document("CID", 200, 100, "Layer 1");
  auto font = register_embedded_font(*doc, face_bytes, index);
  EXPECT_TRUE(font.ok());
  PdfLayer& layer = *layer_record(*doc, {0, 0});
  layer_add_operation(layer, "BT");
  layer_add_operation(layer, "Tf", {pdf_name(font->resource_name), 40.0});
  layer_set_text_matrix(layer, 20, 30);
  layer_add_operation(layer, "Tj", {encode_text_for_font(*doc, *font, text)});
  layer_add_operation(layer, "ET");
  auto bytes = save_pdf_document(*doc);
  EXPECT_TRUE(bytes.ok());
  std::string pdf = (dir / (name + ".pdf")).string();
  std::ofstream(pdf, std::ios::binary) << bytes.value();
  // Ghostscript follows the charset from CID to glyph (poppler goes by glyph id and would not
  // see the fault).
  CommandResult render = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -o '" +
                             (dir / (name + ".ppm")).string() + "' '" + pdf + "'");
  EXPECT_EQ(render.status, 0) << render.output;
  return test_support::slurp(dir / (name + ".ppm"));
}

TEST(CidKeyedOutlines, DrawTheGlyphsTheirIdsName) {
  fs::path dir = fs::temp_directory_path() / ("sorvel-pdfwriter-cid-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string collection = test_support::slurp("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  std::string renumbered = renumbered_cjk_face(collection, U"字漢");
  auto identity = with_identity_cid_charset(renumbered);
  ASSERT_TRUE(identity.ok()) << identity.error().display_text();
  ASSERT_NE(identity.value(), renumbered) << "the fixture's CIDs should differ from its glyph ids";
  EXPECT_TRUE(font_checksums_valid(identity.value()));

  std::string reference = page_drawn_with(collection, 2, "漢字", dir, "reference");
  std::string drawn = page_drawn_with(renumbered, 0, "漢字", dir, "renumbered");
  ASSERT_GT(reference.size(), 1000u);
  EXPECT_TRUE(reference == drawn) << "the renumbered face draws other glyphs";
  if (!std::getenv("KEEP_PDF")) fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvel::pdfwriter
