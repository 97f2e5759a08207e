/*
 * Switches a composition between the book's fonts and those of a chapter's style. Font table,
 * measurer, layout context and line-break cache are exchanged together, so that measuring,
 * breaking and drawing agree. style_fonts_key says what is in force, the empty string standing for
 * the book's own set. Sets once loaded stay in the composition, where the glyph check at the end
 * goes through them.
 */
#include "src/export/print/typefaces/style_fonts.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/export/print/driver/composition.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/pdf/emission.hpp"

namespace sorvel::print {

// Each setting has a fixed place in the array and an absent one still fills it, so a family chosen
// for chapter titles cannot pass for the same family chosen for chapter numbers.
std::string font_set_key(const model::StyleProfile& profile) {
  json::Array key;
  key.emplace_back(profile.typography.body_font_family);
  key.emplace_back(profile.typography.heading_font_family);
  key.push_back(json::to_value(profile.chapter_title_font_family));
  key.push_back(json::to_value(profile.chapter_number_font_family));
  key.push_back(json::to_value(profile.page_furniture ? profile.page_furniture->page_number_font_family
                                                      : std::nullopt));
  json::Array levels;
  // The order of the rules counts: the same rules in another order give another key and a set of
  // their own.
  for (const model::HeadingStyleRule& rule : profile.heading_rules) {
    json::Array entry;
    entry.emplace_back(static_cast<unsigned>(rule.level));
    entry.push_back(json::to_value(rule.font_family));
    levels.emplace_back(std::move(entry));
  }
  key.emplace_back(std::move(levels));
  // The font of a drop cap that is switched off is left out, so styles that differ only there
  // share a set.
  const bool drop_cap = profile.drop_cap && profile.drop_cap->enabled;
  key.push_back(json::to_value(drop_cap ? profile.drop_cap->font_family : std::nullopt));
  const auto& tracking = profile.typography.small_caps_tracking_em;
  key.push_back(tracking ? json::Value(static_cast<double>(*tracking)) : json::Value());
  return json::write_compact(json::Value(std::move(key)));
}

void use_style_fonts(Composition& composition, const model::StyleProfile& style) {
  std::string wanted = font_set_key(style);
  if (wanted == font_set_key(composition.book_style)) wanted.clear();
  // Nothing is touched when the wanted set is already in force, as between chapters of the same
  // style.
  if (wanted == composition.style_fonts_key || !composition.context) return;
  auto& context = *composition.context;
  if (wanted.empty()) {
    context.font_table = composition.book_fonts;
    context.measurer = composition.measurer.get();
    composition.layout_in_force = nullptr;
    composition.line_breaks = composition.line_breaks_held;
    composition.line_breaks_held = nullptr;
  } else {
    // Leaves before any change, so the previous fonts and their key stay in force together.
    if (!composition.project || !composition.book_fonts) return;
    auto& set = composition.style_fonts[wanted];
    if (!set) {
      // The set lives behind a pointer, so the addresses handed to the context stay good when more
      // sets are added.
      set = std::make_unique<StyleFonts>();
      set->table = fonts::load_export_fonts(composition.book, style, *composition.project);
      set->measurer =
          std::make_unique<domain::FontTableMeasurer>(set->table, style.typography.small_caps_tracking_em);
      set->layout = std::make_unique<domain::LayoutContext>(
          domain::LayoutContext{*set->measurer, composition.hyphenator});
    }
    context.font_table = &set->table;
    context.measurer = set->measurer.get();
    composition.layout_in_force = set->layout.get();
    // The cache is put aside only when leaving the book's own set. Going from one style straight
    // to another, line_breaks is already null, and holding it again would lose the book's cache.
    if (composition.style_fonts_key.empty()) {
      composition.line_breaks_held = composition.line_breaks;
      composition.line_breaks = nullptr;
    }
  }
  composition.style_fonts_key = std::move(wanted);
  // Recording has to follow the switch, so that it goes with the table now in force.
  if (context.fonts) context.fonts->set_recording_table(context.font_table);
}

std::optional<std::string> finish_cached_font_sets(const Composition& composition) {
  if (!composition.context || !composition.context->fonts) return std::nullopt;
  for (const auto& [key, set] : composition.style_fonts) {
    if (!set) continue;
    if (auto missing = fonts::check_set_glyphs(*composition.context->fonts, set->table)) return missing;
  }
  return std::nullopt;
}

}  // namespace sorvel::print
