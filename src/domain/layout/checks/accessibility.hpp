// The accessibility review of one section of a book: text colour contrast, skipped heading
// levels, scene breaks typed as text, alternative texts of pictures, maps and post pictures,
// tables without headers, and link texts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/book/book.hpp"

namespace sorvel::domain {

struct AccessibilityFinding {
  std::string rule_id;
  std::string severity;  // "blocking" or "advisory"
  std::string message;
  std::optional<std::string> section_id;
  std::optional<std::string> node_id;
  bool operator==(const AccessibilityFinding&) const = default;
};

AccessibilityFinding accessibility_advisory(std::string rule_id, std::string message, std::string section_id,
                                            std::string node_id);
AccessibilityFinding accessibility_blocking(std::string rule_id, std::string message, std::string section_id,
                                            std::string node_id);

// {"ruleId":...,"severity":...,"message":...,"sectionId":...,"nodeId":...}, absent values left out.
std::string accessibility_finding_to_json(const AccessibilityFinding& finding);

struct AccessibilityContext {
  const model::Book& book;
  // The colour of the active style's page background when its scope covers the section being
  // checked; white otherwise.
  std::optional<std::string> page_colour;
  std::vector<AccessibilityFinding>& findings;
};

// Appends the findings of a front matter, chapter or back matter section; parts and volumes
// have none of their own.
void check_section_accessibility(AccessibilityContext& context, const model::Section& section);

void check_link_texts(const std::vector<model::TextRun>& runs, const std::string& section_id,
                      const std::string& node_id, std::vector<AccessibilityFinding>& findings);

// The text runs a content node carries, with its id; none for kinds without runs.
std::optional<std::pair<std::string, std::vector<model::TextRun>>> node_text_runs(
    const model::ContentNode& node);

}  // namespace sorvel::domain
