// The EPUB font subsetter: the GSUB closure on small hand-built tables, the character
// collection, and pruning the built-in faces (refusals on damaged copies of them).
#include <gtest/gtest.h>
#include <hb.h>

#include <initializer_list>
#include <string>

#include "src/export/fonts/epub_font_subset.hpp"
#include "src/export/fonts/glyf_table.hpp"
#include "src/export/fonts/gsub_closure.hpp"
#include "src/export/fonts/sfnt_bytes.hpp"
#include "src/fonts/faces/resources.hpp"

namespace sorvel::exporting {
namespace {
using namespace std::string_literals;

std::string be16(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) {
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
  }
  return out;
}

std::string coverage(std::initializer_list<unsigned> glyphs) {
  std::string out = be16({1, static_cast<unsigned>(glyphs.size())});
  for (unsigned g : glyphs) out += be16({g});
  return out;
}

// Single substitution, format 1: every covered glyph g gives g + delta.
std::string single_delta(unsigned glyph, unsigned delta) { return be16({1, 6, delta}) + coverage({glyph}); }

// A table of raw subtables as one lookup list with given offsets.
std::string lookup(unsigned type, std::initializer_list<std::string> subtables) {
  std::string head = be16({type, 0, static_cast<unsigned>(subtables.size())});
  unsigned at = 6 + 2 * static_cast<unsigned>(subtables.size());
  std::string body;
  for (const std::string& s : subtables) {
    head += be16({at + static_cast<unsigned>(body.size())});
    body += s;
  }
  return head + body;
}

std::string gsub(std::initializer_list<std::string> lookups) {
  std::string list = be16({static_cast<unsigned>(lookups.size())});
  unsigned at = 2 + 2 * static_cast<unsigned>(lookups.size());
  std::string body;
  for (const std::string& l : lookups) {
    list += be16({at + static_cast<unsigned>(body.size())});
    body += l;
  }
  return be16({1, 0, 0, 0, 10}) + list + body;
}

TEST(GsubClosure, GrowsTheSetByEverySubstitutionKind) {
  // Ligature set: one ligature (glyph 30) from components 20, 21.
  const std::string ligature = be16({1, 8, 1, 14}) + coverage({20}) + be16({1, 4}) + be16({30, 2, 21});
  // Chained context, format 3, with one record naming lookup 3; no coverages at all.
  const std::string chain = be16({3, 0, 0, 0, 1, 0, 3});
  const std::string alternate = be16({1, 8, 1, 14}) + coverage({50}) + be16({2, 51, 52});
  struct Case {
    const char* name;
    std::string table;
    GlyphSet start, expected;
  };
  const Case cases[] = {
      {"empty lookup list", gsub({}), {0, 5}, {0, 5}},
      {"single: glyph in set", gsub({lookup(1, {single_delta(10, 3)})}), {0, 10}, {0, 10, 13}},
      {"single: glyph not in set", gsub({lookup(1, {single_delta(10, 3)})}), {0, 11}, {0, 11}},
      {"single: delta wraps", gsub({lookup(1, {single_delta(65535, 2)})}), {65535}, {1, 65535}},
      {"ligature with its other component missing", gsub({lookup(4, {ligature})}), {20}, {20, 30}},
      {"alternates", gsub({lookup(3, {alternate})}), {50}, {50, 51, 52}},
      {"a cycle settles", gsub({lookup(1, {single_delta(7, 1)}), lookup(1, {single_delta(8, 65535)})}), {7}, {7, 8}},
      // Lookup 3 is nested, so it applies to its whole coverage (glyph 40 is not in the set).
      {"nested lookup applies to its coverage",
       gsub({lookup(6, {chain}), lookup(1, {single_delta(1, 1)}), lookup(1, {single_delta(2, 1)}),
             lookup(1, {single_delta(40, 1)})}),
       {0}, {0, 41}},
      {"extension to a single substitution", gsub({lookup(7, {be16({1, 1, 0, 8}) + single_delta(10, 3)})}), {10},
       {10, 13}},
  };
  for (const Case& c : cases) {
    GlyphSet glyphs = c.start;
    EXPECT_EQ(gsub_glyph_closure(c.table, glyphs), std::nullopt) << c.name;
    EXPECT_EQ(glyphs, c.expected) << c.name;
  }
}

// A chain of single substitutions listed backwards grows the set by one glyph per pass.
std::string backwards_chain(unsigned length) {
  std::string list = be16({length});
  std::string body;
  const unsigned first = 2 + 2 * length;
  for (unsigned k = 0; k < length; ++k) {
    list += be16({first + static_cast<unsigned>(body.size())});
    body += lookup(1, {single_delta(length - k, 1)});
  }
  return be16({1, 0, 0, 0, 10}) + list + body;
}

TEST(GsubClosure, RefusesDamagedTablesWithTheirTexts) {
  const std::string gap_coverage = be16({1, 6, 3}) + be16({2, 2, 10, 11, 0, 12, 12, 3});  // index 2 unfilled
  struct Case {
    const char* name;
    std::string table;
    std::string_view fault;
  };
  const Case cases[] = {
      {"one byte", std::string(1, '\0'), "GSUB header truncated"},
      {"version 2", be16({2, 0, 0, 0, 10, 0}), "unknown GSUB major version"},
      {"short header", be16({1, 0, 0}), "GSUB header truncated"},
      {"list past the table", be16({1, 0, 0, 0, 200}), "LookupList offset out of range"},
      {"list offsets past the table", be16({1, 0, 0, 0, 10, 3, 8}), "LookupList truncated"},
      {"coverage with a gap", gsub({lookup(1, {gap_coverage})}), "single subst coverage"},
      {"extension at an extension", gsub({lookup(7, {be16({1, 7, 0, 8})})}), "extension points at an extension"},
      {"unknown lookup type", gsub({lookup(9, {be16({1})})}), "unknown GSUB lookup type"},
      {"rule with no glyphs", gsub({lookup(5, {be16({1, 0, 1, 8, 1, 4, 0, 0})})}), "empty rule"},
      {"context records past the data", gsub({lookup(5, {be16({3, 0, 5})})}), "subst record truncated"},
  };
  for (const Case& c : cases) {
    GlyphSet glyphs{0, 1, 10, 11};
    EXPECT_EQ(gsub_glyph_closure(c.table, glyphs), std::optional<std::string_view>(c.fault)) << c.name;
  }
  GlyphSet glyphs{1};
  EXPECT_EQ(gsub_glyph_closure(backwards_chain(31), glyphs), std::nullopt) << "settles in the 32nd pass";
  EXPECT_EQ(glyphs.size(), 32u);
  glyphs = {1};
  EXPECT_EQ(gsub_glyph_closure(backwards_chain(32), glyphs),
            std::optional<std::string_view>("substitution closure did not settle"));
}

// Hand-built outlines: glyph 0 and 2 simple, glyph 1 a composite of 2 and of 9 (beyond the
// font's glyphs), glyph 3 a composite of `components` records naming glyph 2.
struct Outlines {
  std::string glyf;
  std::vector<std::uint32_t> loca{0};
  void add(const std::string& glyph) {
    glyf += glyph;
    loca.push_back(static_cast<std::uint32_t>(glyf.size()));
  }
};

Outlines composite_outlines(unsigned components) {
  const std::string simple = be16({1, 0, 0, 0, 0, 0});
  const std::string header = be16({0xFFFF, 0, 0, 0, 0});
  Outlines o;
  o.add(simple);
  o.add(header + be16({0x0020, 2, 0}) + be16({0x0000, 9, 0}));
  o.add(simple);
  std::string many = header;
  for (unsigned n = 1; n <= components; ++n) many += be16({n < components ? 0x0020u : 0u, 2, 0});
  o.add(many);
  return o;
}

TEST(CompositeClosure, ComponentsJoinTheSetAndAGlyphHoldsAtMost257) {
  Outlines o = composite_outlines(257);
  GlyphSet glyphs{1, 3};
  EXPECT_FALSE(composite_glyph_closure(o.glyf, o.loca, glyphs));
  // Glyph 9 has no data here; the pruning drops numbers at or above the glyph count later.
  EXPECT_EQ(glyphs, (GlyphSet{1, 2, 3, 9}));

  o = composite_outlines(258);
  glyphs = {3};
  EXPECT_EQ(composite_glyph_closure(o.glyf, o.loca, glyphs), "composite glyph");

  o = composite_outlines(2);
  o.glyf.resize(o.glyf.size() - 4);  // the last record cut off before its glyph number
  o.loca.back() = static_cast<std::uint32_t>(o.glyf.size());
  glyphs = {3};
  EXPECT_EQ(composite_glyph_closure(o.glyf, o.loca, glyphs), "composite glyph");
}

TEST(FontSubset, CollectsCharactersAndTheirReferences) {
  struct Case {
    std::string_view text;
    CharacterSet expected;
  };
  const Case cases[] = {
      {"&#x41;", {U'&', U'#', U'x', U'4', U'1', U';', U'A'}},
      {"&#65;", {U'&', U'#', U'6', U'5', U';', U'A'}},
      {"&#+65;", {U'&', U'#', U'+', U'6', U'5', U';', U'A'}},
      {"&#;&#-;", {U'&', U'#', U';', U'-'}},
      {"&foo;", {U'&', U'f', U'o', U';'}},
      {"&#x00000000041;", {U'&', U'#', U'x', U'0', U'4', U'1', U';'}},  // ";" too far off
      // Twelve characters, not bytes: the ";" ends a name of letters and "&#x41", so no "A".
      {"&ééééé&#x41;", {U'&', U'é', U'#', U'x', U'4', U'1', U';'}},
      {"&#xD800;", {U'&', U'#', U'x', U'D', U'8', U'0', U';'}},
      {"a&nbsp;é", {U'a', U'&', U'n', U'b', U's', U'p', U';', U'\u00A0', U'é'}},
      {"&lt;&amp", {U'&', U'l', U't', U';', U'a', U'm', U'p', U'<'}},
      // Past the BMP, and a byte that starts no character, among ASCII.
      {"x\xF0\x9F\x98\x80 \xFFy", {U'x', U'\U0001F600', U' ', U'y'}},
  };
  for (const Case& c : cases) {
    CharacterSet characters;
    collect_text_characters(c.text, characters);
    EXPECT_EQ(characters, c.expected) << c.text;
  }
}

std::string gelasio() { return *fonts::builtin_face_bytes("Gelasio", fonts::FaceStyle::Regular); }

struct Face {
  hb_blob_t* blob;
  hb_face_t* face;
  hb_font_t* font;
  explicit Face(std::string_view bytes)
      : blob(hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                            nullptr)),
        face(hb_face_create(blob, 0)),
        font(hb_font_create(face)) {}
  ~Face() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  hb_codepoint_t glyph(char32_t c) const {
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(font, c, &g);
    return g;
  }
  bool has_outline(hb_codepoint_t glyph) const {
    hb_glyph_extents_t extents{};
    return hb_font_get_glyph_extents(font, glyph, &extents) && extents.width != 0;
  }
};

