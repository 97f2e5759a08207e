#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/fonts/faces/font_collections.hpp"
#include "src/fonts/faces/font_data_url.hpp"
#include "src/fonts/faces/font_file_facts.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "src/fonts/faces/font_set.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/fonts/faces/system_fonts.hpp"
#include "src/fonts/shaping/measuring.hpp"
#include "tests/fonts/damaged_fonts.hpp"
#include "tests/fonts/font_fixtures.hpp"

namespace sorvel::fonts {
namespace {

using test::load_face;

TEST(LoadedFace, ReadsNamesCoverageAndMetrics) {
  FacePtr face = load_face(test::kDejaVuSans);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->family(), "DejaVu Sans");
  EXPECT_EQ(face->subfamily(), "Book");
  EXPECT_EQ(face->units_per_em(), 2048u);
  EXPECT_TRUE(face->covers(U'A'));
  EXPECT_TRUE(face->covers(U'ж'));
  EXPECT_FALSE(face->covers(U'漢'));
  const FaceMetrics& m = resolve_face_metrics(*face);
  EXPECT_GT(m.ascender, 0);
  EXPECT_LT(m.descender, 0);
  EXPECT_GT(m.cap_height, m.x_height);
  EXPECT_GT(m.x_height, 0);
  EXPECT_TRUE(m.has_feature("liga"));
  EXPECT_EQ(&resolve_face_metrics(*face), &m);
}

TEST(LoadedFace, RefusesDataThatHoldsNoFace) {
  for (std::string bytes : {std::string(), std::string("wOF2 not really a font"), std::string(64, '\0')}) {
    auto face = LoadedFace::from_bytes(make_font_bytes(bytes));
    EXPECT_FALSE(face.ok());
  }
  EXPECT_FALSE(LoadedFace::from_file("/nonexistent/font.ttf").ok());
}

// A damaged copy is refused when it is first loaded, saying what is damaged; the faces the
// program ships and the system faces the tests use pass the same check.
TEST(LoadedFace, RefusesADamagedFaceAndNoSoundOne) {
  const std::string sound = test::read_font_bytes(test::kNotoSans);
  for (const test::DamagedFont& copy : test::damaged_copies(sound)) {
    auto face = LoadedFace::from_bytes(make_font_bytes(copy.bytes));
    ASSERT_FALSE(face.ok()) << copy.name;
    EXPECT_EQ(face.error().rfind("The font is damaged: " + copy.reason, 0), 0u) << face.error();
  }
  for (const char* family :
       {"Gelasio", "Inter", "Caveat", "Source Code Pro", "Work Sans", "Noto Sans", "Noto Naskh Arabic",
        "Noto Sans Bengali", "Noto Sans Devanagari", "Noto Sans Symbols", "Noto Sans Symbols 2"})
    for (FaceStyle style : {FaceStyle::Regular, FaceStyle::Bold, FaceStyle::Italic, FaceStyle::BoldItalic})
      if (auto bytes = read_builtin_face(family, style); bytes.ok()) {
        EXPECT_TRUE(LoadedFace::from_bytes(*bytes).ok()) << family << " " << static_cast<int>(style);
      }
  for (const std::string& path : {test::kDejaVuSans, test::kDejaVuSerif, test::kNotoSans,
                                  test::kNotoNaskhArabic, test::kNotoDevanagari, test::kNotoHebrew})
    EXPECT_TRUE(load_face(path)) << path;
  for (unsigned index = 0; index < 4; ++index)
    EXPECT_TRUE(LoadedFace::from_file("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", index).ok());
}

TEST(FontFiles, MetricsAndOneFaceOutOfACollection) {
  auto read = [](const std::string& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
  };
  auto metrics = read_font_metrics(read(test::kDejaVuSans));
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->units_per_em(), 2048u);
  EXPECT_GT(metrics->glyph_advance(metrics->glyph_for(U'M')), 0);
  EXPECT_FALSE(read_font_metrics("not a font"));

