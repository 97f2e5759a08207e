// Field tables of the bible records, with the checks compiled into their reading: the
// composition's version, the visibility of a source, the distinct source identities (of the
// selections and of a derivation) and the picture of a section; and the checks of a whole bible
// against its composition.
#include "model/bible/bible.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

#include "json/error_texts.hpp"
#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "model/bible/bible_png.hpp"
#include "model/bible/bible_source_kind.hpp"
#include "model/bible/illustration_field.hpp"
#include "model/hash/sha256.hpp"
#include "model/world/records/key_readers.hpp"
#include "model/world/records/named_reader_ops.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// Accepts a stored version of 1 and refuses every other number, so a composition in another layout
// is turned away instead of being read with this table. The output is written after the check, so
// a refusal leaves the caller's field as it was.
Result<void> read_bible_composition_version(const j::Value& in, std::uint32_t& out) {
  auto version = j::read_value<std::uint32_t>(in);
  if (!version) return std::move(version).take_error();
  if (version.value() != 1)
    return make_error("Unsupported Bible composition version. Open with a compatible Sorvel.");
  out = version.value();
  return {};
}

// Reads the book number from which a source may be shown. Books count from 1, so 0 is refused as a
// bound of its own; "no bound" is expressed by the empty optional that visibility_ops wraps around
// this number.
Result<void> read_bible_source_visibility(const j::Value& in, std::uint32_t& out) {
  auto book = j::read_value<std::uint32_t>(in);
  if (!book) return std::move(book).take_error();
  if (book.value() == 0) return make_error("Bible source visibility must start at Book 1 or later.");
  out = book.value();
  return {};
}

// The composition's `sources` field, read in place and taken over, through the two list readers.
Result<void> read_selections(const j::Value& in, std::vector<BibleSourceSelection>& out) {
  // The distinctness check already runs inside the list reader, so nothing is checked again here
  // and its error text passes through unchanged.
  auto selections = bible_selection_check_c(in);
  if (!selections) return std::move(selections).take_error();
  out = std::move(selections).value();
  return {};
}
// The taking counterpart of read_selections: the parsed value is handed over as an rvalue. The
// output arrives untyped, and the cast holds because this function is installed solely in
// selections_info, which is made for Selections.
Result<void> take_selections(j::Value& in, void* out) {
  auto selections = read_bible_selection_b(std::move(in));
  if (!selections) return std::move(selections).take_error();
  *static_cast<std::vector<BibleSourceSelection>*>(out) = std::move(selections).value();
  return {};
}

// Adds the identity check to a finished read. A read that already failed is returned first, so its
// own error survives and value() is not asked of a failed result. An empty list passes, as there
// is nothing in it to be blank or repeated.
Result<std::vector<BibleSourceSelection>> checked_selections(Result<std::vector<BibleSourceSelection>> read) {
  if (!read) return read;
  if (!bible_selections_are_distinct(read.value()))
    return make_error("Bible selections contain missing or duplicate source identities.");
  return read;
}

// Reads the sources a generated section was made from and applies the same identity rule as for
// the selections, with wording that names the section. The whole list is read before the check, so
// a malformed element is reported ahead of a repeated one.
Result<void> read_derivation_sources(const j::Value& in, std::vector<BibleSource>& out) {
  auto sources = j::read_value<std::vector<BibleSource>>(in);
  if (!sources) return std::move(sources).take_error();
  if (!bible_sources_are_distinct(sources.value())) {
    return make_error("A generated Bible section requires distinct source identities.");
  }
  out = std::move(sources).value();
  return {};
}

using Selections = std::vector<BibleSourceSelection>;
using Sources = std::vector<BibleSource>;

constexpr j::CustomInfo version_info =
    j::make_custom<std::uint32_t, read_bible_composition_version, j::to_value<std::uint32_t>>("u32");
constexpr j::CustomInfo visibility_info =
    j::make_custom<std::uint32_t, read_bible_source_visibility, j::to_value<std::uint32_t>>("u32");
