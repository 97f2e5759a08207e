/*
 * Gathers the ids named by print-only fields, then removes those that the rest of the book also
 * names. The second step walks the book's JSON form, so a reference counts wherever it sits,
 * provided its key follows the asset id naming. Ids are trimmed on both sides before they are
 * compared.
 */
#include "src/export/epub/print_only_assets.hpp"

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "src/export/common/pictures/artwork_image_ids.hpp"

namespace sorvel::exporting {
namespace {

// Matches "assetId" and "headerImageAssetId", but not a plural such as "assetIds".
bool names_asset(std::string_view key) { return key == "assetId" || key.ends_with("AssetId"); }

// Every other reference of the book, depth first; the print-only fields are not walked.
void record_references(const json::Value& value, std::set<std::string>& recorded) {
  if (value.is_array()) {
    for (const json::Value& element : value.as_array()) record_references(element, recorded);
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [key, member] : value.as_object()) {
    // Skipped by key at every depth; otherwise each candidate would find its own print field and
    // be struck out.
    if (key == "sprayedEdges" || key == "artworkLayers" || key == "spineImageAssetId" ||
        key == "backCoverImageAssetId")
      continue;
    if (names_asset(key)) {
      if (member.is_string() && !model::utf::is_blank(member.as_string()))
        recorded.emplace(model::utf::trim(member.as_string()));
      continue;
    }
    record_references(member, recorded);
  }
}

}  // namespace

std::set<std::string> print_only_asset_ids(const model::Book& book) {
  std::set<std::string> candidates = collect_artwork_image_asset_ids(book.export_settings);
  const auto& metadata = book.metadata;
  const auto add_trimmed = [&](const std::optional<std::string>& id) {
    if (id && !model::utf::is_blank(*id)) candidates.emplace(model::utf::trim(*id));
  };
  add_trimmed(metadata.back_cover_image_asset_id);
  add_trimmed(metadata.spine_image_asset_id);
  if (metadata.sprayed_edges) add_trimmed(metadata.sprayed_edges->asset_id);
  // Without candidates the book need not be serialised and walked.
  if (candidates.empty()) return candidates;
  std::set<std::string> recorded;
  record_references(model::write_book_value(book), recorded);
  std::erase_if(candidates, [&](const std::string& id) { return recorded.count(id) > 0; });
  return candidates;
}

}  // namespace sorvel::exporting
