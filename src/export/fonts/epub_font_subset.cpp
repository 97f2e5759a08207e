/*
 * Shrinks a TrueType font to the glyphs a book's text can reach, while glyph ids and the glyph
 * count stay as they were. collect_text_characters gathers the characters; subset_epub_font checks
 * the file, grows the glyph set through cmap, GSUB and composite glyphs in that order, prunes the
 * outlines, rebuilds the file and compares it with the original through HarfBuzz. A failed step or
 * a pointless result ends in refuse, whose outcome carries the error and the font as it came in.
 * The work is done on views of the caller's bytes, which must stay alive throughout the call.
 */
#include "src/export/fonts/epub_font_subset.hpp"

#include <hb.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <vector>

#include <unicode/utf8.h>

#include "src/export/fonts/cmap_table.hpp"
#include "src/export/fonts/glyf_table.hpp"
#include "src/export/fonts/sfnt_bytes.hpp"

namespace sorvel::exporting {
namespace {

using sfnt::Bytes;
using sfnt::tag;
using Kind = FontSubsetError::Kind;

// Kept even when the text never holds them: spaces and hyphens a reading system may insert.
constexpr char32_t kAlwaysKept[] = {U'\u0020', U'\u00A0', U'\u002D', U'\u2010', U'\u00AD'};
// The 32-bit sum of a finished font file has to equal this constant; rebuild_font sets a field in
// head to make it so.
constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBA;
constexpr std::size_t kMaxTables = 512;
// The most mappings a non-Unicode subtable may have and still be kept whole: 1024 is kept, 1025 is
// not.
constexpr std::size_t kListedCodesLimit = 1024;

struct TableRecord {
  std::uint32_t tag = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct Directory {
  std::uint32_t version = 0;
  std::vector<TableRecord> records;

  // The first record with the tag decides: if its range leaves the file the answer is null, even
  // when a later duplicate would fit. read_directory fills offset and length from 32-bit fields,
  // so their 64-bit sum does not wrap.
  const TableRecord* find(std::uint32_t wanted, std::uint64_t file_size) const {
    for (const TableRecord& r : records)
      if (r.tag == wanted) return r.offset + r.length <= file_size && r.offset + r.length >= r.offset ? &r : nullptr;
    return nullptr;
  }
};

FontSubsetError malformed(std::string_view reason) { return {Kind::Malformed, std::string(reason)}; }

struct ParsedDirectory {
  std::optional<Directory> directory;
  FontSubsetError error;
};

// The first four bytes tell the font kinds apart, so that each unsupported kind gets its own
// error. Every table range is checked against the file here, and table_bytes relies on that when
// it slices.
ParsedDirectory read_directory(Bytes font) {
  if (font.size() < 4) return {std::nullopt, {Kind::Unparseable, {}}};
  const std::uint32_t version = *font.u32(0);
  if (version == tag("wOFF") || version == tag("wOF2")) return {std::nullopt, {Kind::WebFontWrapper, {}}};
  if (version == tag("ttcf")) return {std::nullopt, {Kind::FontCollection, {}}};
  if (version == tag("OTTO")) return {std::nullopt, {Kind::CffOutlines, {}}};
  if (version != 0x00010000 && version != tag("true")) return {std::nullopt, {Kind::Unparseable, {}}};
  if (font.size() < 6) return {std::nullopt, {Kind::Unparseable, {}}};
  Directory directory{version, {}};
  const std::uint16_t count = *font.u16(4);
  directory.records.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Records of 16 bytes follow a 12-byte header. The stored checksum at +4 is skipped, since
    // rebuild_font computes new ones.
    const std::uint64_t at = 12 + 16ull * i;
    if (!font.has(at, 16)) return {std::nullopt, malformed("table directory")};
    TableRecord record{*font.u32(at), *font.u32(at + 8), *font.u32(at + 12)};
    if (!font.has(record.offset, record.length)) return {std::nullopt, malformed("table overruns the file")};
    directory.records.push_back(record);
  }
  return {std::move(directory), {}};
}

std::string_view table_bytes(std::string_view font, const TableRecord& record) {
  return font.substr(record.offset, record.length);
}

// The platform's font parser and shaper (HarfBuzz) over borrowed bytes.
struct ParsedFace {
  hb_face_t* face = nullptr;
  // Null until make_shaping_font succeeds; glyph_for needs it, glyph_count does not.
  hb_font_t* font = nullptr;
  // Releases each handle once, so a ParsedFace must not be copied; parse_face hands it out in a
  // unique_ptr for that reason.
  ~ParsedFace() {
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
  }
  unsigned glyph_count() const { return hb_face_get_glyph_count(face); }
  std::optional<hb_codepoint_t> glyph_for(char32_t c) const {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font, c, &glyph)) return std::nullopt;
    return glyph;
  }
};

