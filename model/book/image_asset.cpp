// Field table of the book image record.
#include "model/book/image_asset.hpp"

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "model/book/book_readers.hpp"
#include "model/book/key_tables.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ImageAsset, "ImageAsset", j::RecordOptions{}, j::field<&ImageAsset::id>("id"),
                         j::field<&ImageAsset::filename>("filename"),
                         j::field<&ImageAsset::mime_type>("mimeType"),
                         j::field<&ImageAsset::alt_text>("altText"),
                         j::field<&ImageAsset::width_px>("widthPx"),
                         j::field<&ImageAsset::height_px>("heightPx"));

// Every list of images read from text goes through the image reader (the book's and the shelf's
// `assets`, a companion's `asset` take it over in their own descriptions).
SORVEL_JSON_NAMED_TEXT_READER(j::type_ops_v<ImageAsset>, ImageAsset, read_image_asset)

Result<ImageAsset> read_image_asset_from_value_2(const j::Value& value) {
  return j::read_value<ImageAsset>(value);
}

const ImageAsset* find_asset_by_id(const std::vector<ImageAsset>& assets, std::string_view id) {
  for (const auto& asset : assets) {
    if (asset.id == id) return &asset;
  }
  return nullptr;
}

// Key tables: each key's field number, or the field count for a key that names none, which
// every reader of the record skips with its value.
SORVEL_JSON_SKIPPING_KEY_TABLE(ImageAsset, image_asset_field_from_key);

}  // namespace sorvel::model

