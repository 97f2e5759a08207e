/*
 * Turns a companion request into staged file changes and, after the author's review, writes them.
 * The two stages share a PreparedCompanion, whose expected map holds the content hash, or the
 * absence, of each path the preparation looked at, keyed by its path relative to the owner folder.
 * The storage lock is released between the stages, so the commit trusts none of the earlier
 * findings: it reads the World again through the same check and compares every expected path
 * before the transaction starts. Both the book loaded for a rebuild and the composed one must pass
 * the picture check, because asset file names become paths.
 */
#include "src/world_companion/store/companion_store.hpp"

#include <set>

#include "json/text.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/world_companion/composition/companion_compose.hpp"
#include "src/world_companion/store/companion_files.hpp"

namespace sorvel::companion {

namespace j = sorvel::json;

namespace {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

// Limits the sum of a rebuild's pictures, while kCompanionFileCap has the same value but applies
// to one file. The pictures are held in memory together, and those with a preview a second time as
// base64.
constexpr std::uint64_t kPictureBudget = 256'000'000;

// Turns "assets/" into "assets", and "/" into an empty string, which folder_join then leaves out.
std::string trailing_slashes_removed(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// An empty second part adds no slash, so pictures kept in the project's own root give
// "Book/cover.png" and not "Book//cover.png".
std::string folder_join(const std::string& a, const std::string& b) { return b.empty() ? a : a + "/" + b; }

// Gathers the non-empty strings under a key that is "assetId" or ends in "AssetId". An array
// passes the flag on to its elements, so {"assetId": ["a1", "a2"]} yields both; an object sets it
// afresh for each member, so a "label" inside an object under "assetId" is not taken.
void collect_asset_ids(const j::Value& value, bool under_asset_key, std::set<std::string>& out) {
  if (value.is_string()) {
    if (under_asset_key && !value.as_string().empty()) out.insert(value.as_string());
  } else if (value.is_array()) {
    for (const j::Value& element : value.as_array()) collect_asset_ids(element, under_asset_key, out);
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.as_object()) {
      // The companion record is bookkeeping, not content: an id that appears only there does not
      // require a picture among the book's assets.
      if (key == "worldCompanion") continue;
      collect_asset_ids(member, key == "assetId" || key.ends_with("AssetId"), out);
    }
  }
}

// The World's branch label comes from the branch book that owns it; a canonical World has none.
Result<std::optional<std::string>> world_branch_label(const fs::path& world_file) {
  auto branch = p::load_world_for_write(world_file);
  if (!branch) return std::move(branch).take_error();
  if (branch->has_value()) return exporting::branch_identity_label((*branch)->book);
  return std::optional<std::string>();
}

// Compares the JSON form, so the decision to write a book rests on what would be serialised.
bool books_differ(const model::Book& a, const model::Book& b) { return j::to_value(a) != j::to_value(b); }

}  // namespace

// An absent preparationId is left out, while an absent previousHorizon is written as null, so that
// key is there for the reader either way.
SORVEL_JSON_RECORD_TABLE(CompanionReview, "CompanionReview", j::RecordOptions{},
                         j::field<&CompanionReview::preparation_id>("preparationId", j::optional, j::omit_absent),
                         j::field<&CompanionReview::path>("path"), j::field<&CompanionReview::rebuild>("rebuild"),
                         j::field<&CompanionReview::book>("book"), j::field<&CompanionReview::changes>("changes"),
                         j::field<&CompanionReview::before_images>("beforeImages"),
                         j::field<&CompanionReview::previous_horizon>("previousHorizon", j::optional,
                                                                      j::null_when_absent));

std::string write_companion_review(const CompanionReview& review) { return j::write_compact(review); }

// Reads the file's bytes before and after parsing it and requires both to be equal, which ties the
// returned Bible to the returned hash. With a single read, a write in between could pair one
// state's Bible with another state's hash, and the commit's later comparison would then accept
// content the author never saw.
Result<SourceWorld> check_source_world(const fs::path& world_file, const std::string& world_id,
                                       const std::optional<std::string>& branch_label) {
  auto label = world_branch_label(world_file);
  if (!label) return std::move(label).take_error();
  // Both sides are optional, so a canonical World matches only a request without a branch label.
  if (*label != branch_label) return make_error("The World branch changed. Review the companion again.");
  auto first = read_companion_file(world_file);
  if (!first) return std::move(first).take_error();
  if (!first->has_value()) return make_error("The companion file is missing: " + world_file.string());
  auto world = p::load_world_file(world_file);
  if (!world) return std::move(world).take_error();
  if (!world->has_value()) return make_error("The saved source World is missing.");
  if ((*world)->id != world_id) return make_error("The source World changed. Review the companion again.");
  auto second = read_required_companion_file(world_file);
  if (!second) return std::move(second).take_error();
  if (*second != **first) return make_error("The source World changed. Review the companion again.");
  if (!(*world)->bible) return make_error("Build and save the Bible before making a companion.");
  return SourceWorld{*(*world)->bible, p::content_hash_hex(*second)};
}

// File names are joined directly to the assets folder, so separators, colons and dot names are
// refused, as they could lead elsewhere. Two assets with one name would share a single file and a
// single entry in the expected map, so a repeat is refused as well.
Result<void> check_companion_pictures(const model::Book& book) {
  std::set<std::string> ids, names;
  for (const model::ImageAsset& asset : book.assets) {
    const std::string& name = asset.filename;
    if (model::is_white_space_only(asset.id) || !ids.insert(asset.id).second || name.empty() || name == "." ||
        name == ".." || name.find_first_of("/:\\") != std::string::npos || !names.insert(name).second) {
      return make_error(
          "Companion pictures have invalid or duplicate identities or filenames. Repair the project before "
          "rebuilding.");
    }
  }
  // The test runs one way: an asset that nothing refers to passes, a reference without an asset
  // does not.
  std::set<std::string> referenced;
  collect_asset_ids(model::write_book_value(book), false, referenced);
  for (const std::string& id : referenced) {
    if (!ids.contains(id)) {
      return make_error("The companion references a missing picture: " + id +
                        ". Repair that picture before rebuilding.");
    }
  }
  return {};
}

// The order matters: the World is checked first, an interrupted commit is finished before the
// existing project is read, and hashes are taken before composing. Apart from that recovery, this
// only reads the disk; the changes are collected in the result, and a failure at any step discards
// them.
Result<PreparedCompanion> prepare_companion(const CompanionRequest& request) {
  p::StorageGuard guard = p::storage_lock();
  PreparedCompanion prepared;
  prepared.world_file_given = request.world_file;
  prepared.world_id = request.world_id;
  prepared.destination_given = request.destination;
  prepared.branch_label = request.branch_label;

  const fs::path given_world(request.world_file);
  auto world_parent = p::parent_of(given_world);
  if (!world_parent) return make_error("The source World folder is missing.");
  auto world_folder = p::canonical_path(world_parent->empty() ? fs::path(".") : *world_parent);
  if (!world_folder) return std::move(world_folder).take_error();
  const std::string world_name = p::last_component(given_world);
  if (!j::is_valid_utf8(world_name)) return make_error("Invalid World filename.");
  // The World is resolved under an owner map of its own, so its file name goes through the same
  // path rules as the companion's paths. The resolved path is kept for the commit to read again.
  auto world_file = p::resolve_transaction_path({{"source", *world_folder}}, "source", world_name);
  if (!world_file) return std::move(world_file).take_error();
  prepared.world_file = *world_file;

  auto source = check_source_world(prepared.world_file, request.world_id, request.branch_label);
  if (!source) return std::move(source).take_error();
  prepared.world_hash = source->hash;
  // The hash says nothing about what the author was looking at; this comparison does, and turns
  // down a preview whose Bible has unsaved edits.
  if (j::to_value(source->bible) != j::to_value(request.expected)) {
    return make_error("The saved Bible differs from this preview. Save it and review the companion again.");
  }

  auto destination = resolve_companion_destination(request.destination);
  if (!destination) return std::move(destination).take_error();
  prepared.project = destination->project;
  prepared.owners = destination->owners;
  prepared.marker = destination->marker;
  const std::string& name = destination->name;
  if (auto base = ensure_outside_branch_base(prepared.project); !base) return make_error(base.error());
  // Must come before the project is loaded: an interrupted commit may have replaced the book but
  // not yet the manifest, and hashes taken then would describe a state that recovery is about to
  // change.
  if (auto r = finish_companion_recovery(prepared.project); !r) return make_error(r.error());
  if (auto r = p::ensure_output_outside_pending_recovery(prepared.project); !r) return make_error(r.error());
  // With the World at /s/w/world.json, both /s/w and /s are refused as the project folder.
  if (prepared.project == *world_folder || p::path_within(prepared.world_file, prepared.project)) {
    return make_error("Choose an independent companion project, outside the source World.");
  }

  std::optional<p::LoadedProject> existing;
  model::ProjectManifest manifest;
  std::map<std::string, std::string> pictures;
  std::string assets_dir = "assets";
  if (request.rebuild) {
    auto loaded = p::load_project(prepared.project);
    if (!loaded) return make_error(loaded.error_text());
    existing = std::move(*loaded);
    if (auto r = check_companion_pictures(existing->book); !r) return make_error(r.error());
    manifest = existing->manifest;
    // Hashed so that the commit notices an outside edit to any of the three, even to the styles
    // file, which a rebuild does not write. A missing file is recorded as absent and must then
    // still be absent at the commit.
    for (const std::string& file : {manifest.book_file, manifest.styles_file, std::string("manifest.json")}) {
      const std::string relative = name + "/" + file;
      auto bytes = read_companion_file(prepared.project / file);
      if (!bytes) return std::move(bytes).take_error();
      prepared.expected[relative] =
          bytes->has_value() ? std::optional<std::string>(p::content_hash_hex(**bytes)) : std::nullopt;
    }
    // The expected map is searched by exact text, so the folder has to be spelled here as it is in
    // assets_relative below; a leftover slash would make those look-ups miss.
    assets_dir = trailing_slashes_removed(manifest.assets_dir);
    std::uint64_t total = 0;
    for (const model::ImageAsset& asset : existing->book.assets) {
      const std::string relative = folder_join(folder_join(name, assets_dir), asset.filename);
      auto bytes = read_required_companion_file(prepared.owners.at("companion") / relative);
      if (!bytes) return std::move(bytes).take_error();
      total += bytes->size();
      // Checked after each picture, so reading stops soon after the limit is passed: 200,000,000
      // bytes followed by 60,000,000 make 260,000,000 and fail, while exactly 256,000,000 still
      // passes.
      if (total > kPictureBudget) {
        return make_error(
            "The companion pictures are too large to review together. Reduce their size and try again.");
      }
      prepared.expected[relative] = p::content_hash_hex(*bytes);
      // Pictures of other types are hashed and passed to the composition too, but get no preview.
      // The encoding has to happen here, before the bytes are moved into the map.
      if (asset.mime_type == "image/png" || asset.mime_type == "image/jpeg" ||
          asset.mime_type == "image/webp") {
        prepared.review.before_images[asset.id] =
            "data:" + asset.mime_type + ";base64," + exporting::base64_encode(*bytes);
      }
      pictures[asset.filename] = std::move(*bytes);
    }
  } else {
    auto exists = path_exists(prepared.project);
    if (!exists) return std::move(exists).take_error();
    if (*exists)
      return make_error("That project already exists. Choose its rebuild action or a new companion folder.");
    const model::Book& t = request.template_;
    // The composed book's profiles and active id go into styles.json, so an active id that matches
    // no profile would leave the new project without a style.
    const bool usable =
        std::any_of(t.style_profiles.begin(), t.style_profiles.end(),
                    [&](const auto& profile) { return profile.id == t.active_style_profile_id; });
    if (!usable) return make_error("Choose a usable book style before creating the companion.");
    // Only pictures made by the composition are staged as files, so an asset brought along by the
    // template would have no file behind it.
    if (!t.assets.empty() || t.metadata.world_companion) {
      return make_error("Create the companion from a fresh book template.");
    }
    // The empty entry is the project folder itself and comes first, so that a parent is staged
    // before its children.
    for (const char* folder : {"", "/assets", "/exports", "/cache"}) {
      prepared.folders.push_back({"companion", name + folder, false, true});
    }
    const std::string now = p::current_timestamp();
    // The values are positional and must follow the order of the struct's members. The update time
    // is set once more when the manifest is staged.
    manifest = model::ProjectManifest{"1", p::new_uuid_v4(), t.metadata.title, false,     now,
                                      now, "book.json",      "styles.json",    "assets/", "exports/"};
  }

  // The picture bytes are moved away here; afterwards only the hashes in the expected map tell
  // what was on disk.
  auto composed = companion_compose(request.world_id, request.branch_label, source->bible, request.template_,
                                    existing ? &existing->book : nullptr, std::move(pictures),
                                    request.horizon_heading, request.horizon_line);
  if (!composed) return std::move(composed).take_error();
  // Checked again because the composition can add assets, and their names are about to become
  // paths.
  if (auto r = check_companion_pictures(composed->book); !r) return make_error(r.error());
  if (existing && existing->book.metadata.world_companion) {
    prepared.review.previous_horizon = existing->book.metadata.world_companion->horizon_label;
  }

  const std::string assets_relative = folder_join(name, assets_dir);
  // A new project has its folders staged already, but a rebuild's assets folder may be missing or
  // nested. With "media/pics" the loop tests "Book/media", then "Book/media/pics", and stages the
  // absent ones, parent first.
  if (existing && !composed->new_pictures.empty()) {
    std::string level = name;
    std::vector<std::string> parts;
    for (const auto& part : fs::path(assets_dir)) parts.push_back(part.string());
    for (const std::string& part : parts) {
      if (part.empty()) continue;
      level += "/" + part;
      auto there = path_exists(prepared.owners.at("companion") / level);
      if (!there) return std::move(there).take_error();
      if (!*there) prepared.folders.push_back({"companion", level, false, true});
    }
  }
  // A file that already holds the same bytes is not written again, only recorded so that the
  // commit insists on it. Different bytes stop the whole preparation, since the file may be the
  // author's. An absent file is staged and recorded as absent, so one that appears before the
  // commit is noticed.
  for (const auto& [file, bytes] : composed->new_pictures) {
    const std::string relative = assets_relative + "/" + file;
    auto current = read_companion_file(prepared.owners.at("companion") / relative);
    if (!current) return std::move(current).take_error();
    if (current->has_value()) {
      if (**current != bytes) {
        return make_error("The companion picture conflicts with an existing file: " + file +
                          ". No files were changed.");
      }
      prepared.expected[relative] = p::content_hash_hex(bytes);
      continue;
    }
    prepared.expected[relative] = std::nullopt;
    prepared.files.push_back({"companion", relative, std::nullopt, bytes});
  }
  // Stages the removal of generated pictures that the new record no longer manages. A file goes
  // only if its recorded hash equals the one in the old record, which means its bytes are still
  // those that were generated; a picture the author replaced, or one without an entry in the map,
  // stays.
  if (existing && existing->book.metadata.world_companion) {
    const auto& kept = composed->book.metadata.world_companion->managed_assets;
    for (const model::CompanionAsset& old : existing->book.metadata.world_companion->managed_assets) {
      const bool still = std::any_of(kept.begin(), kept.end(), [&](const model::CompanionAsset& a) {
        return a.asset.id == old.asset.id;
      });
      if (still) continue;
      const std::string relative = assets_relative + "/" + old.asset.filename;
      auto recorded = prepared.expected.find(relative);
      if (recorded == prepared.expected.end() || recorded->second != old.sha256) continue;
      prepared.files.push_back({"companion", relative, old.sha256, std::nullopt});
    }
  }
  // A rebuild that changes nothing stages neither book nor manifest, so the update time does not
  // move.
  if (!existing || books_differ(composed->book, existing->book)) {
    manifest.updated_at = p::current_timestamp();
    // A path never recorded and one recorded as absent both give nullopt, which is the expected
    // state of a file about to be created. In a new project neither the book nor the manifest has
    // an entry.
    auto expected_of = [&](const std::string& relative) -> std::optional<std::string> {
      auto found = prepared.expected.find(relative);
      return found == prepared.expected.end() ? std::nullopt : found->second;
    };
    const std::string book_relative = name + "/" + manifest.book_file;
    const std::string manifest_relative = name + "/manifest.json";
    prepared.files.push_back(
        {"companion", book_relative, expected_of(book_relative), j::write_pretty(composed->book)});
    prepared.files.push_back(
        {"companion", manifest_relative, expected_of(manifest_relative), j::write_pretty(manifest)});
  }
  if (!existing) {
    model::StylesFile styles{composed->book.style_profiles, composed->book.active_style_profile_id};
    prepared.files.push_back({"companion", name + "/styles.json", std::nullopt, j::write_pretty(styles)});
  }
  prepared.review.path = prepared.project.string();
  prepared.review.rebuild = request.rebuild;
  // Moved only at the end, because the picture, book and styles steps above still read the
  // composed book.
  prepared.review.book = std::move(composed->book);
  prepared.review.changes = std::move(composed->changes);
  return prepared;
}

// One lock guard spans the checks and the transaction, so code that takes the same lock cannot
// change a file between its comparison and its replacement.
Result<CompanionReview> commit_companion(const PreparedCompanion& prepared) {
  p::StorageGuard guard = p::storage_lock();
  if (auto r = ensure_outside_branch_base(prepared.project); !r) return make_error(r.error());
  if (auto r = p::read_companion_marker(prepared.project); !r) return make_error(r.error());
  if (auto r = p::ensure_output_outside_pending_recovery(prepared.project); !r) return make_error(r.error());
  auto source = check_source_world(prepared.world_file, prepared.world_id, prepared.branch_label);
  if (!source) return std::move(source).take_error();
  // Identity and branch were checked just above; the hash catches any other edit to the World's
  // file, even one outside the Bible.
  if (source->hash != prepared.world_hash) {
    return make_error("The source World changed after review. Review the companion again.");
  }
  if (prepared.review.rebuild) {
    if (auto state = p::companion_book_state(prepared.project, prepared.review.book); !state) {
      return make_error(state.error_text());
    }
  } else {
    auto exists = path_exists(prepared.project);
    if (!exists) return std::move(exists).take_error();
    if (*exists) return make_error("The companion destination appeared after review. Choose a new folder.");
  }
  // Covers more than the staged files: pictures and styles that stay as they are were part of what
  // the author reviewed, so a change to one of them stops the commit too.
  for (const auto& [relative, hash] : prepared.expected) {
    auto path = p::resolve_transaction_path(prepared.owners, "companion", relative);
    if (!path) return std::move(path).take_error();
    auto bytes = read_companion_file(*path);
    if (!bytes) return std::move(bytes).take_error();
    const std::optional<std::string> now =
        bytes->has_value() ? std::optional<std::string>(p::content_hash_hex(**bytes)) : std::nullopt;
    // Comparing optionals also handles absence: missing then and now passes, while a file that has
    // appeared or vanished fails like one whose bytes changed.
    if (now != hash) {
      return make_error("The companion changed after review: " + relative +
                        ". Review it again before rebuilding.");
    }
  }
  // With nothing staged the transaction is skipped and the review is returned as it stands.
  if (!prepared.files.empty() || !prepared.folders.empty()) {
    // The marker is where the journal goes; without a place for it an interrupted commit could not
    // be recovered, so none is begun.
    if (!prepared.marker) return make_error("Choose a companion project folder.");
    if (auto r =
            p::commit_file_transaction(*prepared.marker, prepared.owners, prepared.files, prepared.folders);
        !r) {
      return make_error(r.error());
    }
  }
  return prepared.review;
}

}  // namespace sorvel::companion
