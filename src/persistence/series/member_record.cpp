/*
 * Looks up one book folder in a registry the caller has already loaded, and copies the matching
 * entry into a backup record.
 */
#include "src/persistence/series/member_record.hpp"

#include <cctype>

#include "src/persistence/files/uuid.hpp"
#include "src/persistence/series/member_books.hpp"

namespace sorvel::persistence {


Result<std::optional<model::Member>> member_record_for_book(const std::vector<model::Series>& registry,
                                                            std::string_view project_folder) {
  for (const model::Series& series : registry) {
    for (const model::SeriesBookRef& book : series.books) {
      if (!series_store::paths_equivalent(book.project_path, project_folder)) continue;
      // The id is parsed only after the folder matched, so a malformed id in a series without this
      // book does no harm.
      auto id = canonical_uuid(series.id);
      if (!id) return make_error("Invalid series identity");
      return std::optional<model::Member>(
          model::Member{std::move(*id), series.name, book.position, book.blurb, book.link});
    }
  }
  return std::optional<model::Member>();
}

}  // namespace sorvel::persistence
