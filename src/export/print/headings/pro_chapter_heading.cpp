/*
 * Sets a designed chapter heading in two passes over one band of the page. The first pass turns
 * each visible element into a measured box with its picture or wrapped lines, and stops at the
 * first that does not fit. Only when all are placed and the band fits above the bottom margin does
 * the second pass draw them, lowest layer first. The page cursor marks the band's top throughout
 * and moves down by the whole band at the end.
 */
#include "src/export/print/headings/pro_chapter_heading.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/domain/style/terminology_labels.hpp"
#include "src/export/print/elements/named_element.hpp"
#include "src/export/print/headings/chapter_opening.hpp"
#include "src/export/print/headings/heading_block_height.hpp"
#include "src/export/print/headings/heading_text.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"
#include "src/export/print/pictures/picture_source.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

// Settles the drawing order within a layer: later names are drawn over earlier ones. A layout
// element under any other name is not looked up, so it never prints.
constexpr std::array<const char*, 6> kElementOrder{"image", "number", "pov", "title", "subtitle", "ornament"};
// Line pitch as a multiple of the type size. The fit check in place and the baselines in draw both
// use it, so that what was measured is what is drawn.
constexpr float kLineFactor = 1.15f;

// The book's picture of the asset, found, read and decoded by load_cover_asset, as an image with
// its transparency kept; nothing where load_cover_asset gives nothing.
std::optional<PlacedPicture> band_picture(const model::Book& book, const std::filesystem::path& project,
                                          const std::string& asset_id) {
  auto pixels = load_cover_asset(book, project, asset_id);
  if (!pixels) return std::nullopt;
  auto image = pw::image_xobject_with_alpha(*pixels);
  if (!image) return std::nullopt;
  return PlacedPicture{*image, pixels->width, pixels->height};
}

// An element after measuring. Its left is counted from the page's edge, margin included, while its
// top is counted from the band. It holds either a picture or lines, and draw chooses by whether
// the picture is there.
struct PlacedElement {
  std::string name;
  float left = 0, top = 0, width = 0, height = 0;  // top: mm below the band's top
  std::string align;
  std::optional<PlacedPicture> picture;
  std::vector<std::string> lines;
  HeadingLook look;
  std::optional<std::string> colour;
};

// Blank text counts as unset, so a font family of spaces falls back to the heading's slot.
bool set(const std::optional<std::string>& text) { return text && !model::utf::is_blank(*text); }

std::string box_message(const std::string& title, const std::string& element) {
  return "Chapter " + title + ": the Pro heading " + element +
         " does not fit its box on the printed page. Enlarge the box or heading area, move it up, or reduce "
         "its type size in the heading designer.";
}

std::string area_message(const std::string& title) {
  return "Chapter " + title +
         ": the Pro heading area does not fit the remaining page. Reduce the heading height or opener gap, or "
         "start the chapter on a new page.";
}

// Serves one heading. It keeps references to the context, book, chapter and project path, so these
// must outlive it.
class ProHeading {
 public:
  ProHeading(PdfWriterContext& context, const model::Chapter& chapter, const model::Book& book,
             const std::filesystem::path& project, float body_size_pt)
      : context_(context),
        style_(*context.style),
        book_(book),
        project_(project),
        chapter_(chapter),
        number_(printed_chapter_number(chapter)),
        format_(style_.chapter_number_format.value_or("numeric")),
        big_(format_ == "number"),
        body_size_pt_(body_size_pt),
        em_(body_size_pt * mm_per_pt) {}

