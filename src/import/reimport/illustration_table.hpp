// The pictures a re-import review looks at: every illustration the chapters of a book use, with
// the digest of its file, and the per-chapter rows that show the author which pictures changed.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"

namespace sorvel::importers {

// Asset ids a JSON value refers to at any depth: "assetId" and keys ending in "AssetId" whose
// value is a text; the plain ones are those of "assetId" alone.
std::set<std::string> collect_asset_references(const json::Value& value);
std::set<std::string> collect_plain_asset_references(const json::Value& value);

struct IllustrationEntry {
  std::optional<std::string> filename;
  std::optional<std::string> sha256;  // none when the file is missing or the reference unresolved
  std::optional<std::string> alt_text;
  std::optional<std::string> preview_data_url;
  json::Value value;  // the record without "id" and "filename", with "sha256"
};
using IllustrationTable = std::map<std::string, IllustrationEntry>;  // ids in byte order

struct IllustrationOptions {
  bool previews = false;
  bool unresolved_allowed = false;  // a plain reference without a record, or a missing file, is kept
};
Result<IllustrationTable> build_illustration_table(const model::Book& book, const std::filesystem::path& root,
                                                   const std::string& assets_dir,
                                                   IllustrationOptions options);

// A block as the review compares it: every "id" removed at every depth and each reference to a
// picture of the table replaced by the picture's comparison value.
json::Value substitute_asset_references(const json::Value& value, const IllustrationTable& table);

// The digest of the table's ids and file digests: previews and names do not count.
std::string illustration_revision(const IllustrationTable& table);

// One use of one picture by one block, as the review shows it; every key is written, an absent
// value as null.
struct ImageReviewItem {
  std::uint64_t block = 0;  // counted from 1
  std::optional<std::string> filename;
  std::optional<std::string> alt_text;
  std::optional<std::string> caption;
  bool missing = false;
  std::optional<double> width_percent;  // image blocks only
  json::Value settings;
  std::optional<std::string> preview_data_url;
  bool operator==(const ImageReviewItem&) const = default;
};
SORVEL_JSON_RECORD(ImageReviewItem);
// {"block", "filename", "altText", "caption", "missing", "widthPercent", "settings",
// "previewDataUrl"}.
std::string write_image_review_item(const ImageReviewItem& item);

// The "images" member of a review row: whether the pictures changed, and the saved and the
// incoming chapter's picture uses.
struct ChapterImageReview {
  bool changed = false;
  std::vector<ImageReviewItem> existing;
  std::vector<ImageReviewItem> incoming;
  bool operator==(const ChapterImageReview&) const = default;
};
SORVEL_JSON_RECORD(ChapterImageReview);
// {"changed", "existing", "incoming"}.
std::string write_chapter_image_review(const ChapterImageReview& review);

// Nothing when neither chapter uses a picture of its table.
Result<std::optional<ChapterImageReview>> review_chapter_image_pair(const model::Chapter* saved,
                                                                    const model::Chapter* incoming,
                                                                    const IllustrationTable& saved_table,
                                                                    const IllustrationTable& incoming_table);

}  // namespace sorvel::importers
