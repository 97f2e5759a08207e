#include "src/fonts/shaping/shaping.hpp"

#include <hb.h>

namespace sorvel::fonts {

namespace {

// One buffer per thread, reused: shaping many short words allocates nothing after warm-up.
hb_buffer_t* thread_buffer() {
  struct Holder {
    hb_buffer_t* buffer = hb_buffer_create();
    ~Holder() { hb_buffer_destroy(buffer); }
  };
  thread_local Holder holder;
  return holder.buffer;
}

}  // namespace

ShapedRun shape_text(const LoadedFace& face, std::string_view text, const ShapeOptions& options) {
  ShapedRun run;
  if (text.empty()) return run;
  hb_buffer_t* buffer = thread_buffer();
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_feature_t features[4];
  unsigned count = 0;
  auto add = [&](const char* tag) {
    features[count++] = {hb_tag_from_string(tag, 4), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
  };
  if (options.small_caps) add("smcp");
  if (options.figure_flags & kFigureTabular) add("tnum");
  if (options.figure_flags & kFigureOldstyle) add("onum");
  if (options.figure_flags & kFigureLining) add("lnum");
  hb_shape(face.hb_font(), buffer, features, count);
  run.right_to_left = hb_buffer_get_direction(buffer) == HB_DIRECTION_RTL;
  unsigned length = 0;
  hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &length);
  hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &length);
  run.glyphs.resize(length);
  for (unsigned i = 0; i < length; ++i) {
    ShapedGlyph& g = run.glyphs[i];
    g.glyph = infos[i].codepoint;
    g.cluster = infos[i].cluster;
    g.x_advance = positions[i].x_advance;
    g.x_offset = positions[i].x_offset;
    g.y_offset = positions[i].y_offset;
    run.advance += positions[i].x_advance;
  }
  return run;
}

}  // namespace sorvel::fonts
