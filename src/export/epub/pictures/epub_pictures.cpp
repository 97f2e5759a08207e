/*
 * Makes three kinds of PNG for the package: ornaments in their ink, composed chapter openers and
 * social-post pictures cut to a fixed frame. Each builder gathers what the book asks for, drops
 * repeats, then reads and draws, skipping whatever cannot be read or drawn. Openers and social
 * posts go through the optional ReworkedPictures cache under keys built from the source bytes, so
 * calls sharing a cache share the work. File names are derived from the design itself, which lets
 * a link be worked out without the finished file.
 */
#include "src/export/epub/pictures/epub_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "json/record.hpp"
#include "src/appconfig/siphash.hpp"
#include "src/domain/layout/pictures/opener_image.hpp"
#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/domain/layout/pictures/raster/lanczos.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/style/effective_style.hpp"
#include "src/export/common/folders/project_assets.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/world_reader/images/picture_conversion.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::domain {
namespace {

// Chapters in book order, volumes walked, every kind of section otherwise passed over.
void each_chapter(const std::vector<model::Section>& sections, const auto& visit) {
  for (const model::Section& section : sections) {
    if (const auto* chapter = std::get_if<model::Chapter>(&section))
      visit(*chapter);
    else if (const auto* volume = std::get_if<model::Volume>(&section))
      each_chapter(volume->sections, visit);
  }
}

}  // namespace

std::string epub_ornament_file_name(std::string_view identifier, const std::optional<std::string>& ink) {
  // No ink counts as black. The buffer holds six digits and the terminator, so channels 255, 0 and
  // 16 give "ff0010".
  const auto rgb = ornament_ink_rgb(ink.value_or("#000000"));
  char hex[7];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return "ornament-" + std::string(identifier) + "-" + hex + ".png";
}

std::optional<std::string> epub_ornament_href(std::string_view identifier,
                                              const std::optional<std::string>& ink) {
  // The collector below makes the same test, so an ornament without a file gets neither a link nor
  // a packed picture.
  if (!ornament_file_path(identifier)) return std::nullopt;
  return "images/" + epub_ornament_file_name(identifier, ink);
}

std::vector<EpubPictureFile> collect_epub_ornament_files(const model::Book& book, const model::StyleProfile& style) {
  // The book's switch silences chapter ornaments, both the style's and the chapters' own, but
  // leaves scene-break ornaments alone.
  const bool disabled = book.export_settings.epub.chapter_ornament_disabled.value_or(false);
  std::vector<std::pair<std::string, std::optional<std::string>>> candidates;
  // A style's own picture asset takes precedence over the named ornament, which is then not
  // collected.
  if (!disabled && !style.chapter_ornament_asset_id && style.chapter_ornament_id)
    candidates.emplace_back(*style.chapter_ornament_id, style.chapter_ornament_color);
  if (!style.scene_break_ornament_asset_id && style.scene_break_ornament_id)
    candidates.emplace_back(*style.scene_break_ornament_id, style.scene_break_ornament_color);
  if (!disabled)
    each_chapter(book.sections, [&](const model::Chapter& chapter) {
      // A chapter's override is considered even when the style itself uses an asset, and it is
      // tinted with the style's chapter colour.
      if (!chapter.ornament_disabled.value_or(false) && !chapter.ornament_override_asset_id &&
          chapter.ornament_override_id)
        candidates.emplace_back(*chapter.ornament_override_id, style.chapter_ornament_color);
    });

  std::vector<EpubPictureFile> files;
  for (const auto& [identifier, ink] : candidates) {
    auto path = ornament_file_path(identifier);
    if (!path) continue;
    // The name carries both identifier and ink, so one ornament in two inks makes two files, while
    // the same pair asked for twice makes one.
    std::string name = epub_ornament_file_name(identifier, ink);
    if (std::any_of(files.begin(), files.end(), [&](const EpubPictureFile& f) { return f.name == name; }))
      continue;
    // When tinting gives nothing, the ornament's file goes in as it is, under the tinted name, so
    // links built from identifier and ink still find it.
    auto png = ornament_png_bytes(identifier, ink);
    if (!png) {
      auto raw = persistence::read_file(*path, persistence::FileKind::Asset);
      if (!raw) continue;
      png = std::move(*raw);
    }
    files.push_back({std::move(name), std::move(*png)});
  }
  return files;
}

