// The PDF object writer at book size: drawing and saving a 500-page document with two faces
// and 50 pictures, and subsetting a face of about 300 KB.
#include "pdfwriter/pdfwriter.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pdfwriter/document_state.hpp"
#include "pdfwriter/fonts/font_subset.hpp"

namespace {

using namespace sorvel::pdfwriter;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string serif = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
const std::string serif_bold = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf");

constexpr int pages = 500;
constexpr int pictures = 50;
constexpr int lines_per_page = 38;
const std::string line_text = "The quick brown fox jumps over the lazy dog, and then it rests a while.";

// A smooth picture, compressible the way photographs and drawings are.
PdfImage picture(int seed) {
  RgbaImage image{400, 300, {}};
  image.rgba.reserve(400 * 300 * 4);
  for (std::uint32_t y = 0; y < 300; ++y) {
    for (std::uint32_t x = 0; x < 400; ++x) {
      image.rgba.insert(
          image.rgba.end(),
          {static_cast<std::uint8_t>(x + seed), static_cast<std::uint8_t>(y * 2),
           static_cast<std::uint8_t>(seed * 5), seed % 2 ? std::uint8_t{255} : static_cast<std::uint8_t>(x)});
    }
  }
  return image_xobject_with_alpha(image).value();
}

// The pages as the composition draws them: positioned lines of text in two faces, a rule,
// a picture every tenth page.
SharedPdfDocument book(const std::vector<PdfImage>& images) {
  auto created = new_pdf_document("Bench", mm_to_pt(152.4), mm_to_pt(228.6), "Layer 1");
  PdfDocument& doc = *created.document;
  PdfFontRef faces[2] = {register_embedded_font(doc, serif).value(),
                         register_embedded_font(doc, serif_bold).value()};
  for (int p = 0; p < pages; ++p) {
    PdfLayerRef layer_ref =
        p == 0 ? created.layer : add_pdf_page(doc, mm_to_pt(152.4), mm_to_pt(228.6), "Layer 1")->layer;
    PdfLayer& layer = *layer_record(doc, layer_ref);
    for (int l = 0; l < lines_per_page; ++l) {
      const PdfFontRef& face = faces[l == 0 ? 1 : 0];
      layer_add_operation(layer, "BT");
      layer_add_operation(layer, "Tf", {pdf_name(face.resource_name), 10.5});
      layer_add_operation(layer, "Tm", {1.0, 0.0, 0.0, 1.0, 50.0, 600.0 - l * 14});
      layer_add_operation(layer, "Tj", {encode_text_for_font(doc, face, line_text)});
      layer_add_operation(layer, "ET");
    }
    layer_add_operation(layer, "w", {0.5});
    layer_add_line(layer, {{50, 40}, {380, 40}});
    if (p % 10 == 0) {
      (void)add_image_to_layer(doc, layer_ref, images[static_cast<std::size_t>(p / 10) % images.size()],
                               {60, 80, 1, 1, 300});
    }
  }
  return created.document;
}

std::vector<PdfImage> bench_pictures() {
  std::vector<PdfImage> images;
  for (int i = 0; i < pictures; ++i) images.push_back(picture(i));
  return images;
}

void BM_DrawBookPages(benchmark::State& state) {
  auto images = bench_pictures();
  for (auto _ : state) benchmark::DoNotOptimize(book(images));
  // Seconds a page, shown with its SI prefix (m, u).
  state.counters["per_page"] =
      benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawBookPages)->Unit(benchmark::kMillisecond);

void BM_SaveBookDocument(benchmark::State& state) {
  auto images = bench_pictures();
  auto doc = book(images);
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = save_pdf_document(*doc);
    size = bytes->size();
    benchmark::DoNotOptimize(bytes);
  }
  // Seconds a page, shown with its SI prefix (m, u).
  state.counters["per_page"] =
      benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}
// Streams are compressed on a few threads, so wall time is the measure.
BENCHMARK(BM_SaveBookDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// NotoSansSinhala-Regular.ttf is 307,684 bytes; 250 glyphs is a chapter's worth of a script.
void BM_SubsetFace300KB(benchmark::State& state) {
  auto doc = create_pdf_document("Bench", 300, 300, "Layer 1");
  auto font =
      register_embedded_font(*doc, read_file("/usr/share/fonts/truetype/noto/NotoSansSinhala-Regular.ttf"));
  for (std::uint16_t g = 1; g <= 250; ++g) record_glyph_use(*doc, font.value(), g, "x");
  const FontState& face = *find_font(*doc, font.value());
  std::size_t size = 0;
  for (auto _ : state) {
    auto subset = subset_used_glyphs(face);
    size = subset->size();
    benchmark::DoNotOptimize(subset);
  }
  state.counters["face_KB"] = static_cast<double>(face.bytes->size()) / 1000;
  state.counters["subset_KB"] = static_cast<double>(size) / 1000;
}
BENCHMARK(BM_SubsetFace300KB)->Unit(benchmark::kMillisecond);

}  // namespace
