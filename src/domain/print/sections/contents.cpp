/*
 * Sets the heading and then one line per entry, with title and label on the same baseline before
 * the cursor moves down.
 */
#include "src/domain/print/sections/contents.hpp"

#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

void draw_contents(Composition& composition, const std::vector<ContentsEntry>& entries) {
  auto& context = *composition.context;
  const float base = context.base_size_pt();
  context.cursor_y_mm -= context.line_height(base) * 2;
  draw_aligned_line(context, "Contents", base * 1.35f, d::face_bold, {d::TextSlot::Kind::heading, 0, {}},
                    Alignment::centre);
  context.cursor_y_mm -= context.line_height(base);
  const float height = context.line_height(base);
  for (const auto& entry : entries) {
    // Asked for before anything is drawn, so an entry's title and label stay together on one page.
    ensure_line_room(context, height);
    std::string label;
    if (composition.known_facts) {
      // An entry whose section has no known label keeps an empty one and still takes its line.
      if (auto found = composition.known_facts->section_labels.find(entry.section_id);
          found != composition.known_facts->section_labels.end()) {
        label = found->second;
      }
    }
    // Each depth adds one and a half times the text size: at 10 pt, depth 1 is set in by 15 pt,
    // about 5.3 mm.
    const float indent = entry.depth * base * mm_per_pt * 1.5f;
    const float label_width = measure_text_width(context, {}, label, d::face_regular, base);
    // Leaves 4 mm between title and label. On a 100 mm line with a 5.3 mm indent and a 6 mm label,
    // the title may take 84.7 mm.
    const float room = context.content_width_mm() - indent - label_width - 4.0f;
    std::string title = entry.title;
    // Without a font table the title is drawn at its full length.
    if (context.font_table) {
      title = fonts::fit_text_with_ellipsis(*context.font_table, {fonts::SlotKind::Body, 0, 0},
                                            fonts::FaceStyle::Regular, entry.title, base, room);
    }
    draw_text_at(context, title, base, d::face_regular, {}, context.margin_left_mm + indent,
                 context.cursor_y_mm);
    draw_text_at(context, label, base, d::face_regular, {},
                 context.margin_left_mm + context.content_width_mm() - label_width, context.cursor_y_mm);
    context.cursor_y_mm -= height;
  }
}

}  // namespace sorvel::print
