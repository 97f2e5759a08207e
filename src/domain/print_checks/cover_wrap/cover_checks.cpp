/*
 * Checks how a book's cover wrap will print and reports it in two forms: a list of findings with
 * severities, and a checklist record that can be written as JSON. Both start from the layout
 * computed for the page count, and the checklist takes its messages and its ok flag from the
 * findings. Artwork is reached through a set of functions that read, measure and decode files; the
 * overloads without that argument use the project's own set. For the barcode, the box on the back
 * panel is mapped into the artwork's pixels and the brightness there is sampled.
 */
#include "src/domain/print_checks/cover_wrap/cover_checks.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "src/domain/layout/pictures/raster/image_dimensions.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/print_checks/rates/print_rates.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::domain {
namespace j = sorvel::json;

// These tables tie struct members to JSON keys. The keys are what a reader of the JSON depends on,
// so a member can be renamed freely but a key cannot.
SORVEL_JSON_RECORD_TABLE(CoverPanels, "CoverPanels", j::RecordOptions{}, j::field<&CoverPanels::back>("back"),
                         j::field<&CoverPanels::spine>("spine"), j::field<&CoverPanels::front>("front"),
                         j::field<&CoverPanels::back_trim>("backTrim"),
                         j::field<&CoverPanels::front_trim>("frontTrim"),
                         j::field<&CoverPanels::spine_safe>("spineSafe"),
                         j::field<&CoverPanels::barcode>("barcode"));
// minPages is filled only for a layout that is not IngramSpark, hence the optional field.
SORVEL_JSON_RECORD_TABLE(SpineTextCheck, "SpineTextCheck", j::RecordOptions{},
                         j::field<&SpineTextCheck::state>("state"),
                         j::field<&SpineTextCheck::min_pages>("minPages", j::optional, j::null_when_absent),
                         j::field<&SpineTextCheck::min_type_pt>("minTypePt"),
                         j::field<&SpineTextCheck::safe_width_in>("safeWidthIn"));
SORVEL_JSON_RECORD_TABLE(SpineLine, "SpineLine", j::RecordOptions{}, j::field<&SpineLine::role>("role"),
                         j::field<&SpineLine::bold>("bold"), j::field<&SpineLine::size_pt>("sizePt"),
                         j::field<&SpineLine::center_x_in>("centerXIn"),
                         j::field<&SpineLine::start_y_in>("startYIn"),
                         j::field<&SpineLine::length_in>("lengthIn"));
// The pixel sizes stay empty for missing or unreadable artwork, and dpi stays empty for
// unprintable artwork too. The needed sizes are filled in every state, since they depend on the
// panel alone.
SORVEL_JSON_RECORD_TABLE(PanelArtCheck, "PanelArtCheck", j::RecordOptions{},
                         j::field<&PanelArtCheck::panel>("panel"), j::field<&PanelArtCheck::state>("state"),
                         j::field<&PanelArtCheck::width_px>("widthPx", j::optional, j::null_when_absent),
                         j::field<&PanelArtCheck::height_px>("heightPx", j::optional, j::null_when_absent),
                         j::field<&PanelArtCheck::dpi>("dpi", j::optional, j::null_when_absent),
                         j::field<&PanelArtCheck::needed_width_px>("neededWidthPx"),
                         j::field<&PanelArtCheck::needed_height_px>("neededHeightPx"));
SORVEL_JSON_RECORD_TABLE(BarcodeAreaCheck, "BarcodeAreaCheck", j::RecordOptions{},
                         j::field<&BarcodeAreaCheck::state>("state"),
                         j::field<&BarcodeAreaCheck::width_in>("widthIn"),
                         j::field<&BarcodeAreaCheck::height_in>("heightIn"));
SORVEL_JSON_RECORD_TABLE(
    CoverWrapChecklist, "CoverWrapChecklist", j::RecordOptions{},
    j::field<&CoverWrapChecklist::channel>("channel"), j::field<&CoverWrapChecklist::binding>("binding"),
    j::field<&CoverWrapChecklist::paper>("paper"), j::field<&CoverWrapChecklist::page_count>("pageCount"),
    j::field<&CoverWrapChecklist::spine_page_count>("spinePageCount"),
    j::field<&CoverWrapChecklist::spine_in>("spineIn"),
    j::field<&CoverWrapChecklist::spine_span_in>("spineSpanIn"),
    j::field<&CoverWrapChecklist::width_in>("widthIn"), j::field<&CoverWrapChecklist::height_in>("heightIn"),
    j::field<&CoverWrapChecklist::trim_width_in>("trimWidthIn"),
    j::field<&CoverWrapChecklist::trim_height_in>("trimHeightIn"),
    j::field<&CoverWrapChecklist::allowance_in>("allowanceIn"),
    j::field<&CoverWrapChecklist::panels>("panels"), j::field<&CoverWrapChecklist::spine_text>("spineText"),
    j::field<&CoverWrapChecklist::spine_lines>("spineLines"), j::field<&CoverWrapChecklist::art>("art"),
    j::field<&CoverWrapChecklist::barcode>("barcode"),
    j::field<&CoverWrapChecklist::allowances_verified>("allowancesVerified"),
    j::field<&CoverWrapChecklist::findings>("findings"), j::field<&CoverWrapChecklist::ok>("ok"));

