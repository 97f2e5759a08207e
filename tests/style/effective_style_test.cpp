// A chapter's effective style: which design applies, the order patches win in, and how heading
// rules and typography merge.
#include "src/domain/style/effective_style.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"

namespace sorvel::domain {
namespace {

// The text must be valid JSON, because the result of the parse is dereferenced without a test.
json::Value parsed(std::string_view text) { return *json::parse(text); }

// The two halves of an override are parsed separately, and one passed as empty text stays unset.
model::ChapterDesignOverrides patch(std::string_view style, std::string_view chapter) {
  model::ChapterDesignOverrides o;
  if (!style.empty()) o.style = parsed(style);
  if (!chapter.empty()) o.chapter = parsed(chapter);
  return o;
}

// The base every patch lands on. Body and heading fonts differ, so a patch that names only the
// body font can be seen to leave the heading font alone, and the ebook typography stays unset.
model::StyleProfile profile() {
  model::StyleProfile p;
  p.id = "p";
  p.typography.body_font_family = "Gelasio";
  p.typography.heading_font_family = "Inter";
  p.typography.base_font_size_pt = 11;
  p.chapter_title_color = "#000000";
  model::HeadingStyleRule h2;
  h2.level = 2;
  h2.font_size_pt = 14;
  p.heading_rules = {h2};
  return p;
}

struct Fixture {
  model::Book book;
  model::Chapter chapter;
  Fixture() {
    // Besides real design keys the patch carries "title", which must not reach the chapter, and an
    // ornament flag of true that the chapter's own false later beats.
    book.chapter_designs.push_back({"d-anna", "Anna",
                                    patch(R"({"chapterTitleColor":"#aa0000","typography":{"bodyFontFamily":"Caveat"},
                                              "pageSettings":{"x":1}})",
                                          R"({"headerImageAssetId":"design-art","ornamentDisabled":true,"title":"no"})")});
    book.chapter_design_povs.push_back({"p1", "Anna", std::string("d-anna")});
    chapter.id = "c1";
    chapter.title = "One";
    // The name differs from the listed "Anna" in case and outer spaces, so the design is found
    // only when both are ignored in the match.
    chapter.pov = std::string(" ANNA ");
  }
};

// The layers are added one at a time to the same fixture, so each step relies on the fields set by
// the steps before it and cannot be moved alone.
TEST(EffectiveChapterStyle, DesignByPointOfViewThenOverridesThenTheChaptersOwnFields) {
  Fixture f;
  auto plain = effective_chapter_style(f.book, f.chapter, profile());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->style.chapter_title_color, "#aa0000");
  EXPECT_EQ(plain->style.typography.body_font_family, "Caveat");
  EXPECT_EQ(plain->style.typography.heading_font_family, "Inter");  // merged member by member
  EXPECT_FALSE(plain->style.ebook_typography);                        // never created
  EXPECT_EQ(plain->chapter.header_image_asset_id, std::optional<std::string>("design-art"));
  EXPECT_EQ(plain->chapter.title, "One");  // not a design key

  // The null for the number colour does not spoil the style half: the title colour still goes from
  // the design's #aa0000 to the override's #00aa00.
  f.chapter.chapter_design_overrides = patch(R"({"chapterTitleColor":"#00aa00","chapterNumberColor":null})",
                                             R"({"headerImageAssetId":"override-art"})");
  f.chapter.ornament_disabled = false;
  auto both = effective_chapter_style(f.book, f.chapter, profile());
  ASSERT_TRUE(both);
  EXPECT_EQ(both->style.chapter_title_color, "#00aa00");
  EXPECT_EQ(both->chapter.header_image_asset_id, std::optional<std::string>("override-art"));
  EXPECT_EQ(both->chapter.ornament_disabled, std::optional<bool>(false));  // its own value wins

  f.chapter.header_image_asset_id = std::string("own-art");
  EXPECT_EQ(effective_chapter_style(f.book, f.chapter, profile())->chapter.header_image_asset_id,
            std::optional<std::string>("own-art"));

  // "book-default" turns the point-of-view design off; the overrides still apply.
  f.chapter.chapter_design_id = std::string("book-default");
  // Caveat came only from the design, so the body font falls back to the profile's Gelasio.
  auto own = effective_chapter_style(f.book, f.chapter, profile());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->style.typography.body_font_family, "Gelasio");
  EXPECT_EQ(own->style.chapter_title_color, "#00aa00");

  // With neither a design nor overrides the result is empty, even though the chapter still has its
  // own header image and ornament flag.
  f.chapter.chapter_design_overrides.reset();
  EXPECT_FALSE(effective_chapter_style(f.book, f.chapter, profile()));
}

