// What every manuscript importer shares: the progress callback, the failure of the package
// readers (DOCX, ODT, EPUB) and the author's choice of where chapters begin.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::importers {

// Called once as each phase begins: ("reading", 0, 5), ("parsing", 1, 5), ("notes", 2, 5),
// ("images", 3, 5), ("building", 4, 5). A phase an importer does not have is skipped.
using ImportProgress = std::function<void(std::string_view stage, std::uint32_t step, std::uint32_t total)>;

inline void report(const ImportProgress& progress, std::string_view stage, std::uint32_t step) {
  if (progress) progress(stage, step, 5);
}

struct ImportError {
  enum class Kind { Io, Zip, Xml, Failed, TrackedChanges };
  Kind kind = Kind::Failed;
  std::string detail;
  // The picture that stopped the import, as the author knows it (its description, its entry).
  std::optional<std::string> picture = std::nullopt;

  // "IO error: …", "ZIP error: …", "XML parse error: …", "Import failed: …", "Tracked changes: …".
  std::string text() const;
};

// Automatic (0), split at first-level headings (1), at second-level headings (2), or never (3).
enum class ChapterSplit : std::uint8_t { Automatic = 0, Heading1 = 1, Heading2 = 2, Never = 3 };

// Whether a text format's inline marks (Markdown's "*", RTF's "\\i") become the runs' marks, or
// are dropped as a manuscript import drops them.
enum class InlineMarks : std::uint8_t { dropped, kept };

// "heading1", "heading2", "never" after trimming; anything else, or nothing, is Automatic.
ChapterSplit chapter_split_from_text(const std::optional<std::string>& text);

}  // namespace sorvel::importers
