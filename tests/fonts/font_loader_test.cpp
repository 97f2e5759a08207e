#include "src/fonts/faces/font_loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/story/utf.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::fonts {
namespace {

TEST(FontLoader, FamiliesResolveToSystemOrBuiltInSets) {
  model::StyleProfile style;
  style.typography.body_font_family = "DejaVu Serif";
  style.typography.heading_font_family = "dejavu-serif";
  model::HeadingStyleRule level2;
  level2.level = 2;
  level2.font_family = "Unknown Sans";
  style.heading_rules.push_back(level2);
  FontTable table = load_export_fonts(model::Book{}, style, std::nullopt);
  ASSERT_TRUE(table.body);
  EXPECT_EQ(table.body->regular->family(), "DejaVu Serif");
  ASSERT_TRUE(table.body->bold);
  EXPECT_EQ(table.body->bold->subfamily(), "Bold");
  EXPECT_EQ(table.heading, table.body);   // names that normalise alike share one set
  EXPECT_FALSE(table.heading_levels[1]);  // a family that cannot be found yields no set
  EXPECT_EQ(font_set_for_slot(table, FontSlot::heading_level(2)), table.heading.get());
  EXPECT_EQ(font_set_for_slot(table, {SlotKind::Monospace})->regular->family(), "Source Code Pro");
  EXPECT_EQ(font_set_for_slot(table, {SlotKind::BuiltInSans})->regular->family(), "Inter");
  EXPECT_EQ(font_set_for_slot(table, {SlotKind::Handwriting}), nullptr);  // no handwritten notes in the book
  ASSERT_FALSE(table.fallback_faces.empty());
  EXPECT_EQ(table.fallback_faces.front()->family(), "Gelasio");
  EXPECT_EQ(face_files_of_sets(table).front().family, "DejaVu Serif");

  style.typography.body_font_family = "Unknown Sans";
  FontTable sans = load_export_fonts(model::Book{}, style, std::nullopt);
  EXPECT_EQ(sans.body->regular->family(), "Inter");
  EXPECT_EQ(sans.body->family, "Inter");
}

// The families as a walk of the JSON tree of the sections, then of the paragraph styles, finds them:
// what the quicker reading of the text must agree with.
void tree_families(const json::Value& value, std::vector<std::string>& families) {
  if (value.is_array()) {
    for (const json::Value& item : value.as_array()) tree_families(item, families);
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.as_object()) {
      if (key == "fontFamily" && member.is_string()) {
        if (!model::utf::is_blank(member.as_string()) &&
            std::find(families.begin(), families.end(), member.as_string()) == families.end())
          families.push_back(member.as_string());
      } else {
        tree_families(member, families);
      }
    }
  }
}

std::vector<std::string> families_by_tree(const model::Book& book) {
  std::vector<std::string> families;
  tree_families(json::to_value(book.sections), families);
  tree_families(json::to_value(book.pro_styles), families);
  return families;
}

