/*
 * Works out which pictures the chapters of a book use and whether they differ between a saved and
 * an incoming version. build_illustration_table gathers asset ids from the chapters' JSON, finds
 * their records and hashes their files. The finished table is then only read: chapter_pictures
 * walks one chapter's blocks and makes both the rows to show and the id-free values to compare.
 * review_chapter_image_pair does this for two chapters, and review_chapter_images repeats it for
 * the rows of a review. Each side needs its own table, built beforehand, because entries are found
 * by the asset ids used in that side's blocks.
 */
#include "src/import/reimport/illustration_table.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/domain/layout/pictures/raster/lanczos.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/import/reimport/chapter_review.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::importers {
namespace {

namespace p = sorvel::persistence;

// "AssetId" itself counts: any key of at least seven characters ending in it.
bool is_reference_key(const std::string& key) { return key == "assetId" || key.ends_with("AssetId"); }

// Both sets are filled in one walk and only ever added to, so repeated ids collapse. Every id in
// `plain` is in `all` too: {"assetId": "a", "coverAssetId": "b"} gives all = {a, b} and plain =
// {a}. The difference matters when an id has no record, where build_illustration_table treats the
// two kinds differently.
void gather_asset_references(const json::Value& value, std::set<std::string>& all,
                             std::set<std::string>& plain) {
  if (value.is_array()) {
    for (const auto& item : value.as_array()) gather_asset_references(item, all, plain);
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [key, member] : value.as_object()) {
    // A reference key never leads further in, whatever its value is; any text is an id, an
    // empty one too.
    if (is_reference_key(key)) {
      if (!member.is_string()) continue;
      all.insert(member.as_string());
      if (key == "assetId") plain.insert(member.as_string());
      continue;
    }
    gather_asset_references(member, all, plain);
  }
}

bool bad_file_name(const std::string& name) {
  return name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos;
}

// A PNG fitted to 256 × 256 with its aspect kept, as a data URL; nothing for anything that does
// not decode within 16000 pixels a side and 64 MiB of pixels and of decoder memory.
std::optional<std::string> preview_data_url(const std::string& bytes) {
  constexpr std::uint64_t kMemory = 64ull * 1024 * 1024;
  // Four bytes per RGBA pixel make the pixel limit 16,777,216, which a 4096 × 4096 picture just
  // meets. The encoded length itself is left unlimited.
  constexpr domain::RasterLimits kPreviewLimits{.max_side = 16000,
                                                .max_pixels = kMemory / 4,
                                                .max_bytes = UINT64_MAX,
                                                .max_memory = kMemory};
  auto picture = domain::decode_raster_rgba(bytes, kPreviewLimits);
  if (!picture || picture->width == 0 || picture->height == 0) return std::nullopt;
  // The smaller ratio wins so that both sides fit: 1024 × 512 gives min(0.25, 0.5) = 0.25 and so
  // 256 × 128. Small pictures are enlarged by the same rule, 100 × 50 also becoming 256 × 128.
  const double scale = std::min(256.0 / picture->width, 256.0 / picture->height);
  // The floor of 1 keeps very thin pictures from losing a side: 10000 × 10 scales by 0.0256, and
  // the short side would otherwise round from 0.256 to 0.
  const auto side = [&](std::uint32_t length) {
    return static_cast<std::uint32_t>(std::max(1.0, std::round(length * scale)));
  };
  auto png =
      domain::encode_png(domain::resize_lanczos3(*picture, side(picture->width), side(picture->height)));
  if (!png) return std::nullopt;
  return "data:image/png;base64," + exporting::base64_encode(*png);
}

// Rebuilds the value without "id" members at any depth but leaves references as they are.
// substitute_asset_references uses it below a reference key whose value is not a text, where no
// lookup may happen.
json::Value without_ids(const json::Value& value) {
  if (value.is_array()) {
    json::Array out;
    for (const auto& item : value.as_array()) out.push_back(without_ids(item));
    return out;
  }
  if (!value.is_object()) return value;
  json::Object out;
  for (const auto& [key, member] : value.as_object())
    if (key != "id") out.insert_or_assign(key, without_ids(member));
  return out;
}

// The pointer leads into `block` and is valid only while that object lives unchanged. A member of
// another type counts as absent.
const json::Value* text_member(const json::Object& block, std::string_view key) {
  const auto* member = block.find(key);
  return member && member->is_string() ? member : nullptr;
}

// One picture use of `block`, the block at `position` of its chapter.
ImageReviewItem image_review_item(std::uint64_t position, const json::Object& block,
                                  const IllustrationEntry& entry) {
  ImageReviewItem item;
  item.block = position;
  item.filename = entry.filename;
  const auto* alt = text_member(block, "altText");
  // The block's own text wins even when it is empty; the record's text is used only if the block
  // has no "altText" string.
  item.alt_text = alt ? std::optional<std::string>(alt->as_string()) : entry.alt_text;
  if (const auto* caption = text_member(block, "caption")) item.caption = caption->as_string();
  item.missing = !entry.sha256;
  if (const auto* kind = text_member(block, "kind"); kind && kind->as_string() == "image") {
    const auto* pct = block.find("widthPct");
    // An image block without a numeric width is shown as 100 percent; blocks of another kind keep
    // no width at all.
    item.width_percent = pct && pct->is_number() ? pct->as_double() : 100.0;
  }
  // Only the block's outermost "id" and "assetId" are left out here; nested members are copied as
  // they stand. "picture" is set after the copy, so it replaces a block member of the same name.
  json::Object settings;
  for (const auto& [key, member] : block)
    if (key != "id" && key != "assetId") settings.insert_or_assign(key, member);
  json::Value picture = entry.value;
  // The digest is taken out of a copy, as the table's entry must keep it for comparison. For an
  // unresolved reference there is no such member and the erase changes nothing.
  if (picture.is_object()) picture.as_object().erase("sha256");
  settings.insert_or_assign("picture", std::move(picture));
  item.settings = json::Value(std::move(settings));
  item.preview_data_url = entry.preview_data_url;
  return item;
}

struct ChapterPictures {
  std::vector<ImageReviewItem> items;
  std::vector<json::Value> comparison;
};

// A null chapter gives two empty lists, which is how a chapter present on one side only is
// compared.
Result<ChapterPictures> chapter_pictures(const model::Chapter* chapter, const IllustrationTable& table) {
  ChapterPictures pictures;
  if (chapter == nullptr) return pictures;
  std::uint64_t position = 0;
  for (const auto& node : chapter->nodes) {
    // Blocks without pictures are counted too, so a picture in the third block gets position 3.
    // The position is part of the compared value: a paragraph added above moves it to 4 and makes
    // the pictures count as changed.
    ++position;
    auto written = written_block_form(node);
    if (!written) return std::move(written).take_error();
    const json::Value& block = *written;
    const std::set<std::string> all = collect_asset_references(block);
    if (all.empty()) continue;
    // The ids come from a set, so a block using one picture twice yields one row, and its rows
    // stand in byte order of the ids, not in reading order. Ids the table does not hold give no
    // row.
    for (const auto& id : all)
      if (auto found = table.find(id); found != table.end() && block.is_object())
        pictures.items.push_back(image_review_item(position, block.as_object(), found->second));
    // The whole block goes in, not just its picture, so a changed caption or any other member
    // except an "id" makes a difference. This happens even if no id of the block was found in the
    // table.
    pictures.comparison.push_back(
        json::Object{{"block", json::Value(position)}, {"image", substitute_asset_references(block, table)}});
  }
  return pictures;
}

}  // namespace

