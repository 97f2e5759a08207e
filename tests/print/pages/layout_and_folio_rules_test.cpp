// The small rules of print page layout: which layout a section is set in and where it stands on
// the page, the folio a contents line shows, the number a typed folio stands for, and the mark
// that keeps its first value.
#include <gtest/gtest.h>

#include "src/export/print/furniture/folios.hpp"
#include "src/export/print/sections/opening_layouts.hpp"
#include "src/export/print/sections/print_outline.hpp"

namespace sorvel::print {
namespace {

// The nodes are left empty because only their kind matters here: the cases below tell a section of
// maps alone from one where a map stands beside text.
model::ContentNode map_block() { return model::ContentNode{model::MapNode{}}; }
model::ContentNode text_block() { return model::ContentNode{model::Paragraph{}}; }

// The layout is optional so that a case can tell an unset layout from an empty string. It has no
// default value, which keeps calls with one argument for the overload further down that takes only
// a role.
model::Section front(std::string role, std::optional<std::string> layout,
                     std::vector<model::ContentNode> nodes = {}) {
  model::FrontMatterBlock block;
  block.role = std::move(role);
  block.layout = std::move(layout);
  block.nodes = std::move(nodes);
  return model::Section{block};
}

model::Section chapter(std::optional<std::string> layout, std::vector<model::ContentNode> nodes = {}) {
  model::Chapter block;
  block.layout = std::move(layout);
  block.nodes = std::move(nodes);
  return model::Section{block};
}

// The role is fixed, so the back-matter cases differ only in their layout and nodes.
model::Section back(std::optional<std::string> layout, std::vector<model::ContentNode> nodes = {}) {
  model::BackMatterBlock block;
  block.role = "appendix";
  block.layout = std::move(layout);
  block.nodes = std::move(nodes);
  return model::Section{block};
}

TEST(LayoutRules, EachSectionKindFindsItsLayout) {
  struct Case {
    const char* what;
    model::Section section;
    std::string layout;
  };
  // A layout that is set and not empty wins over the role's own, so the dedication with page_foot
  // keeps it. An empty string counts as unset: the epigraph still falls back to centered. Maps
  // override even a set layout, but one paragraph beside the map is enough to end that.
  const Case cases[] = {
      {"dedication", front("dedication", {}), "centered"},
      {"epigraph", front("epigraph", std::string()), "centered"},
      {"title page", front("title_page", {}), "centered"},
      {"half title", front("half_title", {}), "centered"},
      {"preface", front("preface", {}), "default"},
      {"dedication at the foot", front("dedication", std::string("page_foot")), "page_foot"},
      // A section of maps only is a map plate before anything it names, whatever its kind.
      {"front maps", front("map", std::string("upper"), {map_block(), map_block()}), "map_plate"},
      {"chapter maps", chapter(std::string("centered"), {map_block(), map_block()}), "map_plate"},
      {"back maps", back(std::string("blank"), {map_block()}), "map_plate"},
      {"map and text", chapter({}, {map_block(), text_block()}), "default"},
      {"map and text, own layout", chapter(std::string("upper"), {map_block(), text_block()}), "upper"},
      {"chapter", chapter({}), "default"},
      {"back matter", back(std::string("book_title")), "book_title"},
      {"part", model::Section{model::Part{}}, "default"},
      {"volume", model::Section{model::Volume{}}, "default"},
  };
  for (const Case& c : cases) EXPECT_EQ(section_layout_name(c.section), c.layout) << c.what;

  struct Placement {
    const char* layout;
    VerticalPlacement placement;
  };
  // Layout names are matched exactly. "Centered" with a capital and "title_page", which is a role
  // and not a layout with a placement of its own, both get the same placement as "default". A
  // title page is centred only because its role was first turned into "centered" by
  // section_layout_name.
  for (const Placement& p :
       {Placement{"upper", {true, 1.0f / 3}}, Placement{"centered", {true, 0.5f}},
        Placement{"page_foot", {true, 1}}, Placement{"book_title", {true, 0.5f}},
        Placement{"book_title_upper", {true, 1.0f / 3}}, Placement{"default", {false, 1}},
        Placement{"title_page", {false, 1}}, Placement{"Centered", {false, 1}}})
    EXPECT_EQ(layout_vertical_placement(p.layout), p.placement) << p.layout;
}

TEST(FolioRules, TypedFoliosParseInAsciiOrBengaliDigits) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> number;
  };
  // The whole text must be digits: a leading space, a sign or a trailing letter gives no number,
  // while leading zeros and a mix of the two digit sets are accepted. 4294967295 is the largest
  // 32-bit value, and one more must give nothing instead of wrapping to 0. The twenty nines
  // overflow 64 bits as well, so a wider accumulator checked only at the end would not be enough.
  const Case cases[] = {
      {"42", 42u},
      {"\u09EA\u09E8", 42u},  // ৪২
      {"4\u09E8", 42u},
      {"007", 7u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"xii", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"-1", std::nullopt},
      {"\u0664\u0662", std::nullopt},  // Arabic-Indic digits are not folio digits
  };
  for (const Case& c : cases) EXPECT_EQ(parse_folio_number(c.text), c.number) << c.text;
}

// A recorded label is shown as it stands, whatever page number comes with it. The number is used,
// in ASCII digits, when the key is absent or when there is no label map at all, which a null
// pointer expresses.
TEST(FolioRules, AContentsLineShowsTheKnownFolioElseThePageNumber) {
  const std::map<std::string, std::string> labels{{"ch1", "\u09E7"}, {"pref", "ix"}};
  EXPECT_EQ(contents_folio_text(&labels, "pref", 9), "ix");
  EXPECT_EQ(contents_folio_text(&labels, "ch1", 13), "\u09E7");
  EXPECT_EQ(contents_folio_text(&labels, "ch2", 27), "27");
  EXPECT_EQ(contents_folio_text(nullptr, "ch1", 13), "13");
}

