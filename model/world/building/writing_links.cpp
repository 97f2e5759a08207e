// The check of writing-link settings.
#include "model/world/building/writing_links.hpp"

#include <set>
#include <string>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "model/world/records/key_readers.hpp"
#include "model/world/records/record_io.hpp"

namespace sorvel::model {

// The two sets live for the whole call and span the full list, which is what makes both kinds of
// ID unique across books. They hold views into the strings of `links`, so nothing here may copy,
// move or edit those strings while the loop runs.
Result<void> check_writing_links(const std::vector<WorldLinkPreferences>& links) {
  std::set<std::string_view> books;
  // Declared outside the book loop on purpose: if books "b1" and "b2" each carry a rule "r1", the
  // second insert fails and the list is refused. A set made afresh for each book would let that
  // pass.
  std::set<std::string_view> rules;
  for (const WorldLinkPreferences& link : links) {
    // `insert` gives false in `.second` when the ID is already there, so one call both tests and
    // records it. The first failure ends the check.
    if (utf::is_blank(link.book_id) || !books.insert(link.book_id).second) {
      return make_error(std::string(kWritingLinkBookRefused));
    }
    for (const WorldLinkRule& rule : link.rules) {
      // `section_id` is dereferenced only after its presence test, so an absent one passes while a
      // present blank one is refused.
      if (utf::is_blank(rule.id) || !rules.insert(rule.id).second || utf::is_blank(rule.phrase) ||
          utf::is_blank(rule.entity_id) || (rule.section_id && utf::is_blank(*rule.section_id))) {
        return make_error(std::string(kWritingLinkRuleRefused));
      }
    }
  }
  return {};
}

namespace {
// The list's elements are read by the preferences' own reader, from a parsed value and from
// text; the reading that reports skipped keys keeps to the record's table.
Result<WorldLinkPreferences> preferences_from_value(const json::Value& value) {
  return read_world_link_preferences(value);
}
Result<WorldLinkPreferences> preferences_from_text(json::TextPosition& at) {
  return read_world_link_preferences(at);
}
constexpr json::TypeOps kPreferencesOps = json::type_ops_v<WorldLinkPreferences>;
// The list ops point at `kPreferencesOps`, the same object that is handed to `read_through` below.
constexpr json::TypeOps kPreferencesListOps =
    json::holder_ops<std::vector<WorldLinkPreferences>>(&kPreferencesOps);
// Nothing reads this constant; it is there so that its initializer makes the `read_through` call.
[[maybe_unused]] const bool kPreferencesReadersNamed = json::read_through(
    kPreferencesOps,
    json::value_and_text_readers_v<WorldLinkPreferences, &preferences_from_value, &preferences_from_text>);
}  // namespace

Result<std::vector<WorldLinkPreferences>> read_writing_links_a(json::TextCursor& text) {
  return key_readers::from_text<std::vector<WorldLinkPreferences>>(kPreferencesListOps, &check_writing_links,
                                                                   text);
}
Result<std::vector<WorldLinkPreferences>> read_writing_links_b(json::TextCursor& text) {
  return read_writing_links_a(text);
}
Result<std::vector<WorldLinkPreferences>> read_writing_links_c(json::Value&& value) {
  return key_readers::taken<std::vector<WorldLinkPreferences>>(kPreferencesListOps, &check_writing_links,
                                                               std::move(value));
}
Result<std::vector<WorldLinkPreferences>> read_writing_links_d(const json::Value& value) {
  return key_readers::borrowed<std::vector<WorldLinkPreferences>>(kPreferencesListOps, &check_writing_links,
                                                                  value);
}
Result<std::vector<WorldLinkPreferences>> read_writing_links_e(const json::Value& value,
                                                               json::UnknownKeySink& unknown_keys) {
  // The same reading and check as the borrowed form above, with the sink added as a last argument.
  return key_readers::borrowed<std::vector<WorldLinkPreferences>>(kPreferencesListOps, &check_writing_links,
                                                                  value, &unknown_keys);
}

}  // namespace sorvel::model