// Built in a lambda because the taking function is set on the info after make_custom returns,
// while the result still has to be a constant. Without that assignment take_selections would not
// be installed here.
constexpr j::CustomInfo selections_info = [] {
  j::CustomInfo info =
      j::make_custom<Selections, read_selections, j::to_value<Selections>>("a sequence", &j::type_ops_v<Selections>);
  info.take = take_selections;
  return info;
}();
constexpr j::CustomInfo derivation_sources_info =
    j::make_custom<Sources, read_derivation_sources, j::to_value<Sources>>("a sequence",
                                                                           &j::type_ops_v<Sources>);

constexpr j::TypeOps version_ops = j::custom_ops(&version_info);
constexpr j::TypeOps visibility_number_ops = j::custom_ops(&visibility_info);
// The check for Book 1 sits on the number inside the optional, so a selection may leave the bound
// out altogether, yet a number that is given must be at least 1.
constexpr j::TypeOps visibility_ops = j::holder_ops<std::optional<std::uint32_t>>(&visibility_number_ops);
constexpr j::TypeOps selections_ops = j::custom_ops(&selections_info);
constexpr j::TypeOps derivation_sources_ops = j::custom_ops(&derivation_sources_info);

// Closed: a key that is not the picture's own is refused.

// Next code point of UTF-8 text; -1 for a byte that starts no valid sequence.
long next_code_point(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: 110 means two bytes, 1110 three, 11110 four. A
  // stray continuation byte or a lead byte of 0xF8 and above matches none of them and gets 0.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    // A bad or cut-off sequence still consumes one byte, so a caller looping until the end of the
    // text always moves forward.
    ++i;
    return -1;
  }
  // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
  // 0x07 for four. For E2 80 83 the value grows from 2 to 0x80 to 0x2003, the em space.
  long cp = len == 1 ? b : b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Skips the lead byte alone, not the whole claimed length, so the byte that broke the
      // sequence is looked at again as a possible start.
      ++i;
      return -1;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

// Covers the Unicode spaces beyond ASCII as well, such as the no-break space 0xA0 and the
// ideographic space 0x3000. The zero width space 0x200B lies just past the 0x2000 range and does
// not count, nor does the -1 of an invalid byte.
bool is_white_space(long cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// Standard Base64 in its canonical form (padding, zero trailing bits); anything else (white
// space included) is refused.
std::optional<std::string> decode_base64(std::string_view text) {
  // Padded Base64 comes in groups of four characters. Empty text passes this test and decodes to
  // an empty string, which is a result and not a refusal.
  if (text.size() % 4 != 0) return std::nullopt;
  auto sextet = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding is accepted in the last two places of the last group and nowhere else. An equals
      // sign in any other position falls through to sextet, which answers -1, and the text is
      // refused.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[k] = sextet(c);
      if (v[k] < 0) return std::nullopt;
    }
    // The canonical encoding leaves the bits after the last byte at zero.
    if ((pad == 1 && (v[2] & 0x3) != 0) || (pad == 2 && (v[1] & 0xF) != 0)) return std::nullopt;
    // Four 6-bit values make 24 bits, cut into three bytes, of which each padding sign drops one.
    // "TQ==" gives 19 and 16, so the bits are 0x4D0000 and the one byte kept is "M". "TR==" would
    // yield the same byte but has 17 in second place, whose low bits are not zero, so it was
    // refused above.
    const unsigned bits =
        (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    out.push_back(static_cast<char>(bits >> 16));
    if (pad < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(bits & 0xFF));
  }
  return out;
}

}  // namespace

// True for empty text too, which lets the callers use one test for both missing and blank ids. A
// byte that is not valid UTF-8 counts as visible content, so text made of such bytes is not blank.
bool is_white_space_only(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (!is_white_space(next_code_point(text, i))) return false;
  }
  return true;
}

