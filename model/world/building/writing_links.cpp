// The check of writing-link settings.
#include "model/world/building/writing_links.hpp"

#include <set>
#include <string>

#include "json/record.hpp"
#include "model/story/utf.hpp"

namespace sorvel::model {

Result<void> check_writing_links(const std::vector<WorldLinkPreferences>& links) {
  std::set<std::string_view> books;
  std::set<std::string_view> rules;
  for (const WorldLinkPreferences& link : links) {
    if (utf::is_blank(link.book_id) || !books.insert(link.book_id).second) {
      return make_error(std::string(kWritingLinkBookRefused));
    }
    for (const WorldLinkRule& rule : link.rules) {
      if (utf::is_blank(rule.id) || !rules.insert(rule.id).second || utf::is_blank(rule.phrase) ||
          utf::is_blank(rule.entity_id) || (rule.section_id && utf::is_blank(*rule.section_id))) {
        return make_error(std::string(kWritingLinkRuleRefused));
      }
    }
  }
  return {};
}

Result<std::vector<WorldLinkPreferences>> read_writing_links(const json::Value& value) {
  return json::read_value_checked<std::vector<WorldLinkPreferences>>(value, check_writing_links);
}

}  // namespace sorvel::model
