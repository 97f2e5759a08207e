// A heading aligned by its level's rule, and which sections print a heading title at all.
#include "src/export/print/headings/aligned_heading.hpp"

#include <gtest/gtest.h>

#include "model/book/book.hpp"
#include "src/export/print/headings/heading_text.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "tests/support/layer_operations.hpp"

namespace sorvel::print {
namespace {

// One page to draw on, with its own style, fonts and writer, so two of them built from the same
// profile start alike and their drawing can be compared. Members are destroyed in reverse order,
// so the writer goes before the fonts and style it was made from.
struct Page {
  model::StyleProfile style;
  fonts::FontTable fonts;
  std::unique_ptr<PdfWriterContext> context;

  // Size and line height are set over whatever the profile carries, 10 pt at 1.2 or 12 pt a line,
  // and before the fonts and writer are made, since both take the style. The book handed to the
  // loader is empty, so any difference in faces between two pages comes from the style.
  explicit Page(model::StyleProfile profile) : style(std::move(profile)) {
    style.typography.base_font_size_pt = 10;
    style.typography.line_height_multiplier = 1.2f;
    fonts = fonts::load_export_fonts(model::Book{}, style, std::nullopt);
    context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
  }

  // Flattens the current layer into one string per operation, in drawing order: the operator, then
  // its numeric operands to six decimals, as in "Td 1.000000 2.000000". Operands of other kinds
  // are skipped.
  std::vector<std::string> operations() const {
    std::vector<std::string> out;
    for (const auto& op : test_support::layer_operations(context->current_layer())) {
      std::string line = op.op;
      for (const auto& operand : op.operands)
        if (const auto* number = std::get_if<double>(&operand.value)) line += " " + std::to_string(*number);
      out.push_back(line);
    }
    return out;
  }
};

// Either option may be empty: a rule can name a face and leave alignment unset, or the reverse.
model::HeadingStyleRule rule(std::uint8_t level, std::optional<std::string> align,
                             std::optional<std::string> family = {}) {
  model::HeadingStyleRule r;
  r.level = level;
  r.text_align = std::move(align);
  r.font_family = std::move(family);
  return r;
}

// Drawn as `draw_heading_text` draws it with the expected word and slot, operation for operation.
TEST(AlignedHeading, TheRuleOfTheLevelAlignsOnlyByItsExactWords) {
  const fonts::FontSlot heading{fonts::SlotKind::Heading, 0, 0};
  // Alignment and face are looked up apart. A level 1 "left" leaves level 2 centred, yet a level 1
  // family does reach level 3, which stays centred. For level 1 itself, a named chapter-title
  // family wins over the rule's family, as the last case shows.
  const struct {
    std::vector<model::HeadingStyleRule> rules;
    std::optional<std::string> title_family;
    std::uint8_t level;
    const char* word;
    fonts::FontSlot slot;
  } cases[] = {
      {{rule(2, "justify")}, {}, 2, "center", heading},
      {{rule(2, "Left")}, {}, 2, "center", heading},
      {{rule(2, "left")}, {}, 2, "left", heading},
      {{rule(2, "right"), rule(2, "left")}, {}, 2, "right", heading},  // the first rule of the level
      {{rule(1, "left")}, {}, 2, "center", heading},                   // another level's rule
      {{}, "   ", 1, "center", heading},  // a family of spaces names no chapter-title face
      {{rule(1, "right", "Work Sans")}, {}, 1, "right", fonts::FontSlot::heading_level(1)},
      {{rule(1, {}, "Work Sans")}, {}, 3, "center", fonts::FontSlot::heading_level(1)},
      {{rule(1, {}, "Work Sans")},
       "Work Sans",
       1,
       "center",
       fonts::FontSlot{fonts::SlotKind::ChapterTitle, 0, 0}},
  };
  for (const auto& c : cases) {
    model::StyleProfile style;
    style.heading_rules = c.rules;
    style.chapter_title_font_family = c.title_family;
    Page drawn(style), expected(style);
    const float cursor = draw_aligned_heading(*drawn.context, "A short title", c.level);
    // The expected page is given the word and slot outright, so no rule lookup takes part in it.
    // The returned cursor checks the vertical advance, and the operations below also check where
    // the text was placed across the page.
    EXPECT_FLOAT_EQ(cursor, draw_heading_text(*expected.context, "A short title", c.level, c.word, c.slot));
    EXPECT_EQ(drawn.operations(), expected.operations()) << "level " << int(c.level) << " as " << c.word;
  }
}

TEST(AlignedHeading, SectionsWithAHeadingTitle) {
  auto front = [](std::string role, std::optional<std::string> title = {}) {
    model::FrontMatterBlock f;
    f.role = std::move(role);
    f.title = std::move(title);
    return f;
  };
  model::FrontMatterBlock hidden = front("preface");
  // An explicit false wins even when the caller asks for printed titles; the same preface with the
  // flag untouched follows the caller.
  hidden.show_heading = false;
  model::FrontMatterBlock blank_front = front("preface");
  blank_front.layout = "blank";
  // Back matter with no title still counts as titled, whereas a title of only spaces does not fall
  // back to the role.
  model::BackMatterBlock notes;
  notes.role = "notes";
  model::BackMatterBlock blank_back = notes;
  blank_back.layout = "blank";
  model::BackMatterBlock spaces = notes;
  spaces.title = "  ";
  model::BackMatterBlock blank_role;
  blank_role.role = "blank";
  const struct {
    model::Section section;
    // Passed as the last argument of the call below. It decides for an untitled preface, and for a
    // dedication even when that has a title; a preface with its own title needs no asking.
    bool printed_title;
    bool titled;
  } cases[] = {
      {model::Section{model::Chapter{}}, false, true},  // an empty chapter title still counts
      {model::Section{model::Part{}}, false, true},
      {model::Section{model::Volume{}}, false, true},
      {model::Section{notes}, false, true},
      {model::Section{blank_back}, false, false},
      {model::Section{spaces}, false, false},
      // A blank page is one laid out "blank"; a role of that name is titled by its name.
      {model::Section{blank_role}, false, true},
      {model::Section{front("blank")}, true, true},
      {model::Section{front("preface")}, false, false},  // untitled, not asked to show its heading
      {model::Section{front("preface")}, true, true},
      {model::Section{front("preface", "Before")}, false, true},
      {model::Section{hidden}, false, false},
      {model::Section{hidden}, true, false},
      {model::Section{blank_front}, true, false},
      {model::Section{front("dedication", "For M.")}, false, false},
      {model::Section{front("dedication", "For M.")}, true, true},
      {model::Section{front("title_page")}, false, false},
      {model::Section{front("title_page")}, true, true},
  };
  int row = 0;
  // Counted from zero to name the failing case: row 4 is the back matter laid out "blank".
  for (const auto& c : cases) {
    EXPECT_EQ(section_has_heading_title(c.section, "en", c.printed_title), c.titled) << "row " << row;
    ++row;
  }
}

}  // namespace
}  // namespace sorvel::print
