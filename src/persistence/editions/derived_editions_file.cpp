/*
 * Holds the rules for derived-edition records and reads and writes the file that lists them. A
 * record about to be saved and the records read back pass the same completeness and ISBN tests,
 * but a failure reads as incomplete in the first case and as damaged in the second. Reading hands
 * out a list only after it has passed validation. Storing does not validate, so callers must pass
 * a list built from checked records.
 */
#include "src/persistence/editions/derived_editions_file.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIncomplete = "The derived-edition record is incomplete and was not saved.";
constexpr std::string_view kBadIsbn =
    "The edition ISBN must contain 13 digits, or a 10-character ISBN. Nothing was saved.";
constexpr std::string_view kDamaged = "The derived-edition records are damaged and were not changed.";
constexpr std::string_view kUnreadable = "The derived-edition records could not be read.";
constexpr std::string_view kNotSaved = "The derived-edition record could not be saved.";

// The match is exact, case included: "Large-Print" is not a known kind.
bool known_kind(const std::string& kind) {
  return kind == "dyslexia-friendly" || kind == "high-contrast" || kind == "large-print";
}

bool blank(const std::string& text) { return trim_unicode_space(text).empty(); }

// Steps shared by the save and the read: non-blank ids and name, a known kind, and the variant
// id built from the base profile id and the kind.
bool record_complete(const model::DerivedEditionRecord& record) {
  if (blank(record.variant_id) || blank(record.base_profile_id) || blank(record.name)) return false;
  if (!known_kind(record.kind)) return false;
  // Base "p1" with kind "large-print" needs the variant id "p1:large-print". Nothing is trimmed
  // for this comparison, so a stray space in either id makes the record incomplete.
  return record.variant_id == record.base_profile_id + ":" + record.kind;
}

// Missing, null and blank all count as no ISBN.
std::string trimmed_or_empty(const std::optional<std::string>& text) {
  return text ? trim_unicode_space(*text) : std::string();
}

}  // namespace

// Drops white space and hyphens, then tests how many characters remain and which they are. "12-345
// 6789x" leaves ten, nine digits and a final x, and passes. Only the shape is tested, not the
// check digit.
bool edition_isbn_shape_ok(std::string_view text) {
  std::string kept;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  std::size_t characters = 0;
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    // `U8_NEXT` moves `at` past the character and gives a negative value for malformed UTF-8. Such
    // bytes are not skipped but counted, so they make the text fail.
    if (c >= 0 && (u_isUWhiteSpace(c) || c == '-')) continue;
    ++characters;
    // Only single ASCII bytes can pass; anything else is kept as a marker that fails the test.
    kept += (at - start == 1) ? static_cast<char>(bytes[start]) : '?';
  }
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (characters == 10) {
    // `kept` gains one byte for each counted character, so these indexes are in range. An X may
    // stand only in the tenth place.
    for (std::size_t i = 0; i < 9; ++i)
      if (!digit(kept[i])) return false;
    return digit(kept[9]) || kept[9] == 'X' || kept[9] == 'x';
  }
  if (characters == 13) {
    for (char c : kept)
      if (!digit(c)) return false;
    return true;
  }
  return false;
}

// Only the ISBN can change: it is trimmed, and a blank one becomes absent. Hyphens inside it stay
// as typed, and the other fields are copied untouched.
Result<model::DerivedEditionRecord> normalize_derived_edition_record(
    const model::DerivedEditionRecord& record) {
  if (!record_complete(record)) return make_error(std::string(kIncomplete));
  model::DerivedEditionRecord out = record;
  if (record.isbn) {
    std::string isbn = trim_unicode_space(*record.isbn);
    if (isbn.empty()) {
      out.isbn.reset();
    } else {
      if (!edition_isbn_shape_ok(isbn)) return make_error(std::string(kBadIsbn));
      out.isbn = std::move(isbn);
    }
  }
  return out;
}

