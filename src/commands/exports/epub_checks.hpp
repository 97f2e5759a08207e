// The ebook checks: `preflight_epub`, `a11y_audit` and `bookshop_read_epub`.
#pragma once

#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "src/app/app_context.hpp"
#include "src/domain/layout/checks/accessibility.hpp"

namespace sorvel::commands {

// {"conformant": no blocking finding, "findings": [...]}.
std::string accessibility_report_to_json(const std::vector<domain::AccessibilityFinding>& findings);

void register_epub_check_commands(app::AppContext& app);

}  // namespace sorvel::commands
