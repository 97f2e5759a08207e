// The ebook checks: the EPUB preflight of any file, the accessibility audit of the saved book,
// and handing an exported EPUB to the front end's shop.
#include "src/commands/exports/epub_checks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "src/commands/exports/exported_files.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/domain/layout/checks/accessibility.hpp"
#include "src/export/checks/book_accessibility.hpp"
#include "src/export/checks/epub_preflight.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {
namespace {
namespace fs = std::filesystem;
namespace p = sorvel::persistence;

// The preflight and the audit run as task jobs over copied paths, while the shop command leaves
// its steps to exported_epub_job and supplies only the messages, the limit and the final encoding.
// The audit passes through the folder state check, the presence check and the load, in that order,
// and the first to fail gives the answer. The byte limit is 50 × 1,048,576, matching the 50 MB in
// the message.
constexpr std::uint64_t kShopFileLimit = 52'428'800;

}  // namespace

// The conformant flag is copied from the report and not worked out from the findings, so whoever
// fills the report must keep the two in step. No findings gives an empty array.
std::string accessibility_report_to_json(const exporting::AccessibilityReport& report) {
  std::string out = report.conformant ? "{\"conformant\":true,\"findings\":[" : "{\"conformant\":false,\"findings\":[";
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    if (i) out += ',';
    out += domain::accessibility_finding_to_json(report.findings[i]);
  }
  return out + "]}";
}

namespace {

app::Answer preflight_epub(app::Call& call) {
  auto epub_path = path_arg(call, "epubPath");
  auto target = call.arg<model::EpubTarget>("target");
  return task_job([epub_path, target]() -> Result<std::string> {
    struct stat info {};
    // Any failure of stat is answered as a missing file, a link whose target is gone included.
    if (::stat(epub_path.c_str(), &info) != 0) return make_error("EPUB file not found: " + epub_path);
    return exporting::preflight_report_to_json(exporting::preflight_epub_file(epub_path, target));
  });
}

app::Answer a11y_audit(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return task_job([project_path]() -> Result<std::string> {
    // Runs before the folder is looked for or read, so a refusal here is what the caller sees even
    // when the folder is missing too.
    auto guard = p::check_project_folder_state(project_path);
    if (!guard) return std::move(guard).take_error();
    if (auto present = check_project_present(project_path); !present) return std::move(present).take_error();
    auto loaded = p::load_project(project_path);
    if (!loaded) return make_error(loaded.error_text());
    return accessibility_report_to_json(exporting::audit_book_accessibility(loaded->book));
  });
}

app::Answer bookshop_read_epub(app::Call& call) {
  // The braces fill the messages by position, with the limit last. The callback ignores its first
  // argument and needs only the file's bytes.
  return exported_epub_job(
      call,
      {"Export the book first \u2014 this project has no exports folder yet.",
       "That book file could not be found.", "Only files inside the project's exports folder can be sold.",
       "A shop needs an EPUB \u2014 readers buy the ebook.", "Book files can be up to 50 MB.",
       kShopFileLimit},
      [](const std::string&, std::string bytes) -> Result<std::string> {
        // Base64 lets the binary file travel as a JSON string, at four characters for every three
        // bytes.
        return json_text(exporting::base64_encode(bytes));
      });
}

}  // namespace

void register_epub_check_commands(app::AppContext& app) {
  app::register_command(app, "preflight_epub", preflight_epub);
  app::register_command(app, "a11y_audit", a11y_audit);
  app::register_command(app, "bookshop_read_epub", bookshop_read_epub);
}

}  // namespace sorvel::commands