  Result<void> run(const model::ChapterHeadingLayout& stored) {
    // Normalised through its stored form, so that every layout keeps the designer's limits.
    const auto layout = model::read_heading_element_height_em(json::to_value(stored).as_object());
    // Must be known before place runs, since each box is cut off at the band's bottom.
    band_ = chapter_heading_block_height(context_, stored, body_size_pt_);

    std::vector<std::pair<const char*, const model::HeadingElementLayout*>> ordered;
    for (const char* name : kElementOrder) {
      if (auto found = layout.elements.find(name); found != layout.elements.end())
        ordered.emplace_back(name, &found->second);
    }
    // Stable, so that elements on one layer keep the order of kElementOrder.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.second->layer < b.second->layer; });
    std::vector<PlacedElement> placed;
    for (const auto& [name, element] : ordered) {
      // Skipped before measuring, so a hidden element that would not fit raises no error.
      if (element->hidden) continue;
      auto made = place(name, *element);
      if (!made) return make_error(made.error());
      // Success with an empty value means the element has nothing to print, which is not an error.
      if (made.value()) placed.push_back(std::move(*made.value()));
    }
    // The band must end above the bottom margin and the room reserved for notes, with 0.01 mm
    // allowed for rounding. With a margin of 20, a reserve of 5 and the cursor at 100, a 75 mm
    // band still fits.
    if (context_.margin_bottom_mm + context_.note_reserve_mm - 0.01f > context_.cursor_y_mm - band_)
      return make_error(area_message(chapter_.title));
    const float band_top = context_.cursor_y_mm;
    for (const auto& element : placed) {
      // Each box is an element the page design can address by its name and the chapter's id.
      NamedElement named(context_, "@" + element.name + "/" + chapter_.id);
      draw(element, band_top);
    }
    // The whole band is used up even where elements were left out, so the text starts at the same
    // height either way.
    context_.cursor_y_mm = band_top - band_;
    return {};
  }

 private:
  fonts::FontSlot level_slot(std::uint8_t level) const { return heading_slot_for_level(style_, level); }

  // The ornament as the band's other pictures, its transparency kept, so that what lies under the
  // band (an opener background) shows round it rather than a box of paper.
  Result<std::optional<PlacedPicture>> ornament_picture() {
    const std::optional<PlacedPicture> none;
    if (book_.export_settings.print.chapter_ornament_disabled.value_or(false)) return none;
    const auto ornament = d::resolve_chapter_ornament(chapter_, style_);
    if (!ornament) return none;
    if (ornament->kind == d::ChapterOrnament::Kind::asset)
      return band_picture(book_, project_, ornament->id);
    auto tinted = d::tinted_ornament_image(ornament->id, ornament->colour);
    // The buffer must hold four values for each pixel of the stated size; a shorter one counts as
    // no ornament.
    if (!tinted || tinted->pixels.size() < std::size_t{tinted->width} * tinted->height * 4) return none;
    const pw::RgbaImage rgba{tinted->width, tinted->height, std::move(tinted->pixels)};
    auto image = pw::image_xobject_with_alpha(rgba);
    if (!image) return none;
    return std::optional<PlacedPicture>(PlacedPicture{*image, rgba.width, rgba.height});
  }

