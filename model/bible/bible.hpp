// Records of a World's series bible: the bible itself, how it is composed (version, reading
// horizon, chosen sources), each chosen source, and its sections with their sources, derivation
// and picture.
// Field order is the positional order and the written key order; the tables live in bible.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"

namespace sorvel::model {

enum class BibleSectionOrigin : std::uint8_t { generated, author };
SORVEL_JSON_ENUM(BibleSectionOrigin);

enum class BibleSourceKind : std::uint8_t { entry, system, chronology, relation, map, board, scene };
SORVEL_JSON_ENUM(BibleSourceKind);

// A World source of the bible; only a scene names its book.
struct BibleSource {
  BibleSourceKind kind = BibleSourceKind::entry;
  std::string id;
  std::optional<std::string> book_id;
  bool operator==(const BibleSource&) const = default;
};
SORVEL_JSON_RECORD(BibleSource);

// A chosen source and the first book in which it may be shown. Unknown keys refused.
struct BibleSourceSelection {
  BibleSource source;
  std::optional<std::uint32_t> first_visible_in;
  bool operator==(const BibleSourceSelection&) const = default;
};
SORVEL_JSON_RECORD(BibleSourceSelection);

// How the bible is composed. Every key required (`horizon` may be null); `version` must be 1;
// the sources must name distinct, complete identities. Unknown keys refused.
struct BibleComposition {
  std::uint32_t version = 1;
  std::optional<std::uint32_t> horizon;
  std::vector<BibleSourceSelection> sources;
  bool operator==(const BibleComposition&) const = default;
};
SORVEL_JSON_RECORD(BibleComposition);

// Whether the selections name distinct identities (kind, id, book) that are complete: an id
// that is not blank, a book for a scene and none for any other kind.
bool bible_selections_are_distinct(const std::vector<BibleSourceSelection>& selections);
// The `sources` of a composition from a parsed value: a list of selections (anything else is
// refused, expecting "a sequence") whose identities pass bible_selections_are_distinct, else
// "Bible selections contain missing or duplicate source identities.". The first takes the value
// over; the second reads it in place.
Result<std::vector<BibleSourceSelection>> read_bible_selection_b(json::Value&& value);
Result<std::vector<BibleSourceSelection>> bible_selection_check_c(const json::Value& value);
// The same rule over bare sources (those of a derivation).
bool bible_sources_are_distinct(const std::vector<BibleSource>& sources);
// The composition, a selection and a section: an object by key (the readers below), an array by
// position, anything else the record's wrong type.
Result<BibleComposition> deserialize_bible_composition_value(const json::Value& value);
Result<BibleSourceSelection> deserialize_bible_source_selection_value(const json::Value& value);
Result<BibleComposition> read_bible_composition_from_value(const json::Value& object);
Result<BibleSourceSelection> read_bible_source_selection_from_value(const json::Value& object);

// How a generated section was derived: the horizon it was made for (the key is required, its
// value may be null) and its sources, whose identities must be complete and distinct ("A
// generated Bible section requires distinct source identities."). Unknown keys refused.
struct BibleDerivation {
  std::optional<std::uint32_t> horizon;
  std::vector<BibleSource> sources;
  bool operator==(const BibleDerivation&) const = default;
};
SORVEL_JSON_RECORD(BibleDerivation);

// The form in which a section's picture is read. Read as its fields allow; a section keeps it
// only as the `BibleIllustration` that `bible_illustration_from_wire` makes of it.
struct IllustrationWire {
  std::string png_base64;
  std::string sha256;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string alt;
  std::optional<std::string> branch_label;
  bool operator==(const IllustrationWire&) const = default;
};
SORVEL_JSON_RECORD(IllustrationWire);

// A section's picture as the section holds it: the six values of a wire record that passed the
// picture checks, so a picture in memory is a decodable PNG matching its digest and its size.
// Written with the wire's keys in the same order, `branchLabel` left out when none.
struct BibleIllustration {
  std::string png_base64;
  std::string sha256;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string alt;
  std::optional<std::string> branch_label;
  bool operator==(const BibleIllustration&) const = default;
};
SORVEL_JSON_RECORD(BibleIllustration);

// The picture checks, in order: sizes and alt text, Base64, SHA-256 of the bytes, PNG header,
// its dimensions, and a full decode. Each failure has its own sentence; a wire that passes
// becomes the picture, its six values unchanged.
Result<BibleIllustration> bible_illustration_from_wire(const IllustrationWire& wire);
// A section's picture from a parsed value as its wire record: an object by key, an array by
// position (the section's readers then hold it to bible_illustration_from_wire).
Result<IllustrationWire> deserialize_illustration_wire_value(const json::Value& value);
// A section's picture from JSON text where the reader stands: the literal null is none; anything
// else is read as the wire record and made a picture by bible_illustration_from_wire, whose refusal
// ends the read at the end of the picture.
Result<std::optional<BibleIllustration>> read_optional_illustration_text(json::TextCursor& text);

// A section's origin from a parsed value handed over: the name as text, or an object whose one
// key is the name and whose value is null.
Result<BibleSectionOrigin> deserialize_bible_section_origin_value(json::Value&& value);

// The number of a section's field for its key (exactly the seven keys, case counting), or 7 for
// any other key, which every reader of a section skips with its value.
std::size_t series_bible_section_field_from_key(std::string_view key);

// One section of the bible; unknown keys skipped.
struct SeriesBibleSection {
  std::string id;
  std::string title;
  std::string body;
  BibleSectionOrigin origin = BibleSectionOrigin::author;
  std::vector<std::string> source_ids;
  std::optional<BibleDerivation> derivation;
  std::optional<BibleIllustration> illustration;
  bool operator==(const SeriesBibleSection&) const = default;
};
SORVEL_JSON_RECORD(SeriesBibleSection);
Result<SeriesBibleSection> deserialize_series_bible_section_value(const json::Value& value);
Result<SeriesBibleSection> read_series_bible_section_from_value(const json::Value& object);

// The bible of a World (its `bible`), also handed back by the front end as the bible it showed.
// Nothing required; unknown keys skipped; `sections` refuses null. Written with an absent text or
// composition, and empty sections, left out.
struct SeriesBible {
  std::vector<SeriesBibleSection> sections;
  std::optional<std::string> updated_at;
  std::optional<std::string> horizon_label;
  std::optional<BibleComposition> composition;
  bool operator==(const SeriesBible&) const = default;
};
SORVEL_JSON_RECORD(SeriesBible);

// The checks of a whole bible once read, against its composition (none when the bible has
// none), stopping at the first failure: the picture budget (64,000,000 bytes of Base64 text),
// then each section in order: without a composition no section may carry a derivation; with
// one, section ids are non-blank and unique, a derived section is generated with the
// composition's horizon, sources among its selections and `sourceIds` naming them in order, and
// a generated section has its derivation. Every World reader runs it on the `bible` it reads.
Result<void> check_series_bible(const SeriesBible& bible);

// The World's `bible`: null gives none; anything else is read as a `SeriesBible` (its reading
// error passes on unchanged) and then checked. From JSON text (a, b), from a parsed value handed
// over (c), borrowed (d), and borrowed with the skipped keys reported (e).
Result<std::optional<SeriesBible>> read_series_bible_a(json::TextCursor& text);
Result<std::optional<SeriesBible>> read_series_bible_b(json::TextCursor& text);
Result<std::optional<SeriesBible>> read_series_bible_c(json::Value&& value);
Result<std::optional<SeriesBible>> read_series_bible_d(const json::Value& value);
Result<std::optional<SeriesBible>> read_series_bible_e(const json::Value& value,
                                                       json::UnknownKeySink& unknown_keys);

// Whether a text is empty or holds only Unicode white space (invalid UTF-8 counts as text).
bool is_white_space_only(std::string_view text);

}  // namespace sorvel::model