namespace {

constexpr double kPrintDpi = 300;
// 7 × 1.05 is 7.35 points, and at 72 points to the inch that is about 0.1021 in. With the 0.125 in
// of clearance the checks below subtract, a spine needs about 0.2271 in to carry type.
constexpr double kSpineTypeWidthIn = 0.10208332785784095;  // 7-point type at 1.05 line height
constexpr const char* kTimes = "\u00D7";
constexpr const char* kDash = "\u2014";

// A number as it needs to be written: 0.25, 80, 2.2.
std::string plain(double value) {
  // Without a format argument to_chars writes the shortest digits that read back as the same
  // value, so there are no trailing zeros and no locale's decimal comma.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Rounds to the given number of decimals: 0.2271 with 3 gives 0.227. The messages use it for
// measured values, where the shortest form could run to many digits.
std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string dims(double w, double h, int decimals) {
  return fixed(w, decimals) + kTimes + fixed(h, decimals);
}
std::string pixels(std::uint32_t w, std::uint32_t h) {
  return std::to_string(w) + kTimes + std::to_string(h);
}

// The size of the used part in image pixels, not inches. At least one side is the image's full
// side, since covering a panel cuts in one direction only.
struct Crop {
  double used_width = 0, used_height = 0;
};

// The part of a u × v image that fills a w × h panel, scaled to cover it and centred.
std::optional<Crop> panel_crop(double u, double v, double w, double h) {
  const double aspect = h != 0 ? w / h : 0;
  // Refuses empty panels and images before the divisions below. A zero height has already been
  // turned into aspect 0, and the finite test also catches a NaN size.
  if (w <= 0 || h <= 0 || u <= 0 || v <= 0 || !std::isfinite(aspect) || aspect == 0) return std::nullopt;
  // The image is wider than the panel in proportion, so its sides are cut: 3000×3000 on a 6×9 in
  // panel keeps round(0.6667 × 3000) = 2000 pixels across and the full 3000 down.
  if (aspect < u / v) return Crop{std::clamp(std::round(aspect * v), 1.0, u), v};
  // Here the image is as wide as the panel in proportion or narrower, so top and bottom are cut:
  // 1000×3000 on 6×9 in keeps 1000×1500. The clamp leaves at least one pixel for extreme
  // proportions.
  return Crop{u, std::clamp(std::round(u / aspect), 1.0, v)};
}

// The two directions can differ slightly because the crop is rounded to whole pixels, so the lower
// figure counts. 2000×3000 used pixels on 6×9 in give about 333 both ways.
double effective_dpi(const Crop& crop, double w, double h) {
  const double across = crop.used_width / w;
  return std::isnan(across) ? crop.used_height / h : std::min(across, crop.used_height / h);
}

std::uint32_t needed_pixels(double inches) {
  // Rounds up, so that artwork of the stated size reaches the print resolution: 6.125 in gives
  // 1837.5 and so 1838. The clamp comes before the cast because converting an out-of-range double
  // to an integer is undefined.
  return static_cast<std::uint32_t>(std::clamp(std::ceil(inches * kPrintDpi), 0.0, 4294967295.0));
}

// An asset's name is a name inside the assets folder, a subfolder's included: not the folder
// itself, not absolute, and no step climbs out.
bool names_inside_assets(const std::string& name) {
  if (name.empty() || name == "." || name.front() == '/') return false;
  // Looks at the name one step at a time between slashes. "art/../x.png" is refused at its second
  // step, while "a..b.png" passes because only a whole step equal to ".." counts. Without a
  // further slash, end is the name's size and start then moves past it, which ends the loop.
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// The pointer leads into the book's own asset list, so it holds only while that list is unchanged.
// If an id occurs twice, the first asset wins.
const model::ImageAsset* asset_with_id(const model::Book& book, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  auto it = std::find_if(book.assets.begin(), book.assets.end(), [&](const auto& a) { return a.id == *id; });
  return it == book.assets.end() ? nullptr : &*it;
}

// Holds a reference to the caller's list, which has to outlive it. Findings stay in the order they
// are added, and that is the order in the report.
class Findings {
 public:
  explicit Findings(std::vector<PreflightFinding>& findings) : list(findings) {}
  void add(const char* rule, bool error, std::string message, std::optional<std::string> location) {
    list.push_back({rule, error ? PreflightSeverity::error : PreflightSeverity::warning, std::move(message),
                    std::move(location)});
  }
  std::vector<PreflightFinding>& list;
};

// The pixel size of the artwork's file, or why there is none. A picture measured from its header
// but refused by the wrap's decoder (too large, or a form it cannot read) prints as the
// placeholder, so the checks name it rather than pass it.
enum class ArtRead { missing, unreadable, unprintable, measured };
// Width, height and file size are set only for the unprintable and measured states. The file size
// serves to choose the wording when a picture is refused.
struct ArtSize {
  ArtRead state = ArtRead::missing;
  std::uint32_t width = 0, height = 0;
  std::size_t file_bytes = 0;
};

ArtSize read_art_size(const model::Book& book, const std::filesystem::path& project,
                      const CoverArtFiles& files, const std::optional<std::string>& id) {
  // Each step that fails fixes the state. No file gives the default state, missing; a file that is
  // present but cannot be read or measured is unreadable, so the author is not told to look for a
  // file that is there.
  auto name = read_project_asset(book, project, id);
  if (!name) return {};
  auto bytes = files.read(*name);
  if (!bytes) return {ArtRead::unreadable};
  auto size = files.measure(*bytes);
  if (!size) return {ArtRead::unreadable};
  // Decodes the whole picture just to learn whether the decoder accepts it, and drops the pixels.
  // When the set has no decode function, a measured picture counts as printable.
  const bool printable = !files.decode || files.decode(*bytes).has_value();
  return {printable ? ArtRead::measured : ArtRead::unprintable, size->first, size->second, bytes->size()};
}

// Why the wrap cannot print a picture it measured, in the author's terms.
std::string unprintable_message(const std::string& label, const ArtSize& art, const std::string& outcome) {
  const std::string lead = "The " + label + " artwork is " + pixels(art.width, art.height) + "px, ";
  // The product is widened to 64 bits first: 70000×70000 is 4.9 billion, more than 32 bits can
  // hold.
  const bool too_many = art.width > max_picture_side || art.height > max_picture_side ||
                        std::uint64_t{art.width} * art.height > max_picture_pixels;
  if (too_many)
    return lead + "more than the cover wrap can print (at most " + std::to_string(max_picture_side) +
           " px a side and " + std::to_string(max_picture_pixels / 1'000'000) + " megapixels) " + kDash +
           " " + outcome + " Scale it down and set it again.";
  // The limits are tried in order, pixels before file size, and the last message is left for
  // pictures within both limits that the decoder still refuses.
  if (art.file_bytes > max_picture_bytes)
    return lead + "in a file larger than the " + std::to_string(max_picture_bytes / 1'000'000) +
           " MB the cover wrap reads " + kDash + " " + outcome + " Save it smaller and set it again.";
  return lead + "but its pixels cannot be decoded for print " + kDash + " " + outcome +
         " Save it again as a PNG or an RGB JPEG and set it again.";
}

void resolution_rule(Findings& out, const std::string& label, const ArtSize& art, const Rect& printed,
                     const std::string& location) {
  auto crop = panel_crop(art.width, art.height, printed.width, printed.height);
  if (!crop) return;
  const double dpi = effective_dpi(*crop, printed.width, printed.height);
  // The half matches the rounding in the message, so a warning cannot claim that 300 dpi is less
  // than 300. On a 6 in side 1797 pixels give 299.5 and pass; 1796 give 299.33 and are reported as
  // 299 dpi.
  if (dpi + 0.5 >= kPrintDpi) return;
  out.add("cover-artwork-resolution", false,
          "The " + label + " artwork is " + pixels(art.width, art.height) + "px, which is " + fixed(dpi, 0) +
              " dpi at its printed size of " + dims(printed.width, printed.height, 2) +
              " in. Printers ask for " + fixed(kPrintDpi, 0) + " dpi " + kDash + " supply at least " +
              pixels(needed_pixels(printed.width), needed_pixels(printed.height)) + "px.",
          location);
}

// Tests all four edges of the box against the back panel inside the trim. The slack of 0.0001 in
// keeps floating-point rounding from rejecting a box that exactly touches an edge.
bool barcode_fits(const CoverWrapLayout& layout) {
  const Rect& t = layout.back_panel;
  const Rect& b = layout.barcode_box;
  return t.x <= b.x + 0.0001 && t.y <= b.y + 0.0001 && t.x + t.width + 0.0001 >= b.x + b.width &&
         t.y + t.height + 0.0001 >= b.y + b.height;
}

// A leaf has two pages, so an odd count takes up one more: 79 becomes 80, and 80 stays.
std::uint32_t even_pages(std::uint32_t n) { return n + (n % 2); }

CostQuoteRequest paper_request(const model::Book& book, const CoverWrapLayout& layout) {
  CostQuoteRequest request;
  request.trim_width_in = book.export_settings.print.page_settings.trim_width_in;
  request.trim_height_in = book.export_settings.print.page_settings.trim_height_in;
  // Codes from 4 up are taken as 0. The checklist uses the same fallback for its paper word, so
  // the rule and the record speak of the same paper.
  request.paper = static_cast<PaperType>(layout.paper_code < 4 ? layout.paper_code : 0);
  request.channel = layout.ingramspark ? PrintChannel::ingramspark : PrintChannel::kdp;
  request.hardback = layout.hardback;
  return request;
}

}  // namespace

std::optional<std::filesystem::path> read_project_asset(const model::Book& book,
                                                        const std::filesystem::path& project,
                                                        const std::optional<std::string>& asset_id) {
  const model::ImageAsset* asset = asset_with_id(book, asset_id);
  // The name is tested before any path is built from it, so a name that climbs out of the folder
  // is treated the same as an asset that does not exist.
  if (!asset || !names_inside_assets(asset->filename)) return std::nullopt;
  // Whatever the entry is: a folder or a pipe under the name is there but cannot be read, and the
  // checks say so. The resolver follows no link out of the folder.
  for (const auto kind : {persistence::ChildKind::File, persistence::ChildKind::Folder}) {
    auto path = persistence::resolve_project_child_path(project, "assets/" + asset->filename, kind);
    std::error_code ec;
    // symlink_status looks at the entry itself rather than at a link's target. With the error code
    // passed in, a failed lookup counts as not existing instead of throwing.
    if (path && std::filesystem::exists(std::filesystem::symlink_status(*path, ec))) return *path;
  }
  return std::nullopt;
}

// Runs from the coarsest question to the finest: is artwork set, is the file there, can it be
// measured, can it be printed. Each of these ends the check, so only a printable picture reaches
// the resolution and crop rules, and it can break both.
void check_cover_panel_artwork(const model::Book& book, const std::filesystem::path& project,
                               const CoverWrapLayout& layout, const std::string& label, const Rect& printed,
                               bool missing_is_warning, std::vector<PreflightFinding>& findings,
                               const CoverArtFiles& files) {
  Findings out{findings};
  const bool missing_is_error = !missing_is_warning;
  // The label does more than word the message: exactly "front cover" selects the front artwork,
  // and any other text selects the back.
  const std::optional<std::string>& asset_id =
      label == "front cover" ? layout.front_cover_asset_id : layout.back_cover_asset_id;
  // An id that matches no asset in the book counts the same as no id at all.
  if (!asset_with_id(book, asset_id)) {
    out.add("cover-panel-missing", missing_is_error,
            "No " + label + " artwork is set " + kDash + " the wrap prints a marked placeholder there.",
            label);
    return;
  }
  const ArtSize art = read_art_size(book, project, files, asset_id);
  if (art.state == ArtRead::missing) {
    out.add("cover-panel-missing", missing_is_error,
            "The " + label + " artwork is set but its file is not in the project's assets folder " + kDash +
                " the wrap prints a marked placeholder there.",
            label);
    return;
  }
  if (art.state == ArtRead::unreadable) {
    out.add("cover-artwork-unreadable", false,
            "The " + label + " artwork could not be measured. Supply PNG or JPEG artwork " + kDash +
                " other formats may not embed in the cover wrap.",
            label);
    return;
  }
  if (art.state == ArtRead::unprintable) {
    out.add("cover-panel-missing", missing_is_error,
            unprintable_message(label, art, "the wrap prints a marked placeholder there."), label);
    return;
  }
  resolution_rule(out, label, art, printed, label);
  auto crop = panel_crop(art.width, art.height, printed.width, printed.height);
  if (!crop) return;
  // The share cut off, taken from the pixels cut off: 1 - 0.98 in floating point is above 0.02,
  // and a crop of exactly 2% is within the rule.
  const double whole = static_cast<double>(art.width) * art.height;
  // 2400×3000 on a 6×9 in panel uses 2000×3000, so 1.2 of 7.2 million pixels are lost. That is
  // 0.1667, which is above the limit and is reported as 17%.
  const double cropped = std::max(0.0, (whole - crop->used_width * crop->used_height) / whole);
  if (cropped > 0.02) {
    out.add("cover-artwork-aspect", false,
            "The " + label + " artwork is " + pixels(art.width, art.height) + "px but its panel is " +
                dims(printed.width, printed.height, 2) + " in. Filling the panel crops " +
                fixed(cropped * 100, 0) + "% of the image " + kDash +
                " supply artwork at the panel's proportions to choose the crop yourself.",
            label);
  }
}

const CoverArtFiles& project_cover_art_files() {
  // Built on the first call and then shared, so the reference stays valid for the rest of the
  // program.
  static const CoverArtFiles files{
      [](const std::filesystem::path& file) {
        return persistence::read_file(file, persistence::FileKind::Asset);
      },
      &image_dimensions,
      // The wrap's own decoder, within its bounds: what it refuses prints as the placeholder.
      [](std::string_view bytes) -> std::optional<DecodedArtwork> {
        auto image = decode_raster_rgba(bytes);
        if (!image) return std::nullopt;
        return DecodedArtwork{image->width, image->height, std::move(image->pixels)};
      }};
  return files;
}

PreflightReport cover_wrap_checklist_items(const model::Book& book, const std::filesystem::path& project,
                                           std::uint32_t page_count) {
  return cover_wrap_checklist_items(book, project, page_count, project_cover_art_files());
}

// Findings come in a fixed order: paper, front cover, back cover, spine artwork, spine text,
// barcode position, barcode background. The same layout and file functions serve all of them.
PreflightReport cover_wrap_checklist_items(const model::Book& book, const std::filesystem::path& project,
                                           std::uint32_t page_count, const CoverArtFiles& files) {
  const CoverWrapLayout layout = cover_wrap_dimensions(book, page_count);
  std::vector<PreflightFinding> findings;
  Findings out{findings};
  // A returned message means the paper does not suit this page count. It concerns the whole book,
  // so it carries no location.
  if (auto message = check_kdp_paper_page_count(paper_request(book, layout), page_count))
    out.add("cover-groundwood", true, *message, std::nullopt);
  // Missing front artwork is an error, and missing back artwork below is only a warning. The
  // printed areas passed are the full sides, not the smaller trimmed panels.
  check_cover_panel_artwork(book, project, layout, "front cover", layout.front_side, false, findings, files);
  check_cover_panel_artwork(book, project, layout, "back cover", layout.back_side, true, findings, files);

  // Spine artwork problems are all warnings, so none of them makes the report fail.
  if (layout.spine_fill == SpineFill::artwork) {
    const ArtSize art = read_art_size(book, project, files, layout.spine_artwork_asset_id);
    if (art.state == ArtRead::missing) {
      out.add("cover-panel-missing", false,
              std::string("The spine artwork is set but its file is not in the project's assets folder ") +
                  kDash + " the spine prints a marked placeholder, with no title or author typeset on it.",
              "spine");
    } else if (art.state == ArtRead::unreadable) {
      out.add("cover-artwork-unreadable", false,
              std::string("The spine artwork could not be measured. Supply PNG or JPEG artwork ") + kDash +
                  " other formats may not embed in the cover wrap, and the spine would print a marked "
                  "placeholder "
                  "instead.",
              "spine");
    } else if (art.state == ArtRead::unprintable) {
      out.add(
          "cover-panel-missing", false,
          unprintable_message(
              "spine", art, "the spine prints a marked placeholder, with no title or author typeset on it."),
          "spine");
    } else {
      // Only the resolution is checked here; the crop rule for the covers is not applied to the
      // spine.
      resolution_rule(out, "spine", art, layout.spine, "spine");
    }
  } else if (layout.spine_fill == SpineFill::none) {
    out.add("cover-panel-missing", false,
            std::string("No spine artwork and no spine colour are set ") + kDash +
                " the spine prints white with the title and author typeset on it.",
            "spine");
  }

  // With spine artwork no type is set on the spine, so the question whether type fits does not
  // arise. The findings below are warnings: the wrap still prints, with a blank spine.
  if (layout.spine_fill != SpineFill::artwork) {
    const double w = layout.spine_text_box.width, h = layout.spine_text_box.height;
    // The even count is what gets compared, so a 79-page book counts as 80 and may have spine
    // text, while one of 78 may not.
    const std::uint32_t pages = even_pages(page_count);
    std::optional<std::string> message;
    if (layout.ingramspark) {
      if (w < 0.25)
        message =
            "The printable spine is " + fixed(w, 3) + " in " + kDash + " under the " + plain(0.25) +
            " in a printer will hold type clear of the trim, so the spine prints blank. Spine type needs a "
            "longer book or thicker paper.";
    } else if (pages <= 79) {
      message = "KDP prints spine text only on books of " + std::to_string(80) +
                " pages or more; this one is " + std::to_string(pages) +
                " pages, so the spine is left blank.";
    }
    // Runs only when the channel's own rule raised nothing, so there is at most one finding about
    // spine text. A width of 0.22 in leaves 0.095 after the clearance, under the 0.1021 needed;
    // 0.23 leaves 0.105 and passes. The height has to exceed 0.7 in.
    if (!message && (w - 0.125 < kSpineTypeWidthIn || !(h - 0.7 > 0)))
      message =
          "The spine is " + fixed(w, 3) + " in " + kDash +
          " too narrow for 7-point type with 1/16 in clear on each side, so it is left blank. Spine type "
          "needs a longer book or thicker paper.";
    if (message) out.add("cover-trim-safety", false, *message, "spine");
  }

  const auto& zone = layout.geometry.barcode;
  // A box that does not fit is an error, unlike the background findings below, which are warnings.
  if (!barcode_fits(layout)) {
    out.add("cover-trim-safety", true,
            "The " + dims(zone.width_in, zone.height_in, 2) +
                " in barcode block does not fit clear of the back cover's trimmed edges at this trim size. "
                "Choose "
                "a wider trim, or the barcode will be printed over the fold.",
            "back cover");
  }
  // No tone means no verdict: back artwork that is absent, unreadable or refused by the decoder
  // adds nothing here, since the back cover check above has already reported it.
  if (auto tone = barcode_area_tone(layout, book, project, files)) {
    const std::string size = dims(zone.width_in, zone.height_in, 2);
    // Brightness runs from 0 for black to 1 for white. Darkness is tested first, so a background
    // that is both dark and busy is reported only as dark.
    if (tone->mean < 0.6)
      out.add("cover-barcode-keep-out", false,
              "The back cover artwork is dark under the " + size +
                  " in barcode block in the bottom-right corner. The barcode is printed on top of it and "
                  "will not "
                  "scan " +
                  kDash + " leave a light panel there.",
              "back cover");
    else if (tone->deviation > 0.12)
      out.add("cover-barcode-keep-out", false,
              "The back cover artwork is busy under the " + size +
                  " in barcode block in the bottom-right corner. Detail behind a barcode defeats scanners " +
                  kDash + " leave a plain panel there.",
              "back cover");
  }

  PreflightReport report;
  report.retailer = layout.ingramspark ? "ingramspark" : "kdp";
  // Has to be computed before the list is moved into the report below. An empty list, or one of
  // warnings alone, is ok.
  report.ok = std::none_of(findings.begin(), findings.end(),
                           [](const auto& f) { return f.severity == PreflightSeverity::error; });
  report.findings = std::move(findings);
  return report;
}

// Takes the region as fractions of the image and samples a 24×24 grid, so the cost is at most 576
// pixels whatever the picture's size. Gives nothing for an empty region or image.
std::optional<LuminanceStats> region_luminance_stats(const DecodedArtwork& image, double x, double y,
                                                     double width, double height) {
  const double P = image.width, Q = image.height;
  if (!(width > 0) || !(height > 0) || image.width == 0 || image.height == 0) return std::nullopt;
  // The start is rounded down and the end up, so partly covered pixels belong to the region; the
  // clamps keep it inside the image. For a 1000-pixel width, x 0.5 and width 0.25 give 500 to 750.
  const auto x0 = static_cast<std::int64_t>(std::clamp(std::floor(x * P), 0.0, P - 1));
  const auto x1 = static_cast<std::int64_t>(std::clamp(std::ceil((x + width) * P), 1.0, P));
  const auto y0 = static_cast<std::int64_t>(std::clamp(std::floor(y * Q), 0.0, Q - 1));
  const auto y1 = static_cast<std::int64_t>(std::clamp(std::ceil((y + height) * Q), 1.0, Q));
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  double sum = 0, squares = 0;
  std::size_t samples = 0;
  for (int j = 0; j < 24; ++j) {
    for (int i = 0; i < 24; ++i) {
      // Multiplying before dividing keeps the integer division from losing the step in a small
      // region. From 500 to 750 the last column sampled is 500 + 250 × 23 / 24 = 739. A region
      // under 24 pixels wide samples some columns more than once.
      const std::int64_t column = x0 + (x1 - x0) * i / 24, row = y0 + (y1 - y0) * j / 24;
      if (column < 0 || row < 0 || column >= P || row >= Q) continue;
      // Pixels are stored row by row with four bytes each: red, green, blue and alpha. Alpha is
      // not weighed.
      const std::size_t at =
          (static_cast<std::size_t>(row) * image.width + static_cast<std::size_t>(column)) * 4;
      // Skips a sample whose colour bytes would lie past the end of the buffer, in case it is
      // shorter than the stated size.
      if (at + 3 > image.rgba.size()) continue;
      // The three weights add up to 1, so after dividing by 255 black gives 0 and white gives 1.
      const double l =
          (0.299 * image.rgba[at] + 0.587 * image.rgba[at + 1] + 0.114 * image.rgba[at + 2]) / 255.0;
      sum += l;
      squares += l * l;
      ++samples;
    }
  }
  if (samples == 0) return std::nullopt;
  const double mean = sum / samples;
  // The deviation is the root of the mean square minus the squared mean: half black and half white
  // gives 0.5 - 0.25, whose root is 0.5. On a flat area rounding can make the difference slightly
  // negative, and without the max the root would be NaN.
  return LuminanceStats{mean, std::sqrt(std::max(0.0, squares / samples - mean * mean))};
}

std::optional<DecodedArtwork> decode_back_cover_art(const CoverWrapLayout& layout, const model::Book& book,
                                                    const std::filesystem::path& project) {
  return decode_back_cover_art(layout, book, project, project_cover_art_files());
}

// An empty result does not tell why: no asset, no file, a failed read and a refused picture all
// look alike here. The panel checks are what tell them apart.
std::optional<DecodedArtwork> decode_back_cover_art(const CoverWrapLayout& layout, const model::Book& book,
                                                    const std::filesystem::path& project,
                                                    const CoverArtFiles& files) {
  auto name = read_project_asset(book, project, layout.back_cover_asset_id);
  if (!name) return std::nullopt;
  auto bytes = files.read(*name);
  if (!bytes) return std::nullopt;
  return files.decode(*bytes);
}

// Follows the same centred crop as the print, then expresses the box as fractions of the whole
// image, which is the form the luminance sampling takes.
std::optional<ImageFraction> barcode_area_in_image(const CoverWrapLayout& layout, std::uint32_t image_width,
                                                   std::uint32_t image_height) {
  const Rect& panel = layout.back_side;
  const Rect& box = layout.barcode_box;
  auto crop = panel_crop(image_width, image_height, panel.width, panel.height);
  if (!crop) return std::nullopt;
  // The unused pixels are split evenly between the two sides, and an odd one goes to the far side.
  // A 3000-pixel width with 2000 used starts at 500.
  const double offset_x = std::floor((image_width - crop->used_width) / 2);
  const double offset_y = std::floor((image_height - crop->used_height) / 2);
  const double px = (box.x - panel.x) / panel.width;
  // Layout heights grow upward from the foot while image rows run downward, so the distance is
  // taken from the panel's top to the box's top. On a panel from 0 to 9.25 in, a box at 0.375 that
  // is 1.2 high gives 7.675 / 9.25, about 0.83.
  const double py = (panel.y + panel.height - (box.y + box.height)) / panel.height;
  // Only the box's top left corner is tested. Written this way round, the test also refuses NaN
  // from a panel without size.
  if (!(px >= 0 && px <= 1 && py >= 0 && py <= 1)) return std::nullopt;
  // With 2000 of 3000 pixels used from 500 on, a box at 0.6 of the panel starts at (500 + 1200) /
  // 3000, about 0.567 of the image.
  return ImageFraction{(offset_x + px * crop->used_width) / image_width,
                       (offset_y + py * crop->used_height) / image_height,
                       crop->used_width * (box.width / panel.width) / image_width,
                       crop->used_height * (box.height / panel.height) / image_height};
}

std::optional<LuminanceStats> barcode_area_tone(const CoverWrapLayout& layout, const model::Book& book,
                                                const std::filesystem::path& project) {
  return barcode_area_tone(layout, book, project, project_cover_art_files());
}

// Chains the decoding, the mapping and the sampling, and is empty as soon as one of them is. The
// findings and the checklist both call it, so they judge the same numbers.
std::optional<LuminanceStats> barcode_area_tone(const CoverWrapLayout& layout, const model::Book& book,
                                                const std::filesystem::path& project,
                                                const CoverArtFiles& files) {
  auto image = decode_back_cover_art(layout, book, project, files);
  if (!image) return std::nullopt;
  auto area = barcode_area_in_image(layout, image->width, image->height);
  if (!area) return std::nullopt;
  return region_luminance_stats(*image, area->x, area->y, area->width, area->height);
}

PanelArtCheck check_panel_art(const CoverWrapLayout& layout, const model::Book& book,
                              const std::filesystem::path& project, std::string_view panel) {
  return check_panel_art(layout, book, project, panel, project_cover_art_files());
}

// Gives one state per panel where the findings give sentences. The spine is the default: any name
// other than the two covers is checked as the spine.
PanelArtCheck check_panel_art(const CoverWrapLayout& layout, const model::Book& book,
                              const std::filesystem::path& project, std::string_view panel,
                              const CoverArtFiles& files) {
  PanelArtCheck check;
  const Rect* rect = &layout.spine;
  std::optional<std::string> asset_id = layout.spine_artwork_asset_id;
  if (panel == "back cover") {
    check.panel = "back";
    rect = &layout.back_side;
    asset_id = layout.back_cover_asset_id;
  } else if (panel == "front cover") {
    check.panel = "front";
    rect = &layout.front_side;
    asset_id = layout.front_cover_asset_id;
  } else {
    check.panel = "spine";
  }
  check.needed_width_px = needed_pixels(rect->width);
  check.needed_height_px = needed_pixels(rect->height);
  // Stays in force when a cover has no artwork id, or when an id leads to no file; the branches
  // below replace it.
  check.state = "missing";
  if (asset_id) {
    const ArtSize art = read_art_size(book, project, files, asset_id);
    if (art.state == ArtRead::unreadable) check.state = "unreadable";
    if (art.state == ArtRead::unprintable) {
      check.width_px = art.width;
      check.height_px = art.height;
      check.state = "unprintable";
    }
    if (art.state == ArtRead::measured) {
      check.width_px = art.width;
      check.height_px = art.height;
      auto crop = panel_crop(art.width, art.height, rect->width, rect->height);
      if (crop) check.dpi = effective_dpi(*crop, rect->width, rect->height);
      // The same half-dpi tolerance as in the resolution warning, so "lowRes" here and the warning
      // appear together. If no dpi could be computed, the state is "ok".
      check.state = check.dpi && *check.dpi + 0.5 < kPrintDpi ? "lowRes" : "ok";
    }
  } else if (check.panel == "spine") {
    // A spine without artwork is a valid choice, so it is not called missing as a cover would be.
    check.state = layout.spine_fill == SpineFill::colour ? "colour" : "plain";
  }
  return check;
}

CoverWrapChecklist cover_wrap_checklist_for(const model::Book& book, const std::filesystem::path& project,
                                            std::uint32_t page_count) {
  return cover_wrap_checklist_for(book, project, page_count, project_cover_art_files());
}

CoverWrapChecklist cover_wrap_checklist_for(const model::Book& book, const std::filesystem::path& project,
                                            std::uint32_t page_count, const CoverArtFiles& files) {
  const CoverWrapLayout layout = cover_wrap_dimensions(book, page_count);
  // Given the same page count and file functions as the rest of the record, so the messages agree
  // with the states filled in below.
  const PreflightReport items = cover_wrap_checklist_items(book, project, page_count, files);
  const CoverGeometry& g = layout.geometry;
  const auto& settings = book.export_settings.print.page_settings;

  CoverWrapChecklist out;
  out.channel = g.channel;
  out.binding = g.binding;
  out.paper = std::string(paper_word(static_cast<PaperType>(layout.paper_code < 4 ? layout.paper_code : 0)));
  out.page_count = page_count;
  // Outside IngramSpark the spine is counted in whole leaves: 151 pages give 152. For IngramSpark
  // the count is kept as given.
  out.spine_page_count = layout.ingramspark ? page_count : even_pages(page_count);
  out.spine_in = g.spine_in;
  out.spine_span_in = g.spine_span_in;
  out.width_in = g.width_in;
  out.height_in = g.height_in;
  out.trim_width_in = settings.trim_width_in;
  out.trim_height_in = settings.trim_height_in;
  out.allowance_in = g.outer_allowance_in;

  auto rect = [](const Rect& r) { return model::PanelRect{r.x, r.y, r.width, r.height}; };
  const Rect& text = layout.spine_text_box;
  // All seven values have the same type, so the compiler would not notice two exchanged; their
  // order has to follow the members of CoverPanels. The sixth is the spine's text box less 1/16 in
  // at each side and 1/8 in at each end: 0.5×9 in leaves 0.375×8.75. The max keeps a very thin
  // spine from getting a negative size.
  out.panels = {rect(layout.back_side),
                rect(layout.spine),
                rect(layout.front_side),
                rect(layout.back_panel),
                rect(layout.front_panel),
                model::PanelRect{text.x + 0.0625, text.y + 0.125, std::max(0.0, text.width - 0.125),
                                 std::max(0.0, text.height - 0.25)},
                rect(layout.barcode_box)};

  SpineTextCheck& spine = out.spine_text;
  if (!layout.ingramspark) spine.min_pages = 80;
  spine.safe_width_in = std::max(0.0, text.width - 0.125);
  // The first matching reason wins. A thin 60-page KDP book is "tooFewPages", not "tooNarrow",
  // because thicker paper would not help it. "noText" is what remains when the spine has room for
  // type but nothing is typeset.
  if (layout.spine_text)
    spine.state = "typeset";
  else if (layout.spine_fill == SpineFill::artwork)
    spine.state = "artwork";
  else if (!layout.ingramspark && even_pages(page_count) < 80)
    spine.state = "tooFewPages";
  else if (layout.ingramspark && text.width < 0.25)
    spine.state = "tooNarrow";
  else if (text.width - 0.125 >= kSpineTypeWidthIn && text.height > 0.7)
    spine.state = "noText";
  else
    spine.state = "tooNarrow";
  out.spine_lines = typeset_spine_lines(book, project, layout);

  // The names have to match the ones check_panel_art compares, and their order becomes the order
  // of the art list.
  for (const char* panel : {"front cover", "back cover", "spine"})
    out.art.push_back(check_panel_art(layout, book, project, panel, files));

  // Fit comes first, since the tone under a box that is off the panel means nothing. The limits
  // 0.6 and 0.12 are the ones the findings use and have to change together with them.
  if (!barcode_fits(layout)) {
    out.barcode.state = "doesNotFit";
  } else if (auto tone = barcode_area_tone(layout, book, project, files)) {
    out.barcode.state = tone->mean < 0.6 ? "dark" : tone->deviation > 0.12 ? "busy" : "clear";
  } else {
    out.barcode.state = "noArt";
  }
  out.barcode.width_in = g.barcode.width_in;
  out.barcode.height_in = g.barcode.height_in;
  // False only for a hardback whose case wrap figures are marked as not verified; a paperback, or
  // a hardback without case wrap figures, counts as verified.
  out.allowances_verified = !layout.hardback || !g.case_wrap || g.case_wrap->allowances_verified;
  // Only the sentences are copied. Rule, severity and location are dropped, so the ok flag is the
  // one trace of whether a finding was an error.
  for (const auto& finding : items.findings) out.findings.push_back(finding.message);
  out.ok = items.ok;
  return out;
}

std::string cover_wrap_checklist_to_json(const CoverWrapChecklist& checklist) {
  return j::write_compact(checklist);
}

}  // namespace sorvel::domain
