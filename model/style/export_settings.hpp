// What the print and EPUB exports carry (`ExportSettings`, the book's `exportSettings`): the print
// settings with their page geometry, bleed, artwork layers and page objects, and the EPUB
// settings. Field order is positional and written order; the tables live in style.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::model {

// The retail targets of an EPUB. Declared here with the EPUB settings that hold it.
enum class EpubTarget : std::uint8_t { kindle, apple, kobo, generic };
SORVEL_JSON_ENUM(EpubTarget);

// The target whose word ("kindle", "apple", "kobo", "generic") is `name` exactly, or the
// unknown-variant error listing the four words; every reader of a target matches through it.
Result<EpubTarget> epub_target_from_name(std::string_view name);

struct BleedSettings {
  bool enabled = false;
  float size_mm = 0;
  bool operator==(const BleedSettings&) const = default;
};
SORVEL_JSON_RECORD(BleedSettings);
// The print settings' `bleed`, from the JSON text reader where it stands and from a parsed value
// (an array in the positional form, an object by key), once its null has been taken as none.
Result<BleedSettings> read_bleed_settings(json::TextPosition& at);
Result<BleedSettings> read_bleed_settings_from_value(const json::Value& value);

// Fractions of a reference size, from the top left corner.
struct PrintArtworkRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const PrintArtworkRect&) const = default;
};
SORVEL_JSON_RECORD(PrintArtworkRect);

// The pages one artwork layer is drawn on.
struct PrintArtworkScope {
  std::string mode;
  std::optional<std::vector<std::string>> chapter_ids;
  std::optional<std::vector<std::string>> section_ids;
  std::optional<std::vector<std::string>> excluded_section_ids;
  std::optional<std::vector<std::string>> excluded_page_roles;
  bool operator==(const PrintArtworkScope&) const = default;
};
SORVEL_JSON_RECORD(PrintArtworkScope);

// The tinted fade laid over a layer.
struct PrintArtworkOverlay {
  std::optional<std::string> colour;
  std::optional<double> opacity;
  std::optional<std::string> fade_type;
  std::optional<double> feather;
  bool operator==(const PrintArtworkOverlay&) const = default;
};
SORVEL_JSON_RECORD(PrintArtworkOverlay);

struct PrintArtworkAdjustments {
  std::optional<double> brightness;
  std::optional<double> contrast;
  std::optional<double> saturation;
  std::optional<double> blur;
  bool operator==(const PrintArtworkAdjustments&) const = default;
};
SORVEL_JSON_RECORD(PrintArtworkAdjustments);

struct PrintArtworkLayer {
  std::string id;
  std::string name;
  std::string layer_type;  // "border" draws strips; anything else places the image
  std::optional<std::string> layout_type;
  std::optional<std::string> image_asset_id;
  std::optional<std::string> anchor;
  std::optional<std::string> fit;
  std::optional<double> position_x;
  std::optional<double> position_y;
  std::optional<double> scale;
  std::optional<std::int64_t> rotation;  // quarter turns clockwise
  std::optional<double> opacity;
  std::optional<bool> flip_horizontal;
  std::optional<bool> flip_vertical;
  std::optional<PrintArtworkRect> custom_frame;
  std::optional<PrintArtworkAdjustments> adjustments;
  std::optional<PrintArtworkOverlay> overlay;
  std::optional<std::string> border_preset;
  std::optional<double> border_size;
  std::optional<PrintArtworkRect> text_safe_frame;
  PrintArtworkScope scope;
  std::optional<bool> mirror_on_facing_pages;
  std::optional<bool> apply_to_blank_pages;
  bool operator==(const PrintArtworkLayer&) const = default;
};
SORVEL_JSON_RECORD(PrintArtworkLayer);

// Declared here because the print settings hold it; the book model reads it through this header.
struct PrintFlipbookAnimation {
  std::string preset;
  std::string placement;
  std::optional<bool> hide_on_chapter_openers;
  std::optional<bool> hide_on_front_and_back_matter;
  bool operator==(const PrintFlipbookAnimation&) const = default;
};
SORVEL_JSON_RECORD(PrintFlipbookAnimation);

struct PrintExportSettings {
  PageSettings page_settings;
  bool include_page_numbers = true;
  std::string page_number_position;
  bool include_running_headers = false;
  bool include_table_of_contents = true;
  std::optional<std::string> running_header_content;
  std::optional<std::string> running_header_left;
  std::optional<std::string> running_header_right;
  std::optional<std::string> running_header_left_text;
  std::optional<std::string> running_header_right_text;
  std::optional<std::string> running_header_left_align;
  std::optional<std::string> running_header_right_align;
  std::optional<bool> recto_chapter_start;
  std::optional<BleedSettings> bleed;
  std::optional<std::string> trim_size_name;
  std::optional<std::string> paper;
  std::optional<std::string> channel;
  std::optional<std::string> binding;
  std::optional<bool> chapter_ornament_disabled;
  std::optional<std::vector<PrintArtworkLayer>> artwork_layers;
  std::optional<PrintFlipbookAnimation> flipbook_animation;
  // Objects placed on single pages: text boxes, pictures and adjustments of typeset items.
  std::vector<PrintPageObject> page_objects;
  bool operator==(const PrintExportSettings&) const = default;
};
SORVEL_JSON_RECORD(PrintExportSettings);

// The print settings of a new book: 5.5 x 8.5 in, numbers at the bottom centre.
PrintExportSettings default_print_export_settings();

struct EpubExportSettings {
  bool include_table_of_contents = true;
  std::optional<std::string> cover_image_asset_id;
  std::optional<bool> chapter_ornament_disabled;
  std::optional<std::string> series_name;
  std::optional<std::uint32_t> series_index;
  std::optional<std::vector<EpubTarget>> targets;
  std::optional<bool> arc;
  bool operator==(const EpubExportSettings&) const = default;
};
SORVEL_JSON_RECORD(EpubExportSettings);

struct ExportSettings {
  std::optional<bool> include_listening_cues_in_print;
  std::optional<bool> include_listening_cues_in_ebook;
  std::optional<std::string> emoji_appearance;  // only "monochrome" has an effect
  EpubExportSettings epub;
  PrintExportSettings print;
  bool operator==(const ExportSettings&) const = default;
};
SORVEL_JSON_RECORD(ExportSettings);

// The book's `exportSettings` and their `print`, from a parsed object by key (an array takes the
// record's positional form). The words of the text fields are kept as written.
Result<ExportSettings> read_export_settings_from_value(const json::Value& value);
Result<PrintExportSettings> read_print_export_settings_from_value_2(const json::Value& value);
// Their writers: every writer of these types, a holder's included, writes them through these.
SORVEL_JSON_WRITERS(BleedSettings, write_bleed_settings, write_bleed_settings_pretty,
                    bleed_settings_to_value);
SORVEL_JSON_WRITERS(PrintExportSettings, write_print_export_settings, write_print_export_settings,
                    write_print_export_settings);
SORVEL_JSON_WRITERS(EpubExportSettings, write_epub_export_settings, write_epub_export_settings,
                    write_epub_export_settings);
SORVEL_JSON_WRITERS(ExportSettings, write_export_settings, write_export_settings_pretty,
                    export_settings_to_value);

}  // namespace sorvel::model