std::uint32_t sum_words(std::string_view bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::string word(bytes.substr(i, 4));
    word.resize(4, '\0');
    sum += *sfnt::Bytes(word).u32(0);
  }
  return sum;
}

TEST(FontSubset, PrunesABuiltInFaceAndKeepsItsNumbersAndChecksums) {
  const std::string font = gelasio();
  CharacterSet characters;
  collect_text_characters("Å fine café", characters);  // "Å" and "é" are composites; "fi" a ligature
  const FontSubsetOutcome outcome = subset_epub_font(font, characters);
  ASSERT_FALSE(outcome.error) << outcome.error->debug_text();
  const std::string_view subset = outcome.bytes();
  EXPECT_LT(subset.size(), font.size() / 2);
  EXPECT_EQ(outcome.glyph_count, 1063u);
  EXPECT_LT(outcome.glyphs_kept, 200u);

  const Face full(font), pruned(subset);
  EXPECT_EQ(hb_face_get_glyph_count(pruned.face), 1063u);
  for (char32_t c : {U'A', U'f', U'é', U'Å', U' ', U'\u00AD'}) EXPECT_EQ(pruned.glyph(c), full.glyph(c)) << int(c);
  // The components of the composites survive, the glyphs no text reaches are empty.
  EXPECT_TRUE(pruned.has_outline(full.glyph(U'e')));
  EXPECT_TRUE(pruned.has_outline(full.glyph(U'A')));
  EXPECT_FALSE(pruned.has_outline(full.glyph(U'Z')));
  EXPECT_TRUE(full.has_outline(full.glyph(U'Z')));

  // Checksums: the whole file sums to the magic number, each record to its table; tags sorted.
  EXPECT_EQ(sum_words(subset), 0xB1B0AFBAu);
  const sfnt::Bytes file(subset);
  const unsigned count = *file.u16(4);
  std::uint32_t previous_tag = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t tag = *file.u32(12 + 16 * i), offset = *file.u32(20 + 16 * i), length = *file.u32(24 + 16 * i);
    EXPECT_NE(tag, sfnt::tag("DSIG"));
    EXPECT_GT(tag, previous_tag);
    previous_tag = tag;
    if (tag == sfnt::tag("head")) continue;  // its adjustment field makes it differ
    EXPECT_EQ(*file.u32(16 + 16 * i), sum_words(subset.substr(offset, length))) << i;
  }
  EXPECT_EQ(count, 16u);  // every table of the input
}

