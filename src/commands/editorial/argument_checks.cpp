/*
 * Checks two kinds of argument before a command uses them: a project path that must exist on disk,
 * and a web address to be printed. Each returns the accepted value or a message meant for the
 * user.
 */
#include <system_error>

#include "model/story/utf.hpp"
#include "src/commands/editorial/editorial.hpp"
#include "src/persistence/files/path_checks.hpp"

namespace sorvel::commands {

Result<std::filesystem::path> check_project_folder_present(const std::string& project_path) {
  // A path holding NUL names nothing: the system call would look at the folder before the NUL.
  if (persistence::holds_nul(project_path)) return make_error("The project folder is missing.");
  std::filesystem::path path(project_path);
  std::error_code ec;
  // The overload with an error code does not throw, so a path that cannot be examined gives the
  // same answer as one that is absent.
  const auto status = std::filesystem::status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found)
    return make_error("The project folder is missing.");
  return path;
}

// The result is a view into the caller's text, not a copy, so that text must outlive it.
Result<std::string_view> check_print_web_address(std::string_view address) {
  const std::string_view trimmed = model::utf::trim(address);
  if (trimmed.empty()) return make_error("Give the page a web address first.");
  std::size_t characters = 0;
  // Counts characters, not bytes, since `next` moves `at` past one whole character: 300 two-byte
  // letters take 600 bytes and still pass, while 301 characters are refused.
  for (std::size_t at = 0; at < trimmed.size(); ++characters) model::utf::next(trimmed, at);
  if (characters > 300) {
    return make_error(
        "That address is too long to print as a scannable code. A shorter link will read better.");
  }
  if (!trimmed.starts_with("http://") && !trimmed.starts_with("https://")) {
    return make_error("The address needs to start with http:// or https://.");
  }
  return trimmed;
}

}  // namespace sorvel::commands
