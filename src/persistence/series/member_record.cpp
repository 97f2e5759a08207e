#include "src/persistence/series/member_record.hpp"

#include <cctype>

#include "src/persistence/files/uuid.hpp"
#include "src/persistence/library/library_project_check.hpp"

namespace sorvel::persistence {

std::optional<std::string> canonical_uuid_text(std::string_view text) {
  if (!is_uuid(text)) return std::nullopt;
  std::string digits;
  if (text.starts_with("urn:uuid:")) text.remove_prefix(9);
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)))
      digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (digits.size() != 32) return std::nullopt;
  return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' +
         digits.substr(16, 4) + '-' + digits.substr(20);
}

Result<std::optional<model::Member>> member_record_for_book(const std::vector<model::Series>& registry,
                                                            std::string_view project_folder) {
  for (const model::Series& series : registry) {
    for (const model::SeriesBookRef& book : series.books) {
      if (!paths_equivalent(book.project_path, project_folder)) continue;
      auto id = canonical_uuid_text(series.id);
      if (!id) return make_error("Invalid series identity");
      return std::optional<model::Member>(
          model::Member{std::move(*id), series.name, book.position, book.blurb, book.link});
    }
  }
  return std::optional<model::Member>();
}

}  // namespace sorvel::persistence