std::vector<EpubPictureFile> chapter_design_ornament_images(const model::Book& book,
                                                            const model::StyleProfile& active) {
  std::vector<EpubPictureFile> files = collect_epub_ornament_files(book, active);
  // The effective profile of every designed chapter, ordered by chapter id, box-set books included.
  std::map<std::string, model::StyleProfile> by_chapter;
  // Both calls fill the same map, whose key order makes the order of the added files repeatable.
  effective_styles_by_chapter(book, book.sections, active, by_chapter);
  if (book.box_set_books)
    for (const model::BoxSetBook& inner : *book.box_set_books)
      effective_styles_by_chapter(book, inner.sections, active, by_chapter);
  std::set<std::string> seen;
  for (const auto& [chapter_id, profile] : by_chapter) {
    // The profile's compact JSON serves as its identity: chapters whose profiles serialise alike
    // would yield the same ornaments, so only the first is collected.
    if (!seen.insert(json::write_compact(profile)).second) continue;
    // Each collection drops repeats only within itself, so names are compared again with the files
    // gathered so far.
    for (EpubPictureFile& file : collect_epub_ornament_files(book, profile))
      if (std::none_of(files.begin(), files.end(),
                       [&](const EpubPictureFile& f) { return f.name == file.name; }))
        files.push_back(std::move(file));
  }
  return files;
}

// The pointers lead into the given sections, which must outlive the result and stay unmoved.
std::vector<const model::Chapter*> collect_target_sections(const std::vector<model::Section>& sections,
                                                           std::string_view target) {
  std::vector<const model::Chapter*> chapters;
  for (const model::Section& section : sections) {
    // The test comes before the walk into a volume, so an excluded volume takes all its chapters
    // with it.
    if (!exporting::section_included_for_target(section, target)) continue;
    if (const auto* chapter = std::get_if<model::Chapter>(&section)) {
      chapters.push_back(chapter);
    } else if (const auto* volume = std::get_if<model::Volume>(&section)) {
      auto inner = collect_target_sections(volume->sections, target);
      chapters.insert(chapters.end(), inner.begin(), inner.end());
    }
  }
  return chapters;
}

std::optional<std::string> read_asset_bytes(const std::vector<model::ImageAsset>& assets,
                                            const std::filesystem::path& project, std::string_view asset_id) {
  auto asset = std::find_if(assets.begin(), assets.end(),
                            [&](const model::ImageAsset& a) { return a.id == asset_id; });
  // An unknown id and an unreadable file both give nothing, and callers treat them alike.
  if (asset == assets.end()) return std::nullopt;
  auto bytes = exporting::read_project_asset(project, asset->filename);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

namespace {

// An opener picture is read as the World reader reads its pictures: a drawing under the same
// rules and limits, and whatever it was, as PNG.
std::optional<std::string> converted_picture(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  auto png = exporting::world_reader::art::read_image_or_svg(*bytes);
  if (!png) return std::nullopt;
  return std::move(*png);
}

}  // namespace

std::string ascii_slug(std::string_view text) {
  std::string slug;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The UTF-8 lead byte gives the length, so a two-byte letter becomes one dash: "Ab é9" gives
    // "Ab--9". A stray continuation byte counts as one character.
    std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // The range test comes first, so bytes above ASCII are dashed whatever the locale calls a
    // letter.
    const bool kept = byte < 0x80 && std::isalnum(byte);
    slug += kept ? static_cast<char>(byte) : '-';
    // A sequence cut off at the end of the text advances only by the bytes that are left.
    i += std::min(length, text.size() - i);
  }
  return slug;
}