TEST(EffectiveChapterStyle, AHalfPatchThatDoesNotReadIsDroppedAlone) {
  Fixture f;
  // The text given for dropCap makes the whole style half unreadable, so the well-formed #123456
  // is lost with it, while the width of 50 sits in the other half and arrives.
  f.chapter.chapter_design_overrides =
      patch(R"({"dropCap":"big","chapterTitleColor":"#123456"})", R"({"headerImageWidthPct":50})");
  auto result = effective_chapter_style(f.book, f.chapter, profile());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->style.chapter_title_color, "#aa0000");  // the design's; the override's style half is gone
  EXPECT_EQ(result->chapter.header_image_width_pct, std::optional<float>(50));
}

TEST(EffectiveChapterStyle, HeadingRulesMergeByLevelAndTypographyReachesAnExistingEbookOverride) {
  json::Value target = parsed(R"({"headingRules":[{"level":2,"a":1},{"level":3}],
                                  "typography":{"bodyFontFamily":"A","headingFontFamily":"B"},
                                  "ebookTypography":{"baseFontSizePt":9}})");
  // Rules are matched by level: 2 is updated in place, 3 is left alone, 4 is appended and its
  // second entry then adds "b" to it. The 2.0 does not match the integer 2 and is appended as a
  // rule of its own. The null font size is skipped, so the ebook's 9 survives.
  json::Value p = parsed(R"({"headingRules":[{"level":2,"a":2},{"level":4},{"level":2.0},{"level":4,"b":1}],
                             "typography":{"bodyFontFamily":"C","baseFontSizePt":null}})");
  merge_design_patch(target, &p, kDesignStyleKeys);
  EXPECT_EQ(target, parsed(R"({"headingRules":[{"level":2,"a":2},{"level":3},{"level":4,"b":1},{"level":2.0}],
                                "typography":{"bodyFontFamily":"C","headingFontFamily":"B"},
                                "ebookTypography":{"baseFontSizePt":9,"bodyFontFamily":"C"}})"))
      << json::write_compact(target);

  // Merging changes its target in place, hence the copy. An empty object, a list and a null
  // pointer must each leave the target as it was.
  json::Value untouched = target;
  json::Value empty = parsed("{}"), list = parsed("[1]");
  merge_design_patch(target, &empty, kDesignStyleKeys);
  merge_design_patch(target, &list, kDesignStyleKeys);
  merge_design_patch(target, nullptr, kDesignStyleKeys);
  EXPECT_EQ(target, untouched);
}

TEST(EffectiveChapterStyle, WholeBookAndPerChapterMap) {
  Fixture f;
  model::Chapter plain;
  plain.id = "c2";
  plain.title = "Two";
  model::Volume volume;
  volume.id = "v";
  volume.sections = {f.chapter, plain};
  f.book.sections = {volume};

  std::map<std::string, model::StyleProfile> by_chapter;
  effective_styles_by_chapter(f.book, f.book.sections, profile(), by_chapter);
  // Chapters are found inside the volume, and c2, which nothing applies to, gets no entry at all
  // rather than a copy of the profile.
  ASSERT_EQ(by_chapter.size(), 1u);
  EXPECT_EQ(by_chapter.at("c1").chapter_title_color, "#aa0000");

  auto designed = book_with_chapter_designs(f.book, profile());
  ASSERT_TRUE(designed);
  // The returned book keeps the volume and the chapter order; the design's picture is written into
  // the first chapter's own field and the second stays equal to its source.
  const auto& inner = std::get<model::Volume>(designed->sections[0]).sections;
  EXPECT_EQ(std::get<model::Chapter>(inner[0]).header_image_asset_id, std::optional<std::string>("design-art"));
  EXPECT_EQ(std::get<model::Chapter>(inner[1]), plain);

  // When no chapter has a design the answer is empty, not an unchanged copy of the book.
  model::Book bare;
  bare.sections = {plain};
  EXPECT_FALSE(book_with_chapter_designs(bare, profile()));
  EXPECT_FALSE(chapter_has_design_overrides(bare.sections[0]));
}

}  // namespace
}  // namespace sorvel::domain
