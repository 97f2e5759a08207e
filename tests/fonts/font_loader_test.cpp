#include "src/fonts/faces/font_loader.hpp"

#include <gtest/gtest.h>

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
  EXPECT_EQ(table.set_for_slot(FontSlot::heading_level(2)), table.heading.get());
  EXPECT_EQ(table.set_for_slot({SlotKind::Monospace})->regular->family(), "Source Code Pro");
  EXPECT_EQ(table.set_for_slot({SlotKind::BuiltInSans})->regular->family(), "Inter");
  EXPECT_EQ(table.set_for_slot({SlotKind::Handwriting}), nullptr);  // no handwritten notes in the book
  ASSERT_FALSE(table.fallback_faces.empty());
  EXPECT_EQ(table.fallback_faces.front()->family(), "Gelasio");
  EXPECT_EQ(face_files_of_sets(table).front().family, "DejaVu Serif");

  style.typography.body_font_family = "Unknown Sans";
  FontTable sans = load_export_fonts(model::Book{}, style, std::nullopt);
  EXPECT_EQ(sans.body->regular->family(), "Inter");
  EXPECT_EQ(sans.body->family, "Inter");
}

TEST(FontLoader, SmallCapitalsFollowTheChosenFace) {
  model::StyleProfile style;
  style.typography.body_font_family = "Unknown Sans";  // Inter, which has smcp
  FontTable table = load_export_fonts(model::Book{}, style, std::nullopt);
  bool inter_has = table.body->regular->metrics().has_feature("smcp");
  EXPECT_EQ(face_has_small_caps(table, {SlotKind::Body}, FaceStyle::Regular), inter_has);
  EXPECT_FALSE(face_has_small_caps(table, {SlotKind::ChapterTitle}, FaceStyle::Regular));
}

}  // namespace
}  // namespace sorvel::fonts
