// The retailer rules of the preflight (cover, file size, Apple's specified-fonts meta) and the
// embedding permission of every font in the archive.
#include <algorithm>
#include <charconv>

#include "json/utf8/ascii_case.hpp"
#include "src/export/checks/preflight_stages.hpp"
#include "src/export/epub/epub_package.hpp"

namespace sorvel::exporting::preflight {
namespace {

// The defaults are what a target without its own case gets: a missing cover is only a warning and
// the other rules are off. profile_for fills the fields by position, so a field added or moved
// here must be moved in its initializer lists too.
struct RetailerProfile {
  PreflightSeverity cover_missing = PreflightSeverity::warning;
  std::uint32_t min_cover_side = 0;  // 0: no rule
  const char* cover_advice = "";
  std::uint64_t size_limit = 0;  // 0: no rule
  const char* size_label = "";
  bool specified_fonts_rule = false;
};

// The size limit is in bytes and counts a megabyte as 1024 × 1024: 650 × 1,048,576 = 681,574,400.
// check_retailer_rules divides by the same 1,048,576 for its message, so the figure shown and the
// limit named use one unit.
RetailerProfile profile_for(model::EpubTarget target) {
  switch (target) {
    case model::EpubTarget::kindle:
      return {
          PreflightSeverity::error,
          1000,
          "Amazon KDP recommends a cover of at least 1000px on the longest side (2560\u00d71600 preferred)",
          681'574'400,
          "Amazon KDP's 650MB limit",
          false};
    case model::EpubTarget::apple:
      return {PreflightSeverity::error,
              1400,
              "Apple Books recommends a cover of at least 1400px on the longest side",
              0,
              "",
              true};
    default:
      return {};
  }
}

// Either sign is enough, the media type or the file extension, so a font declared with a generic
// type is still found by its name. Both are lowercased first: "Fonts/A.TTF" matches ".ttf".
bool is_font_item(const ManifestItem& item) {
  const std::string type = json::ascii_lower(item.media_type);
  const std::string href = json::ascii_lower(item.href);
  auto ends = [&](std::string_view suffix) {
    // The length test must come first: on an href shorter than the suffix the subtraction would
    // wrap and substr would throw.
    return href.size() >= suffix.size() &&
           std::string_view(href).substr(href.size() - suffix.size()) == suffix;
  };
  return type.find("font") != std::string::npos || type == "application/vnd.ms-opentype" || ends(".ttf") ||
         ends(".otf") || ends(".woff") || ends(".woff2");
}

// Big-endian read without a bounds check; the caller must know that at + 4 bytes exist. The casts
// through unsigned char stop a byte such as 0x80 from being sign-extended over the higher bytes.
std::uint32_t be32(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The OS/2 table of a TrueType or OpenType font, or of the first face of a collection; none
// for anything that is not such a font (WOFF and WOFF2 wrappers included).
std::optional<std::string_view> os2_table(std::string_view font) {
  // Twelve bytes are the fixed header before the table records, and they also cover the tag read
  // below.
  if (font.size() < 12) return std::nullopt;
  std::size_t directory = 0;
  const std::uint32_t tag = be32(font, 0);
  if (tag == 0x74746366) {  // "ttcf": the first face's offset table
    // A collection needs 16 bytes for its face count at 8 and its first face offset at 12; a count
    // of zero leaves no face to read.
    if (font.size() < 16 || be32(font, 8) == 0) return std::nullopt;
    directory = be32(font, 12);
    // The offset comes from the file, so the face's header must be shown to fit before its version
    // and table count are read.
    if (directory + 12 > font.size()) return std::nullopt;
  }
  const std::uint32_t version = be32(font, directory);
  if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
    return std::nullopt;
  const std::size_t tables = (static_cast<unsigned char>(font[directory + 4]) << 8) |
                             static_cast<unsigned char>(font[directory + 5]);
  // Checks the whole record array at once, so the loop needs no test of its own: 10 tables need 12
  // + 160 = 172 bytes after the directory.
  if (directory + 12 + tables * 16 > font.size()) return std::nullopt;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = directory + 12 + i * 16;
    if (font.substr(record, 4) != "OS/2") continue;
    // Held in 64 bits so that the sum below cannot wrap: 0xFFFFFFF0 + 0x20 would come to 0x10 in
    // 32 bits and pass the test. Offsets count from the start of the file, for a face in a
    // collection as well.
    const std::uint64_t offset = be32(font, record + 8), length = be32(font, record + 12);
    if (offset + length > font.size()) return std::nullopt;
    return font.substr(offset, length);
  }
  return std::nullopt;
}

}  // namespace

void check_retailer_rules(PreflightRun& run, const PackageDocument& package,
                          const ArchiveInventory& inventory, std::uint64_t file_size,
                          model::EpubTarget target) {
  const RetailerProfile profile = profile_for(target);
  const std::string target_name = epub_target_name(target);

  const ManifestItem* cover = nullptr;
  // The first item with the property wins, and the id named by cover_meta is consulted only when
  // no item has it.
  for (const auto& item : package.manifest)
    if (has_token(item.properties, "cover-image")) {
      cover = &item;
      break;
    }
  if (!cover && package.cover_meta)
    for (const auto& item : package.manifest)
      if (item.id == *package.cover_meta) {
        cover = &item;
        break;
      }
  std::optional<std::string> cover_path;
  if (cover) {
    // The href is relative to the package document, while the inventory holds archive names, so it
    // is resolved first. A cover that the manifest lists but the archive lacks leaves cover_path
    // empty and is reported as missing.
    std::string resolved = resolve_href(package.directory, cover->href);
    if (inventory.names.count(resolved)) cover_path = std::move(resolved);
  }

  if (!cover_path)
    run.add("cover-missing", profile.cover_missing,
            "No cover image found (manifest item with properties=\"cover-image\"); " + target_name +
                " store listings require one",
            package.path);
  // Only the longer side counts: with a minimum of 1000, 700×1000 passes and 700×999 is reported.
  // A cover whose bytes or dimensions cannot be read gets no resolution finding here.
  if (profile.min_cover_side > 0 && cover_path) {
    if (auto bytes = run.read_entry_bytes(*cover_path))
      if (auto size = image_dimensions(*bytes);
          size && std::max(size->first, size->second) < profile.min_cover_side)
        run.add("cover-resolution", PreflightSeverity::warning,
                "Cover is " + std::to_string(size->first) + "\u00d7" + std::to_string(size->second) + "px; " +
                    profile.cover_advice,
                *cover_path);
  }
  // A file of exactly the limit passes.
  if (profile.size_limit > 0 && file_size > profile.size_limit) {
    // A point for the decimal whatever the window's locale: the message is English.
    char megabytes[32];
    // to_chars writes no terminating NUL, so the message takes its length from written.ptr. The
    // buffer holds any 64-bit size, at most 14 digits, a point and one decimal; 700,000,000 bytes
    // come out as "667.6".
    const auto written =
        std::to_chars(megabytes, megabytes + sizeof megabytes, static_cast<double>(file_size) / 1048576.0,
                      std::chars_format::fixed, 1);
    run.add("file-size-limit", PreflightSeverity::error,
            "File is " + std::string(megabytes, written.ptr) + "MB, which exceeds " + profile.size_label);
  }
  if (profile.specified_fonts_rule && !package.specified_fonts) {
    for (const auto& item : package.manifest)
      if (is_font_item(item)) {
        run.add("apple-specified-fonts", PreflightSeverity::warning,
                "Fonts are embedded but the OPF has no <meta "
                "property=\"ibooks:specified-fonts\">true</meta>; Apple "
                "Books will ignore the embedded fonts",
                package.path);
        // One finding covers the whole package, however many fonts it lists.
        break;
      }
  }
}

// Walks every archive entry instead of the manifest and lets os2_table decide by content, so a
// font is checked even when it is undeclared or has an unusual name. Entries that are not fonts
// drop out there.
void check_font_embedding(PreflightRun& run, const ArchiveInventory& inventory) {
  for (const auto& name : inventory.names) {
    auto bytes = run.read_entry_bytes(name);
    if (!bytes) continue;
    const auto os2 = os2_table(*bytes);
    // fsType occupies bytes 8 and 9 of the OS/2 table, so a table shorter than 10 bytes cannot be
    // read for it.
    if (!os2 || os2->size() < 10) continue;
    const unsigned fs_type =
        (static_cast<unsigned char>((*os2)[8]) << 8) | static_cast<unsigned char>((*os2)[9]);
    // The restricted bit is tested first, so a font with both bits set (0x0202) gets one finding,
    // not two.
    if (fs_type & 0x0002) {
      run.add("font-embedding-restricted", PreflightSeverity::error,
              "Embedded font '" + name +
                  "' is marked Restricted License embedding (OS/2 fsType); its license forbids embedding it "
                  "in an "
                  "ebook. Remove the font or obtain an embeddable license from the vendor.",
              name);
    } else if (fs_type & 0x0200) {
      run.add("font-embedding-bitmap-only", PreflightSeverity::error,
              "Embedded font '" + name +
                  "' allows embedding its bitmaps only (OS/2 fsType), not the outlines an ebook carries. "
                  "Remove the "
                  "font or obtain an embeddable license from the vendor.",
              name);
    }
  }
}

}  // namespace sorvel::exporting::preflight
