// The ebook checks: the EPUB preflight of any file, the accessibility audit of the saved book,
// and handing an exported EPUB to the front end's shop.
#include "src/commands/epub_checks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "model/story/utf.hpp"
#include "src/commands/exported_files.hpp"
#include "src/commands/project_support.hpp"
#include "src/domain/layout/checks/accessibility.hpp"
#include "src/domain/layout/colour/contrast.hpp"
#include "src/domain/style/artwork.hpp"
#include "src/domain/style/page_design.hpp"
#include "src/export/checks/epub_preflight.hpp"
#include "src/export/common/base64.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {
namespace {
namespace fs = std::filesystem;
namespace p = sorvel::persistence;

// Three commands each post a storage job that answers JSON text or an error. The audit loads the
// book and gives it to audit_book_accessibility, which records book-wide findings first and then
// has audit_sections walk the sections with one shared context; write_accessibility_report turns
// the list into the answer. Preflight needs only a file path, while the other two check the state
// of the project folder before anything else. The shop limit is 50 × 1,048,576 = 52,428,800 bytes,
// the 50 MB named in its error message.
constexpr std::uint64_t kShopFileLimit = 52'428'800;

// The colour is kept as the style wrote it. An absent ink means none was worked out for the page,
// and the contrast check then takes black.
struct PageBackground {
  std::string page_colour;
  std::optional<std::string> ink;
};

// The page colour of the active style when it colours chapter or book pages.
std::optional<PageBackground> active_page_background(const model::Book& book) {
  // The first profile with the active id decides. An id that matches no profile gives no
  // background, the same as a style without a page colour.
  for (const auto& profile : book.style_profiles) {
    if (profile.id != book.active_style_profile_id) continue;
    // The dereferences below count on this call answering nothing when the profile has no
    // decoration or no background colour.
    const auto colour = domain::page_background_colour(profile.page_decoration, true);
    if (!colour) return std::nullopt;
    return PageBackground{*profile.page_decoration->background_color,
                          domain::page_background_ink(*profile.page_decoration, *colour)};
  }
  return std::nullopt;
}

// Walks the sections in book order and calls itself for volumes, at any depth. The context is
// shared by all of them, so whatever is set on it for one section stays until it is set again.
void audit_sections(const std::vector<model::Section>& sections, domain::AccessibilityContext& context,
                    const std::optional<PageBackground>& background, const std::optional<std::string>& scope) {
  for (const auto& section : sections) {
    if (std::holds_alternative<model::Part>(section)) continue;
    // A volume is only a container here: its sections are checked, the volume itself is not.
    if (const auto* volume = std::get_if<model::Volume>(&section)) {
      audit_sections(volume->sections, context, background, scope);
      continue;
    }
    // A "chapter" page colour covers chapters only; a "book" one every page.
    const bool covered = background && (scope == "book" || std::holds_alternative<model::Chapter>(section));
    // Written for every checked section, also when empty; otherwise a chapter's colour would still
    // be set for an uncovered section after it. An empty scope is not equal to "book", so it
    // covers chapters only.
    context.page_colour = covered ? std::optional<std::string>(background->page_colour) : std::nullopt;
    domain::check_section_accessibility(context, section);
  }
}

// Rounds for the message text only, 3.27 becoming "3.3"; snprintf cuts the text at the buffer's
// size and cannot run past it.
std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::vector<domain::AccessibilityFinding> audit_book_accessibility(const model::Book& book) {
  std::vector<domain::AccessibilityFinding> findings;
  // Book-wide findings are all "blocking", so a single one is enough to make the report not
  // conformant.
  auto book_finding = [&](std::string rule, std::string message) {
    findings.push_back({std::move(rule), "blocking", std::move(message), std::nullopt, std::nullopt});
  };
  const auto background = active_page_background(book);
  if (model::utf::trim(book.metadata.title).empty())
    book_finding("metadata-title", "Book title is empty; every publication needs a dc:title.");
  // Trimmed first, so a language of blanks counts as empty and " en " is judged as "en". The two
  // language findings exclude each other.
  const std::string language(model::utf::trim(book.metadata.language));
  if (language.empty())
    book_finding("metadata-language",
                 "Book language is empty; set a BCP 47 language tag (e.g. 'en' or 'en-US') so assistive technology "
                 "reads the text with the right voice.");
  else if (!exporting::looks_like_bcp47(language))
    book_finding("metadata-language", "Book language '" + language +
                                          "' does not look like a BCP 47 language tag (e.g. 'en' or 'en-US').");
  if (background) {
    const std::string ink = background->ink.value_or("#000000");
    const float ratio = domain::contrast_ratio(ink, background->page_colour);
    // The unrounded ratio is compared, and exactly 4.5 passes. On a white page, ink #777777 comes
    // to about 4.48 and is reported, while #767676 comes to about 4.54 and is not.
    if (ratio < 4.5f)
      book_finding("page-color-contrast", "Body text (" + ink + ") on the page colour (" + background->page_colour +
                                              ") has a contrast ratio of " + one_decimal(ratio) +
                                              ":1 \u2014 below the 4.5:1 WCAG AA minimum. Pick a darker/lighter ink "
                                              "in the style's background settings.");
  }
  // PageBackground does not carry the scope, so it is read from the active profile here; it stays
  // empty when that profile has no page decoration.
  std::optional<std::string> scope;
  for (const auto& profile : book.style_profiles)
    if (profile.id == book.active_style_profile_id && profile.page_decoration)
      scope = profile.page_decoration->background_scope;
  domain::AccessibilityContext context{book, std::nullopt, findings};
  audit_sections(book.sections, context, background, scope);
  // Box-set books are audited with the background and scope of the outer book's active style, not
  // with any of their own.
  if (book.box_set_books)
    for (const auto& box : *book.box_set_books) audit_sections(box.sections, context, background, scope);
  return findings;
}

std::string write_accessibility_report(const std::vector<domain::AccessibilityFinding>& findings) {
  // An empty list is conformant, since none_of is true for an empty range. Findings of another
  // severity are listed without changing the flag.
  const bool conformant = std::none_of(findings.begin(), findings.end(),
                                       [](const domain::AccessibilityFinding& f) { return f.severity == "blocking"; });
  std::string out = conformant ? "{\"conformant\":true,\"findings\":[" : "{\"conformant\":false,\"findings\":[";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (i) out += ',';
    out += domain::write_accessibility_finding(findings[i]);
  }
  return out + "]}";
}