json::Value substitute_asset_references(const json::Value& value, const IllustrationTable& table) {
  if (value.is_array()) {
    json::Array out;
    for (const auto& item : value.as_array()) out.push_back(substitute_asset_references(item, table));
    return out;
  }
  if (!value.is_object()) return value;
  json::Object out;
  for (const auto& [key, member] : value.as_object()) {
    if (key == "id") continue;
    if (is_reference_key(key)) {
      // A text is a reference; any other value is no reference and is not searched for one,
      // though its "id" members still go.
      if (!member.is_string()) {
        out.insert_or_assign(key, without_ids(member));
        continue;
      }
      auto found = table.find(member.as_string());
      // The id gives way to the picture's record and file digest. Two books may therefore use
      // different ids for one picture and still compare equal, while a replaced file under the
      // same id does not. An id outside the table stays as text, and the inserted value is not
      // searched again.
      out.insert_or_assign(key, found != table.end() ? found->second.value : member);
      continue;
    }
    out.insert_or_assign(key, substitute_asset_references(member, table));
  }
  return out;
}

std::set<std::string> collect_asset_references(const json::Value& value) {
  std::set<std::string> all, plain;
  gather_asset_references(value, all, plain);
  return all;
}

std::set<std::string> collect_plain_asset_references(const json::Value& value) {
  std::set<std::string> all, plain;
  gather_asset_references(value, all, plain);
  return plain;
}

