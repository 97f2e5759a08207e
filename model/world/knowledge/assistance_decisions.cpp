// The check of shared assistance decisions.
#include "model/world/knowledge/assistance_decisions.hpp"

#include <set>
#include <string>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "model/world/knowledge/knowledge_readers.hpp"
#include "model/world/knowledge/saved_evidence.hpp"
#include "model/world/records/key_readers.hpp"

namespace sorvel::model {

namespace {

// The cheap text tests come first, and the carried finding is compared with its decision only once
// the scope and disposition words are known to be valid.
bool decision_is_valid(const WorldAssistanceDecision& d) {
  for (const std::string* text : {&d.id, &d.world_id, &d.scope_id, &d.finding_id, &d.reason}) {
    if (utf::is_blank(*text)) return false;
  }
  if (d.scope != "audit" && d.scope != "series") return false;
  if (d.decision != "dismissed" && d.decision != "acknowledged") return false;
  if (d.finding && !finding_matches_decision(*d.finding, d)) return false;
  // A carried finding has already matched by here, so this line settles the missing case alone: a
  // "series" decision passes without a finding, an "audit" one does not.
  return d.finding || d.scope != "audit";
}

}  // namespace

Result<void> check_assistance_decisions(const std::vector<WorldAssistanceDecision>& decisions) {
  // The set holds views into the `id` strings of `decisions`, which stay in place for the whole
  // call, so no id is copied.
  std::set<std::string_view> ids;
  for (const WorldAssistanceDecision& d : decisions) {
    // `insert` reports false in `second` for an id already present. With ids "a", "b", "a" the
    // third decision stops the loop; "a" and "A" count as different. An invalid decision and a
    // repeated id give the same message, without telling which one failed.
    if (!decision_is_valid(d) || !ids.insert(d.id).second) {
      return make_error(std::string(kAssistanceDecisionRefused));
    }
  }
  return {};
}

using Decisions = std::vector<WorldAssistanceDecision>;

namespace {
// Each decision, from a parsed value, is read by its own reader before the list is checked.
constexpr json::TypeOps kDecisionOps = json::type_ops_v<WorldAssistanceDecision>;
// This keeps a pointer to `kDecisionOps`, so the element ops must be a lasting object and the same
// one the reader is named on below.
constexpr json::TypeOps kDecisionsOps = json::holder_ops<Decisions>(&kDecisionOps);
[[maybe_unused]] const bool kDecisionReaderNamed = json::read_through(
    kDecisionOps,
    json::value_readers_v<WorldAssistanceDecision, &deserialize_world_assistance_decision_value>);
}  // namespace

Result<Decisions> read_assistance_decisions(json::TextCursor& text) {
  return key_readers::from_text<Decisions>(kDecisionsOps, &check_assistance_decisions, text);
}
Result<Decisions> read_assistance_decisions(std::string_view text) {
  Decisions out;
  // The callback goes through the cursor overload, so whole text gets the same check of the list;
  // `to` is the address of `out`.
  Result<void> r =
      json::engine::read_whole_text(text, &out, [](json::TextCursor& cursor, void* to) -> Result<void> {
        auto read = read_assistance_decisions(cursor);
        if (!read) return std::move(read).take_error();
        *static_cast<Decisions*>(to) = std::move(read).value();
        return {};
      });
  if (!r) return std::move(r).take_error();
  return out;
}
Result<Decisions> read_assistance_decisions(json::Value&& value) {
  return key_readers::taken<Decisions>(kDecisionsOps, &check_assistance_decisions, std::move(value));
}
Result<Decisions> read_assistance_decisions(const json::Value& value) {
  return key_readers::borrowed<Decisions>(kDecisionsOps, &check_assistance_decisions, value);
}
// The sink hears of skipped keys; the check itself is the same as in the other overloads.
Result<Decisions> read_assistance_decisions(const json::Value& value, json::UnknownKeySink& unknown_keys) {
  return key_readers::borrowed<Decisions>(kDecisionsOps, &check_assistance_decisions, value, &unknown_keys);
}

}  // namespace sorvel::model