namespace {

using SourceIdentity = std::tuple<BibleSourceKind, std::string_view, std::optional<std::string_view>>;

// The identity is kind, id and book together, so two scenes with the same id in different books
// are different sources. It holds views into the source's strings and must not outlive or survive
// a change of that source.
SourceIdentity identity_of(const BibleSource& src) {
  std::optional<std::string_view> book;
  if (src.book_id) book = *src.book_id;
  return {src.kind, std::string_view(src.id), book};
}

// A complete identity: an id that is not blank, a book for a scene and none for any other kind.
bool is_complete(const BibleSource& src) {
  if (is_white_space_only(src.id)) return false;
  // A scene without a book is incomplete, and so is an entry that carries one, even an empty one:
  // for the other kinds the optional itself must be unset.
  return src.kind == BibleSourceKind::scene ? src.book_id && !is_white_space_only(*src.book_id)
                                            : !src.book_id.has_value();
}

// Shared by the selections and the derivation sources; source_of tells how to reach the source in
// an item. It must return a reference into the list, not a copy, because the set keeps views of
// the ids for the whole loop.
template <class Items, class SourceOf>
bool sources_are_distinct(const Items& items, SourceOf source_of) {
  std::set<SourceIdentity> seen;
  for (const auto& item : items) {
    const BibleSource& src = source_of(item);
    // Completeness is tested first, then insert reports through its second member whether the
    // identity is new. One blank or repeated source fails the whole list.
    if (!is_complete(src) || !seen.insert(identity_of(src)).second) return false;
  }
  return true;
}

}  // namespace

namespace {
// Each selection of a composition's `sources`, from a parsed value, is read by its own reader.
constexpr j::TypeOps kSelectionOps = j::type_ops_v<BibleSourceSelection>;
constexpr j::TypeOps kSelectionListOps = j::holder_ops<Selections>(&kSelectionOps);
// The flag matters for its initialiser, which ties the selection ops to
// deserialize_bible_source_selection_value. The list ops above point at those same ops, so that
// reader applies to the elements of a list.
[[maybe_unused]] const bool kSelectionReaderNamed = j::read_through(
    kSelectionOps, j::value_readers_v<BibleSourceSelection, &deserialize_bible_source_selection_value>);
// Joins the outcome of an engine read, which fills a list through a pointer, with that list. On
// failure the partly filled list is dropped and the error alone goes on.
Result<Selections> selections_read(Result<void> read, Selections&& selections) {
  if (!read) return std::move(read).take_error();
  return std::move(selections);
}
}  // namespace

// Takes the list out of a value the caller gives up; bible_selection_check_c does the same from a
// value that must stay intact. Both end in checked_selections, so a list is held to the same
// identity rule whichever way it is read.
Result<std::vector<BibleSourceSelection>> read_bible_selection_b(j::Value&& value) {
  Selections selections;
  auto read = j::engine::take_value(kSelectionListOps, &selections, value);
  return checked_selections(selections_read(std::move(read), std::move(selections)));
}

Result<std::vector<BibleSourceSelection>> bible_selection_check_c(const j::Value& value) {
  Selections selections;
  auto read = j::engine::read_value(kSelectionListOps, &selections, value, {});
  return checked_selections(selections_read(std::move(read), std::move(selections)));
}

// Both branches end in the record's table. Objects go through the named object reader, and any
// other kind of value goes to the table directly, which decides whether to accept it.
Result<BibleComposition> deserialize_bible_composition_value(const j::Value& value) {
  if (value.is_object()) return read_bible_composition_from_value(value);
  return j::read_value<BibleComposition>(value);
}
Result<BibleSourceSelection> deserialize_bible_source_selection_value(const j::Value& value) {
  if (value.is_object()) return read_bible_source_selection_from_value(value);
  return j::read_value<BibleSourceSelection>(value);
}
Result<BibleComposition> read_bible_composition_from_value(const j::Value& object) {
  return j::read_value<BibleComposition>(object);
}
Result<BibleSourceSelection> read_bible_source_selection_from_value(const j::Value& object) {
  return j::read_value<BibleSourceSelection>(object);
}

// Compares the sources alone, so choosing one source twice with different firstVisibleIn values is
// still a duplicate.
bool bible_selections_are_distinct(const std::vector<BibleSourceSelection>& selections) {
  return sources_are_distinct(selections,
                              [](const BibleSourceSelection& s) -> const BibleSource& { return s.source; });
}