// The blob borrows `bytes`, so they must outlive the returned face. Data without a face, or with a
// face of no glyphs, gives null.
std::unique_ptr<ParsedFace> parse_face(std::string_view bytes) {
  hb_blob_t* blob = hb_blob_create_or_fail(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                           nullptr, nullptr);
  if (!blob) return nullptr;
  const bool holds_face = hb_face_count(blob) > 0;
  hb_face_t* face = holds_face ? hb_face_create(blob, 0) : nullptr;
  // The face holds a reference of its own to the blob, so this one can go at once.
  hb_blob_destroy(blob);
  // HarfBuzz reports failure with a shared empty face rather than null, so both are tested.
  if (!face || face == hb_face_get_empty() || hb_face_get_glyph_count(face) == 0) {
    if (face) hb_face_destroy(face);
    return nullptr;
  }
  auto parsed = std::make_unique<ParsedFace>();
  parsed->face = face;
  return parsed;
}

bool make_shaping_font(ParsedFace& parsed) {
  parsed.font = hb_font_create(parsed.face);
  if (!parsed.font || parsed.font == hb_font_get_empty()) {
    // The shared empty font is forgotten here so that it cannot pass for a usable one later.
    parsed.font = nullptr;
    return false;
  }
  return true;
}

void add_characters_of(const CmapSubtable& subtable, const CharacterSet& characters, GlyphSet& glyphs) {
  for (char32_t c : characters)
    if (auto glyph = subtable.glyph_for(c)) glyphs.insert(*glyph);
  for (char32_t c : kAlwaysKept)
    if (auto glyph = subtable.glyph_for(c)) glyphs.insert(*glyph);
}

// Unicode subtables are asked only for the characters of the text. Codes in other subtables are
// not Unicode, so the text cannot tell which are needed: all their glyphs are kept up to the
// limit, and past it the codes are looked up as if they were characters.
void add_mapped_glyphs(std::string_view cmap, const CharacterSet& characters, GlyphSet& glyphs) {
  for (const CmapSubtable& subtable : read_cmap_subtables(cmap)) {
    if (subtable.format == 8 || subtable.format == 14) continue;
    if (subtable.is_unicode()) {
      add_characters_of(subtable, characters, glyphs);
      continue;
    }
    // A legacy or symbol subtable is small enough to keep whole, unless it is not.
    std::vector<std::uint16_t> listed;
    const std::size_t met =
        subtable.list_mappings(kListedCodesLimit, [&](char32_t, std::uint16_t glyph) { listed.push_back(glyph); });
    if (met <= kListedCodesLimit) glyphs.insert(listed.begin(), listed.end());
    else add_characters_of(subtable, characters, glyphs);
  }
}

// Adds up big-endian 32-bit words modulo 2^32, filling a short last word with zeros: 01 02 03 04
// 05 gives 0x01020304 + 0x05000000 = 0x06020304. The zero padding that rebuild_font writes after a
// table therefore does not change its sum.
std::uint32_t checksum(std::string_view bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = word << 8 | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

void put_u16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
  out.push_back(static_cast<char>(value & 0xFF));
}
void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, value >> 16);
  put_u16(out, value & 0xFFFF);
}

struct Rebuilt {
  std::optional<std::string> bytes;
  FontSubsetError error;
};