  // Gives an error when the element does not fit, an empty value when it has nothing to print, and
  // otherwise the measured box. Vertical measures are in ems of the body text, horizontal ones in
  // percent of the column.
  Result<std::optional<PlacedElement>> place(const std::string& name, const model::HeadingElementLayout& e) {
    PlacedElement out;
    out.name = name;
    const float column = context_.content_width_mm();
    out.top = e.y * em_;
    // Cut at the band's bottom: with a 4 mm em, y 2 and height 5 ask for 20 mm, but a 24 mm band
    // leaves 24 - 8 = 16.
    out.height = std::max(0.0f, std::min(e.height_em * em_, band_ - e.y * em_));
    out.width = e.width * column / 100.0f;
    // In a 120 mm column, x 25 and width 50 give a box 60 mm wide, 30 mm in from the margin.
    out.left = context_.margin_left_mm + e.x * column / 100.0f;
    out.align = e.align;
    const float size = e.font_size_pt.value_or(12.0f);

    if (name == "image" || name == "ornament") {
      // Starts as an empty success, so a chapter without a header image simply leaves the box out.
      Result<std::optional<PlacedPicture>> picture = std::optional<PlacedPicture>{};
      if (name == "image" && chapter_.header_image_asset_id) {
        picture = band_picture(book_, project_, *chapter_.header_image_asset_id);
      } else if (name == "ornament") {
        picture = ornament_picture();
      }
      // A picture that cannot be read, or that the guarded source refuses, is left out.
      if (!picture || !picture.value()) return std::optional<PlacedElement>{};
      // Tested only once there is a picture, so an empty box without one raises no error.
      if (out.height <= 0) return make_error(box_message(chapter_.title, name));
      out.picture = std::move(picture.value());
      return std::optional<PlacedElement>(std::move(out));
    }

    std::string text;
    // The subtitle and point-of-view line keep level 2, which chooses their slot and their style
    // rule.
    std::uint8_t level = 2;
    fonts::FontSlot slot = level_slot(2);
    bool number_element = false;
    if (name == "title") {
      text = chapter_.title;
      // A big number takes level 1 for itself, so the title beside it steps down to level 2.
      level = big_ ? 2 : 1;
      slot = set(style_.chapter_title_font_family) ? fonts::FontSlot{fonts::SlotKind::ChapterTitle, 0, 0}
                                                   : level_slot(level);
      out.colour = style_.chapter_title_color;
    } else if (name == "subtitle") {
      text = chapter_.subtitle.value_or("");
    } else if (name == "pov") {
      if (style_.show_chapter_pov.value_or(false) && set(chapter_.pov)) text = *chapter_.pov;
    } else if (name == "number") {
      if (!number_ || !chapter_.numbered.value_or(true)) return std::optional<PlacedElement>{};
      const std::string label = d::chapter_label(book_);
      // A title that already names the chapter replaces the number line, except when the number is
      // set big.
      if (!big_ && title_names_chapter(chapter_.title, label)) return std::optional<PlacedElement>{};
      text = d::chapter_number_text(*number_, format_, label, book_.metadata.language);
      number_element = true;
      level = 1;
      // A font family of the number's own wins; without one, a big number takes the level 1 slot
      // and any other the default slot.
      slot = set(style_.chapter_number_font_family) ? fonts::FontSlot{fonts::SlotKind::ChapterNumber, 0, 0}
             : big_                                 ? level_slot(1)
                                                    : fonts::FontSlot{};
      out.colour = style_.chapter_number_color;
    }
    // Catches a missing subtitle, a point-of-view line switched off and an empty title alike.
    if (text.empty()) return std::optional<PlacedElement>{};

    const auto* rule = heading_rule_for(style_, level);
    HeadingLook look;
    look.slot = slot;
    look.size_pt = size;
    // A number that is not big ignores the level's rule and is set as bold, widely tracked
    // capitals.
    if (number_element && !big_) {
      text = d::full_uppercase(text);
      look.face = d::face_bold;
      look.tracking_em = 0.12f;
    } else {
      look.face = heading_is_bold(rule) ? d::face_bold : d::face_regular;
      const bool upper = rule && rule->uppercase.value_or(false);
      if (upper) text = d::full_uppercase(text);
      // Uppercase wins over small capitals, and a number never takes them.
      look.small_caps = !upper && !number_element && rule && rule->small_caps.value_or(false);
      if (!number_element) look.tracking_em = heading_tracking_em(rule, look.small_caps, style_.typography.small_caps_tracking_em);
    }
    // Depends on the face chosen above and must be settled before wrapping, because the measuring
    // below reads this look.
    look.native_small_caps = look.small_caps && slot_has_small_caps(context_, slot, look.face);
    out.look = look;
    // Wrapped by the measure the lines are checked and drawn with: small capitals are wider than
    // the plain letters.
    out.lines = fonts::wrap_styled_text_lines(
        text, out.width, [&](std::string_view line) { return heading_line_width(context_, look, line); });
    // A text of blanks only gives no line: it takes no room of its box and draws nothing.
    const float needed = static_cast<float>(out.lines.size()) * size * mm_per_pt * kLineFactor;
    // Three lines at 20 pt need 3 × 20 × 1.15 = 69 pt, about 24.3 mm.
    bool fits = needed <= out.height + 0.01f;
    // Each line is measured again, so one still wider than the box after wrapping is reported
    // rather than drawn over the edge.
    for (const auto& line : out.lines) fits = fits && heading_line_width(context_, look, line) <= out.width + 0.01f;
    if (!fits) return make_error(box_message(chapter_.title, name));
    return std::optional<PlacedElement>(std::move(out));
  }