// Works in two passes: the first reduces the chapters to distinct combinations of background, art
// and opacity, the second reads and composes each combination once. The result follows the order
// in which chapters first ask for a combination, with box-set members after the book's own
// sections.
std::vector<OpenerImage> build_opener_images(const model::Book& book, const model::StyleProfile& style,
                                                   const std::filesystem::path& project,
                                                   const std::vector<model::ImageAsset>& assets,
                                                   std::string_view target, ReworkedPictures* cache) {
  std::vector<const model::Chapter*> chapters = collect_target_sections(book.sections, target);
  if (book.box_set_books)
    for (const model::BoxSetBook& member : *book.box_set_books) {
      auto inner = collect_target_sections(member.sections, target);
      chapters.insert(chapters.end(), inner.begin(), inner.end());
    }

  std::vector<OpenerImage> combinations;
  for (const model::Chapter* original : chapters) {
    // The chapter and the style in force for it, its design and overrides applied.
    const auto effective = domain::effective_chapter_style(book, *original, style);
    // These references may point into effective, which lasts for one turn of the loop, so the
    // combination below stores copies.
    const model::Chapter& chapter = effective ? effective->chapter : *original;
    const auto& decoration = (effective ? effective->style : style).page_decoration;
    std::optional<std::string> background;
    double opacity = 1.0;
    // The chapter's own background beats the decoration's. For either one the opacity is the
    // chapter's value, else the decoration's, else 0.14. A disabled background skips both, though
    // the chapter's art can still make a picture.
    if (!chapter.opener_background_disabled.value_or(false)) {
      if (chapter.opener_background_asset_id) {
        background = chapter.opener_background_asset_id;
        opacity =
            chapter.opener_background_opacity
                ? *chapter.opener_background_opacity
                : (decoration && decoration->background_opacity ? *decoration->background_opacity : 0.14f);
      } else if (decoration && decoration->background_asset_id) {
        background = decoration->background_asset_id;
        opacity = chapter.opener_background_opacity.value_or(decoration->background_opacity.value_or(0.14f));
      }
    }
    std::optional<std::string> art = chapter.header_image_asset_id;
    // Art placed below the title is not part of the composed picture, so such a chapter needs one
    // only if it has a background.
    if (chapter.header_image_placement == "below-title") art.reset();
    if (!background && !art) continue;
    if (!background) opacity = 1.0;
    // Whole thousandths compare exactly, where floating-point values might differ in the last
    // bits: 0.14 becomes 140. The clamp keeps the key within 0 to 1000, and art without a
    // background gets 1000.
    const auto key = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 1000));
    const bool seen = std::any_of(combinations.begin(), combinations.end(), [&](const OpenerImage& c) {
      // An empty string stands for no background, here as in the stored combination, so the two
      // forms compare equal.
      return c.background_asset_id == background.value_or("") && c.header_image_asset_id == art &&
             c.opacity_milli == key;
    });
    if (!seen) {
      OpenerImage combination;
      combination.background_asset_id = background.value_or("");
      combination.header_image_asset_id = art;
      combination.opacity_milli = key;
      combinations.push_back(std::move(combination));
    }
  }

  std::vector<OpenerImage> pictures;
  for (OpenerImage& combination : combinations) {
    std::optional<std::string> background_bytes, art_bytes;
    if (!combination.background_asset_id.empty())
      background_bytes = read_asset_bytes(assets, project, combination.background_asset_id);
    if (combination.header_image_asset_id)
      art_bytes = read_asset_bytes(assets, project, *combination.header_image_asset_id);
    // One readable source is enough to go on; the other is passed to the composer as absent.
    if (!background_bytes && !art_bytes) continue;
    // The key uses hashes of the bytes, not asset ids, so two assets with the same content share
    // one composed picture. A missing source contributes "-", which keeps art alone apart from
    // background alone.
    const std::string key = "opener " + ReworkedPictures::source_key(background_bytes) + " " +
                            ReworkedPictures::source_key(art_bytes) + " " +
                            std::to_string(combination.opacity_milli) + " png";
    auto png = reworked(cache, key, [&]() -> std::optional<std::string> {
      // Conversion happens inside the callback, so a cache hit skips decoding as well as
      // composing.
      auto composed = compose_opener_image(converted_picture(background_bytes), converted_picture(art_bytes),
                                           combination.opacity_milli / 1000.0f);
      if (!composed) return std::nullopt;
      return std::move(composed->png);
    });
    // The size is read back from the finished PNG. A failed composition, whether fresh or
    // remembered by the cache, also ends here without a size.
    const auto size = png ? raster_pixel_size(*png) : std::nullopt;
    if (!size) continue;
    char digits[16];
    // Background "bg 1" with art "a7" at 0.14 gives "opener-bg-1-a7-0140.png"; the same art alone
    // gives "opener-none-a7-1000.png".
    std::snprintf(digits, sizeof digits, "%04u", combination.opacity_milli);
    std::string name =
        "opener-" + (combination.background_asset_id.empty() ? std::string("none")
                                                             : ascii_slug(combination.background_asset_id));
    if (combination.header_image_asset_id) name += "-" + ascii_slug(*combination.header_image_asset_id);
    combination.file_name = name + "-" + digits + ".png";
    combination.png = std::move(*png);
    combination.width_px = size->width;
    combination.height_px = size->height;
    pictures.push_back(std::move(combination));
  }
  return pictures;
}

