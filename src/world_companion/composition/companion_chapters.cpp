/*
 * Builds a chapter from a bible section as a JSON object, reads it back as a typed section, and
 * later clears out generated pictures that nothing in the book names. Composing grows the shared
 * CompositionContext, so a picture added for one section is found again by the next. Pruning
 * shrinks that state and has to come last, once the book holds its final sections and the
 * context's assets. The remaining functions only read a section's id, title or picture.
 */
#include "src/world_companion/composition/companion_chapters.hpp"

#include <algorithm>
#include <set>
#include <variant>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/hash/sha256.hpp"
#include "model/story/utf.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::companion {
namespace {

namespace j = sorvel::json;

j::Value text(std::string_view s) { return j::Value(std::string(s)); }

// The body's paragraphs: trimmed of Unicode white space at both ends (the white space that makes
// a body blank), split at "\n\n", empty pieces skipped; a piece is kept as it is (a third line
// feed starts the next piece).
std::vector<std::string> body_paragraphs(std::string_view body) {
  body = model::utf::trim(body);
  if (body.empty()) return {};
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (true) {
    // Four line feeds between A and B split at 1 and again at 3: the piece between them is empty
    // and skipped, and B starts at 5. A single line feed stays inside its piece.
    const auto split = body.find("\n\n", at);
    std::string_view piece = body.substr(at, split == std::string_view::npos ? body.size() - at : split - at);
    if (!piece.empty()) pieces.emplace_back(piece);
    if (split == std::string_view::npos) break;
    at = split + 2;
  }
  return pieces;
}

// Either match counts as taken, because a new picture needs both an unused id and an unused file
// name.
bool asset_named(const std::vector<model::ImageAsset>& assets, std::string_view id,
                 std::string_view filename) {
  for (const auto& a : assets) {
    if (a.id == id || a.filename == filename) return true;
  }
  return false;
}

// The picture asset of the chapter: a PNG of the book with the same bytes, else a new one.
model::ImageAsset picture_asset(const model::BibleIllustration& picture, const std::string& bytes,
                                std::string_view record_id, CompositionContext& context) {
  // Reuse goes by the bytes, not by id or name. The asset found is returned as the book has it,
  // with its own alt text, and is not added to managed_assets, so a picture the author supplied
  // does not become one that pruning may drop.
  for (const auto& a : context.assets) {
    if (a.mime_type != "image/png") continue;
    auto file = context.pictures.find(a.filename);
    if (file != context.pictures.end() && model::sha256_hex(file->second) == picture.sha256) return a;
  }
  std::string candidate = model::companion_chapter_id(record_id, picture.sha256);
  // The known pictures are checked too, since a file can be there without an asset naming it. A
  // taken candidate is exchanged for a random one until both lookups are free.
  while (asset_named(context.assets, candidate, candidate + ".png") ||
         context.pictures.contains(candidate + ".png")) {
    candidate = "wc-" + persistence::new_uuid_v4();
  }
  model::ImageAsset asset;
  asset.id = candidate;
  asset.filename = candidate + ".png";
  asset.mime_type = "image/png";
  asset.width_px = picture.width;
  asset.height_px = picture.height;
  asset.alt_text = picture.alt;
  // The four containers change together: pictures and assets let a later section with the same PNG
  // reuse this one, new_pictures hands the bytes on for writing, and managed_assets marks the
  // picture as generated.
  context.pictures[asset.filename] = bytes;
  context.new_pictures[asset.filename] = bytes;
  context.managed_assets.push_back({asset, picture.sha256});
  context.assets.push_back(asset);
  return asset;
}

// Gathers string values at any depth but not object keys. Matching is later done on whole strings,
// so an id inside a longer text does not count.
void collect_strings(const j::Value& value, std::set<std::string>& out) {
  if (value.is_string()) {
    out.insert(value.as_string());
  } else if (value.is_array()) {
    for (const j::Value& element : value.as_array()) collect_strings(element, out);
  } else if (value.is_object()) {
    for (const auto& member : value.as_object()) collect_strings(member.second, out);
  }
}

}  // namespace

const std::string& section_id(const model::Section& section) {
  // The explicit reference return type avoids a copy; the result is valid only as long as the
  // section itself.
  return std::visit([](const auto& s) -> const std::string& { return s.id; }, section);
}

