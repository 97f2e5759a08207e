// The accessibility audit of a book before it becomes an ebook: title, language and page-colour
// contrast, then every section's own review. The EPUB writer claims visual access only for a
// conformant book, and `a11y_audit` shows the findings.
#pragma once

#include <vector>

#include "model/book/book.hpp"
#include "src/domain/layout/checks/accessibility.hpp"

namespace sorvel::exporting {

// What `a11y_audit` answers: the findings in the order found, and whether the book conforms.
struct AccessibilityReport {
  bool conformant = true;  // no finding is blocking; an empty list conforms
  std::vector<domain::AccessibilityFinding> findings;
};

// Title, language, page-colour contrast, then every chapter, front-matter and back-matter
// section (box-set books too).
AccessibilityReport audit_book_accessibility(const model::Book& book);

// No blocking finding.
bool is_conformant(const std::vector<domain::AccessibilityFinding>& findings);

}  // namespace sorvel::exporting
