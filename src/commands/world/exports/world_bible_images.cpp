/*
 * Reads named picture files from a World's images folder and answers them as data URLs keyed by
 * name. The handler unpacks the arguments and turns the resulting map into a JSON object. In
 * between, read_bible_pictures takes the storage lock, compares the branch label and World id with
 * those sent, then resolves, reads and encodes the names one at a time. The first failure ends the
 * call with an error, so a partial set is never answered.
 */
#include "src/commands/world/exports/world_bible_images.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/assets/map_images.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

constexpr std::string_view kTooMuch = "Select fewer Bible pictures or reduce their image size.";

std::string unsupported(const std::string& name) { return "Unsupported Bible picture: " + name; }

// The data URL of a stored picture: the type its name's extension gives, the file's own bytes.
// A name whose only dot is its first character (".png") is all stem and has no extension.
Result<std::string> picture_data_url(const std::string& name, const std::string& bytes) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return make_error(unsupported(name));
  // An extension without a known picture type gives an empty kind, refused in the same words as a
  // missing extension.
  const std::string kind = p::map_picture_kind(name);
  if (kind.empty()) return make_error(unsupported(name));
  return "data:" + kind + ";base64," + exporting::base64_encode(bytes);
}

// One picture file, opened without following a link and read to at most one byte past the
// limit: the refusal in the author's words.
Result<std::string> read_bible_picture(const fs::path& path, const std::string& name) {
  // The limit is given to the open as well as to the read below, so a file already too large is
  // refused before its bytes are read.
  p::OpenOutcome opened = p::open_for_reading(path, p::Links::Refuse, kBiblePictureLimit);
  switch (opened.problem) {
    case p::OpenProblem::None:
      break;
    case p::OpenProblem::Link:
    case p::OpenProblem::NotRegular:
      return make_error("The Bible picture is not a regular file: " + name);
    case p::OpenProblem::TooLarge:
      return make_error(std::string(kTooMuch));
    case p::OpenProblem::System:
      // Opened, but its metadata could not be read: the system's own words.
      if (opened.metadata_failed) return make_error(p::os_error_text(opened.error));
      return make_error("The Bible picture is missing or unreadable: " + name);
    default:
      return make_error("The Bible picture is missing or unreadable: " + name);
  }
  // An oversized read is recognised by comparing error texts, so the path and file kind passed
  // here must match those passed to too_large_text; otherwise the author would get the general
  // "could not be read" message.
  auto bytes = p::read_open_file(opened.file, path, p::FileKind::Asset, kBiblePictureLimit);
  if (!bytes) {
    // A file that grew past the limit while it was read.
    if (bytes.error() == p::too_large_text(path, p::FileKind::Asset))
      return make_error(std::string(kTooMuch));
    return make_error("The Bible picture could not be read: " + name);
  }
  return bytes;
}

app::Answer world_read_bible_images(app::Call& call) {
  const auto world_file = path_arg(call, "worldFile");
  const auto world_id = call.arg<std::string>("worldId");
  const auto names = call.arg<std::vector<std::string>>("names");
  const auto expected_label = call.optional_arg<std::string>("expectedLabel");
  auto pictures = read_bible_pictures(world_file, world_id, names, expected_label);
  if (!pictures) return std::move(pictures).take_error();
  json::Object answer;
  for (auto& [name, url] : *pictures) answer.insert_or_assign(name, json::Value(std::move(url)));
  return app::json_answer(json::Value(std::move(answer)));
}

}  // namespace

Result<std::map<std::string, std::string>> read_bible_pictures(
    const fs::path& world_file, const std::string& world_id, const std::vector<std::string>& names,
    const std::optional<std::string>& expected_label) {
  auto guard = p::storage_lock();
  auto branch = p::load_world_for_write(world_file);
  if (!branch) return std::move(branch).take_error();
  const std::optional<std::string> label =
      branch->has_value() ? exporting::branch_identity_label((*branch)->book) : std::nullopt;
  // Both sides are optional: two empty ones match, and a label on one side only is a change. A
  // bible prepared outside any branch is therefore refused once the World has a branch label.
  if (label != expected_label) return make_error("The World branch changed while preparing Bible pictures.");
  auto world = p::load_world_file(world_file);
  if (!world) return std::move(world).take_error();
  if (!world->has_value()) return make_error("The source World is missing.");
  // Only the id is compared, so other edits to the World since the bible was prepared do not stop
  // the call.
  if ((*world)->id != world_id) return make_error("The World changed while preparing Bible pictures.");
  const auto parent = p::parent_of(world_file);
  if (!parent || parent->empty()) return make_error("The World folder is missing.");
  auto folder = p::canonical_path(*parent);
  if (!folder) return std::move(folder).take_error();
  // The World file's own folder is the root, and each name is resolved in the images folder below
  // it.
  const p::TransactionOwners owners = {{"world", *folder}};

  std::map<std::string, std::string> answered;
  std::uint64_t total = 0;
  for (const auto& name : names) {
    // A repeated name is skipped before its file is opened, so it does not count twice towards the
    // total.
    if (answered.count(name)) continue;
    // The name is checked before it becomes part of a path.
    if (!p::is_plain_file_name(name) || !p::is_picture_file_name(name)) return make_error(unsupported(name));
    auto path =
        p::resolve_transaction_path(owners, "world", std::string(p::kWorldImagesFolderName) + "/" + name);
    if (!path) return std::move(path).take_error();
    auto bytes = read_bible_picture(*path, name);
    if (!bytes) return std::move(bytes).take_error();
    // The total counts the files' own bytes, not the longer base64 text. Two pictures of
    // 30,000,000 bytes pass at 60,000,000; a third of 5,000,000 makes 65,000,000 and refuses the
    // call, though each is under the single limit. Exactly 64,000,000 still passes.
    total += bytes->size();
    if (total > kBiblePicturesTotalLimit) return make_error(std::string(kTooMuch));
    auto url = picture_data_url(name, *bytes);
    if (!url) return std::move(url).take_error();
    answered.emplace(name, std::move(*url));
  }
  return answered;
}

void register_world_bible_image_commands(app::AppContext& app) {
  app::register_command(app, "world_read_bible_images", world_read_bible_images);
}

}  // namespace sorvel::commands
