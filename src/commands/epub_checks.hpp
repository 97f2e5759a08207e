// The ebook checks: `preflight_epub`, `a11y_audit` and `bookshop_read_epub`.
#pragma once

#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "src/app/app_context.hpp"
#include "src/domain/layout/checks/accessibility.hpp"

namespace sorvel::commands {

// The accessibility faults an ebook of the book would carry: title, language, page-colour
// contrast, then every chapter, front-matter and back-matter section (box-set books too).
std::vector<domain::AccessibilityFinding> audit_book_accessibility(const model::Book& book);

// {"conformant": no blocking finding, "findings": [...]}.
std::string write_accessibility_report(const std::vector<domain::AccessibilityFinding>& findings);

void register_epub_check_commands(app::AppContext& app);

}  // namespace sorvel::commands
