#include "src/persistence/templates/section_templates.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::persistence {
namespace {

using Code = TemplateError::Code;

Error template_error(Code code, const std::string& name = {}) { return make_error(template_error_text({code, name})); }

Result<fs::path> template_file(const std::string& name) {
  auto folder = templates_dir();
  if (!folder) return folder;
  return template_path(*folder, name);
}

bool entry_exists(const fs::path& path) {
  auto info = followed_metadata(path);
  return info && info->has_value();
}

}  // namespace

std::string template_error_text(const TemplateError& error) {
  switch (error.code) {
    case Code::name_empty: return "TEMPLATE_NAME_EMPTY";
    case Code::name_exists: return "TEMPLATE_NAME_EXISTS:" + error.detail;
    case Code::not_found: return "TEMPLATE_NOT_FOUND:" + error.detail;
    case Code::invalid: return "TEMPLATE_INVALID";
    case Code::damaged: return "TEMPLATE_DAMAGED:" + error.detail;
    case Code::recovery_unavailable: return "TEMPLATE_RECOVERY_UNAVAILABLE";
    case Code::file_system: return error.detail;
  }
  return error.detail;
}

Result<fs::path> templates_dir() {
  auto home = platform::home_folder();
  if (!home) return make_error("Could not determine home directory");
  return *home / ".sorvel" / "templates";
}

// Unicode alphanumeric: Alphabetic, or a number of any kind (digits, letter numbers such as
// "Ⅻ", others such as "²"). ICU's letter-or-digit test would drop vowel signs like "ा".
static bool is_unicode_alphanumeric(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(u);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

Result<fs::path> template_path(const fs::path& folder, const std::string& name) {
  std::string mapped;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t start = i;
    const char32_t c = model::utf::next(name, i);
    const bool keep = c == ' ' || c == '-' || c == '_' || is_unicode_alphanumeric(c);
    if (keep) {
      mapped.append(name, start, i - start);
    } else {
      mapped += '_';
    }
  }
  std::string file(model::utf::trim(mapped));
  std::replace(file.begin(), file.end(), ' ', '-');
  if (file.empty()) return template_error(Code::name_empty);
  // A name too long for the file system is refused by it, with its own text.
  file += ".json";
  return folder / file;
}

Result<std::vector<std::string>> list_template_names() {
  auto folder = templates_dir();
  if (!folder) return std::move(folder).take_error();
  if (!entry_exists(*folder)) return std::vector<std::string>();
  std::vector<std::string> names;
  // Listed wherever its links lead, as loading and saving reach it: a templates folder kept
  // elsewhere and linked here lists the templates that load from it.
  auto entries = list_folder_reached_through_links(*folder);
  if (!entries) return std::move(entries).take_error();
  for (const FolderEntry& entry : *entries) {
    const std::string& file = entry.name;
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos || file.compare(dot + 1, std::string::npos, "json") != 0) continue;
    names.push_back(path_display_text(file.substr(0, dot)));
  }
  std::sort(names.begin(), names.end());
  return names;
}

Result<std::string> read_template(const std::string& name) {
  auto path = template_file(name);
  if (!path) return std::move(path).take_error();
  if (!entry_exists(*path)) return template_error(Code::not_found, name);
  // The file layer reads regular files only: anything else in the folder fails with its text. A
  // template is read whole whatever its length: it is the author's own section.
  auto text = read_whole_file(*path, FileKind::Record, Links::Follow);
  if (!text) return std::move(text).take_error();
  if (!json::is_valid_utf8(*text)) return make_error(std::string(json::kInvalidUtf8Stream));
  if (!json::parse(*text)) return template_error(Code::damaged, name);
  return std::move(*text);
}

Result<void> write_template(const std::string& name, const std::string& section_json) {
  auto path = template_file(name);
  if (!path) return std::move(path).take_error();
  if (!json::parse(section_json)) return template_error(Code::invalid);
  const fs::path folder = path->parent_path();
  if (auto made = make_folders(folder); !made) return made;

  // Published whole by a hard link from a temporary of its own, so a template is never replaced
  // and of two saves under one file name exactly one succeeds.
  const fs::path temporary = folder / (".template-" + new_uuid_v4() + ".tmp");
  auto written = publish_new_file_by_link(temporary, *path, section_json);
  if (!written && written.error() == os_error_text(EEXIST)) return template_error(Code::name_exists, name);
  return written;
}

Result<void> delete_template_file(const std::string& name) {
  auto path = template_file(name);
  if (!path) return std::move(path).take_error();
  if (!entry_exists(*path)) return template_error(Code::not_found, name);
  auto own = link_metadata(*path);
  if (!own) return std::move(own).take_error();
  if (!own->has_value()) return template_error(Code::not_found, name);
  // A folder or a link is left alone; any other entry of that name goes to the trash.
  if (S_ISDIR((*own)->st_mode) || S_ISLNK((*own)->st_mode)) return template_error(Code::invalid);
  return move_to_trash(*path);
}

}  // namespace sorvel::persistence