namespace {

app::Answer preflight_epub(app::Call& call) {
  auto epub_path = path_arg(call, "epubPath");
  auto target = call.arg<model::EpubTarget>("target");
  return storage_job(call, [epub_path, target]() -> Result<std::string> {
    struct stat info {};
    // stat follows links, so a link to a book counts as the book; any failure of the call, a
    // dangling link included, gives this answer.
    if (::stat(epub_path.c_str(), &info) != 0) return make_error("EPUB file not found: " + epub_path);
    return exporting::write_preflight_report(exporting::preflight_epub_file(epub_path, target));
  });
}

app::Answer a11y_audit(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return storage_job(call, [project_path]() -> Result<std::string> {
    auto guard = p::check_project_folder_state(project_path);
    if (!guard) return std::move(guard).take_error();
    struct stat info {};
    // lstat does not follow links, so a link at the project path counts as present, whatever it
    // leads to; loading then deals with the target.
    if (::lstat(project_path.c_str(), &info) != 0) return make_error("Project folder not found: " + project_path);
    auto loaded = p::load_project(project_path);
    if (!loaded) return make_error(loaded.error_text());
    return write_accessibility_report(audit_book_accessibility(loaded->book));
  });
}

app::Answer bookshop_read_epub(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto file_path = path_arg(call, "filePath");
  return storage_job(call, [project_path, file_path]() -> Result<std::string> {
    auto guard = p::check_project_folder_state(project_path);
    if (!guard) return std::move(guard).take_error();
    // The five messages are matched by position, with the size limit last, so their order must be
    // kept.
    auto bytes = read_exported_epub(project_path, file_path,
                                    {"Export the book first \u2014 this project has no exports folder yet.",
                                     "That book file could not be found.",
                                     "Only files inside the project's exports folder can be sold.",
                                     "A shop needs an EPUB \u2014 readers buy the ebook.", "Book files can be up to 50 MB.",
                                     kShopFileLimit});
    if (!bytes) return std::move(bytes).take_error();
    // Raw bytes cannot stand in JSON text. Base64 writes four characters for every three bytes, so
    // a file at the limit becomes 69,905,068 characters.
    return json_text(exporting::base64_encode(*bytes));
  });
}

}  // namespace

void register_epub_check_commands(app::AppContext& app) {
  app::register_command(app, "preflight_epub", preflight_epub);
  app::register_command(app, "a11y_audit", a11y_audit);
  app::register_command(app, "bookshop_read_epub", bookshop_read_epub);
}

}  // namespace sorvel::commands
