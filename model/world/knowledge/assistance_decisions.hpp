// The check of a World's shared decisions on assistance findings, and the reader of its
// `assistanceDecisions` list that runs it after the records are read.
#pragma once

#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/knowledge/knowledge.hpp"

namespace sorvel::model {

inline constexpr std::string_view kAssistanceDecisionRefused =
    "A shared assistance decision needs unique IDs, exact owner, valid evidence, disposition and a "
    "reason.";

// In list order: non-blank `id`, `worldId`, `scopeId`, `findingId` and `reason`; an `id` unlike
// every earlier one (exact); `scope` "audit" or "series"; `decision` "dismissed" or
// "acknowledged"; a carried finding that fits its decision; a finding on every "audit" decision.
Result<void> check_assistance_decisions(const std::vector<WorldAssistanceDecision>& decisions);

// The World's `assistanceDecisions`: an array of decisions (reading errors pass on unchanged),
// then checked whole. The one reader of the list, for every source a World is read from: JSON
// text (at the text reader's place or whole), a parsed value handed over or borrowed, and borrowed
// with the skipped keys reported.
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions(json::TextCursor& text);
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions(std::string_view text);
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions(json::Value&& value);
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions(const json::Value& value);
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions(const json::Value& value,
                                                                       json::UnknownKeySink& unknown_keys);
// A literal is JSON text, not a string value.
inline Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions(const char* text) {
  return read_assistance_decisions(std::string_view(text));
}

}  // namespace sorvel::model
