#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "pdfwriter/pdf_document.hpp"
#include "src/fonts/catalogue/ambient_catalogue.hpp"
#include "src/fonts/catalogue/vault_files.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/pdf/text_fitting.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/run_clusters.hpp"
#include "tests/fonts/font_fixtures.hpp"

namespace sorvel::fonts {
namespace {

std::vector<std::string> texts(const std::vector<model::TextRun>& runs) {
  std::vector<std::string> out;
  for (const auto& run : runs) out.push_back(run.text);
  return out;
}

std::vector<model::TextRun> runs_of(std::vector<std::string> parts) {
  std::vector<model::TextRun> runs;
  for (auto& part : parts) {
    model::TextRun run;
    run.text = std::move(part);
    runs.push_back(std::move(run));
  }
  runs.front().bold = true;
  return runs;
}

TEST(RunClusters, ClustersCutByRunsStayWhole) {
  // A boundary after a space: nothing to mend.
  EXPECT_EQ(texts(regroup_runs_at_clusters(runs_of({"ক ", "কি"}))), (std::vector<std::string>{"ক ", "কি"}));
  // Between a Bengali consonant and its vowel sign: the first run takes the cluster.
  auto mended = regroup_runs_at_clusters(runs_of({"aক", "িb"}));
  EXPECT_EQ(texts(mended), (std::vector<std::string>{"aকি", "b"}));
  EXPECT_EQ(mended[0].bold, true);  // other fields kept
  EXPECT_EQ(texts(regroup_runs_at_clusters(runs_of({"one"}))), (std::vector<std::string>{"one"}));
  ASSERT_TRUE(pinned_emoji_font().face);
  auto family = regroup_runs_at_clusters(runs_of({"x\U0001F469", "\u200D\U0001F467y"}));
  EXPECT_EQ(texts(family), (std::vector<std::string>{"x\U0001F469\u200D\U0001F467", "y"}));
  EXPECT_TRUE(emoji_appearance_is_monochrome(std::string("monochrome")));
  EXPECT_FALSE(emoji_appearance_is_monochrome(std::string("Monochrome")));
  EXPECT_FALSE(emoji_appearance_is_monochrome(std::nullopt));
}

TEST(TextFitting, WrapsGreedilyWithoutBreakingWords) {
  FontTable empty;  // no sets: 0.45 em per character
  const FontSlot body{SlotKind::Body};
  EXPECT_EQ(wrap_text_to_width(empty, "a  b", 10, FaceStyle::Regular, body, 0, false, 0),
            (std::vector<std::string>{"a  b"}));
  EXPECT_TRUE(wrap_text_to_width(empty, "", 10, FaceStyle::Regular, body, 0, false, 0).empty());
  EXPECT_TRUE(wrap_text_to_width(empty, "   ", 10, FaceStyle::Regular, body, 50, false, 0).empty());
  // 10 pt: 1.5875 mm a character and a blank; "aaa bbb" is 11.1 mm.
  EXPECT_EQ(wrap_text_to_width(empty, "aaa   bbb ccc", 10, FaceStyle::Regular, body, 11.2f, false, 0),
            (std::vector<std::string>{"aaa bbb", "ccc"}));
  EXPECT_EQ(wrap_text_to_width(empty, "unbreakable x", 10, FaceStyle::Regular, body, 5, false, 0),
            (std::vector<std::string>{"unbreakable", "x"}));
  // Tracking 0.1 em at 10 pt adds 0.35277778 mm a character, the blank included: no longer fits.
  EXPECT_EQ(wrap_text_to_width(empty, "aaa bbb", 10, FaceStyle::Regular, body, 11.2f, true, 0.1f).size(), 2u);
}

// Lines are measured whole by the caller's measure (here a millimetre a byte), so what the
// measure adds between words, as small capitals and tracking do, decides the breaks.
TEST(TextFitting, StyledLinesAreWrappedByTheCallersMeasure) {
  const auto bytes = [](std::string_view text) { return static_cast<float>(text.size()); };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(wrap_styled_text_lines("aa  bb cc", 5, bytes), (Lines{"aa bb", "cc"}));
  EXPECT_EQ(wrap_styled_text_lines("longword x", 3, bytes), (Lines{"longword", "x"}));
  EXPECT_EQ(wrap_styled_text_lines("a  b", 0, bytes), (Lines{"a  b"}));
  EXPECT_TRUE(wrap_styled_text_lines("", 0, bytes).empty());
  EXPECT_TRUE(wrap_styled_text_lines("   ", 5, bytes).empty());
}

TEST(TextFitting, EllipsisAndSpineText) {
  FontTable empty;
  const FontSlot body{SlotKind::Body};
  EXPECT_EQ(fit_text_with_ellipsis(empty, body, FaceStyle::Regular, "short", 10, 100), "short");
  // Room for four characters: "ab c" loses its blank before the ellipsis.
  EXPECT_EQ(fit_text_with_ellipsis(empty, body, FaceStyle::Regular, "ab cdef", 10, 1.5875f * 3 + 0.01f),
            "ab\u2026");
  EXPECT_EQ(fit_text_with_ellipsis(empty, body, FaceStyle::Regular, "abc", 10, 1), "");
  EXPECT_TRUE(layout_spine_text(empty, 0, 0, 0.125, 9, "Title", "Author").empty());
  auto wide = layout_spine_text(empty, 1, 0, 0.5, 9, "Title", "Ann");
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].size_pt, 20);
  EXPECT_EQ(wide[0].role, "title");
  EXPECT_DOUBLE_EQ(wide[0].center_x_in, 1.25);
  EXPECT_NEAR(wide[0].start_y_in, 8.65, 1e-9);
  EXPECT_LE(wide[1].size_pt, 0.8f * wide[0].size_pt);
  EXPECT_NEAR(wide[1].start_y_in, 0.35 + wide[1].length_in,
              1e-6);  // a short name ends 0.35 in above the foot
  auto narrow = layout_spine_text(empty, 0, 0, 0.2, 2, std::string(80, 'T'), "");
  ASSERT_EQ(narrow.size(), 1u);
  EXPECT_EQ(narrow[0].size_pt, 7);
  EXPECT_TRUE(narrow[0].text.ends_with("\u2026"));
  EXPECT_EQ(layout_spine_text(empty, 0, 0, 0.5, 9, "", "Ann").size(), 1u);
}

