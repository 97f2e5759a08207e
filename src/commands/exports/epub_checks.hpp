// The ebook checks: `preflight_epub`, `a11y_audit` and `bookshop_read_epub`.
#pragma once

#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "src/app/app_context.hpp"
#include "src/domain/layout/checks/accessibility.hpp"
#include "src/export/checks/book_accessibility.hpp"

namespace sorvel::commands {

// {"conformant": ..., "findings": [...]}, each finding by `accessibility_finding_to_json`.
std::string accessibility_report_to_json(const exporting::AccessibilityReport& report);

void register_epub_check_commands(app::AppContext& app);

}  // namespace sorvel::commands
