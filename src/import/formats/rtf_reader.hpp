// A small, forgiving RTF reader: paragraphs with their heading level (styles 1 to 3), the bold
// and italic in force at their first visible character and their runs of bold, italic,
// underline and size, page breaks, and PNG or JPEG pictures. Tables, fields' instructions and every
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
  std::uint8_t level = 0;   // 1 to 3 when `heading`
  bool page_break = false;  // a "\page" (or a paragraph's "\pagebb" before it), with no text
  bool bold = false;
  bool italic = false;
  // Its first line set in ("\\fi"): how our copy tells a paragraph from a story block's line.
  bool first_line_indented = false;
  // Set in on the left ("\\li"): how our copy writes a verse's or a quotation's lines.
  bool left_indented = false;
  // Opens with "\\bullet" in a copy read back exactly: the mark our copy sets before a list's item,
  // where a bullet typed in a paragraph is written as its character.
  bool bullet_word = false;
  // The text in runs of its own bold, italic, underline and size (as `RtfSizes` measures it).
  std::vector<model::TextRun> runs;
};

// What a run's own size is measured against.
struct RtfSizes {
  enum class Base : std::uint8_t {
    most_of_paragraph,  // a manuscript: its word processor set the body size everywhere
    own_group,          // the folder's own copy: a sized run is a group of its own ("{\fs15 …}"), any size
    body,               // a copy saved again elsewhere: every size but its body size `body`
  } base = Base::most_of_paragraph;
  std::int32_t body = 24;  // half-points
  // A copy read back exactly: blanks at a paragraph's ends kept, "\line" a line feed in it, "\tab"
  // a tab, and an empty paragraph a block of its own (blanks before a "\pard" are between
  // paragraphs).
  bool exact = false;
};

std::vector<RtfBlock> read_rtf_blocks(std::string_view rtf, RtfSizes sizes = {});

// The size most of the document's paragraph text is set in, in half-points (RTF's 24 when none
// is set). A first paragraph that reads as `title` is the document's title, not its body.
std::int32_t rtf_body_size(std::string_view rtf, std::string_view title = {});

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
