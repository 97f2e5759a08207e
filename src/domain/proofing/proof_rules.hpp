// The pieces of the proofing sweep: a run's characters with their UTF-16 positions, the
// book-wide decisions, and the seven rules that look at one run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/domain/proofing/proof_sweep.hpp"

namespace sorvel::domain::proofing {

struct QuoteSet {
  char32_t open_double, close_double, open_single, close_single;
};

struct ProofRun {
  std::string section_id;
  std::string node_id;
  std::uint64_t run_index = 0;
  std::u32string chars;
  std::vector<std::uint64_t> units;  // UTF-16 position of each character, and of the end

  ProofRun(std::string section, std::string node, std::uint64_t index, const std::string& text);
};

enum class Variety { british, american };

struct Decisions {
  std::optional<bool> uses_three_dots;     // else the ellipsis character
  std::optional<bool> uses_spaced_dashes;  // else unspaced em dashes
  std::optional<Variety> spelling;
};

struct Span {
  std::size_t start, end;
};

std::u32string decode(const std::string& text);
std::string encode(std::u32string_view chars);
std::string lower(std::u32string_view chars);
bool is_word_char(char32_t c);
bool is_space(char32_t c);
bool is_upper(char32_t c);
bool is_letter(char32_t c);
std::vector<Span> word_spans(const std::u32string& chars);

struct SpellingPair {
  const char* british;
  const char* american;
};
const std::vector<SpellingPair>& spelling_variants();

// Book-wide counts over every run, and what they decide.
Decisions decide(const std::vector<ProofRun>& runs, model::SpellingPreference preference);

// Appends the findings of the enabled rules for one run, rule after rule, each in text order.
void proof_run(const ProofRun& run, const std::vector<bool>& enabled, const std::optional<QuoteSet>& quotes,
               const Decisions& decisions, std::vector<ProofFinding>& out);

}  // namespace sorvel::domain::proofing
