// The finished PNG files the EPUB carries for what a style draws: tinted ornaments, one
// chapter-opener picture per distinct design, and social-post pictures cut to their frame.
// Nothing here fails an export: a picture that cannot be made is left out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "model/style/style_profile.hpp"
#include "src/domain/layout/pictures/ornament.hpp"
#include "src/domain/layout/pictures/raster/lanczos.hpp"
#include "src/export/epub/pictures/reworked_pictures.hpp"

namespace sorvel::domain {

struct EpubPictureFile {
  std::string name;
  std::string png;
  bool operator==(const EpubPictureFile&) const = default;
};

// "ornament-<identifier>-<rrggbb>.png" in the ink ("#000000" when none).
std::string epub_ornament_file_name(std::string_view identifier, const std::optional<std::string>& ink);
// "images/" and the file name; nothing when the ornament has no file.
std::optional<std::string> epub_ornament_href(std::string_view identifier, const std::optional<std::string>& ink);
std::vector<EpubPictureFile> collect_epub_ornament_files(const model::Book& book, const model::StyleProfile& style);

// The tinted ornaments of the active profile, then those that the effective profiles of designed
// chapters add (each distinct profile once, ordered by chapter id, box-set books included); the
// first picture of a name wins.
std::vector<EpubPictureFile> chapter_design_ornament_images(const model::Book& book,
                                                           const model::StyleProfile& active);

// The chapters of a section list that an EPUB target includes, volumes walked.
std::vector<const model::Chapter*> collect_target_sections(const std::vector<model::Section>& sections,
                                                           std::string_view target);
// The first asset of that id, read from the project's assets folder through the guarded resolver.
std::optional<std::string> read_asset_bytes(const std::vector<model::ImageAsset>& assets,
                                            const std::filesystem::path& project, std::string_view asset_id);
// ASCII letters and digits kept, every other character one "-".
std::string ascii_slug(std::string_view text);

// One composed opener decoration: the background, art and opacity it was made for, its file under
// "images/" and its pixel size.
struct OpenerImage {
  std::string background_asset_id;                 // empty when the decoration has no background
  std::string file_name;                           // under "images/"
  std::optional<std::string> header_image_asset_id;
  std::uint32_t opacity_milli = 0;                 // the background's opacity in thousandths
  std::uint32_t width_px = 0;                      // 0 when missing
  std::uint32_t height_px = 0;
  std::string png;
};
std::vector<OpenerImage> build_opener_images(const model::Book& book, const model::StyleProfile& style,
                                             const std::filesystem::path& project,
                                             const std::vector<model::ImageAsset>& assets,
                                             std::string_view target, ReworkedPictures* cache = nullptr);

// "social-media-" and 16 hexadecimal digits of SipHash-1-3 (keys 0) over id, 0xFF, variant, 0xFF.
std::string social_media_asset_id(std::string_view asset_id, std::string_view variant);
std::vector<const model::SocialPostBlock*> collect_social_post_blocks(const model::Section& section);
struct SocialPostPictures {
  std::vector<model::ImageAsset> assets;
  std::vector<EpubPictureFile> files;
};
SocialPostPictures build_social_post_images(const model::Book& book, const std::filesystem::path& project,
                                            const std::vector<model::ImageAsset>& assets,
                                            ReworkedPictures* cache = nullptr);

}  // namespace sorvel::domain
