/*
 * Puts an import failure into words for the author and reads the chapter split from its text form.
 */
#include "src/import/import_types.hpp"

#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::importers {

std::string ImportError::text() const {
  switch (kind) {
    case Kind::Io:
      return "IO error: " + detail;
    case Kind::Zip:
      return "ZIP error: " + detail;
    case Kind::Xml:
      return "XML parse error: " + detail;
    case Kind::Failed:
      return "Import failed: " + detail;
    case Kind::TrackedChanges:
      return "Tracked changes: " + detail;
  }
  // Reached only by a kind outside the enumerators; every named kind returns above.
  return detail;
}

ChapterSplit chapter_split_from_text(const std::optional<std::string>& text) {
  if (!text) return ChapterSplit::Automatic;
  // Only the surrounding space is forgiven: " heading1 " matches, but "Heading1" differs in case
  // and falls through to Automatic.
  const std::string word = persistence::trim_unicode_space(*text);
  if (word == "heading1") return ChapterSplit::Heading1;
  if (word == "heading2") return ChapterSplit::Heading2;
  if (word == "never") return ChapterSplit::Never;
  return ChapterSplit::Automatic;
}

}  // namespace sorvel::importers