std::string social_media_asset_id(std::string_view asset_id, std::string_view variant) {
  std::string message(asset_id);
  // The byte 0xFF does not occur in valid UTF-8, so it marks where each part ends: "ab" with "c"
  // and "a" with "bc" hash differently.
  message += '\xFF';
  message += variant;
  message += '\xFF';
  const std::uint64_t hash = appconfig::siphash64(1, 3, 0, 0, message.data(), message.size());
  char hex[17];
  // Padding with zeros keeps all 16 digits, so the id is 29 characters long whatever the hash.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("social-media-") + hex;
}

// Volumes are walked to any depth, but in other sections only the top-level nodes are examined.
// The pointers lead into the section and last only as long as it does.
std::vector<const model::SocialPostBlock*> collect_social_post_blocks(const model::Section& section) {
  std::vector<const model::SocialPostBlock*> posts;
  if (const auto* volume = std::get_if<model::Volume>(&section)) {
    for (const model::Section& child : volume->sections) {
      auto inner = collect_social_post_blocks(child);
      posts.insert(posts.end(), inner.begin(), inner.end());
    }
    return posts;
  }
  if (const auto* nodes = exporting::section_nodes(section))
    for (const model::ContentNode& node : *nodes)
      if (const auto* post = std::get_if<model::SocialPostBlock>(&node)) posts.push_back(post);
  return posts;
}

SocialPostPictures build_social_post_images(const model::Book& book, const std::filesystem::path& project,
                                            const std::vector<model::ImageAsset>& assets,
                                            ReworkedPictures* cache) {
  std::vector<const model::SocialPostBlock*> posts;
  const auto gather = [&](const std::vector<model::Section>& sections) {
    for (const model::Section& section : sections) {
      auto inner = collect_social_post_blocks(section);
      posts.insert(posts.end(), inner.begin(), inner.end());
    }
  };
  gather(book.sections);
  if (book.box_set_books)
    for (const model::BoxSetBook& member : *book.box_set_books) gather(member.sections);

  SocialPostPictures made;
  for (const model::SocialPostBlock* post : posts) {
    // A missing or unknown variant is treated as "post", so it shares its id and file with a real
    // post of the same picture.
    const std::string variant =
        post->variant == "story" || post->variant == "postcard" || post->variant == "quote" ? *post->variant
                                                                                            : "post";
    const std::uint32_t width = variant == "story" ? 960 : 1200;
    // The frames are 1200 by 1200 for a post, 960 by 1200 for a story, 1200 by 900 for a postcard
    // and 1200 by 675 for a quote.
    const std::uint32_t height = variant == "post" || variant == "story" ? 1200
                                 : variant == "postcard"                 ? 900
                                                                         : 675;
    if (!post->image_asset_id || assets.empty()) continue;
    auto asset = std::find_if(assets.begin(), assets.end(),
                              [&](const model::ImageAsset& a) { return a.id == *post->image_asset_id; });
    if (asset == assets.end()) continue;
    const std::string key = social_media_asset_id(asset->id, variant);
    const std::string name = key + ".png";
    // Checked before the file is read, so a picture used again in the same variant costs nothing
    // more. A failed one leaves no name here and is attempted again for the next post, unless the
    // cache remembers the failure.
    if (std::any_of(made.files.begin(), made.files.end(),
                    [&](const EpubPictureFile& f) { return f.name == name; }))
      continue;
    auto bytes = exporting::read_project_asset(project, asset->filename);
    if (!bytes) continue;
    const std::string frame = std::to_string(width) + "x" + std::to_string(height);
    // Keyed by content and frame rather than by id, so equal bytes under two asset ids are cut
    // once but still packed under two names.
    auto png = reworked(cache, ReworkedPictures::source_key(*bytes) + " fill " + frame + " png",
                        [&]() -> std::optional<std::string> {
                          auto picture = decode_raster_rgba(*bytes);
                          // A picture with no width or height cannot be scaled to fill a frame.
                          if (!picture || picture->width == 0 || picture->height == 0) return std::nullopt;
                          return encode_png(fill_frame(*picture, width, height));
                        });
    if (!png) continue;
    // The copy keeps the asset's other fields; id, file name, type and size must describe the cut
    // PNG instead of the source.
    model::ImageAsset derived = *asset;
    derived.id = key;
    derived.filename = name;
    derived.mime_type = "image/png";
    derived.width_px = width;
    derived.height_px = height;
    // Both lists grow together, so an asset and its file share the same index.
    made.assets.push_back(std::move(derived));
    made.files.push_back({name, std::move(*png)});
  }
  return made;
}

}  // namespace sorvel::domain
