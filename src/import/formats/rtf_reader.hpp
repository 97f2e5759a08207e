// A small, forgiving RTF reader: paragraphs with their heading level (styles 1 to 3), the bold
// and italic in force at their first visible character and their runs of bold, italic,
// underline and size, and PNG or JPEG pictures. Tables, fields' instructions and every
// ignorable group are passed over; unknown control words are ignored. It never fails: text that
// is not RTF yields whatever paragraphs it holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/book/image_asset.hpp"
#include "model/story/story.hpp"

namespace sorvel::importers {

struct RtfPicture {
  std::string bytes;
  std::string media_type;  // "image/png" or "image/jpeg"
  std::string extension;   // "png" or "jpg"
};

// A picture group that holds no PNG or JPEG the reader can use (metafiles, raw binary data).
struct RtfUnreadablePicture {};

using RtfPictureField = std::variant<std::monostate, RtfUnreadablePicture, RtfPicture>;

struct RtfBlock {
  std::string text;  // trimmed; empty for a picture block
  RtfPictureField picture;
  bool heading = false;
  std::uint8_t level = 0;  // 1 to 3 when `heading`
  bool bold = false;
  bool italic = false;
  // The text in runs of its own bold, italic, underline and size (one that differs from the one
  // `RtfSizes` names).
  std::vector<model::TextRun> runs;
};

// What a run's own size is measured against: the size most of its paragraph has (a word
// processor's document sets its body size everywhere), or RTF's default 12 pt (a copy whose
// writer sizes only the runs that have a size).
enum class RtfSizes : std::uint8_t { against_most, against_default };

std::vector<RtfBlock> read_rtf_blocks(std::string_view rtf, RtfSizes sizes = RtfSizes::against_most);

// The pictures one import keeps: written into `folder` (none means none can be kept), with
// the count of those that could not be.
struct ImportedPictures {
  std::vector<model::ImageAsset> assets;
  std::optional<std::filesystem::path> folder;
  std::uint32_t skipped = 0;
};

// Writes a block's picture into the folder and answers the image node that shows it; nothing
// for a block without a picture, and nothing (counted as skipped) for one that cannot be kept.
std::optional<model::ContentNode> save_rtf_picture(ImportedPictures& pictures,
                                                   const RtfPictureField& picture);

}  // namespace sorvel::importers