// Writes a new file with pruned glyf and loca, without DSIG, and with the other tables byte for
// byte apart from one field in head. Tables indexed by glyph id fit the result only because
// pruning leaves the ids alone.
Rebuilt rebuild_font(std::string_view font, const Directory& directory, const PrunedOutlines& outlines) {
  const TableRecord* head_record = nullptr;
  for (const TableRecord& r : directory.records)
    if (r.tag == tag("head")) { head_record = &r; break; }
  if (!head_record) return {std::nullopt, malformed("head")};
  if (head_record->offset + head_record->length > font.size() || head_record->length < 12)
    return {std::nullopt, malformed("rebuild")};
  // A copy, because the input is read-only and the adjustment field at bytes 8 to 11 must be zero
  // while sums are taken. `tables` keeps a view of it, so it must stay unchanged until the tables
  // are written.
  std::string head(table_bytes(font, *head_record));
  std::fill(head.begin() + 8, head.begin() + 12, '\0');

  std::vector<std::pair<std::uint32_t, std::string_view>> tables;
  for (const TableRecord& r : directory.records) {
    // A digital signature covers the original bytes and would no longer match.
    if (r.tag == tag("DSIG")) continue;
    if (r.tag == tag("head")) tables.emplace_back(r.tag, head);
    else if (r.tag == tag("glyf")) tables.emplace_back(r.tag, outlines.glyf);
    else if (r.tag == tag("loca")) tables.emplace_back(r.tag, outlines.loca);
    else if (r.offset + r.length > font.size()) return {std::nullopt, malformed("rebuild")};
    else tables.emplace_back(r.tag, table_bytes(font, r));
  }
  if (tables.empty() || tables.size() > kMaxTables) return {std::nullopt, malformed("implausible table count")};
  // The directory must list tags in ascending order. Sorting also brings duplicates side by side,
  // which the next loop needs to find them.
  std::stable_sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < tables.size(); ++i)
    if (tables[i].first == tables[i - 1].first) return {std::nullopt, malformed("duplicate table tag")};

  const std::uint32_t count = static_cast<std::uint32_t>(tables.size());
  // Ends as log2 of the count, rounded down: for 10 tables e is 3, search_range is 128 and the
  // last header field is 160 - 128 = 32.
  std::uint32_t e = 0;
  while ((2u << e) <= count) ++e;
  const std::uint32_t search_range = 16u << e;
  std::string out;
  out.reserve(font.size());
  put_u32(out, directory.version);
  put_u16(out, count);
  put_u16(out, search_range);
  put_u16(out, e);
  put_u16(out, 16 * count - search_range);
  std::uint64_t offset = 12 + 16ull * count;
  std::uint64_t head_at = 0;
  bool head_written = false;
  // Offsets are worked out before any table is written, so the rounding here must match the
  // padding in the next loop: a table of 5 bytes takes 8 in both.
  for (const auto& [table_tag, bytes] : tables) {
    put_u32(out, table_tag);
    // For head this is the sum with the adjustment field at zero, and it stays that way when the
    // field is filled in below.
    put_u32(out, checksum(bytes));
    put_u32(out, static_cast<std::uint32_t>(offset));
    put_u32(out, static_cast<std::uint32_t>(bytes.size()));
    if (table_tag == tag("head")) { head_at = offset; head_written = true; }
    offset += (bytes.size() + 3) / 4 * 4;
  }
  for (const auto& [table_tag, bytes] : tables) {
    out.append(bytes);
    out.append((4 - bytes.size() % 4) % 4, '\0');
  }
  if (!head_written || head_at + 12 > out.size()) return {std::nullopt, malformed("rebuild")};
  // The field is still zero in `out`, so adding this value brings the file's sum to
  // kChecksumMagic, with unsigned wrapping covering larger sums. It has to come last, as a later
  // change to the bytes would break the sum.
  const std::uint32_t adjustment = kChecksumMagic - checksum(out);
  for (int k = 0; k < 4; ++k) out[head_at + 8 + k] = static_cast<char>(adjustment >> (24 - 8 * k) & 0xFF);
  return {std::move(out), {}};
}

// Empty means accepted. Both fonts must give the same answer for each character of the text and
// each one always kept; a character that neither font maps counts as equal.
std::optional<FontSubsetError> verify(std::string_view original, std::string_view rebuilt, unsigned glyph_count,
                                      const CharacterSet& characters) {
  auto rejected = [](std::string_view reason) { return FontSubsetError{Kind::RebuildRejected, std::string(reason)}; };
  auto fresh = parse_face(rebuilt);
  if (!fresh) return rejected("will not parse");
  if (fresh->glyph_count() != glyph_count) return rejected("glyph count moved");
  if (!make_shaping_font(*fresh)) return rejected("the shaper refuses it");
  auto old = parse_face(original);
  if (!old || !make_shaping_font(*old)) return rejected("the original stopped parsing");
  auto same = [&](char32_t c) { return fresh->glyph_for(c) == old->glyph_for(c); };
  if (!std::all_of(characters.begin(), characters.end(), same) ||
      !std::all_of(std::begin(kAlwaysKept), std::end(kAlwaysKept), same))
    return rejected("a character changed glyph");
  return std::nullopt;
}