Result<void> validate_derived_editions_file(const model::DerivedEditionsFile& file) {
  // The version is tested before the records, so a file of another version is reported as such and
  // not as damaged.
  if (file.version != 1) {
    return make_error("This project uses derived-edition records version " + std::to_string(file.version) +
                      "; this build supports version 1. The records were not changed.");
  }
  for (std::size_t i = 0; i < file.editions.size(); ++i) {
    const auto& record = file.editions[i];
    if (!record_complete(record)) return make_error(std::string(kDamaged));
    // A blank ISBN is accepted on reading, as if there were none.
    if (record.isbn && !blank(*record.isbn) && !edition_isbn_shape_ok(*record.isbn))
      return make_error(std::string(kDamaged));
    // Compares each record with the earlier ones, so a base profile and kind can occur once.
    // Replacing an entry by that pair relies on this.
    for (std::size_t j = 0; j < i; ++j) {
      if (file.editions[j].base_profile_id == record.base_profile_id && file.editions[j].kind == record.kind)
        return make_error(std::string(kDamaged));
    }
  }
  return {};
}

// The variant profile must exist under the record's name, its base profile must still be in the
// book, and the variant must be the active profile. If several profiles share the variant id, the
// first one is judged.
bool derived_edition_matches_book(const model::DerivedEditionRecord& record, const model::Book& book) {
  const model::StyleProfile* variant = nullptr;
  bool base = false;
  for (const auto& profile : book.style_profiles) {
    if (!variant && profile.id == record.variant_id) variant = &profile;
    base = base || profile.id == record.base_profile_id;
  }
  if (!variant || variant->name != record.name) return false;
  if (!base) return false;
  if (book.active_style_profile_id != record.variant_id) return false;
  // Only large print has its ISBN compared with the book's metadata; for other kinds it is not
  // looked at. Outer white space is ignored but hyphens count, so "978-1" and "9781" differ.
  if (record.kind == "large-print") {
    const auto& isbns = book.metadata.edition_isbns;
    const std::string in_book = isbns ? trimmed_or_empty(isbns->large_print) : std::string();
    if (trimmed_or_empty(record.isbn) != in_book) return false;
  }
  return true;
}

Result<void> check_derived_edition_paths(const fs::path& project) {
  // The resolved paths are dropped; what counts is that both names can be resolved as files inside
  // the project.
  for (std::string_view name : {kDerivedEditionsFile, kDerivedEditionTransactionFile}) {
    auto path = resolve_project_child_path(project, std::string(name), ChildKind::File);
    if (!path) return make_error(path.error_text());
  }
  return {};
}

Result<model::DerivedEditionsFile> read_derived_editions_file(const fs::path& project) {
  if (auto guard = check_derived_edition_paths(project); !guard) return std::move(guard).take_error();
  const fs::path path = project / kDerivedEditionsFile;
  auto info = followed_metadata(path);
  // A project that has no list yet reads as an empty one, so a first save needs no special case.
  if (!info || !info->has_value()) return model::DerivedEditionsFile{};
  // The whole file: a list the program wrote, however long, must read back.
  auto bytes = read_whole_file(path, FileKind::Record, Links::Refuse);
  if (!bytes) return make_error(std::string(kUnreadable));
  auto file = json::read_text<model::DerivedEditionsFile>(*bytes);
  if (!file) return make_error(std::string(kDamaged));
  if (auto valid = validate_derived_editions_file(*file); !valid) return std::move(valid).take_error();
  return std::move(*file);
}

Result<void> store_derived_editions_file(const fs::path& project, const model::DerivedEditionsFile& file) {
  std::string text;
  // The text is built in full before the file is touched, and an exception while building it
  // becomes the ordinary save error, so callers have only the `Result` to check.
  try {
    text = json::write_pretty(file);
  } catch (...) {
    return make_error(std::string(kNotSaved));
  }
  if (!write_file_atomically(project / kDerivedEditionsFile, text)) return make_error(std::string(kNotSaved));
  return {};
}

}  // namespace sorvel::persistence
