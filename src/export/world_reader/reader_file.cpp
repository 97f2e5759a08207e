// The write of a reader file: the reader is rendered again, and written only when it is the one
// the author saw in the preflight, is ready, and goes to a safe place.
#include <system_error>

#include "json/text.hpp"
#include "src/export/world_reader/reader_driver.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::exporting::world_reader {
namespace fs = std::filesystem;

Result<void> write_reader_file(const fs::path& world_file, const model::World& expected,
                               const std::optional<std::string>& expected_label, const Selection& selection,
                               const Labels& labels, const std::string& revision, const fs::path& path) {
  auto guard = persistence::storage_lock();
  auto preflight = render_world_reader(world_file, expected, expected_label, selection, labels);
  if (!preflight) return make_error(std::string(preflight.error()));
  if (preflight->revision != revision)
    return make_error(std::string("The World, assets or reader choices changed. Run the preflight again."));
  if (!preflight->content_ready)
    return make_error(std::string(
        "Some selected reader content cannot be exported yet. Resolve the blocking preflight items."));
  std::string extension = path.extension().string();
  // ASCII letters only: the user's locale has no say in a file name's ending.
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension != ".html") return make_error(std::string("Choose an HTML file for the local reader."));
  const fs::path parent = path.parent_path();
  if (parent.empty()) return make_error(std::string("Choose a reader output folder."));
  auto root = persistence::canonical_path(parent);
  if (!root) return make_error(std::string(root.error()));
  const std::string name = path.filename().string();
  if (name.empty() || !json::is_valid_utf8(name))
    return make_error(std::string("Choose a valid reader filename."));
  auto target = persistence::resolve_transaction_path({{"output", *root}}, "output", name);
  if (!target) return make_error(std::string(target.error()));
  std::error_code error;
  const auto status = fs::symlink_status(*target, error);
  if (!error && (fs::is_directory(status) || fs::is_symlink(status)))
    return make_error(std::string("The reader output must be a regular file."));
  const fs::path world_folder = world_file.parent_path();
  if (world_folder.empty()) return make_error(std::string("The World folder is missing."));
  // The images folder as it resolves: a linked "world" folder counts where it leads. A World
  // without one has no pictures to guard.
  const fs::path images = fs::canonical(world_folder / "world", error);
  if (!error && persistence::path_within(*target, images))
    return make_error(std::string("Save the reader outside the source World's image folder."));
  if (auto gate = persistence::check_export_output(*target); !gate)
    return make_error(std::string(gate.error()));
  return persistence::write_file_atomically_owned(*target, std::move(preflight->html));
}

}  // namespace sorvel::exporting::world_reader