Result<IllustrationTable> build_illustration_table(const model::Book& book, const std::filesystem::path& root,
                                                   const std::string& assets_dir,
                                                   IllustrationOptions options) {
  std::set<std::string> all, plain;
  // Chapters are searched in their written JSON form, so references are found by key at any depth
  // without knowing the block types.
  for (const auto& chapter : top_level_chapters(book)) {
    json::Array nodes;
    nodes.reserve(chapter.nodes.size());
    for (const model::ContentNode& node : chapter.nodes) nodes.push_back(model::write_content_node(node));
    const json::Value blocks(std::move(nodes));
    all.merge(collect_asset_references(blocks));
    plain.merge(collect_plain_asset_references(blocks));
  }
  // Trailing slashes go because one is added when the path is put together: "assets//" and
  // "map.png" give "assets/map.png".
  std::string folder = assets_dir;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  IllustrationTable table;
  for (const auto& id : all) {
    auto same = [&](const model::ImageAsset& asset) { return asset.id == id; };
    const auto count = std::count_if(book.assets.begin(), book.assets.end(), same);
    // Only ids the chapters use are checked; a duplicate record nobody refers to does not stop the
    // build.
    if (count > 1)
      return make_error("An illustration has duplicate asset identities. Repair it before reimporting.");
    if (count == 0) {
      // An id known only from a longer key such as "coverAssetId" is passed over without a record,
      // whatever the options say. Only a plain "assetId" can fail here or be kept as unresolved.
      if (!plain.contains(id)) continue;
      if (!options.unresolved_allowed) return make_error("An incoming illustration has no image record.");
      // This entry has no digest, so it is shown as missing. Its value carries the id, so two
      // unresolved references compare equal only when their ids are the same.
      table[id].value = json::Object{{"unresolvedAsset", json::Value(id)}};
      continue;
    }
    const auto& asset = *std::find_if(book.assets.begin(), book.assets.end(), same);
    // The name must be one plain path component, since it is joined to the folder below;
    // "../map.png" is refused for its slash.
    if (bad_file_name(asset.filename))
      return make_error("The illustration has an invalid filename: " + asset.filename);
    // A folder or a link standing where the picture should be is refused as the project's own
    // path guard words it.
    auto path =
        p::to_result(p::resolve_project_child_path(root, folder + "/" + asset.filename, p::ChildKind::File));
    if (!path) return std::move(path).take_error();
    // The digest is taken block by block, so a picture of any size is compared; only a preview
    // reads the file whole, and a picture too large for that just has none.
    auto digest = p::content_hash_of_file_if_present(*path);
    // The result has three states: an error always ends the build, an absent file ends it only if
    // unresolved pictures are not allowed, and a digest goes into the entry.
    if (!digest) return make_error("Could not read illustration " + asset.filename + ": " + digest.error());
    if (!*digest && !options.unresolved_allowed)
      return make_error("Could not read illustration " + asset.filename + ": " + p::os_error_text(ENOENT));
    IllustrationEntry entry;
    entry.filename = asset.filename;
    entry.alt_text = asset.alt_text;
    if (*digest) {
      entry.sha256 = std::move(**digest);
      if (options.previews) {
        auto bytes = p::read_file_if_present(*path, p::FileKind::Asset, p::Links::Refuse);
        // A failed read or an undecodable picture only leaves the preview empty; the entry and its
        // digest stay usable.
        if (bytes && *bytes) entry.preview_data_url = preview_data_url(**bytes);
      }
    }
    // Without id and filename, renaming a file or giving its record a new id does not count as a
    // change. "sha256" is written for a missing file too, so entries built from a record have the
    // same shape.
    entry.value = json::to_value(asset);
    entry.value.as_object().erase("id");
    entry.value.as_object().erase("filename");
    entry.value.as_object().insert_or_assign("sha256", json::to_value(entry.sha256));
    table[id] = std::move(entry);
  }
  return table;
}