bool bible_sources_are_distinct(const std::vector<BibleSource>& sources) {
  return sources_are_distinct(sources, [](const BibleSource& s) -> const BibleSource& { return s; });
}

// Checks what no single field can show: the total picture size, and whether each section agrees
// with the composition. It expects a bible that has been read completely and changes nothing in
// it; the first mismatch found is the one reported.
Result<void> check_series_bible(const SeriesBible& bible) {
  const std::vector<SeriesBibleSection>& sections = bible.sections;
  const std::optional<BibleComposition>& composition = bible.composition;
  std::uint64_t picture_bytes = 0;
  for (const SeriesBibleSection& section : sections) {
    // Counts Base64 characters, not decoded bytes. With 32,000,000 allowed for one picture, two of
    // the largest reach the limit of 64,000,000 exactly and pass, and any further picture data is
    // refused.
    if (section.illustration) picture_bytes += section.illustration->png_base64.size();
  }
  if (picture_bytes > 64'000'000) {
    return make_error(
        "This Bible contains too much picture data. Select fewer pictures or reduce their size.");
  }
  std::set<std::string_view> ids;
  for (const SeriesBibleSection& section : sections) {
    // Without a composition a section needs no unique id, but it may not carry a derivation, since
    // there would be no choices to compare it with.
    if (!composition) {
      if (section.derivation) return make_error("Bible derivation is missing its composition choices.");
      continue;
    }
    // Once there is a composition, every section needs an id that is neither blank nor used
    // before, those written by the author included. The set holds views into the bible's own
    // sections, which stay put during the check.
    if (is_white_space_only(section.id) || !ids.insert(section.id).second) {
      return make_error("Bible sections have ambiguous identities.");
    }
    if (!section.derivation) {
      // A section of the author's own needs no evidence and is done here; a generated one must say
      // what it was made from.
      if (section.origin == BibleSectionOrigin::generated)
        return make_error("A composed Bible section is missing its source evidence.");
      continue;
    }
    const BibleDerivation& derivation = *section.derivation;
    // Looks for a source among the composition's choices by its full identity, so the same id
    // under another kind or book does not match. The selection's firstVisibleIn plays no part in
    // this.
    const auto selected = [&](const BibleSource& src) {
      return std::any_of(
          composition->sources.begin(), composition->sources.end(),
          [&](const BibleSourceSelection& s) { return identity_of(s.source) == identity_of(src); });
    };
    // A derivation fits when the section is generated, its horizon equals the composition's, each
    // of its sources was selected, and sourceIds repeats their ids in the same order and number.
    // For sources a and b, the ids a, b pass, while b, a or a alone fail. An author section that
    // carries a derivation is refused here too.
    const bool fits = section.origin == BibleSectionOrigin::generated &&
                      derivation.horizon == composition->horizon &&
                      std::all_of(derivation.sources.begin(), derivation.sources.end(), selected) &&
                      std::equal(section.source_ids.begin(), section.source_ids.end(),
                                 derivation.sources.begin(), derivation.sources.end(),
                                 [](const std::string& id, const BibleSource& src) { return id == src.id; });
    if (!fits) return make_error("Bible section evidence does not match its composition choices.");
  }
  return {};
}

