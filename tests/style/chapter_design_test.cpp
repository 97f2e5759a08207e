// Chapter designs by point of view, and the store an "Also by" title links to.
#include "src/domain/style/chapter_design.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvel::domain {
namespace {

// The members the rules read of the book's `ChapterDesignPov` and `StoreLink`.
struct Pov {
  std::string id;
  std::string name;
  // Without a value the point of view has no design of its own, which gives the same answer as a
  // name that is not listed.
  std::optional<std::string> design_id;
};
struct Link {
  std::string platform;
  std::string url;
};

model::ChapterDesign design(const char* id) {
  model::ChapterDesign d;
  d.id = id;
  d.name = id;
  return d;
}

// The key ignores case beyond ASCII and drops Unicode spaces at the ends, such as U+00A0 and
// U+2003, as well as newlines. A blank name gives an empty key.
TEST(ChapterDesignRules, PointOfViewKey) {
  EXPECT_EQ(pov_key("  \u00c9LODIE\u00a0\n"), "\u00e9lodie");
  EXPECT_EQ(pov_key("\u2003Anna "), "anna");
  EXPECT_EQ(pov_key(" "), "");
}

TEST(ChapterDesignRules, DesignByPointOfView) {
  // p1 and p2 have the same key, "anna", so only the id can tell them apart. Cleo points to a
  // design that is missing from the list below.
  const std::vector<Pov> povs = {{"p1", "Anna", "d-anna"},
                                 {"p2", "anna", "d-anna-2"},
                                 {"p3", "Ben", std::nullopt},
                                 {"p4", "Cleo", "d-missing"}};
  const std::vector<model::ChapterDesign> designs = {design("d-anna"), design("d-anna-2"), design("d-own")};
  using S = std::optional<std::string>;
  // With no id given, the first entry whose name matches is taken, so p1 wins over p2.
  EXPECT_EQ(pov_design_id(S(" ANNA "), S(), povs), "d-anna");
  EXPECT_EQ(pov_design_id(S("Anna"), S("p2"), povs), "d-anna-2");  // id and name both match
  // p3 is Ben, so the id is set aside and the name alone decides, which leads back to p1.
  EXPECT_EQ(pov_design_id(S("Anna"), S("p3"), povs), "d-anna");    // id matches, name does not
  EXPECT_FALSE(pov_design_id(S("Ben"), S(), povs));
  EXPECT_FALSE(pov_design_id(S("  "), S(), povs));
  EXPECT_FALSE(pov_design_id(S("Anna"), S(), std::vector<Pov>{}));

  // A chapter's own choice comes first, then the point of view. A choice of "book-default" ends
  // the search with no design, even though Anna has one, and an id that is not among the designs
  // gives nullptr.
  EXPECT_EQ(chapter_design_for(S(), S("anna"), S(), povs, designs)->id, "d-anna");
  EXPECT_EQ(chapter_design_for(S("d-own"), S("anna"), S(), povs, designs)->id, "d-own");
  EXPECT_EQ(chapter_design_for(S("book-default"), S("anna"), S(), povs, designs), nullptr);
  EXPECT_EQ(chapter_design_for(S(), S("Cleo"), S(), povs, designs), nullptr);
  EXPECT_EQ(chapter_design_for(S("nope"), S(), S(), povs, designs), nullptr);

  // A point of view's entry names a design by its id, even one called "book-default".
  const std::vector<Pov> named = {{"p5", "Dana", "book-default"}};
  const std::vector<model::ChapterDesign> with_default = {design("book-default")};
  const model::ChapterDesign* by_pov = chapter_design_for(S(), S("Dana"), S(), named, with_default);
  ASSERT_NE(by_pov, nullptr);
  EXPECT_EQ(by_pov->id, "book-default");
  // The same id means two things: as the chapter's choice it is a reserved word, so the design of
  // that name is not returned.
  EXPECT_EQ(chapter_design_for(S("book-default"), S("Dana"), S(), named, with_default), nullptr);
}

TEST(ChapterDesignRules, AlsoByLinks) {
  // For Kindle the first link is passed over because "Amazon" differs in case from "amazon", and
  // the second because its address is blank, so the third is used. A target without a matching
  // link, or a book without a list, gives no value.
  const std::optional<std::vector<Link>> links = std::vector<Link>{{"Amazon", "https://a.example/1"},
                                                                   {"amazon", " "},
                                                                   {"amazon", "https://a.example/2"},
                                                                   {"kobo", "https://k.example"}};
  EXPECT_EQ(also_by_link(links, model::EpubTarget::kindle), "https://a.example/2");
  EXPECT_EQ(also_by_link(links, model::EpubTarget::kobo), "https://k.example");
  EXPECT_FALSE(also_by_link(links, model::EpubTarget::apple));
  EXPECT_FALSE(also_by_link(links, model::EpubTarget::generic));
  EXPECT_FALSE(also_by_link(std::optional<std::vector<Link>>(), model::EpubTarget::kindle));
}

}  // namespace
}  // namespace sorvel::domain