Result<ComposedChapter> compose_companion_chapter(const model::SeriesBibleSection& section,
                                                  std::string_view record_id, CompositionContext& context) {
  // The paragraph and image ids are built on this one, and a rebuilt chapter is put back under the
  // id its record entry already holds, so it must depend on nothing but the record and the
  // section.
  const std::string chapter_id = model::companion_chapter_id(record_id, section.id);
  j::Array nodes;
  for (std::string& piece : body_paragraphs(section.body)) {
    j::Object run;
    run.insert_or_assign("text", j::Value(std::move(piece)));
    j::Object paragraph;
    paragraph.insert_or_assign("kind", text("paragraph"));
    // The count is read before the node is added, so three paragraphs end in -p0, -p1 and -p2.
    paragraph.insert_or_assign("id", j::Value(chapter_id + "-p" + std::to_string(nodes.size())));
    paragraph.insert_or_assign("runs", j::Value(j::Array{j::Value(std::move(run))}));
    nodes.emplace_back(std::move(paragraph));
  }
  std::vector<model::CompanionAsset> assets;
  if (section.illustration) {
    const model::BibleIllustration& picture = *section.illustration;
    auto bytes = exporting::base64_decode(picture.png_base64);
    if (!bytes) return make_error(std::string(kPictureDamaged));
    // Both checks come before picture_asset, so a damaged or altered picture adds nothing to the
    // context.
    if (model::sha256_hex(*bytes) != picture.sha256) return make_error(std::string(kPictureChanged));
    model::ImageAsset asset = picture_asset(picture, *bytes, record_id, context);
    j::Object image;
    image.insert_or_assign("kind", text("image"));
    image.insert_or_assign("id", j::Value(chapter_id + "-image"));
    image.insert_or_assign("assetId", j::Value(asset.id));
    image.insert_or_assign("altText", j::Value(picture.alt));
    image.insert_or_assign("widthPct", j::Value(100));
    image.insert_or_assign("align", text("center"));
    nodes.emplace_back(std::move(image));
    assets.push_back({std::move(asset), picture.sha256});
  }
  j::Object chapter;
  chapter.insert_or_assign("kind", text("chapter"));
  chapter.insert_or_assign("id", j::Value(chapter_id));
  chapter.insert_or_assign("title", j::Value(section.title));
  chapter.insert_or_assign("numbered", j::Value(false));
  chapter.insert_or_assign("nodes", j::Value(std::move(nodes)));
  auto read = j::read_record<model::Section>(j::Value(std::move(chapter)));
  if (!read) return make_error("Could not compose the companion chapter: " + read.error());
  return ComposedChapter{std::move(*read), std::move(assets)};
}

std::map<std::string, std::string> companion_after_images(const model::SeriesBibleSection* section,
                                                          const model::Section* chapter) {
  std::map<std::string, std::string> images;
  if (!section || !chapter || !section->illustration) return images;
  const auto* generated = std::get_if<model::Chapter>(chapter);
  if (!generated) return images;
  // The data comes from the section and not from the context, so it also works for a chapter
  // composed on a throwaway copy of the context.
  for (const model::ContentNode& node : generated->nodes) {
    if (const auto* image = std::get_if<model::ImageNode>(&node)) {
      images[image->asset_id] = "data:image/png;base64," + section->illustration->png_base64;
    }
  }
  return images;
}

std::string section_title_text(const model::Section& section) {
  return std::visit(
      [](const auto& s) -> std::string {
        using S = std::decay_t<decltype(s)>;
        // Front and back matter hold an optional title and the other kinds a plain string, so the
        // choice must be made at compile time for both branches to build.
        if constexpr (std::is_same_v<S, model::FrontMatterBlock> ||
                      std::is_same_v<S, model::BackMatterBlock>) {
          return s.title ? *s.title : std::string();
        } else {
          return s.title;
        }
      },
      section);
}

void prune_companion_pictures(model::Book& book, CompositionContext& context) {
  j::Value written = model::write_book_value(book);
  // The asset list and the companion record name the generated pictures themselves. Left in, they
  // would make every one of those look used and nothing would be dropped.
  written.as_object().erase("assets");
  if (j::Value* metadata = written.as_object().find("metadata"); metadata && metadata->is_object()) {
    metadata->as_object().erase("worldCompanion");
  }
  std::set<std::string> named;
  collect_strings(written, named);
  std::vector<model::ImageAsset> kept;
  for (model::ImageAsset& asset : book.assets) {
    bool drop = false;
    if (!named.contains(asset.id) && !named.contains(asset.filename)) {
      auto file = context.pictures.find(asset.filename);
      for (const auto& managed : context.managed_assets) {
        // An asset is dropped only if its fields equal the recorded ones and its bytes still have
        // the recorded hash. A changed alt text, an exchanged file or unknown bytes keep it in the
        // book.
        if (managed.asset == asset && file != context.pictures.end() &&
            model::sha256_hex(file->second) == managed.sha256) {
          drop = true;
          break;
        }
      }
    }
    if (!drop) kept.push_back(std::move(asset));
  }
  book.assets = std::move(kept);
  // Both clean-ups compare with book.assets, so they must follow its reassignment above.
  std::erase_if(context.managed_assets, [&](const model::CompanionAsset& managed) {
    return std::none_of(book.assets.begin(), book.assets.end(),
                        [&](const model::ImageAsset& a) { return a.id == managed.asset.id; });
  });
  std::erase_if(context.new_pictures, [&](const auto& file) {
    return std::none_of(book.assets.begin(), book.assets.end(),
                        [&](const model::ImageAsset& a) { return a.filename == file.first; });
  });
}

}  // namespace sorvel::companion
