// The check of writing-link settings.
#include "model/world/building/writing_links.hpp"

#include <set>
#include <string>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "model/world/key_readers.hpp"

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

Result<std::vector<WorldLinkPreferences>> read_writing_links_a(json::TextCursor& text) {
  return key_readers::from_text<std::vector<WorldLinkPreferences>>(
      json::type_ops_v<std::vector<WorldLinkPreferences>>, &check_writing_links, text);
}
Result<std::vector<WorldLinkPreferences>> read_writing_links_b(json::TextCursor& text) {
  return read_writing_links_a(text);
}
Result<std::vector<WorldLinkPreferences>> read_writing_links_c(json::Value&& value) {
  return key_readers::taken<std::vector<WorldLinkPreferences>>(
      json::type_ops_v<std::vector<WorldLinkPreferences>>, &check_writing_links, std::move(value));
}
Result<std::vector<WorldLinkPreferences>> read_writing_links_d(const json::Value& value) {
  return key_readers::borrowed<std::vector<WorldLinkPreferences>>(
      json::type_ops_v<std::vector<WorldLinkPreferences>>, &check_writing_links, value);
}
Result<std::vector<WorldLinkPreferences>> read_writing_links_e(const json::Value& value,
                                                               json::UnknownKeySink& unknown_keys) {
  return key_readers::borrowed<std::vector<WorldLinkPreferences>>(
      json::type_ops_v<std::vector<WorldLinkPreferences>>, &check_writing_links, value, &unknown_keys);
}
Result<std::vector<WorldLinkPreferences>> read_writing_links(const json::Value& value) {
  return read_writing_links_d(value);
}

}  // namespace sorvel::model