TEST(AmbientCatalogue, BuiltInTracksAndTheirChecks) {
  const auto& catalogue = load_ambient_catalogue();
  ASSERT_TRUE(catalogue.ok()) << catalogue.error();
  ASSERT_EQ(catalogue->tracks.size(), 17u);
  EXPECT_EQ(catalogue->tracks.front().id, "lira-ven");
  EXPECT_EQ(catalogue->tracks.back().title, "Courtyard at Dusk");
  EXPECT_EQ(find_ambient_catalogue_track("after-hours")->genres, (std::vector<std::string>{"lofi"}));
  EXPECT_EQ(find_ambient_catalogue_track("After-Hours").error(), "ambient:unsupported");
  // A catalogue that could not be built answers its build error for every id.
  const auto broken = build_ambient_catalogue("{}", default_ambient_tag_check);
  EXPECT_EQ(find_catalogue_track(broken, "after-hours").error(), "ambient:invalid");
  auto track = [](const std::string& id, const std::string& file) {
    return R"({"id":")" + id + R"(","filename":")" + file + R"(","title":"T","genres":["lofi"]})";
  };
  for (
      std::string text :
      {R"({"version":2,"tracks":[)" + track("a", "a.mp3") + "]}", std::string(R"({"version":1,"tracks":[]})"),
       R"({"version":1,"tracks":[)" + track("a", "a.MP3") + "]}",
       R"({"version":1,"tracks":[)" + track("a", "a.mp3") + "," + track("a", "a.mp3") + "]}",
       R"({"version":1,"tracks":[)" + track("A b", "A b.mp3") + "]}",
       // A track is read as JSON text is: a key given twice is refused, not read as its last.
       std::string(
           R"({"version":1,"tracks":[{"id":"a","filename":"a.mp3","title":" ","title":"T","genres":["lofi"]}]})")}) {
    auto built = build_ambient_catalogue(text, default_ambient_tag_check);
    ASSERT_FALSE(built.ok()) << text;
    EXPECT_EQ(built.error(), "ambient:invalid");
  }
}