// Copies of the face with one field patched.
std::string patched(std::string font, std::uint32_t table_tag, std::size_t field, std::string bytes) {
  const sfnt::Bytes file(font);
  for (unsigned i = 0; i < *file.u16(4); ++i)
    if (*file.u32(12 + 16 * i) == table_tag) {
      font.replace(*file.u32(20 + 16 * i) + field, bytes.size(), bytes);
      return font;
    }
  ADD_FAILURE() << "no such table";
  return font;
}
std::string overlong_first_table(std::string font) {
  font.replace(24, 4, "\x7f\xff\xff\xff");
  return font;
}
std::string renamed(std::string font, std::uint32_t from, const char* to) {
  const sfnt::Bytes file(font);
  for (unsigned i = 0; i < *file.u16(4); ++i)
    if (*file.u32(12 + 16 * i) == from) font.replace(12 + 16 * i, 4, to);
  return font;
}

TEST(FontSubset, EmbedsFontsItCannotPruneWhole) {
  const std::string font = gelasio();
  CharacterSet characters{U'a'};
  struct Case {
    const char* name;
    std::string bytes;
    std::string debug;
    bool diagnostic;
  };
  const Case cases[] = {
      {"woff", "wOFF" + font.substr(4), "WebFontWrapper", false},
      {"woff2", "wOF2" + font.substr(4), "WebFontWrapper", false},
      {"collection", "ttcf" + font.substr(4), "FontCollection", false},
      {"cff", "OTTO" + font.substr(4), "CffOutlines", false},
      {"variable", renamed(font, sfnt::tag("prep"), "gvar"), "VariableOutlines", false},
      {"no outlines", renamed(font, sfnt::tag("glyf"), "glyF"), "NoOutlineTables", false},
      {"too short", "\0\1\0\0"s, "Unparseable", true},
      {"unknown signature", "abcd" + font.substr(4), "Unparseable", true},
      {"directory past the end", font.substr(0, 20), "Malformed(\"table directory\")", true},
      {"loca format", patched(font, sfnt::tag("head"), 50, be16({2})), "Malformed(\"indexToLocFormat\")", true},
      {"loca backwards", patched(font, sfnt::tag("loca"), 20, be16({0})), "Malformed(\"loca runs backwards\")", true},
      {"table past the end", overlong_first_table(font), "Malformed(\"table overruns the file\")", true},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const FontSubsetOutcome outcome = subset_epub_font(c.bytes, characters);
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(outcome.error) << c.name;
    EXPECT_EQ(outcome.error->debug_text(), c.debug) << c.name;
    EXPECT_EQ(outcome.bytes(), c.bytes) << c.name;
    if (c.diagnostic)
      EXPECT_EQ(diagnostic, "epub font subsetting: embedding a " + std::to_string(c.bytes.size()) +
                                " byte font whole (" + c.debug + ")\n")
          << c.name;
    else
      EXPECT_EQ(diagnostic, "") << c.name;
  }
}

TEST(FontSubset, AFontWhoseEveryGlyphIsNeededIsNotPruned) {
  // Every character the face maps, through its substitutions and composites, reaches all glyphs
  // or the pruned copy is not worth it; either way the input is embedded as it came.
  const std::string font = *fonts::builtin_face_bytes("Caveat", fonts::FaceStyle::Regular);
  CharacterSet characters;
  for (char32_t c = 0x20; c < 0x30000; ++c) characters.insert(c);
  const FontSubsetOutcome outcome = subset_epub_font(font, characters);
  if (outcome.error) {
    EXPECT_EQ(outcome.error->debug_text(), "NothingToPrune");
    EXPECT_EQ(outcome.bytes(), font);
  } else {
    EXPECT_LT(outcome.bytes().size(), font.size());
  }
}

}  // namespace
}  // namespace sorvel::exporting