// Only kinds that point to a damaged font or a failed rebuild are logged. The others, such as CFF
// outlines or nothing to prune, are ordinary results.
FontSubsetOutcome refuse(std::string_view font, FontSubsetError error) {
  if (error.kind == Kind::Unparseable || error.kind == Kind::Malformed || error.kind == Kind::RebuildRejected)
    std::fprintf(stderr, "epub font subsetting: embedding a %zu byte font whole (%s)\n", font.size(),
                 error.debug_text().c_str());
  FontSubsetOutcome outcome;
  outcome.error = std::move(error);
  outcome.input = font;
  return outcome;
}

// Decodes what stands between "&" and ";": one of six names, in lower case only, or a number.
// "#x2014" and "#8212" both give U+2014.
std::optional<char32_t> named_reference(std::string_view name) {
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", U'\u00A0'}};
  for (const auto& [known, c] : kNamed)
    if (name == known) return c;
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  std::string_view digits = name.substr(1);
  int base = 10;
  if (digits[0] == 'x' || digits[0] == 'X') {
    base = 16;
    digits.remove_prefix(1);
  }
  // from_chars accepts no plus sign, so one is removed first; a second one still makes the number
  // fail.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // All digits must be used, so "#12a" is refused, and a number too large for 32 bits comes back
  // as an error.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Surrogates and values above 0x10FFFF are not characters.
  if (value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace

std::string FontSubsetError::debug_text() const {
  // Indexed by the numeric value of `kind`, so the names must keep the enum's order and a new kind
  // needs an entry here.
  static constexpr const char* kNames[] = {"CffOutlines", "WebFontWrapper", "FontCollection",
                                           "VariableOutlines", "Unparseable", "NoOutlineTables",
                                           "Malformed", "NothingToPrune", "RebuildRejected"};
  std::string text = kNames[static_cast<int>(kind)];
  if (kind == Kind::Malformed || kind == Kind::RebuildRejected) text += "(\"" + reason + "\")";
  return text;
}

// Adds to the set without clearing it, and reads the text twice: once for its raw characters, once
// for what its references stand for. "&lt;" thus adds "&", "l", "t" and ";" as well as "<".
void collect_text_characters(std::string_view text, CharacterSet& characters) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::int32_t length = static_cast<std::int32_t>(text.size());
  // Marked first and inserted once each: a book's text repeats a few hundred characters. ASCII,
  // most of it, is marked apart; the rest of the BMP is marked only once a page holds some.
  // The BMP characters are inserted as first seen rather than by a walk of the whole plane: a
  // page holds a few dozen of them.
  bool seen_ascii[0x80] = {};
  std::vector<bool> seen_bmp;
  std::vector<char32_t> first_seen;
  for (std::int32_t i = 0; i < length;) {
    if (bytes[i] < 0x80) {
      seen_ascii[bytes[i++]] = true;
      continue;
    }
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // ICU gives a negative value for ill-formed UTF-8 and has already moved past it, so the scan
    // goes on behind the bad bytes.
    if (c < 0) continue;
    if (c >= 0x10000) {
      characters.insert(static_cast<char32_t>(c));
      continue;
    }
    if (seen_bmp.empty()) seen_bmp.resize(0x10000);
    if (!seen_bmp[c]) first_seen.push_back(static_cast<char32_t>(c));
    seen_bmp[c] = true;
  }
  for (char32_t c = 0; c < 0x80; ++c)
    if (seen_ascii[c]) characters.insert(c);
  characters.insert(first_seen.begin(), first_seen.end());
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at)) {
    // The ";" among the next twelve characters, not bytes: a name may hold letters of any script.
    std::int32_t end = static_cast<std::int32_t>(at) + 1;
    std::optional<std::size_t> semicolon;
    // The ";" may be the twelfth character after the "&" at the latest, which leaves room for
    // names of up to eleven characters.
    for (int counted = 0; counted < 12 && end < length; ++counted) {
      if (bytes[end] == ';') {
        semicolon = static_cast<std::size_t>(end);
        break;
      }
      U8_FWD_1(bytes, end, length);
    }
    if (!semicolon) {
      ++at;
      continue;
    }
    if (auto c = named_reference(text.substr(at + 1, *semicolon - at - 1))) characters.insert(*c);
    at = *semicolon + 1;
  }
}

