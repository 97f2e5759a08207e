// The check of shared assistance decisions.
#include "model/world/knowledge/assistance_decisions.hpp"

#include <set>
#include <string>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "model/world/knowledge/saved_evidence.hpp"

namespace sorvel::model {

namespace {

bool decision_is_valid(const WorldAssistanceDecision& d) {
  for (const std::string* text : {&d.id, &d.world_id, &d.scope_id, &d.finding_id, &d.reason}) {
    if (utf::is_blank(*text)) return false;
  }
  if (d.scope != "audit" && d.scope != "series") return false;
  if (d.decision != "dismissed" && d.decision != "acknowledged") return false;
  if (d.finding && !finding_matches_decision(*d.finding, d)) return false;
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

Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions(const json::Value& value) {
  return json::read_value_checked<std::vector<WorldAssistanceDecision>>(value, check_assistance_decisions);
}

}  // namespace sorvel::model
