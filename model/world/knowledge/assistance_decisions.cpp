// The check of shared assistance decisions.
#include "model/world/knowledge/assistance_decisions.hpp"

#include <set>
#include <string>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "model/world/key_readers.hpp"
#include "model/world/knowledge/saved_evidence.hpp"

namespace sorvel::model {

namespace {

bool decision_is_valid(const WorldAssistanceDecision& d) {
  for (const std::string* text : {&d.id, &d.world_id, &d.scope_id, &d.finding_id, &d.reason}) {
    if (utf::is_blank(*text)) return false;
  }
  if (d.scope != "audit" && d.scope != "series") return false;
  if (d.decision != "dismissed" && d.decision != "acknowledged") return false;
  if (d.finding && !check_assistance_finding(*d.finding, d)) return false;
  return d.finding || d.scope != "audit";
}

}  // namespace

Result<void> check_assistance_decisions(const std::vector<WorldAssistanceDecision>& decisions) {
  std::set<std::string_view> ids;
  for (const WorldAssistanceDecision& d : decisions) {
    if (!decision_is_valid(d) || !ids.insert(d.id).second) {
      return make_error(std::string(kAssistanceDecisionRefused));
    }
  }
  return {};
}

Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions_a(json::TextCursor& text) {
  return key_readers::from_text<std::vector<WorldAssistanceDecision>>(
      json::type_ops_v<std::vector<WorldAssistanceDecision>>, &check_assistance_decisions, text);
}
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions_b(json::TextCursor& text) {
  return read_assistance_decisions_a(text);
}
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions_c(json::Value&& value) {
  return key_readers::taken<std::vector<WorldAssistanceDecision>>(
      json::type_ops_v<std::vector<WorldAssistanceDecision>>, &check_assistance_decisions, std::move(value));
}
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions_d(const json::Value& value) {
  return key_readers::borrowed<std::vector<WorldAssistanceDecision>>(
      json::type_ops_v<std::vector<WorldAssistanceDecision>>, &check_assistance_decisions, value);
}
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions_e(const json::Value& value,
                                                                         json::UnknownKeySink& unknown_keys) {
  return key_readers::borrowed<std::vector<WorldAssistanceDecision>>(
      json::type_ops_v<std::vector<WorldAssistanceDecision>>, &check_assistance_decisions, value,
      &unknown_keys);
}
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions(const json::Value& value) {
  return read_assistance_decisions_d(value);
}

}  // namespace sorvel::model
