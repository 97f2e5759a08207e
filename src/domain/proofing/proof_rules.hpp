// The pieces of the proofing sweep: a run's characters with their UTF-16 positions, the
// book-wide decisions, and the seven rules that look at one run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// The findings of one sweep. The first `listed_per_rule` of each rule are kept whole; the rest
// are only counted, with the place of the first of them, so that a text that repeats one fault
// millions of times answers with a list an author can read, in memory in proportion to the text.
class SweepFindings {
 public:
  static constexpr std::size_t listed_per_rule = 1000;

  // Whether a finding of the rule is to be listed; when it is not, it is counted, and its place
  // is asked for by `first_unlisted` the first time.
  bool lists(std::string_view rule);
  // The finding to fill in when the count of unlisted ones has just begun; none afterwards.
  ProofFinding* first_unlisted(std::string_view rule);
  void add(ProofFinding finding) { listed_.push_back(std::move(finding)); }

  // The listed findings in the order found, then, for each rule with findings left out, one
  // finding at the first of them that says how many more there are.
  std::vector<ProofFinding> take();

 private:
  struct Tally {
    std::string rule;
    std::uint64_t listed = 0, unlisted = 0;
    ProofFinding first;
  };
  Tally& tally(std::string_view rule);
  std::vector<ProofFinding> listed_;
  std::vector<Tally> tallies_;
};

// Book-wide counts over every run, and what they decide.
Decisions decide(const std::vector<ProofRun>& runs, model::SpellingPreference preference);

// Appends the findings of the enabled rules for one run, rule after rule, each in text order.
void proof_run(const ProofRun& run, const std::vector<bool>& enabled, const std::optional<QuoteSet>& quotes,
               const Decisions& decisions, SweepFindings& out);

}  // namespace sorvel::domain::proofing