FontSubsetOutcome subset_epub_font(std::string_view font, const CharacterSet& characters) {
  const Bytes file(font);
  ParsedDirectory parsed = read_directory(file);
  if (!parsed.directory) return refuse(font, std::move(parsed.error));
  const Directory& directory = *parsed.directory;
  const std::uint64_t size = font.size();
  // gvar holds variations of the outlines and is not pruned here, so a font that has it is
  // refused.
  if (directory.find(tag("gvar"), size)) return refuse(font, {Kind::VariableOutlines, {}});
  const TableRecord* head = directory.find(tag("head"), size);
  const TableRecord* maxp = directory.find(tag("maxp"), size);
  if (!head) return refuse(font, malformed("head"));
  if (!maxp) return refuse(font, malformed("maxp"));
  const TableRecord* glyf_record = directory.find(tag("glyf"), size);
  const TableRecord* loca_record = directory.find(tag("loca"), size);
  if (!glyf_record || !loca_record) return refuse(font, {Kind::NoOutlineTables, {}});
  // The loca format is a 16-bit field at byte 50, so head must reach byte 52 before it can be
  // read.
  if (head->length < 52) return refuse(font, malformed("head"));
  const std::uint16_t loca_format = *file.u16(head->offset + 50);
  if (loca_format > 1) return refuse(font, malformed("indexToLocFormat"));
  const bool long_form = loca_format == 1;
  if (maxp->length < 6) return refuse(font, malformed("maxp"));
  const std::uint16_t glyph_count = *file.u16(maxp->offset + 4);
  const std::string_view glyf = table_bytes(font, *glyf_record);
  auto loca = read_loca(table_bytes(font, *loca_record), long_form, glyph_count, glyf.size());
  if (!loca.value) return refuse(font, malformed(loca.reason));
  auto face = parse_face(font);
  if (!face) return refuse(font, {Kind::Unparseable, {}});
  // The count from maxp sizes loca and bounds the glyph ids below, so HarfBuzz has to see the same
  // number.
  if (face->glyph_count() != glyph_count) return refuse(font, malformed("maxp disagrees with the face"));

  // Glyph 0 is what a reader shows for unmapped characters. The cmap lookups leave it out, so it
  // is put in by hand.
  GlyphSet glyphs{0};
  if (const TableRecord* cmap = directory.find(tag("cmap"), size))
    add_mapped_glyphs(table_bytes(font, *cmap), characters, glyphs);
  if (const TableRecord* gsub = directory.find(tag("GSUB"), size))
    if (auto fault = gsub_glyph_closure(table_bytes(font, *gsub), glyphs)) return refuse(font, malformed(*fault));
  // Runs after the GSUB closure, because a glyph reached by substitution may itself be a composite
  // whose parts are needed.
  if (auto fault = composite_glyph_closure(glyf, *loca.value, glyphs)) return refuse(font, malformed(*fault));
  // Ids the font does not have must go before the sizes are compared: in a font of 3 glyphs the
  // set {0, 1, 7} would otherwise pass for complete.
  glyphs.erase(glyphs.lower_bound(glyph_count), glyphs.end());
  if (glyphs.size() == glyph_count) return refuse(font, {Kind::NothingToPrune, {}});

  auto outlines = prune_outlines(glyf, *loca.value, long_form, glyph_count, glyphs);
  if (!outlines.value) return refuse(font, malformed(outlines.reason));
  Rebuilt rebuilt = rebuild_font(font, directory, *outlines.value);
  if (!rebuilt.bytes) return refuse(font, std::move(rebuilt.error));
  if (auto rejected = verify(font, *rebuilt.bytes, glyph_count, characters)) return refuse(font, std::move(*rejected));
  // Pruning can save so little that the rebuilt file is no smaller, and then the original is the
  // better one to embed.
  if (rebuilt.bytes->size() >= font.size()) return refuse(font, {Kind::NothingToPrune, {}});

  FontSubsetOutcome outcome;
  outcome.glyphs_kept = glyphs.size();
  outcome.glyph_count = glyph_count;
  outcome.input = font;
  outcome.subset = std::move(*rebuilt.bytes);
  return outcome;
}

}  // namespace sorvel::exporting