// The id repeats the role, so two blocks of one role in a list would share an id.
model::Section front(const std::string& role) {
  model::FrontMatterBlock block;
  block.id = role;
  block.role = role;
  return block;
}

// A chapter with no platform list is in print; one whose list names only epub is not.
model::Section printed_chapter(bool in_print = true) {
  model::Chapter chapter;
  chapter.id = "c";
  if (!in_print) chapter.included_in_platforms = std::vector<std::string>{"epub"};
  return chapter;
}

// The three outline questions: chapters counted inside volumes, only the exact role "toc" as the
// author's contents, and the body's first section past the display pages.
TEST(PrintOutline, ChaptersContentsPageAndWhereTheBodyBegins) {
  // Three printed chapters in the volume and one beside it make 4. The epub-only chapter, the
  // preface and the volume itself add nothing, and the id shared by all the chapters does not
  // merge them.
  model::Volume volume;
  volume.id = "v";
  volume.sections = {printed_chapter(), printed_chapter(), printed_chapter(), printed_chapter(false)};
  EXPECT_EQ(count_sections_for_print({model::Section{volume}, printed_chapter(), front("preface")}), 4u);

  EXPECT_FALSE(print_has_contents_page({front("contents"), front("table_of_contents"), printed_chapter()}));
  model::Volume with_toc;
  with_toc.id = "w";
  with_toc.sections = {front("toc")};
  EXPECT_TRUE(print_has_contents_page({printed_chapter(), model::Section{with_toc}}));
  auto hidden_toc = std::get<model::FrontMatterBlock>(front("toc"));
  // An empty platform list is not the same as an absent one: it keeps the section out of print, so
  // its contents page does not count.
  hidden_toc.included_in_platforms = std::vector<std::string>{};
  EXPECT_FALSE(print_has_contents_page({model::Section{hidden_toc}}));

  using Found = std::pair<bool, std::size_t>;
  EXPECT_EQ(first_print_body_section({front("title_page"), front("copyright"), front("dedication"), printed_chapter()}),
            (Found{true, 3}));
  EXPECT_EQ(first_print_body_section({front("half_title"), front("toc"), printed_chapter()}), (Found{true, 1}));
  EXPECT_EQ(first_print_body_section({front("title_page"), front("blank")}), (Found{true, 1}));
  // The chapter left out of print is skipped but still takes up index 1, so the preface is found
  // at 2.
  EXPECT_EQ(first_print_body_section({front("title_page"), printed_chapter(false), front("preface")}),
            (Found{true, 2}));
  // When nothing but display pages is found, the index is the length of the list, here 2, and must
  // not be used to read from it.
  EXPECT_EQ(first_print_body_section({front("title_page"), front("map")}), (Found{false, 2}));
}

// A key recorded twice names the page of its later record.
TEST(FolioRules, AContentsEntryRecordedAgainTakesTheLaterPage) {
  PdfWriterContext context;
  std::map<std::string, std::string> labels;
  std::map<std::string, std::uint32_t> pages;
  context.front_folio = 3;
  context.page_count = 3;
  // The label comes from the folio counter of the matter in force, the page from page_count. The
  // second call must overwrite both maps; an insert that leaves existing keys alone would keep
  // page 3.
  record_section_page_label(labels, pages, "ch1", context);
  context.in_body_matter = true;
  context.body_folio = 2;
  context.page_count = 8;
  record_section_page_label(labels, pages, "ch1", context);
  EXPECT_EQ(labels.at("ch1"), "2");
  EXPECT_EQ(pages.at("ch1"), 8u);
}

// A section's first page is labelled in the numerals of the section's own style, which is put in
// force only after its opening; without one, in those of the style in force.
TEST(FolioRules, ASectionsPageLabelTakesItsOwnStylesNumerals) {
  model::StyleProfile in_force;
  model::StyleProfile own;
  // The furniture settings are optional and must be created before the numeral system can be set
  // through them.
  own.page_furniture.emplace();
  own.page_furniture->page_number_numeral_system = "bengali";
  PdfWriterContext context;
  context.style = &in_force;
  context.in_body_matter = true;
  context.body_folio = 12;
  context.page_count = 20;
  std::map<std::string, std::string> labels;
  std::map<std::string, std::uint32_t> pages;
  // The style in force stays in the context during this call. The next call, made without a style,
  // gives "12" for the same folio, which shows that the section's own style was not left behind in
  // the context.
  record_section_page_label(labels, pages, "designed", context, &own);
  record_section_page_label(labels, pages, "plain", context);
  EXPECT_EQ(labels.at("designed"), "\u09E7\u09E8");
  EXPECT_EQ(labels.at("plain"), "12");
  EXPECT_EQ(pages.at("designed"), 20u);
}

TEST(FolioRules, TheMarkKeepsItsFirstValue) {
  SetOnceMarker marker;
  EXPECT_FALSE(marker.value());
  marker.record("1", 7);
  marker.record("2", 9);
  // This stops the test before the next line dereferences an empty value.
  ASSERT_TRUE(marker.value());
  EXPECT_EQ(*marker.value(), (std::pair<std::string, std::uint32_t>{"1", 7}));
}

}  // namespace
}  // namespace sorvel::print