TEST(AmbientCatalogue, TheProgramsCatalogueIsHeldToTheInstalledGenreCheck) {
  // Run in a child process of its own: the program's catalogue is built once per process, and a
  // forked child would inherit one an earlier test in this run already built.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        set_ambient_tag_check([](const std::vector<std::string>& tags) -> std::optional<std::string> {
          for (const std::string& tag : tags)
            if (tag == "lofi") return std::string("ambient:genre");
          return std::nullopt;
        });
        const auto& catalogue = load_ambient_catalogue();
        std::exit(!catalogue.ok() && catalogue.error() == "ambient:genre" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(VaultFiles, BareFileNamesMatchExactly) {
  std::vector<std::string> paths = {"Map.png", "notes/Map.png", "notes/map.png", "Map.png.bak",
                                    "a/b/Map.png"};
  std::vector<std::string> found;
  auto it = paths.cbegin();
  while (auto path = next_path_with_file_name(it, paths.cend(), "Map.png")) found.push_back(*path);
  EXPECT_EQ(found, (std::vector<std::string>{"Map.png", "notes/Map.png", "a/b/Map.png"}));
  it = paths.cbegin();
  EXPECT_FALSE(next_path_with_file_name(it, paths.cend(), "notes/Map.png"));
}

// Every text takes its PDF font by one rule: the slot's loaded face in the style asked for
// (regular when the set has no bold), else the standard Times face of that style, registered
// once in the document and shared by every slot; the spine text writes in that font.
TEST(FontRefForFace, TheSetsFaceElseOneStandardFacePerStyle) {
  namespace pw = pdfwriter;
  auto made = pw::new_pdf_document("Wrap", 400, 600, "Cover");
  DocumentFonts fonts(*made.document);
  FontTable table;
  const FontSlot heading{SlotKind::Heading}, body{SlotKind::Body};
  const auto written_font = [&] {
    const auto& operations = pw::layer_record(*made.document, made.layer)->operations;
    for (auto it = operations.rbegin(); it != operations.rend(); ++it)
      if (it->op == "Tf") return std::get<pw::PdfName>(it->operands.at(0).value).name;
    return std::string();
  };
  auto bold = font_ref_for_face(fonts, &table, heading, FaceStyle::Bold);
  auto again = font_ref_for_face(fonts, &table, body, FaceStyle::Bold);
  auto regular = font_ref_for_face(fonts, &table, body, FaceStyle::Regular);
  auto no_table = font_ref_for_face(fonts, nullptr, body, FaceStyle::Regular);
  ASSERT_TRUE(bold && again && regular && no_table);
  EXPECT_EQ(bold->resource_name, again->resource_name) << "one standard font per style, whatever the slot";
  EXPECT_NE(bold->resource_name, regular->resource_name);
  EXPECT_EQ(no_table->resource_name, regular->resource_name);
  emit_spine_text(fonts, made.layer, table, heading, true, "TITLE", 12, 1, 5);
  EXPECT_EQ(written_font(), bold->resource_name);

  auto serif = std::make_shared<FontSet>();
  serif->family = "DejaVu Serif";
  serif->regular = test::load_face(test::kDejaVuSerif);
  ASSERT_TRUE(serif->regular);
  table.heading = serif;
  auto face = fonts.embedded_font_ref(*serif->regular);
  auto chosen = font_ref_for_face(fonts, &table, heading, FaceStyle::Bold);
  ASSERT_TRUE(face && chosen);
  EXPECT_EQ(chosen->resource_name, face->resource_name);
  emit_spine_text(fonts, made.layer, table, heading, true, "TITLE", 12, 1, 5);
  EXPECT_EQ(written_font(), face->resource_name);

  // Shaped text is set in the face its font belongs to, picked by the same rule (bold italic
  // falls back to bold); a standard font has no face to shape with.
  serif->bold = test::load_face(test::kDejaVuSans);
  ASSERT_TRUE(serif->bold);
  const LoadedFace* shaped = nullptr;
  auto bold_italic = font_ref_for_face(fonts, &table, heading, FaceStyle::BoldItalic, &shaped);
  ASSERT_TRUE(bold_italic);
  EXPECT_EQ(shaped, serif->bold.get());
  EXPECT_EQ(bold_italic->resource_name, fonts.embedded_font_ref(*serif->bold)->resource_name);
  EXPECT_TRUE(font_ref_for_face(fonts, &table, body, FaceStyle::Bold, &shaped));
  EXPECT_EQ(shaped, nullptr);

  // A document that is no longer open cannot take the standard font: a fault, not a lost text.
  const auto held = made.document;
  pw::drop_pdf_document(made.document);
  EXPECT_THROW((void)font_ref_for_face(fonts, &table, body, FaceStyle::Italic), std::logic_error);
}

}  // namespace
}  // namespace sorvel::fonts
