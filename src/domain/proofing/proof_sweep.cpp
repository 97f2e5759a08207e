// The proofing sweep over a book: the language step, the runs in book order, the book-wide
// decisions, the rules per run, then the paragraphs that draw a scene break with characters.
#include "src/domain/proofing/proof_sweep.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/domain/layout/helpers/node_text_runs.hpp"
#include "src/domain/proofing/proof_rules.hpp"

namespace sorvel::domain {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ProofFinding, "ProofFinding", j::RecordOptions{},
                         j::field<&ProofFinding::rule_id>("ruleId"),
                         j::field<&ProofFinding::section_id>("sectionId"),
                         j::field<&ProofFinding::node_id>("nodeId"),
                         j::field<&ProofFinding::run_index>("runIndex"),
                         j::field<&ProofFinding::char_offset>("charOffset"),
                         j::field<&ProofFinding::length>("length"), j::field<&ProofFinding::found>("found"),
                         j::field<&ProofFinding::replacement>("replacement", j::optional, j::omit_absent),
                         j::field<&ProofFinding::message>("message"),
                         j::field<&ProofFinding::unlisted>("unlisted", j::optional, j::omit_absent));

namespace {

using proofing::ProofRun;
using proofing::QuoteSet;

struct SceneParagraph {
  std::string section_id;
  const model::Paragraph* paragraph;
};

struct Collected {
  std::vector<ProofRun> runs;
  std::vector<SceneParagraph> paragraphs;
};

void collect_nodes(const std::string& section_id, const std::vector<model::ContentNode>& nodes,
                   Collected& out) {
  for (const auto& node : nodes) {
    if (auto runs = content_node_text_runs(node)) {
      for (std::size_t i = 0; i < runs->runs.size(); ++i) {
        const auto& run = runs->runs[i];
        if (run.code.value_or(false)) continue;  // skipped, but keeps its place in the numbering
        out.runs.emplace_back(section_id, runs->id, i, run.text);
      }
    }
    if (const auto* paragraph = std::get_if<model::Paragraph>(&node))
      out.paragraphs.push_back({section_id, paragraph});
  }
}

void collect_proof_runs(const std::vector<model::Section>& sections, Collected& out) {
  for (const auto& section : sections) {
    if (const auto* front = std::get_if<model::FrontMatterBlock>(&section))
      collect_nodes(front->id, front->nodes, out);
    if (const auto* chapter = std::get_if<model::Chapter>(&section))
      collect_nodes(chapter->id, chapter->nodes, out);
    if (const auto* back = std::get_if<model::BackMatterBlock>(&section))
      collect_nodes(back->id, back->nodes, out);
    if (const auto* volume = std::get_if<model::Volume>(&section)) collect_proof_runs(volume->sections, out);
  }
}

std::optional<QuoteSet> quote_set_for(const std::string& language, const std::string& primary) {
  if (language.empty() || primary == "en" || primary == "eng" || primary == "nl")
    return QuoteSet{0x201C, 0x201D, 0x2018, 0x2019};
  if (primary == "fr" || primary == "nb" || primary == "nn" || primary == "no")
    return QuoteSet{0x00AB, 0x00BB, 0x2039, 0x203A};
  if (primary == "de") return QuoteSet{0x201E, 0x201C, 0x201A, 0x2018};
  if (primary == "sv" || primary == "fi") return QuoteSet{0x201D, 0x201D, 0x2019, 0x2019};
  return std::nullopt;
}

bool scene_break_characters(const std::string& text) {
  if (model::utf::trim(text).empty()) return false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = model::utf::next(text, i);
    if (!(model::utf::is_white_space(c) || c == U'#' || c == U'*' || c == U'-' || c == U'~')) return false;
  }
  return true;
}

// The sweep proper, once the language step has settled the rules and the quote set: the runs in
// book order, the book-wide decisions, the rules per run, then the scene-break paragraphs.
std::vector<ProofFinding> proof_book(const std::vector<model::Section>& sections,
                                     const std::vector<bool>& enabled, const std::optional<QuoteSet>& quotes,
                                     model::SpellingPreference preference) {
  Collected collected;
  collect_proof_runs(sections, collected);
  auto decisions = proofing::decide(collected.runs, preference);

  proofing::SweepFindings findings;
  for (const auto& run : collected.runs) proofing::proof_run(run, enabled, quotes, decisions, findings);

  if (enabled[7]) {
    for (const auto& scene : collected.paragraphs) {
      std::string text;
      for (const auto& run : scene.paragraph->runs) text += run.text;
      if (!scene_break_characters(text)) continue;
      const bool listed = findings.lists("scene_break_text");
      ProofFinding* first = listed ? nullptr : findings.first_unlisted("scene_break_text");
      if (!listed && !first) continue;
      ProofFinding finding;
      finding.rule_id = "scene_break_text";
      finding.section_id = scene.section_id;
      finding.node_id = scene.paragraph->id;
      finding.length = model::utf::utf16_length(text);
      finding.found = text;
      finding.message = "Paragraph is a textual scene break \u2014 convert it to a scene break node";
      if (listed)
        findings.add(std::move(finding));
      else
        *first = std::move(finding);
    }
  }
  return findings.take();
}

}  // namespace

const std::vector<std::string>& proof_rule_ids() {
  static const std::vector<std::string> ids = {"straight_quotes",  "double_space",    "double_period",
                                               "ellipsis_style",   "dash_style",      "duplicated_word",
                                               "spelling_variant", "scene_break_text"};
  return ids;
}

std::vector<ProofFinding> proof_sweep(const model::Book& book,
                                      const std::optional<model::ProofSweepSettings>& settings) {
  std::string language(model::utf::trim(book.metadata.language));
  for (auto& c : language) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::string primary = language.substr(0, language.find_first_of("-_"));
  bool english = language.empty() || primary == "en" || primary == "eng" || language == "english";
  auto quotes = quote_set_for(language, primary);

  const auto& ids = proof_rule_ids();
  std::vector<bool> enabled(ids.size(), true);
  if (settings && settings->enabled_rules) {
    std::fill(enabled.begin(), enabled.end(), false);
    for (const auto& id : *settings->enabled_rules) {
      auto at = std::find(ids.begin(), ids.end(), id);
      if (at != ids.end()) enabled[static_cast<std::size_t>(at - ids.begin())] = true;
    }
  }
  if (!english) enabled[6] = false;
  if (!quotes) enabled[0] = false;

  auto preference = settings ? settings->spelling_preference : model::SpellingPreference::auto_;
  return proof_book(book.sections, enabled, quotes, preference);
}

}  // namespace sorvel::domain