// Missing files and unresolved references still contribute their ids, so the digest changes when
// one is added. A changed alternative text in a record does not affect it.
std::string illustration_revision(const IllustrationTable& table) {
  json::Object digests;
  for (const auto& [id, entry] : table) digests.insert_or_assign(id, json::to_value(entry.sha256));
  return p::content_hash_hex(json::write_compact(json::Value(std::move(digests))));
}

namespace j = sorvel::json;

// Every key is written, an absent value as null.
SORVEL_JSON_RECORD_TABLE(ImageReviewItem, "ImageReviewItem", j::RecordOptions{},
                         j::field<&ImageReviewItem::block>("block"),
                         j::field<&ImageReviewItem::filename>("filename", j::optional, j::null_when_absent),
                         j::field<&ImageReviewItem::alt_text>("altText", j::optional, j::null_when_absent),
                         j::field<&ImageReviewItem::caption>("caption", j::optional, j::null_when_absent),
                         j::field<&ImageReviewItem::missing>("missing"),
                         j::field<&ImageReviewItem::width_percent>("widthPercent", j::optional,
                                                                   j::null_when_absent),
                         j::field<&ImageReviewItem::settings>("settings"),
                         j::field<&ImageReviewItem::preview_data_url>("previewDataUrl", j::optional,
                                                                      j::null_when_absent));

SORVEL_JSON_RECORD_TABLE(ChapterImageReview, "ChapterImageReview", j::RecordOptions{},
                         j::field<&ChapterImageReview::changed>("changed"),
                         j::field<&ChapterImageReview::existing>("existing"),
                         j::field<&ChapterImageReview::incoming>("incoming"));

std::string write_image_review_item(const ImageReviewItem& item) { return json::write_compact(item); }

std::string write_chapter_image_review(const ChapterImageReview& review) { return json::write_compact(review); }

Result<std::optional<ChapterImageReview>> review_chapter_image_pair(const model::Chapter* saved,
                                                                    const model::Chapter* incoming,
                                                                    const IllustrationTable& saved_table,
                                                                    const IllustrationTable& incoming_table) {
  auto existing = chapter_pictures(saved, saved_table);
  if (!existing) return std::move(existing).take_error();
  auto arriving = chapter_pictures(incoming, incoming_table);
  if (!arriving) return std::move(arriving).take_error();
  // Rows decide this, not the comparison lists: chapters whose references are all outside their
  // tables give nothing, although they have values to compare.
  if (existing->items.empty() && arriving->items.empty()) return std::optional<ChapterImageReview>();
  ChapterImageReview images;
  images.changed = existing->comparison != arriving->comparison;
  images.existing = std::move(existing->items);
  images.incoming = std::move(arriving->items);
  return std::optional<ChapterImageReview>(std::move(images));
}

Result<void> review_chapter_images(std::vector<ReimportChapterReview>& rows, const model::Book& saved,
                                   const std::vector<model::Chapter>& incoming,
                                   const IllustrationTable& saved_table,
                                   const IllustrationTable& incoming_table) {
  // The list is kept for the whole loop because `existing` points into it.
  const std::vector<model::Chapter> chapters = top_level_chapters(saved);
  for (ReimportChapterReview& row : rows) {
    const model::Chapter* existing = nullptr;
    if (row.matched_section_id)
      for (const model::Chapter& chapter : chapters)
        if (chapter.id == *row.matched_section_id) {
          existing = &chapter;
          break;
        }
    // An index past the end is treated as no incoming chapter instead of being read.
    const model::Chapter* arriving =
        row.incoming_index < incoming.size() ? &incoming[row.incoming_index] : nullptr;
    auto images = review_chapter_image_pair(existing, arriving, saved_table, incoming_table);
    // An error ends the loop with the earlier rows already updated, so a caller should not use the
    // rows after a failure.
    if (!images) return std::move(images).take_error();
    if (!*images) continue;
    // A picture change can set the flag but never clears one that was already set for another
    // reason.
    row.changed = row.changed || (*images)->changed;
    row.images = std::move(**images);
  }
  return {};
}

}  // namespace sorvel::importers