// Turns the stored record into a picture in rising order of cost: sizes and alt text, then
// decoding, hash and the image itself. The result keeps the Base64 text as it came; the decoded
// bytes serve the checks and are dropped.
Result<BibleIllustration> bible_illustration_from_wire(const IllustrationWire& wire) {
  // The text limit caps the decoded bytes at 24,000,000 before any are allocated. The area is
  // multiplied in 64 bits because 65536 by 65536 would wrap to 0 in 32 and pass. A picture of 6000
  // by 6000 is just allowed, one of 6000 by 6001 is not.
  if (wire.png_base64.size() > 32'000'000 || wire.width == 0 || wire.height == 0 ||
      std::uint64_t(wire.width) * wire.height > 36'000'000 || is_white_space_only(wire.alt)) {
    return make_error("The Bible picture needs alt text and a supported image size.");
  }
  std::optional<std::string> bytes = decode_base64(wire.png_base64);
  if (!bytes) return make_error("The Bible picture is not valid PNG data.");
  // The hash covers the decoded bytes, not the Base64 text, and is compared as text, so it must be
  // spelled exactly as sha256_hex writes it.
  if (sha256_hex(*bytes) != wire.sha256)
    return make_error("The Bible picture hash does not match its captured bytes.");
  // The sizes claimed by the record are passed along to be compared with those of the image. Each
  // failure has its own message, and ok alone leads on to the picture.
  switch (check_bible_png(*bytes, wire.width, wire.height)) {
    case BiblePngCheck::ok:
      break;
    case BiblePngCheck::header_damaged:
      return make_error("The Bible picture header is damaged.");
    case BiblePngCheck::other_dimensions:
      return make_error("The Bible picture dimensions do not match its captured bytes.");
    case BiblePngCheck::undecodable:
      return make_error("The Bible picture could not be decoded.");
  }
  return BibleIllustration{wire.png_base64, wire.sha256, wire.width,
                           wire.height,     wire.alt,    wire.branch_label};
}

// The order of these words carries meaning: the name reader below casts a word's position to the
// enumeration, so "entry" is 0 and "scene" is 6. A new kind must take the same position here as in
// the enumeration.
SORVEL_JSON_ENUM_WORDS(BibleSourceKind, "entry", "system", "chronology", "relation", "map", "board", "scene");

Result<BibleSourceKind> bible_source_kind_from_name(std::string_view name) {
  const auto& names = sorvel_json_enum_words_BibleSourceKind;
  // Names must match exactly, including case; a name that is not found is answered with an error
  // that is built from the list of known words.
  for (std::size_t i = 0; i < std::size(names); ++i)
    if (names[i] == name) return static_cast<BibleSourceKind>(i);
  return make_error(j::unknown_variant(name, names));
}

namespace {
// A name goes through `bible_source_kind_from_name`; a value that is no text is refused by the
// enumeration's own reader, with its wording.
Result<void> read_source_kind(const j::Value& in, BibleSourceKind& out) {
  Result<BibleSourceKind> kind =
      in.is_string() ? bible_source_kind_from_name(in.as_string()) : j::read_value<BibleSourceKind>(in);
  if (!kind) return std::move(kind).take_error();
  out = *kind;
  return {};
}
constexpr j::CustomInfo source_kind_info =
    j::make_custom<BibleSourceKind, read_source_kind, j::to_value<BibleSourceKind>>(
        "BibleSourceKind", &j::type_ops_v<BibleSourceKind>);
constexpr j::TypeOps source_kind_ops = j::custom_ops(&source_kind_info);
}  // namespace

