/*
 * Gathers accessibility findings for a whole book in one list: title, language and page-colour
 * contrast first, then a walk through the sections in reading order. One context is passed along
 * the walk and tells the section check which page colour lies behind the text. The verdict is
 * drawn from the finished list, so every check has to run before it.
 */
#include "src/export/checks/book_accessibility.hpp"

#include <algorithm>
#include <cstdio>

#include "model/story/utf.hpp"
#include "src/domain/layout/colour/contrast.hpp"
#include "src/export/checks/epub_preflight.hpp"
#include "src/export/epub/text/page_background.hpp"

namespace sorvel::exporting {
namespace {

// The page colour of the active style when it colours chapter or book pages, with the ink the
// ebook sets body text in on it: the audit measures the pair the reader is shown.
std::optional<SectionPageBackground> active_page_background(const model::Book& book) {
  // An active id that matches no profile gives no background, which skips the contrast check and
  // leaves every section without a page colour.
  for (const auto& profile : book.style_profiles) {
    if (profile.id == book.active_style_profile_id) return section_page_background(profile);
  }
  return std::nullopt;
}

void audit_sections(const std::vector<model::Section>& sections, domain::AccessibilityContext& context,
                    const std::optional<SectionPageBackground>& background) {
  for (const auto& section : sections) {
    // Parts are not reviewed. A volume is only a container here: its nested sections are checked,
    // at whatever depth.
    if (std::holds_alternative<model::Part>(section)) continue;
    if (const auto* volume = std::get_if<model::Volume>(&section)) {
      audit_sections(volume->sections, context, background);
      continue;
    }
    // A "chapter" page colour covers chapters only; a "book" one every page.
    const bool covered = background && (background->scope == PageBackgroundScope::book ||
                                        std::holds_alternative<model::Chapter>(section));
    // Set anew for each section, because the context is shared: without the reset, a chapter's
    // colour would still apply to the back matter after it.
    context.page_colour = covered ? std::optional<std::string>(background->color) : std::nullopt;
    domain::check_section_accessibility(context, section);
  }
}

// For the message only. The check compares the unrounded ratio, so 4.46 is a finding although it
// reads 4.5 here.
std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

AccessibilityReport audit_book_accessibility(const model::Book& book) {
  std::vector<domain::AccessibilityFinding> findings;
  // Findings about the book as a whole name no section, hence the two empty values. They are
  // blocking, so a single one makes the book non-conformant.
  auto book_finding = [&](std::string rule, std::string message) {
    findings.push_back({std::move(rule), "blocking", std::move(message), std::nullopt, std::nullopt});
  };
  const auto background = active_page_background(book);
  if (model::utf::trim(book.metadata.title).empty())
    book_finding("metadata-title", "Book title is empty; every publication needs a dc:title.");
  const std::string language(model::utf::trim(book.metadata.language));
  if (language.empty())
    book_finding(
        "metadata-language",
        "Book language is empty; set a BCP 47 language tag (e.g. 'en' or 'en-US') so assistive technology "
        "reads the text with the right voice.");
  else if (!looks_like_bcp47(language))
    book_finding(
        "metadata-language",
        "Book language '" + language + "' does not look like a BCP 47 language tag (e.g. 'en' or 'en-US').");
  if (background) {
    // A style that names no ink is measured with black text.
    const std::string ink = background->ink.value_or("#000000");
    const float ratio = domain::contrast_ratio(ink, background->color);
    if (ratio < 4.5f)
      book_finding("page-color-contrast",
                   "Body text (" + ink + ") on the page colour (" + background->color +
                       ") has a contrast ratio of " + one_decimal(ratio) +
                       ":1 \u2014 below the 4.5:1 WCAG AA minimum. Pick a darker/lighter ink "
                       "in the style's background settings.");
  }
  domain::AccessibilityContext context{book, std::nullopt, findings};
  audit_sections(book.sections, context, background);
  // Books in a box set are checked against the page colour of the outer book's active style, not
  // one of their own.
  if (book.box_set_books)
    for (const auto& box : *book.box_set_books) audit_sections(box.sections, context, background);
  // Must come before the return, which moves the findings away.
  const bool conformant = is_conformant(findings);
  return AccessibilityReport{conformant, std::move(findings)};
}

bool is_conformant(const std::vector<domain::AccessibilityFinding>& findings) {
  return std::none_of(findings.begin(), findings.end(),
                      [](const domain::AccessibilityFinding& f) { return f.severity == "blocking"; });
}

}  // namespace sorvel::exporting
