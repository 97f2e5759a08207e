// Source attachments.
#include "src/persistence/apparatus/source_attachments.hpp"

#include <sys/stat.h>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

constexpr const char* kRefusedName = "That attachment name is not one this project made.";

Result<void> recovery_gates(const fs::path& project) {
  if (auto suggestions = check_suggestion_recovery(project); !suggestions) return suggestions;
  return ensure_no_pending_recovery(project);
}

// The `sources` folder, when it is a real folder of the project (not a link to elsewhere).
bool sources_folder_is_own(const fs::path& project) {
  std::error_code ec;
  return fs::symlink_status(project / kSourcesFolder, ec).type() == fs::file_type::directory;
}

bool is_free(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  return ec || status.type() == fs::file_type::not_found;
}

}  // namespace

std::optional<fs::path> join_safe_file_name(const fs::path& folder, std::string_view name) {
  if (name.empty() || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
      name.find("..") != std::string_view::npos) {
    return std::nullopt;
  }
  return folder / kSourcesFolder / std::string(name);
}

Result<std::string> attach_source_file(const fs::path& project, const fs::path& file) {
  auto lock = storage_lock();
  if (auto gates = recovery_gates(project); !gates) return std::move(gates).take_error();
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(file, ec))) return make_error("That file could not be found.");
  const fs::path folder = project / kSourcesFolder;
  fs::create_directories(folder, ec);
  if (ec || !sources_folder_is_own(project)) return make_error("The sources folder could not be made.");

  std::string name = file.filename().string();
  // A name the attachment commands would refuse ("Smith..2020.pdf", "a\\b.pdf") could never be
  // opened, checked or detached once stored: such a file is stored under the fallback name.
  if (name.empty() || !json::is_valid_utf8(name) || !join_safe_file_name(project, name))
    name = "attachment.pdf";
  std::string stem = name, extension;
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot != 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  std::string chosen = name;
  if (!is_free(folder / chosen)) {
    chosen.clear();
    for (int n = 2; n <= 9999 && chosen.empty(); ++n) {
      std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
      if (is_free(folder / candidate)) chosen = std::move(candidate);
    }
    if (chosen.empty()) chosen = stem + " (" + new_uuid_v4() + ")";
  }
  // The platform's copy of the file the author chose (a link leads to it): its bytes and
  // permission bits under the chosen name. A copy that fails part way is left as it is.
  const fs::path chosen_file = fs::canonical(file, ec);
  if (ec || !copy_file_streamed_new(chosen_file, folder / chosen, CopyAttributes::Mode))
    return make_error("That file could not be copied into the project.");
  return chosen;
}

Result<void> detach_source_file(const fs::path& project, std::string_view name) {
  auto lock = storage_lock();
  if (auto gates = recovery_gates(project); !gates) return gates;
  const auto joined = join_safe_file_name(project, name);
  if (!joined) return make_error(kRefusedName);
  if (!sources_folder_is_own(project)) return {};
  const fs::path& path = *joined;
  std::error_code ec;
  // A link that leads to a file is an attachment like any other: removing it takes the link
  // away and leaves the file it leads to.
  if (fs::status(path, ec).type() != fs::file_type::regular) return {};
  if (!fs::remove(path, ec) || ec) return make_error("That attachment could not be removed.");
  return {};
}

Result<std::string> source_attachment_path(const fs::path& project, std::string_view name) {
  const auto joined = join_safe_file_name(project, name);
  if (!joined) return make_error(kRefusedName);
  const fs::path& path = *joined;
  std::error_code ec;
  // A file once links are followed, like any file the author opens.
  if (fs::status(path, ec).type() != fs::file_type::regular)
    return make_error("That attachment is no longer in the project.");
  // The project path and the checked name both came in as JSON text, so the path is valid UTF-8.
  return path.string();
}

std::vector<AttachmentCheck> check_source_attachments(
    const fs::path& project, const std::vector<std::pair<std::string, std::string>>& named) {
  std::vector<AttachmentCheck> checks;
  for (const auto& [source_id, filename] : named) {
    AttachmentCheck check{source_id, filename, false, 0};
    // As the file is opened: links followed, so what is reported present also opens.
    if (const auto joined = join_safe_file_name(project, filename)) {
      auto info = followed_metadata(*joined);
      if (info && info->has_value()) {
        check.present = S_ISREG((*info)->st_mode);
        check.bytes = static_cast<std::uint64_t>((*info)->st_size);
      }
    }
    checks.push_back(std::move(check));
  }
  return checks;
}

}  // namespace sorvel::persistence
