/*
 * Reads a picture's bytes by asset id or by stored file name. The id lookup only finds the file
 * name and hands it on, so both ways pass the same name check, path resolution and size limit.
 * Each failure gives an empty optional without a reason.
 */
#include "src/persistence/projects/project_pictures.hpp"

#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::persistence {

bool is_plain_asset_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 keeps the NUL in the searched set; a plain literal would end before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> read_asset_bytes(const std::filesystem::path& project_folder,
                                            const std::vector<model::ImageAsset>& assets,
                                            std::string_view asset_id) {
  const model::ImageAsset* asset = model::find_asset_by_id(assets, asset_id);
  if (!asset) return std::nullopt;
  return read_asset_file_bytes(project_folder, asset->filename);
}

std::optional<std::string> read_asset_file_bytes(const std::filesystem::path& project_folder,
                                                 std::string_view file_name) {
  if (!is_plain_asset_file_name(file_name)) return std::nullopt;
  auto path = resolve_project_child_path(project_folder, "assets/" + std::string(file_name), ChildKind::File);
  // A missing file still resolves to a path, so it is the opening below that turns it away.
  if (!path) return std::nullopt;
  auto opened = open_for_reading(path.value(), Links::Refuse, kPictureByteLimit);
  if (opened.problem != OpenProblem::None) return std::nullopt;
  auto bytes = read_open_file(opened.file, path.value(), FileKind::Asset, kPictureByteLimit);
  if (!bytes) return std::nullopt;
  return std::move(bytes.value());
}

}  // namespace sorvel::persistence
