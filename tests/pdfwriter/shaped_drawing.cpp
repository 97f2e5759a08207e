#include "tests/pdfwriter/shaped_drawing.hpp"

#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <set>

#include "tests/support/files.hpp"

namespace sorvel::pdfwriter::test {

LoadedFace load_face(PdfDocument& document, const std::string& path, unsigned index) {
  LoadedFace face;
  face.bytes = test_support::slurp(path);
  face.index = index;
  EXPECT_FALSE(face.bytes.empty()) << path;
  auto ref = register_embedded_font(document, face.bytes, index);
  EXPECT_TRUE(ref.ok()) << path << ": " << (ref ? "" : ref.error().display_text());
  if (ref) face.ref = ref.value();
  return face;
}

double draw_shaped_text(PdfDocument& document, PdfLayer& layer, const LoadedFace& face,
                        const std::string& text, double x, double y, double size, bool actual_text) {
  hb_blob_t* blob = hb_blob_create(face.bytes.data(), static_cast<unsigned>(face.bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hb_face = hb_face_create(blob, face.index);
  hb_font_t* font = hb_font_create(hb_face);
  double scale = size / hb_face_get_upem(hb_face);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);

  // A cluster's text runs to the next cluster start in logical order.
  std::set<unsigned> starts;
  for (unsigned i = 0; i < count; ++i) starts.insert(infos[i].cluster);
  std::set<unsigned> recorded;

  if (actual_text) layer_begin_actual_text(layer, text);
  layer_add_operation(layer, "BT");
  layer_add_operation(layer, "Tf", {pdf_name(face.ref.resource_name), size});
  double pen = 0;
  for (unsigned i = 0; i < count; ++i) {
    auto glyph = static_cast<std::uint16_t>(infos[i].codepoint);
    unsigned cluster = infos[i].cluster;
    auto next = starts.upper_bound(cluster);
    unsigned end = next == starts.end() ? static_cast<unsigned>(text.size()) : *next;
    std::string cluster_text = recorded.insert(cluster).second ? text.substr(cluster, end - cluster) : "";
    record_glyph_use(document, face.ref, glyph, cluster_text);
    double gx = x + pen + positions[i].x_offset * scale;
    double gy = y + positions[i].y_offset * scale;
    layer_add_operation(layer, "Tm", {1.0, 0.0, 0.0, 1.0, gx, gy});
    std::uint16_t one[] = {glyph};
    layer_add_operation(layer, "Tj", {glyph_id_string(one)});
    pen += positions[i].x_advance * scale;
  }
  layer_add_operation(layer, "ET");
  if (actual_text) layer_end_marked_content(layer);

  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(hb_face);
  hb_blob_destroy(blob);
  return pen;
}

}  // namespace sorvel::pdfwriter::test
