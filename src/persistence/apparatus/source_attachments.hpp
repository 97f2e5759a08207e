// Documents attached to bibliography sources: byte copies in the project's folder `sources`,
// named by plain file names. Nothing here reads or writes `apparatus.json`. A `sources` folder
// that is a link, or an entry inside it that is a link, is never followed: attachments stay
// inside the project.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"

namespace sorvel::persistence {

inline constexpr const char* kSourcesFolder = "sources";

// The path of an attachment name inside the folder's `sources` subfolder, or none when the name
// is not a plain file name: empty, holding "/", "\" or ".." anywhere, or holding a NUL byte
// (which would cut the path short at the system call, so another file would be named).
std::optional<std::filesystem::path> join_safe_file_name(const std::filesystem::path& folder,
                                                         std::string_view name);

// Copies the author's file into `sources` under its own name, or "stem (n).ext" for the first
// free n from 2 to 9999, or "stem (uuid)"; answers the stored name. Under the storage lock,
// refused while a recovery is pending for the book.
Result<std::string> attach_source_file(const std::filesystem::path& project, const std::filesystem::path& file);

// Deletes the attachment when it is a regular file; nothing there is not an error.
Result<void> detach_source_file(const std::filesystem::path& project, std::string_view name);

// The full path of a stored attachment.
Result<std::string> source_attachment_path(const std::filesystem::path& project, std::string_view name);

struct AttachmentCheck {
  std::string source_id;
  std::string filename;
  bool present = false;
  std::uint64_t bytes = 0;
};

std::vector<AttachmentCheck> check_source_attachments(
    const std::filesystem::path& project, const std::vector<std::pair<std::string, std::string>>& named);

}  // namespace sorvel::persistence
