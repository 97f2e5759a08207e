// The proofing sweep: a typographic check of a whole book (quotes, spaces, periods,
// ellipses, dashes, repeated words, British and American variants, and paragraphs that draw a
// scene break with characters). It only reports; offsets count UTF-16 code units of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/book/book.hpp"
#include "model/style/feature_records.hpp"

namespace sorvel::domain {

struct ProofFinding {
  std::string rule_id;
  std::string section_id;
  std::string node_id;
  std::uint64_t run_index = 0;
  std::uint64_t char_offset = 0;
  std::uint64_t length = 0;
  std::string found;
  std::optional<std::string> replacement;
  std::string message;
  // Only on the finding that stands for the ones a rule found past its listed share: how many
  // the list leaves out, from this one on, so that no reader need parse the message.
  std::optional<std::uint64_t> unlisted;
  bool operator==(const ProofFinding&) const = default;
};
SORVEL_JSON_RECORD(ProofFinding);

// The rule ids in their default order.
const std::vector<std::string>& proof_rule_ids();

// The findings of the book, after the language step (quote set and spelling by the book's
// language); missing settings apply every rule.
std::vector<ProofFinding> proof_sweep(const model::Book& book,
                                      const std::optional<model::ProofSweepSettings>& settings);

}  // namespace sorvel::domain