  // Any alignment other than left or right centres. The result never lies left of the box.
  float aligned_x(const PlacedElement& element, float drawn_width) const {
    float x = element.left + (element.width - drawn_width) * 0.5f;
    if (element.align == "right") x = element.left + (element.width - drawn_width);
    if (element.align == "left") x = element.left;
    return std::max(x, element.left);
  }

  void draw(const PlacedElement& element, float band_top) {
    if (element.picture) {
      const auto& picture = *element.picture;
      // The picture's size in mm at 300 dpi, matching the dpi given to the placement: 1200 × 600
      // pixels make 101.6 × 50.8 mm.
      const float w0 = static_cast<float>(picture.width) * 25.4f / 300.0f;
      const float h0 = static_cast<float>(picture.height) * 25.4f / 300.0f;
      // The smaller ratio keeps the whole picture inside the box with its proportions, and may
      // enlarge it. That picture in a 50.8 mm square gets min(0.5, 1) = 0.5.
      const float scale = std::min(element.width / w0, element.height / h0);
      pw::ImagePlacement placement;
      placement.x_pt = aligned_x(element, w0 * scale) * pt_per_mm;
      // PDF heights grow upwards and the placement takes the lower edge, so the picture's height
      // is subtracted to set it against the box's top.
      placement.y_pt = (band_top - element.top - h0 * scale) * pt_per_mm;
      placement.scale_x = placement.scale_y = scale;
      placement.dpi = 300;
      (void)pw::add_image_to_layer(*context_.document, context_.layer_ref(), picture.image, placement);
      return;
    }
    auto colour = element.colour ? d::parse_hex_color(*element.colour) : std::nullopt;
    // A colour that does not parse leaves the current fill colour in use.
    if (colour) set_fill_color(context_, {colour->r, colour->g, colour->b});
    const float size_mm = element.look.size_pt * mm_per_pt;
    for (std::size_t i = 0; i < element.lines.size(); ++i) {
      // The first baseline lies 0.8 of the size below the box's top, the next ones 1.15 apart: 8,
      // 19.5 and 31 mm for 10 mm type.
      const float baseline = band_top - element.top - size_mm * (kLineFactor * static_cast<float>(i) + 0.8f);
      const float width = heading_line_width(context_, element.look, element.lines[i]);
      emit_heading_line(context_, element.look, element.lines[i], aligned_x(element, width), baseline);
    }
    // Put back so that this element's colour does not run on into what is drawn next.
    set_fill_color(context_, context_.default_color);
  }

  PdfWriterContext& context_;
  const model::StyleProfile& style_;
  const model::Book& book_;
  const std::filesystem::path& project_;
  const model::Chapter& chapter_;
  std::optional<std::uint32_t> number_;
  std::string format_;
  // Computed from format_, so it must stay declared after it: members are initialised in
  // declaration order.
  bool big_;
  float body_size_pt_;
  float em_;
  float band_ = 0;
};

}  // namespace

// Also used by run, so a caller that measures with it gets the height that is drawn. Margins
// larger than the page give 0.
float chapter_heading_block_height(const PdfWriterContext& context, const model::ChapterHeadingLayout& layout,
                            float body_size_pt) {
  const float text_height = std::max(0.0f, context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm);
  // Measured on its normalised form, as it is drawn.
  const auto normalised = model::read_heading_element_height_em(json::to_value(layout).as_object());
  return std::min(normalised.height_em * body_size_pt * mm_per_pt, text_height);
}

Result<void> draw_pro_chapter_heading(PdfWriterContext& context, const model::Chapter& chapter,
                                      const model::Book& book, const std::filesystem::path& project,
                                      float body_size_pt, const model::ChapterHeadingLayout& layout) {
  return ProHeading(context, chapter, book, project, body_size_pt).run(layout);
}

}  // namespace sorvel::print
