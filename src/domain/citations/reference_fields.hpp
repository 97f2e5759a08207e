// What the BibTeX, RIS and CSL-JSON readers share: the reference under construction, how its
// fields fill, and how it becomes an apparatus Source with a citation key of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/apparatus/apparatus.hpp"

namespace sorvel::domain::references {

// What a reference reader gives: sources in the order of their entries, warnings in the order
// they arose.
struct ReferenceImport {
  std::vector<model::Source> sources;
  std::vector<std::string> warnings;
};

struct PendingSource {
  std::string citekey;
  std::string title;
  std::vector<model::Contributor> authors;
  std::vector<model::Contributor> editors;
  std::vector<model::Contributor> translators;
  // Under their CSL-JSON keys: "container-title", "publisher", "publisher-place", "volume",
  // "issue", "page", "edition", "DOI", "URL", "accessed", "ISBN", "note".
  std::optional<std::string> container_title, publisher, place, volume, issue, pages, edition, doi, url,
      accessed, isbn, note;
  std::optional<std::int32_t> year;
  std::optional<std::uint32_t> month;
  std::optional<std::uint32_t> day;
  model::SourceKind kind = model::SourceKind::Other;
};

// Trims `text`; an empty result changes nothing. "title" sets the title while it is empty; the
// twelve CSL-JSON keys set their text while it is absent (the first value stays); other keys are
// ignored.
void set_reference_field(PendingSource& pending, std::string_view key, std::string_view text);

// The Source of a pending reference, with a new random id. An empty citekey is made from the
// first author (else editor, else the title) and the year, or "source" and ordinal + 1.
model::Source finish_reference(PendingSource pending, std::size_t ordinal);

// The first four consecutive ASCII digits.
std::optional<std::int32_t> find_year_in_text(std::string_view text);
// 1 to 12 from a number or from the first three letters of an English month name.
std::optional<std::uint32_t> parse_month(std::string_view text);
// The same without month names: only the number form (CSL dates).
std::optional<std::uint32_t> parse_month_number(std::string_view text);
// Digits with at most one leading "+", within 32 bits; nothing otherwise.
std::optional<std::uint32_t> unsigned_from_text(std::string_view text);

// "Family, Given" or "Given Family"; no literal.
model::Contributor parse_person_name(std::string_view name);

model::SourceKind source_kind_from_csl_type(std::string_view type);

// Empty citekeys become "source"; a repeated one gets the first free suffix "a".."z", "aa"...
void make_citekeys_unique(std::vector<model::Source>& sources);

}  // namespace sorvel::domain::references
