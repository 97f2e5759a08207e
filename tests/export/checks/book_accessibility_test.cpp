// The accessibility review of a whole book: the page colour it measures sections against, and
// the kinds of block whose runs it reads.
#include "src/export/checks/book_accessibility.hpp"

#include <gtest/gtest.h>

namespace sorvel::exporting {
namespace {

model::TextRun run(std::string text, std::optional<std::string> color = std::nullopt,
                   std::optional<std::string> href = std::nullopt) {
  model::TextRun r;
  r.text = std::move(text);
  r.color = std::move(color);
  r.href = std::move(href);
  return r;
}

model::Book book_of(std::vector<model::ContentNode> nodes) {
  model::Book book;
  book.metadata.title = "Sea";
  book.metadata.language = "en";
  model::Chapter chapter;
  chapter.id = "ch1";
  chapter.title = "Night";
  chapter.nodes = std::move(nodes);
  book.sections.push_back(model::Section(chapter));
  return book;
}

std::vector<std::string> messages(const std::vector<domain::AccessibilityFinding>& findings) {
  std::vector<std::string> out;
  for (const auto& f : findings) out.push_back(f.rule_id + " " + f.node_id.value_or("") + ": " + f.message);
  return out;
}

// The page colour is the style's as its page design reads it: trimmed of the blanks it was
// stored with.
TEST(BookAccessibility, SectionsAreMeasuredAgainstTheTrimmedPageColour) {
  model::Paragraph ink;
  ink.id = "p1";
  ink.runs = {run("ink", "#000000")};
  model::Book book = book_of({ink});
  model::StyleProfile profile;
  profile.id = "s1";
  model::PageDecoration decoration;
  decoration.background_scope = "chapter";
  decoration.background_color = " #222222 ";
  profile.page_decoration = decoration;
  book.style_profiles = {profile};
  book.active_style_profile_id = "s1";
  const auto found = messages(audit_book_accessibility(book).findings);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].find("run-color-contrast p1: Coloured text (#000000) in 'Night' has a contrast ratio of "
                          "1.3:1 against the page (#222222) \u2014 below"),
            std::string::npos)
      << found[0];
}

// Footnotes and lists hold runs too: their colours and links are checked like a paragraph's.
TEST(BookAccessibility, FootnoteAndListRunsAreChecked) {
  model::FootnoteNode note;
  note.id = "f1";
  note.marker = "1";
  note.content = {run("  ", std::nullopt, "https://a"), run("pale", "#eeeeee")};
  model::ListBlock list;
  list.id = "l1";
  list.list_type = "bullet";
  list.items.resize(2);
  list.items[1].runs = {run("here", std::nullopt, "https://b")};
  const auto found = messages(audit_book_accessibility(book_of({note, list})).findings);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].substr(0, 40), "run-color-contrast f1: Coloured text (#e");
  EXPECT_EQ(found[1],
            "link-text-empty f1: Link has no visible text; screen readers cannot announce its purpose.");
  EXPECT_EQ(found[2],
            "link-text-generic l1: Link text 'here' is generic; use text that describes the destination.");
}

// The book's own title and language come first, title before language, and carry no section;
// the report conforms only while no finding blocks.
TEST(BookAccessibility, TheReportListsTheBooksOwnFindingsFirstAndConformsWithoutBlockingOnes) {
  model::Paragraph generic;
  generic.id = "p1";
  generic.runs = {run("here", std::nullopt, "https://a")};
  const struct {
    std::string title, language;
    std::vector<std::string> expected;
    bool conformant;
  } cases[] = {
      {"", "",
       {"metadata-title : Book title is empty; every publication needs a dc:title.",
        "metadata-language : Book language is empty; set a BCP 47 language tag (e.g. 'en' or 'en-US') so "
        "assistive technology reads the text with the right voice.",
        "link-text-generic p1: Link text 'here' is generic; use text that describes the destination."},
       false},
      {"Sea", " en_US ",
       {"metadata-language : Book language 'en_US' does not look like a BCP 47 language tag (e.g. 'en' or "
        "'en-US').",
        "link-text-generic p1: Link text 'here' is generic; use text that describes the destination."},
       false},
      {" Sea ", " en-US ",
       {"link-text-generic p1: Link text 'here' is generic; use text that describes the destination."},
       true},
  };
  for (const auto& c : cases) {
    model::Book book = book_of({generic});
    book.metadata.title = c.title;
    book.metadata.language = c.language;
    const AccessibilityReport report = audit_book_accessibility(book);
    EXPECT_EQ(messages(report.findings), c.expected) << c.language;
    EXPECT_EQ(report.conformant, c.conformant) << c.language;
    for (const auto& finding : report.findings) {
      if (finding.rule_id.starts_with("metadata-")) {
        EXPECT_FALSE(finding.section_id) << finding.rule_id;
      }
    }
  }
  EXPECT_TRUE(audit_book_accessibility(book_of({})).conformant);
}

// Body text is measured in the ink the ebook sets it in on the style's page colour: the design's
// own ink as it is written into the style sheet, the light ink on a dark page, else black.
TEST(BookAccessibility, BodyTextIsMeasuredInTheInkThePageIsShownWith) {
  const struct {
    const char* scope;
    const char* colour;
    std::optional<std::string> ink;
    std::vector<std::string> expected;
  } cases[] = {
      {"book", "#101010", std::nullopt, {}},
      {"book", "#EEEEEE", std::nullopt, {}},
      {"chapter", "#777777", std::nullopt,
       {"page-color-contrast : Body text (#F5EFE3) on the page colour (#777777) has a contrast ratio of 3.9:1 "
        "\u2014 below the 4.5:1 WCAG AA minimum. Pick a darker/lighter ink in the style's background settings."}},
      {"book", "#777777", "#888888",
       {"page-color-contrast : Body text (#888888) on the page colour (#777777) has a contrast ratio of 1.3:1 "
        "\u2014 below the 4.5:1 WCAG AA minimum. Pick a darker/lighter ink in the style's background settings."}},
      // The style sheet sets "#fff", white on the dark page.
      {"book", "#101010", "#fff;", {}},
      {"cover", "#101010", "#101010", {}},
  };
  for (const auto& c : cases) {
    model::Book book = book_of({});
    model::StyleProfile profile;
    profile.id = "s1";
    model::PageDecoration decoration;
    decoration.background_scope = c.scope;
    decoration.background_color = c.colour;
    decoration.background_ink = c.ink;
    profile.page_decoration = decoration;
    book.style_profiles = {profile};
    book.active_style_profile_id = "s1";
    const AccessibilityReport report = audit_book_accessibility(book);
    EXPECT_EQ(messages(report.findings), c.expected) << c.colour << " " << c.ink.value_or("");
    EXPECT_EQ(report.conformant, c.expected.empty()) << c.colour << " " << c.ink.value_or("");
  }
}

}  // namespace
}  // namespace sorvel::exporting
