// Section templates: one JSON file per template in ~/.sorvel/templates, its bytes exactly the
// section text that was saved. A template is published whole by a hard link from a private
// temporary file, so an existing template is never replaced and of two saves of one name exactly
// one wins. Errors are the template codes ("TEMPLATE_NAME_EMPTY", "TEMPLATE_NOT_FOUND:<name>",
// ...) or the system's own text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"

namespace sorvel::persistence {

// Every failure of the template store. A code carries the name as the caller gave it where the
// table says so, after the colon with no blank; a file-system failure is the system's own text.
// Recovery-unavailable is raised by none of the operations (a failed move to the trash answers
// the trash's own text).
struct TemplateError {
  enum class Code { name_empty, name_exists, not_found, invalid, damaged, recovery_unavailable, file_system };
  Code code = Code::file_system;
  std::string detail;  // the name for name_exists, not_found and damaged; the text for file_system
};
std::string template_error_text(const TemplateError& error);

Result<std::filesystem::path> templates_dir();

// The file of a template name: characters other than letters, digits, spaces, '-' and '_' become
// '_', the ends are trimmed, inner spaces become '-', then ".json".
Result<std::filesystem::path> template_path(const std::filesystem::path& folder, const std::string& name);

Result<std::vector<std::string>> list_template_names();
Result<std::string> read_template(const std::string& name);
Result<void> write_template(const std::string& name, const std::string& section_json);
Result<void> delete_template_file(const std::string& name);

}  // namespace sorvel::persistence