  const std::string collection = read("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_GT(collection.size(), 1000u);
  // The second face stands alone, its family the one the collection gives that index.
  auto face = extract_collection_face(collection, 1);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->substr(0, 4), "OTTO");
  auto alone = LoadedFace::from_bytes(make_font_bytes(*face));
  auto inside = LoadedFace::from_bytes(make_font_bytes(collection), 1);
  ASSERT_TRUE(alone && inside);
  EXPECT_EQ((*alone)->family(), (*inside)->family());
  EXPECT_TRUE((*alone)->covers(U'\u6F22'));

  const std::uint32_t count =
      (static_cast<unsigned char>(collection[10]) << 8) | static_cast<unsigned char>(collection[11]);
  EXPECT_FALSE(extract_collection_face(collection, count));            // past the last face
  EXPECT_FALSE(extract_collection_face(collection.substr(0, 40), 0));  // tables cut off
  EXPECT_FALSE(extract_collection_face(read(test::kDejaVuSans), 0));   // not a collection
  EXPECT_FALSE(extract_collection_face("ttcf", 0));
}

// A face as a data address: its type from its first tag, a collection's face taken out alone; the
// Base64 text judged by Python's base64 module.
TEST(FontFiles, AFaceBecomesADataAddress) {
  auto read = [](const std::string& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
  };
  const auto python_base64 = [](const std::string& bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
      static const char* digits = "0123456789abcdef";
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    std::string out = test::run_command(
        "python3 -c 'import base64,sys; print(base64.b64encode(bytes.fromhex(sys.argv[1])).decode(), "
        "end=\"\")' " +
        hex);
    return out;
  };
  EXPECT_EQ(font_face_data_url(0, "abc"), "data:font/ttf;base64,YWJj");
  EXPECT_EQ(font_face_data_url(0, ""), "data:font/ttf;base64,");
  EXPECT_EQ(font_face_data_url(0, "OTTO\x01"), "data:font/otf;base64," + python_base64("OTTO\x01"));
  EXPECT_EQ(font_face_data_url(0, std::string("\0\1\0\0\xff", 5)),
            "data:font/ttf;base64," + python_base64(std::string("\0\1\0\0\xff", 5)));
  EXPECT_EQ(font_face_data_url(7, "not a font at all"),
            "data:font/ttf;base64," + python_base64("not a font at all"));
  const std::string collection = read("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_GT(collection.size(), 1000u);
  auto second = font_face_data_url(1, collection);
  ASSERT_TRUE(second);
  const auto face = extract_collection_face(collection, 1);
  ASSERT_TRUE(face);
  // The second face alone: its opening bytes, and as many characters as its whole length gives.
  EXPECT_EQ(second->substr(0, 21 + 400), "data:font/otf;base64," + python_base64(face->substr(0, 300)));
  EXPECT_EQ(second->size(), 21 + (face->size() + 2) / 3 * 4);
  EXPECT_FALSE(font_face_data_url(99, collection));
}

TEST(FontSet, FaceStyleFallsBackWithinTheSet) {
  FacePtr regular = load_face(test::kDejaVuSans);
  FacePtr bold = load_face("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  FontSet set;
  set.regular = regular;
  set.bold = bold;
  EXPECT_EQ(&set.face_for(FaceStyle::Regular), regular.get());
  EXPECT_EQ(&set.face_for(FaceStyle::Bold), bold.get());
  EXPECT_EQ(&set.face_for(FaceStyle::Italic), regular.get());
  EXPECT_EQ(&set.face_for(FaceStyle::BoldItalic), bold.get());
  set.bold = nullptr;
  set.italic = bold;  // bold italic never takes the italic face
  EXPECT_EQ(&set.face_for(FaceStyle::BoldItalic), regular.get());
}

TEST(FontTable, EmptyEntriesFallBackAsTheSlotSays) {
  auto set = [](const char* family) {
    auto s = std::make_shared<FontSet>();
    s->family = family;
    return FontSetPtr(s);
  };
  FontTable table;
  EXPECT_EQ(font_set_for_slot(table, {SlotKind::Body}), nullptr);
  table.body = set("Body");
  table.heading = set("Heading");
  table.custom[font_cache_key("Lora")] = set("Lora");
  table.heading_levels[1] = set("Level2");
  struct Case {
    FontSlot slot;
    const char* family;
  } cases[] = {
      {FontSlot::custom(font_cache_key(" lora")), "Lora"},
      {FontSlot::custom(42), "Body"},
      {{SlotKind::BuiltInSerif}, "Body"},
      {{SlotKind::Monospace}, "Body"},
      {{SlotKind::PageFurniture}, "Body"},
      {FontSlot::heading_level(0), "Heading"},
      {FontSlot::heading_level(2), "Level2"},
      {FontSlot::heading_level(7), "Heading"},
  };
  for (const Case& c : cases) {
    const FontSet* found = font_set_for_slot(table, c.slot);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->family, c.family);
  }
  for (SlotKind kind : {SlotKind::ChapterTitle, SlotKind::ChapterNumber, SlotKind::Handwriting})
    EXPECT_EQ(font_set_for_slot(table, {kind}), nullptr);
  // A level with no set of its own falls back to the heading font only, never to the body font.
  table.heading = nullptr;
  EXPECT_EQ(font_set_for_slot(table, FontSlot::heading_level(4)), nullptr);
}

TEST(SystemFonts, FindsOnlyTheFamilyAskedFor) {
  auto regular = find_system_face("dejavu sans", false, false);
  ASSERT_TRUE(regular);
  EXPECT_EQ(regular->family, "DejaVu Sans");
  auto bold = find_system_face("DejaVu Sans", true, false);
  ASSERT_TRUE(bold);
  EXPECT_NE(bold->path, regular->path);
  EXPECT_FALSE(find_system_face("No Such Family Anywhere", false, false));
  EXPECT_FALSE(find_system_face("", false, false));
}

TEST(Measuring, FallbackFacesMeasureWhatThePrimaryLacks) {
  FacePtr arabic = load_face(test::kNotoNaskhArabic);
  FacePtr dejavu = load_face(test::kDejaVuSans);
  std::vector<FacePtr> fallbacks = {dejavu};
  // Greek is missing from the Arabic face: measured in DejaVu Sans as if set there alone.
  float greek = measure_shaped_text(*arabic, fallbacks, "αβγ", 12);
  EXPECT_NEAR(greek, measure_shaped_text(*dejavu, {}, "αβγ", 12), 1e-4);
  // Sizes scale linearly; 2048 units per em at 10 pt: the width in mm of the advances.
  float h10 = measure_shaped_text(*dejavu, {}, "H", 10);
  EXPECT_NEAR(h10 * 2, measure_shaped_text(*dejavu, {}, "H", 20), 1e-4);
  EXPECT_NEAR(h10, dejavu->glyph_advance(dejavu->glyph_for(U'H')) * 10.0f / 2048 * kMmPerPoint, 1e-5);
  EXPECT_EQ(measure_shaped_text(*dejavu, {}, "", 10), 0);
}

TEST(Measuring, KerningNarrowsAPair) {
  FacePtr face = load_face(test::kDejaVuSerif);
  float pair = measure_shaped_text(*face, {}, "AV", 10);
  float apart = measure_shaped_text(*face, {}, "A", 10) + measure_shaped_text(*face, {}, "V", 10);
  EXPECT_LT(pair, apart);
}

// Widths are kept per thread and across threads: a width found again is the one shaped for
// that face, size, options and text, however many words came between and on whichever thread.
TEST(Measuring, KeptWidthsAreThoseOfTheirOwnFaceSizeAndText) {
  FacePtr serif = load_face(test::kDejaVuSerif);
  FacePtr sans = load_face(test::kDejaVuSans);
  // Greek is missing from the Arabic face: its words measure apart with the fallback and without.
  FacePtr arabic = load_face(test::kNotoNaskhArabic);
  std::vector<FacePtr> fallbacks = {sans};
  auto shaped = [](const LoadedFace& face, std::span<const FacePtr> with, std::string_view text, float size,
                   bool small_caps) {
    float width = 0;
    for (const auto& piece : shape_pieces(face, with, text, size, {small_caps, 0})) width += piece.advance_pt;
    return width * kMmPerPoint;
  };
  // More words than a thread keeps, so that kept ones are pushed out and found again.
  std::vector<std::string> words;
  for (int i = 0; i < 6000; ++i)
    words.push_back("w" + std::to_string(i * 7919 % 100000) + (i % 3 ? "AV" : "αβ"));
  words.push_back("exactly-nineteen-by");
  words.push_back("twenty-bytes-exactly");
  auto measure_all = [&](std::vector<float>& out) {
    for (const auto& word : words)
      for (float size : {9.5f, 11.0f})
        for (bool small_caps : {false, true}) {
          out.push_back(measure_shaped_text(*serif, {}, word, size, small_caps));
          out.push_back(measure_shaped_text(*sans, {}, word, size, small_caps));
          out.push_back(measure_shaped_text(*arabic, {}, word, size, small_caps));
          out.push_back(measure_shaped_text(*arabic, fallbacks, word, size, small_caps));
        }
  };
  std::vector<float> first, again, beside;
  measure_all(first);
  measure_all(again);
  std::thread([&] { measure_all(beside); }).join();
  ASSERT_EQ(first.size(), again.size());
  std::size_t k = 0;
  for (const auto& word : words)
    for (float size : {9.5f, 11.0f})
      for (bool small_caps : {false, true}) {
        const float want[] = {
            shaped(*serif, {}, word, size, small_caps), shaped(*sans, {}, word, size, small_caps),
            shaped(*arabic, {}, word, size, small_caps), shaped(*arabic, fallbacks, word, size, small_caps)};
        for (float width : want) {
          ASSERT_EQ(first[k], width) << word << " " << size;
          ASSERT_EQ(again[k], width) << word << " " << size;
          ASSERT_EQ(beside[k], width) << word << " " << size;
          ++k;
        }
      }
}

// The kept widths are emptied once there are too many; the contexts are then numbered afresh, and
// a width kept before must not answer for the context that takes its number after.
TEST(Measuring, WidthsKeptBeforeTheCacheEmptiesAnswerForNoOtherFace) {
  FacePtr serif = load_face(test::kDejaVuSerif);
  FacePtr sans = load_face(test::kDejaVuSans);
  FacePtr flood_face = load_face(test::kNotoNaskhArabic);
  auto shaped = [](const LoadedFace& face, std::string_view text, float size) {
    float width = 0;
    for (const auto& piece : shape_pieces(face, {}, text, size)) width += piece.advance_pt;
    return width * kMmPerPoint;
  };
  // Enough words to fill the cache, on a thread of their own so that this thread's kept words
  // stay: the cache empties, and the flood's face takes the first number.
  int flooded = 0;
  auto flood = [&] {
    std::thread([&] {
      for (int i = 0; i < 220'000; ++i)
        measure_shaped_text(*flood_face, {}, "f" + std::to_string(flooded++), 3);
    }).join();
  };
  flood();
  EXPECT_EQ(measure_shaped_text(*serif, {}, "office", 10), shaped(*serif, "office", 10));
  EXPECT_EQ(measure_shaped_text(*sans, {}, "office", 10), shaped(*sans, "office", 10));
  flood();
  // The other way round: each face now takes the number the other had.
  EXPECT_EQ(measure_shaped_text(*sans, {}, "office", 10), shaped(*sans, "office", 10));
  EXPECT_EQ(measure_shaped_text(*serif, {}, "office", 10), shaped(*serif, "office", 10));
}

}  // namespace
}  // namespace sorvel::fonts
