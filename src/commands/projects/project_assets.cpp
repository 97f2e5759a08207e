// Commands on single files: a project's assets and fonts, and plain files the author picks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "model/book/project_results.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// Paths and names are taken as the texts they are. One holding NUL names no file: the file layer
// refuses it, and each command answers that as it answers any path it cannot use.

constexpr std::uint64_t kTextFileLimit = 5'242'880;

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const auto n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                   (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (i < bytes.size()) {
    std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string data_url(std::string_view mime, std::string_view bytes) {
  return "data:" + std::string(mime) + ";base64," + base64(bytes);
}

// The last component as a path names it, "/" and "\" both separating: trailing separators and
// "." components name nothing, so pic.png/ is pic.png; none for "", "." and a last "..".
std::optional<std::string> last_name(const std::string& filename) {
  std::string name;
  std::size_t start = 0;
  while (true) {
    const auto cut = filename.find_first_of("/\\", start);
    std::string part = filename.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    if (!part.empty() && part != ".") name = std::move(part);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  if (name.empty() || name == "..") return std::nullopt;
  return name;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string asset_mime(std::string_view name) {
  if (ends_with(name, ".png")) return "image/png";
  if (ends_with(name, ".jpg") || ends_with(name, ".jpeg")) return "image/jpeg";
  if (ends_with(name, ".gif")) return "image/gif";
  if (ends_with(name, ".webp")) return "image/webp";
  if (ends_with(name, ".tif") || ends_with(name, ".tiff")) return "image/tiff";
  return "application/octet-stream";
}

// The text after the last "." (none for a name whose only "." starts it).
std::string extension_of(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot + 1);
}

app::Answer import_asset(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto source_path = call.arg<std::string>("sourcePath");
  return storage_job(call, [project_path, source_path]() -> Result<std::string> {
    auto stored = p::import_project_asset(project_path, source_path);
    if (!stored) return make_error(stored.error_text());
    return json_text(*stored);
  });
}

app::Answer read_asset(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto filename = call.arg<std::string>("filename");
  return storage_job(
      call,
      [project_path, filename]() -> Result<std::string> {
        auto name = last_name(filename);
        if (!name) return make_error("Invalid filename");
        // Only shown in the window: read whole, whatever its size, and through a link as any file
        // the author placed there; a FIFO or a device is still refused unread.
        const fs::path file = fs::path(project_path) / "assets" / *name;
        p::OpenOutcome opened = p::open_for_reading(file, p::Links::Follow, kNoSizeLimit);
        if (opened.problem != p::OpenProblem::None) {
          return make_error("Could not read asset: " +
                            p::open_problem_text(file, opened.problem, opened.error, p::FileKind::Asset));
        }
        auto bytes = p::read_open_file(opened.file, file, p::FileKind::Asset, kNoSizeLimit);
        if (!bytes) return make_error("Could not read asset: " + bytes.error());
        return json_text(data_url(asset_mime(*name), *bytes));
      },
      "Could not read asset: ");
}

app::Answer delete_asset(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto filename = call.arg<std::string>("filename");
  return storage_job(call, [project_path, filename]() -> Result<std::string> {
    auto name = last_name(filename);
    if (!name) return make_error("Invalid filename");
    auto deleted = p::delete_project_asset(project_path, *name);
    if (!deleted) return make_error(deleted.error_text());
    return std::string("null");
  });
}

app::Answer list_project_fonts(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  return storage_job(call, [project_path]() -> Result<std::string> {
    // Links are followed, as for every file the author placed there; a folder that cannot be
    // listed (a missing one included) has no fonts.
    const fs::path folder = fs::path(project_path) / "fonts";
    auto entries = p::list_plain_files_followed(folder);
    if (!entries) return std::string("[]");
    std::vector<model::ProjectFont> fonts;
    for (const p::FolderEntry& entry : *entries) {
      const std::string& name = entry.name;
      const std::string extension =
          json::is_valid_utf8(extension_of(name)) ? json::ascii_lower(extension_of(name)) : "";
      const char* mime = extension == "ttf"     ? "font/ttf"
                         : extension == "otf"   ? "font/otf"
                         : extension == "woff2" ? "font/woff2"
                                                : nullptr;
      if (mime == nullptr) continue;
      // Every font the author placed is answered whole; one that cannot be read is left out.
      p::OpenOutcome opened = p::open_for_reading(folder / name, p::Links::Follow, kNoSizeLimit);
      if (opened.problem != p::OpenProblem::None) continue;
      auto bytes = p::read_open_file(opened.file, folder / name, p::FileKind::Font, kNoSizeLimit);
      if (!bytes) continue;
      std::string stem = name.substr(0, name.size() - extension.size() - 1);
      if (stem.empty() || !json::is_valid_utf8(stem)) stem = "font";
      fonts.push_back({std::move(stem), data_url(mime, *bytes)});
    }
    return json::write_compact(fonts);
  });
}

app::Answer read_text_file(app::Call& call) {
  auto path = call.arg<std::string>("path");
  return storage_job(call, [path]() -> Result<std::string> {
    auto info = p::followed_metadata(path);
    if (!info) return make_error("Cannot read file: " + info.error());
    if (!info->has_value()) return make_error("Cannot read file: " + p::os_error_text(ENOENT));
    if (S_ISDIR((*info)->st_mode)) return make_error("Cannot read file: " + p::os_error_text(EISDIR));
    // Too large is told by the size alone, before the file is opened.
    if (S_ISREG((*info)->st_mode) && static_cast<std::uint64_t>((*info)->st_size) > kTextFileLimit)
      return make_error("That file is too large to import (over 5 MB).");
    // The author picks the file, so a link is followed; a FIFO or a device is refused unread.
    p::OpenOutcome opened = p::open_for_reading(path, p::Links::Follow, kTextFileLimit);
    if (opened.problem == p::OpenProblem::TooLarge)
      return make_error("That file is too large to import (over 5 MB).");
    if (opened.problem != p::OpenProblem::None) {
      return make_error("Cannot read file: " +
                        p::open_problem_text(path, opened.problem, opened.error, p::FileKind::Text));
    }
    auto bytes = p::read_open_file(opened.file, path, p::FileKind::Text, kTextFileLimit);
    if (!bytes) return make_error("Cannot read file: " + bytes.error());
    if (!json::is_valid_utf8(*bytes)) return make_error("That file is not valid UTF-8 text.");
    return json_text(*bytes);
  });
}

app::Answer write_text_file(app::Call& call) {
  auto path = call.arg<std::string>("path");
  auto contents = call.arg<std::string>("contents");
  return storage_job(call, [path, contents]() -> Result<std::string> {
    p::StorageGuard guard = p::storage_lock();
    if (auto guarded = p::ensure_output_outside_pending_recovery(path); !guarded) {
      return std::move(guarded).take_error();
    }
    fs::path target(path);
    // A link at the path is written through to the file it names, as an open for writing would,
    // so that the link stays and its file gets the text.
    if (auto own = p::link_metadata(target); own && own->has_value() && S_ISLNK((*own)->st_mode)) {
      if (auto named = p::canonical_path(target)) target = *named;
    }
    if (auto parent = p::parent_of(target); parent && !parent->empty()) {
      if (auto made = p::make_folders(*parent); !made)
        return make_error("Cannot create folder: " + made.error());
    }
    // Replaced whole through the atomic writer: a failed write leaves the old file as it was.
    if (auto written = p::write_file_atomically(target, contents); !written) {
      return make_error("Cannot write file: " + written.error());
    }
    return std::string("null");
  });
}

app::Answer file_size(app::Call& call) {
  auto path = call.arg<std::string>("path");
  return storage_job(call, [path]() -> Result<std::string> {
    auto info = p::followed_metadata(path);
    if (!info) return make_error("Cannot read file size: " + info.error());
    if (!info->has_value()) return make_error("Cannot read file size: " + p::os_error_text(ENOENT));
    if (!S_ISREG((*info)->st_mode)) return make_error("That path is not a file.");
    return std::to_string(static_cast<std::uint64_t>((*info)->st_size));
  });
}

app::Answer list_folder_manuscripts(app::Call& call) {
  auto folder_path = call.arg<std::string>("folderPath");
  return storage_job(call, [folder_path]() -> Result<std::string> {
    auto info = p::followed_metadata(folder_path);
    if (!info || !info->has_value() || !S_ISDIR((*info)->st_mode)) return make_error("Not a folder.");
    // The folder the author picked may be a link; its entries are listed as they are.
    auto folder = p::canonical_path(folder_path);
    if (!folder) return make_error("That folder could not be read.");
    auto entries = p::list_plain_files_followed(*folder);
    if (!entries) return make_error("That folder could not be read.");
    static constexpr std::string_view kKinds[] = {"md", "markdown", "txt", "rtf", "odt", "docx", "epub"};
    std::vector<model::FolderManuscript> found;
    for (const p::FolderEntry& entry : *entries) {
      const std::string& name = entry.name;
      if (name.empty() || name[0] == '.' || !json::is_valid_utf8(name)) continue;
      const std::string extension = json::ascii_lower(extension_of(name));
      if (std::find(std::begin(kKinds), std::end(kKinds), extension) == std::end(kKinds)) continue;
      found.push_back({name, p::path_display_text(fs::path(folder_path) / name)});
    }
    return json::write_compact(found);
  });
}

}  // namespace

namespace detail {
void register_project_file_commands(app::AppContext& app) {
  app::register_command(app, "import_asset", import_asset);
  app::register_command(app, "read_asset", read_asset);
  app::register_command(app, "delete_asset", delete_asset);
  app::register_command(app, "list_project_fonts", list_project_fonts);
  app::register_command(app, "read_text_file", read_text_file);
  app::register_command(app, "write_text_file", write_text_file);
  app::register_command(app, "file_size", file_size);
  app::register_command(app, "list_folder_manuscripts", list_folder_manuscripts);
}
}  // namespace detail

}  // namespace sorvel::commands
