#include "src/commands/world/exports/world_bible_images.hpp"

#include <sys/stat.h>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/domain/layout/pictures/raster_codec.hpp"
#include "src/domain/layout/pictures/svg_sanitiser.hpp"
#include "src/export/common/base64.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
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

std::string_view raster_kind(domain::RasterFormat format) {
  switch (format) {
    case domain::RasterFormat::png:
      return "image/png";
    case domain::RasterFormat::jpeg:
      return "image/jpeg";
    case domain::RasterFormat::webp:
      return "image/webp";
    case domain::RasterFormat::gif:
      break;
  }
  return {};
}

// The data URL a stored picture is shown through. The window shows an SVG as a document of its
// own, scripts and outside references included, so SVG is only ever answered as its rendering.
Result<std::string> picture_data_url(const std::string& name, const std::string& bytes) {
  const std::string kind = p::map_picture_kind(name);
  if (kind.empty()) return make_error(unsupported(name));
  if (kind == "image/svg+xml") {
    auto rendered = domain::sanitize_svg_image(bytes);
    if (auto* refusal = std::get_if<std::string>(&rendered)) {
      return make_error(*refusal == "imageTooLarge" ? std::string(kTooMuch) : unsupported(name));
    }
    return "data:image/png;base64," +
           exporting::base64_encode(std::get<domain::ReencodedPicture>(rendered).png);
  }
  // A raster picture goes out as stored, under the type its bytes show: a file named as a
  // picture that holds something else (markup, a script) is never shown.
  const auto format = domain::detect_raster_format(bytes);
  const std::string_view shown = format ? raster_kind(*format) : std::string_view();
  if (shown.empty()) return make_error(unsupported(name));
  return "data:" + std::string(shown) + ";base64," + exporting::base64_encode(bytes);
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
  if (label != expected_label) return make_error("The World branch changed while preparing Bible pictures.");
  auto world = p::load_world_file(world_file);
  if (!world) return std::move(world).take_error();
  if (!world->has_value()) return make_error("The source World is missing.");
  if ((*world)->id != world_id) return make_error("The World changed while preparing Bible pictures.");
  const auto parent = p::parent_of(world_file);
  if (!parent || parent->empty()) return make_error("The World folder is missing.");
  auto folder = p::canonical_path(*parent);
  if (!folder) return std::move(folder).take_error();
  const p::TransactionOwners owners = {{"world", *folder}};

  std::map<std::string, std::string> answered;
  std::uint64_t total = 0;
  for (const auto& name : names) {
    if (answered.count(name)) continue;
    if (!p::is_plain_file_name(name) || !p::is_picture_file_name(name)) return make_error(unsupported(name));
    auto path =
        p::resolve_transaction_path(owners, "world", std::string(p::kWorldImagesFolderName) + "/" + name);
    if (!path) return std::move(path).take_error();
    auto metadata = p::link_metadata(*path);
    if (!metadata) return std::move(metadata).take_error();
    if (!metadata->has_value()) return make_error("The Bible picture is missing or unreadable: " + name);
    if (!S_ISREG((*metadata)->st_mode)) return make_error("The Bible picture is not a regular file: " + name);
    if (static_cast<std::uint64_t>((*metadata)->st_size) > kBiblePictureLimit)
      return make_error(std::string(kTooMuch));
    const std::string not_regular = "The Bible picture is not a regular file: " + name;
    const std::string failed = "The Bible picture could not be read: " + name;
    auto bytes =
        p::read_regular_file(*path, kBiblePictureLimit, p::FileKind::Asset, {not_regular, kTooMuch, failed});
    if (!bytes) return std::move(bytes).take_error();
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