// Reading one source checks its fields but not whether they fit together: an entry with a bookId
// reads here and is refused later, when the list that holds it is checked.
SORVEL_JSON_RECORD_TABLE(BibleSource, "BibleSource", j::refuse_unknown_keys(),
                         j::field<&BibleSource::kind>("kind", j::Presence::Auto, {}, &source_kind_ops),
                         j::field<&BibleSource::id>("id"),
                         j::field<&BibleSource::book_id>("bookId", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(BibleSourceSelection, "BibleSourceSelection", j::refuse_unknown_keys(),
                         j::field<&BibleSourceSelection::source>("source"),
                         j::field<&BibleSourceSelection::first_visible_in>("firstVisibleIn",
                                                                           j::optional_defaulted, {},
                                                                           &visibility_ops));

// The version and the sources go through the checking ops above, so reading a composition on its
// own already enforces version 1 and distinct identities. Agreement with the sections needs the
// whole bible and is left to check_series_bible.
SORVEL_JSON_RECORD_TABLE(BibleComposition, "BibleComposition", j::refuse_unknown_keys(),
                         j::field<&BibleComposition::version>("version", j::required, {}, &version_ops),
                         j::field<&BibleComposition::horizon>("horizon", j::required, j::null_when_absent),
                         j::field<&BibleComposition::sources>("sources", j::required, {}, &selections_ops));

SORVEL_JSON_RECORD_TABLE(BibleDerivation, "BibleDerivation", j::refuse_unknown_keys(),
                         j::field<&BibleDerivation::horizon>("horizon", j::required, j::null_when_absent),
                         j::field<&BibleDerivation::sources>("sources", j::required, {},
                                                             &derivation_sources_ops));

// Lists the same keys as the BibleIllustration table further down. Pictures are written by that
// table and read back by this one within a section, so a key added to one must be added to the
// other.
SORVEL_JSON_RECORD_TABLE(IllustrationWire, "IllustrationWire", j::refuse_unknown_keys(),
                         j::field<&IllustrationWire::png_base64>("pngBase64"),
                         j::field<&IllustrationWire::sha256>("sha256"),
                         j::field<&IllustrationWire::width>("width"),
                         j::field<&IllustrationWire::height>("height"),
                         j::field<&IllustrationWire::alt>("alt"),
                         j::field<&IllustrationWire::branch_label>("branchLabel", j::optional_defaulted));

SORVEL_JSON_ENUM_WORDS(BibleSectionOrigin, "generated", "author");

Result<BibleSectionOrigin> deserialize_bible_section_origin_value(j::Value&& value) {
  return j::take_value<BibleSectionOrigin>(std::move(value));
}

namespace {
// A section's origin taken apart from a parsed value goes through its named reader (read in
// place, it is the table's); JSON text refuses
// a value that is neither a name nor an object in the words of the parsed-value reader.
constexpr j::TypeOps kOriginOps = j::type_ops_v<BibleSectionOrigin>;
constexpr j::NamedReaders kOriginReaders{
    &j::owned_reader<BibleSectionOrigin, &deserialize_bible_section_origin_value>, nullptr, nullptr, nullptr};
[[maybe_unused]] const bool kOriginReaderNamed[] = {
    j::read_through(kOriginOps, kOriginReaders),
    j::type_other_kinds_in_text(sorvel_json_enum_info_BibleSectionOrigin)};

// A section's picture is read as its wire record, by the wire's own reader from a parsed value,
// and the section keeps the picture that bible_illustration_from_wire makes of it, on every road
// the section is read by; the wire record itself reads any sizes its fields can hold.
constexpr j::TypeOps kIllustrationOps = j::type_ops_v<IllustrationWire>;
[[maybe_unused]] const bool kIllustrationReaderNamed = j::read_through(
    kIllustrationOps, j::value_readers_v<IllustrationWire, &deserialize_illustration_wire_value>);
constexpr j::TypeOps kWireOps = j::holder_ops<std::optional<IllustrationWire>>(&kIllustrationOps);
using Picture = std::optional<BibleIllustration>;
using Wire = std::optional<IllustrationWire>;
// A section without a picture is a success that holds an empty optional, to be kept apart from a
// picture that was refused, which is an error. All four readers of the field end here, so each
// applies the same picture checks.
Result<Picture> picture_of(const Wire& wire) {
  if (!wire) return Picture{};
  auto picture = bible_illustration_from_wire(*wire);
  if (!picture) return std::move(picture).take_error();
  return Picture(std::move(picture).value());
}
// Same as read_picture, but hands the caller's sink for unknown keys on to the engine, so that
// tracking reaches into the nested picture.
Result<Picture> read_picture_tracked(const j::Value& value, j::UnknownKeySink& unknown_keys) {
  Wire wire;
  j::ReadOptions options;
  options.unknown_keys = &unknown_keys;
  if (auto r = j::engine::read_value(kWireOps, &wire, value, options); !r) return std::move(r).take_error();
  return picture_of(wire);
}
Result<Picture> read_picture(const j::Value& value) {
  Wire wire;
  if (auto r = j::engine::read_value(kWireOps, &wire, value, {}); !r) return std::move(r).take_error();
  return picture_of(wire);
}
Result<Picture> take_picture(j::Value&& value) {
  Wire wire;
  if (auto r = j::engine::take_value(kWireOps, &wire, value); !r) return std::move(r).take_error();
  return picture_of(wire);
}
// The section's compact text writes the picture's entry through write_illustration_field.
constexpr j::CustomInfo kSectionPictureInfo = [] {
  j::CustomInfo info = named_reader_info<Picture, &read_picture, &read_picture_tracked, &take_picture,
                                         &read_optional_illustration_text>("struct IllustrationWire");
  // The pointer leads to an optional that is opened without a test, so it must hold a picture. The
  // section table's no_picture rule omits the field when there is none.
  info.write_entry = [](std::string& object, const void* in) {
    write_illustration_field(object, **static_cast<const Picture*>(in));
  };
  return info;
}();
constexpr j::TypeOps kSectionPictureOps = j::custom_ops(&kSectionPictureInfo);
constexpr bool no_picture(const Picture& picture) { return !picture.has_value(); }
}  // namespace

Result<std::optional<BibleIllustration>> read_optional_illustration_text(j::TextCursor& text) {
  Wire wire;
  if (auto r = j::engine::read_text_at(kWireOps, &wire, text); !r) return std::move(r).take_error();
  auto picture = picture_of(wire);
  // The picture checks know nothing of the text, so their message is joined here with the place
  // where the cursor stands, which is after the picture has been read.
  if (!picture) return j::text_error_here(text, std::move(picture).take_error().message);
  return picture;
}

Result<IllustrationWire> deserialize_illustration_wire_value(const j::Value& value) {
  return j::read_value<IllustrationWire>(value);
}

SORVEL_JSON_RECORD_TABLE(BibleIllustration, "BibleIllustration", j::refuse_unknown_keys(),
                         j::field<&BibleIllustration::png_base64>("pngBase64"),
                         j::field<&BibleIllustration::sha256>("sha256"),
                         j::field<&BibleIllustration::width>("width"),
                         j::field<&BibleIllustration::height>("height"),
                         j::field<&BibleIllustration::alt>("alt"),
                         j::field<&BibleIllustration::branch_label>("branchLabel", j::optional_defaulted));

// Appends the entry to an object that is still being written: the text must not be empty, and its
// closing brace is left to the caller. After an opening brace no comma is set; after {"id":"s1"
// one comes before the new key.
void write_illustration_field(std::string& object, const BibleIllustration& picture) {
  if (object.back() != '{') object += ',';
  object += R"("illustration":)";
  j::write_compact(picture, object);
}

// Empty bodies, empty source lists and the origin "author" are not written. Leaving the origin out
// loses nothing as long as the record's own default is author, so changing that default would
// change the meaning of stored sections.
SORVEL_JSON_RECORD_TABLE(
    SeriesBibleSection, "SeriesBibleSection", j::RecordOptions{}, j::field<&SeriesBibleSection::id>("id"),
    j::field<&SeriesBibleSection::title>("title"),
    j::field<&SeriesBibleSection::body>("body", j::defaulted, j::omit_empty),
    j::field<&SeriesBibleSection::origin>("origin", j::defaulted,
                                          j::omit_when_word(BibleSectionOrigin::author), &kOriginOps),
    j::field<&SeriesBibleSection::source_ids>("sourceIds", j::defaulted, j::omit_empty),
    j::field<&SeriesBibleSection::derivation>("derivation", j::optional_defaulted),
    j::field<&SeriesBibleSection::illustration>("illustration", j::optional_defaulted,
                                                j::omit_if<Picture, &no_picture>(), &kSectionPictureOps));

Result<SeriesBibleSection> deserialize_series_bible_section_value(const j::Value& value) {
  if (value.is_object()) return read_series_bible_section_from_value(value);
  return j::read_value<SeriesBibleSection>(value);
}
Result<SeriesBibleSection> read_series_bible_section_from_value(const j::Value& object) {
  return j::read_value<SeriesBibleSection>(object);
}

namespace {
// A bible's sections and its composition, from a parsed value, are read by their own readers.
constexpr j::TypeOps kSectionOps = j::type_ops_v<SeriesBibleSection>;
constexpr j::TypeOps kSectionListOps = j::holder_ops<std::vector<SeriesBibleSection>>(&kSectionOps);
constexpr j::TypeOps kCompositionOps = j::type_ops_v<BibleComposition>;
constexpr j::TypeOps kOptionalCompositionOps =
    j::holder_ops<std::optional<BibleComposition>>(&kCompositionOps);
[[maybe_unused]] const bool kBibleReadersNamed[] = {
    j::read_through(kSectionOps,
                    j::value_readers_v<SeriesBibleSection, &deserialize_series_bible_section_value>),
    j::read_through(kCompositionOps,
                    j::value_readers_v<BibleComposition, &deserialize_bible_composition_value>)};
}  // namespace

// This table alone does not compare the sections with the composition. That happens in the
// read_series_bible functions below, which pass check_present_bible along with the ops.
SORVEL_JSON_RECORD_TABLE(SeriesBible, "SeriesBible", j::RecordOptions{},
                         j::field<&SeriesBible::sections>("sections", j::defaulted, j::omit_empty,
                                                          &kSectionListOps),
                         j::field<&SeriesBible::updated_at>("updatedAt", j::optional_defaulted),
                         j::field<&SeriesBible::horizon_label>("horizonLabel", j::optional_defaulted),
                         j::field<&SeriesBible::composition>("composition", j::optional_defaulted, {},
                                                             &kOptionalCompositionOps));

// The section's seven fields are numbered from 0 to 6 in table order, which leaves 7 for any other
// key. The 7 given to skip_other_key below has to grow with the table, or a new last field would
// be taken for an unknown key.
std::size_t series_bible_section_field_from_key(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_SeriesBibleSection, key);
}
namespace {
// Every reader of a section finds its keys here; any other key is skipped with its value.
[[maybe_unused]] const bool kSectionKeys = j::identify_fields_by(
    sorvel_json_record_info_SeriesBibleSection, j::skip_other_key<&series_bible_section_field_from_key, 7>);
}  // namespace

namespace {
// A bible that is absent has nothing to check and passes; one that is present must pass
// check_series_bible whole.
Result<void> check_present_bible(const std::optional<SeriesBible>& bible) {
  return bible ? check_series_bible(*bible) : Result<void>{};
}
}  // namespace

// The readers from here on differ in where the bible comes from: JSON text at a cursor, a value
// given up by the caller, or a value that is only borrowed. All of them pass the same check along,
// so a bible is held to the same rules on each road.
Result<std::optional<SeriesBible>> read_series_bible_a(json::TextCursor& text) {
  return key_readers::from_text<std::optional<SeriesBible>>(json::type_ops_v<std::optional<SeriesBible>>,
                                                            &check_present_bible, text);
}
Result<std::optional<SeriesBible>> read_series_bible_b(json::TextCursor& text) {
  return read_series_bible_a(text);
}
Result<std::optional<SeriesBible>> read_series_bible_c(json::Value&& value) {
  return key_readers::taken<std::optional<SeriesBible>>(json::type_ops_v<std::optional<SeriesBible>>,
                                                        &check_present_bible, std::move(value));
}
Result<std::optional<SeriesBible>> read_series_bible_d(const json::Value& value) {
  return key_readers::borrowed<std::optional<SeriesBible>>(json::type_ops_v<std::optional<SeriesBible>>,
                                                           &check_present_bible, value);
}
// The borrowed read with a sink for unknown keys, for callers that want to know of them; the
// result is checked in the same way.
Result<std::optional<SeriesBible>> read_series_bible_e(const json::Value& value,
                                                       json::UnknownKeySink& unknown_keys) {
  return key_readers::borrowed<std::optional<SeriesBible>>(json::type_ops_v<std::optional<SeriesBible>>,
                                                           &check_present_bible, value, &unknown_keys);
}

}  // namespace sorvel::model