std::string replaced_once(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(FontLoader, BookFamiliesAreThoseOfTheTreeInTheOrderMet) {
  auto read = [](const char* fixture) {
    std::ifstream in(std::string(SORVEL_SOURCE_DIR) + fixture, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string full = read("/tests/fixtures/book/book.json");
  // Names JSON escapes, a blank name, and a run whose text reads like a family member.
  std::string edited = replaced_once(full, R"("fontFamily": "fontFamily text")", R"("fontFamily": "The \"Quoted\" \\ Face\t")");
  edited = replaced_once(edited, R"("fontFamily": "fontFamily text")", R"("fontFamily": " \u00a0 ")");
  edited = replaced_once(edited, R"("text": "For Ann.")", R"("text": "\"fontFamily\":\"Decoy\"")");
  for (const std::string& text : {full, edited, read("/tests/fixtures/style/combined/book.json")}) {
    auto book = model::deserialize_book(text);
    ASSERT_TRUE(book) << book.error();
    const std::vector<std::string> families = book_font_families(*book);
    EXPECT_EQ(families, families_by_tree(*book));
    EXPECT_EQ(std::count(families.begin(), families.end(), "Decoy"), 0);
    if (&text == &edited) {
      EXPECT_EQ(std::count(families.begin(), families.end(), "The \"Quoted\" \\ Face\t"), 1);
    }
  }
}

TEST(FontLoader, SmallCapitalsFollowTheChosenFace) {
  model::StyleProfile style;
  style.typography.body_font_family = "Unknown Sans";  // Inter, which has smcp
  FontTable table = load_export_fonts(model::Book{}, style, std::nullopt);
  bool inter_has = resolve_face_metrics(*table.body->regular).has_feature("smcp");
  EXPECT_EQ(face_has_small_caps(table, {SlotKind::Body}, FaceStyle::Regular), inter_has);
  EXPECT_FALSE(face_has_small_caps(table, {SlotKind::ChapterTitle}, FaceStyle::Regular));
}

TEST(FontLoader, TheFigureStyleReachesTheShaper) {
  // Gelasio's figures are proportional; its tabular figures all share one advance.
  model::StyleProfile style;
  style.typography.body_font_family = "Gelasio";
  auto widths = [&](std::optional<std::string> figures) {
    style.typography.figure_style = std::move(figures);
    const FontTable table = load_export_fonts(model::Book{}, style, std::nullopt);
    return std::pair{measure_text_width_in_table(table, {SlotKind::Body}, FaceStyle::Regular, "1", 10),
                     measure_text_width_in_table(table, {SlotKind::Body}, FaceStyle::Regular, "8", 10)};
  };
  const auto [one, eight] = widths(std::nullopt);
  EXPECT_LT(one + 0.5f, eight);
  const auto [tabular_one, tabular_eight] = widths("tabular");
  EXPECT_FLOAT_EQ(tabular_one, tabular_eight);
  style.typography.figure_style = "tabular-oldstyle";
  EXPECT_EQ(load_export_fonts(model::Book{}, style, std::nullopt).figure_flags, 10u);
}

TEST(FontLoader, TheCoverWrapTakesTheActiveStyleElseTheFirst) {
  model::Book book;
  EXPECT_FALSE(cover_wrap_fonts(book, std::nullopt).body);  // no style: every slot falls back
  model::StyleProfile serif, sans;
  serif.id = "serif";
  serif.typography.body_font_family = "Gelasio";
  sans.id = "sans";
  sans.typography.body_font_family = "Unknown Sans";
  book.style_profiles = {serif, sans};
  book.active_style_profile_id = "sans";
  EXPECT_EQ(cover_wrap_fonts(book, std::nullopt).body->family, "Inter");
  book.active_style_profile_id = "gone";
  EXPECT_EQ(cover_wrap_fonts(book, std::nullopt).body->family, "Gelasio");
}

// The style's custom fonts come after the project's faces, for the families the style asks for:
// bold and italic only by those words, an odd file extension read as "ttf".
TEST(FontLoader, CustomFontsOfTheStyleAreOfferedUnderTheirNames) {
  namespace fs = std::filesystem;
  const fs::path project = fs::temp_directory_path() / ("sorvel-custom-fonts-" + std::to_string(::getpid()));
  fs::remove_all(project);
  fs::create_directories(project / "assets");
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", project / "assets/Quill.t'f");
  model::StyleProfile style;
  style.typography.body_font_family = "Quill";
  style.typography.heading_font_family = "Quill";
  style.custom_fonts = std::vector<model::CustomFont>{{"Quill", "q", "normal", "normal"},
                                                      {"Quill", "q", "bold", "italic"},
                                                      {"Quill", "q", "700", "Italic"},
                                                      {"Unused", "q", "normal", "normal"},
                                                      {"Quill", "missing", "bold", "normal"}};
  const auto faces = collect_book_font_faces(project, {{"q", "Quill.t'f", "font/ttf", {}, {}, {}}}, style);
  ASSERT_EQ(faces.size(), 4u);
  const std::pair<const char*, const char*> kinds[] = {
      {"normal", "normal"}, {"bold", "italic"}, {"normal", "normal"}, {"normal", "normal"}};
  for (std::size_t i = 0; i < faces.size(); ++i) {
    EXPECT_EQ(faces[i].family, i == 3 ? "Unused" : "Quill");
    EXPECT_EQ(faces[i].weight, kinds[i].first) << i;
    EXPECT_EQ(faces[i].style, kinds[i].second) << i;
    EXPECT_EQ(faces[i].format, "ttf");
    ASSERT_TRUE(faces[i].data);
    EXPECT_EQ(faces[i].data->size(), fs::file_size(project / "assets/Quill.t'f"));
  }
  model::Book book;
  book.assets = {{"q", "Quill.t'f", "font/ttf", {}, {}, {}}};
  EXPECT_EQ(load_export_fonts(book, style, project).body->family, "Quill");
  fs::remove_all(project);
}

}  // namespace
}  // namespace sorvel::fonts
