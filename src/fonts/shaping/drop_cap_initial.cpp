#include "src/fonts/shaping/drop_cap_initial.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::fonts {
namespace {

bool is_invisible(char32_t c) { return model::utf::is_white_space(c) || c == 0xFEFF || c == 0x200B; }

bool is_opening_quote(char32_t c) {
  return c == U'"' || c == U'\u00AB' || c == U'\u2018' || c == U'\u201C' || c == U'\u201E' || c == U'\u2039';
}

std::string_view first_cluster(std::string_view text) {
  const std::vector<ClusterRange> clusters = grapheme_clusters(text);
  if (clusters.empty()) return {};
  return text.substr(clusters.front().begin, clusters.front().end - clusters.front().begin);
}

std::string joined_text(const std::vector<model::TextRun>& runs) {
  std::string text;
  for (const model::TextRun& run : runs) text += run.text;
  return text;
}

}  // namespace

std::string_view trim_leading_invisibles(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    if (!is_invisible(model::utf::next(text, i))) return text.substr(at);
  }
  return {};
}

std::string first_letter(std::string_view text) {
  const std::string_view cluster = first_cluster(text);
  if (cluster.empty()) return {};
  const std::u32string points = code_points(cluster);
  if (std::any_of(points.begin(), points.end(), [](char32_t c) { return c >= 0x0980 && c <= 0x09FF; }))
    return std::string(cluster);
  std::size_t i = 0;
  model::utf::next(cluster, i);
  return std::string(cluster.substr(0, i));
}

std::string drop_cap_initial(std::string_view text) {
  const std::string_view trimmed = trim_leading_invisibles(text);
  if (trimmed.empty()) return {};
  std::size_t after_quote = 0;
  const bool quoted = is_opening_quote(model::utf::next(trimmed, after_quote));
  const std::string_view rest = quoted ? trimmed.substr(after_quote) : trimmed;
  // An emoji is drawn as a picture and cannot stand as a drop capital, nor can its quote.
  if (const std::string_view cluster = first_cluster(rest);
      !cluster.empty() && emoji_glyph_for_cluster(cluster))
    return {};
  return quoted ? std::string(trimmed.substr(0, after_quote)) + first_letter(rest) : first_letter(trimmed);
}

std::vector<model::TextRun> drop_leading_chars(const std::vector<model::TextRun>& runs, std::size_t count) {
  std::vector<model::TextRun> out;
  for (const model::TextRun& run : runs) {
    if (count == 0) {
      out.push_back(run);
      continue;
    }
    const std::size_t length = model::utf::character_count(run.text);
    if (length <= count) {
      count -= length;
      continue;
    }
    std::size_t at = 0;
    for (; count > 0; --count) model::utf::next(run.text, at);
    model::TextRun rest = run;
    rest.text.erase(0, at);
    out.push_back(std::move(rest));
  }
  return out;
}

std::vector<model::TextRun> runs_trimmed_start(const std::vector<model::TextRun>& runs) {
  const std::string text = joined_text(runs);
  const std::string_view visible = trim_leading_invisibles(text);
  return drop_leading_chars(
      runs, model::utf::character_count(std::string_view(text).substr(0, text.size() - visible.size())));
}

std::vector<model::TextRun> runs_after_initial(const std::vector<model::TextRun>& runs) {
  const std::string text = joined_text(runs);
  const std::string_view visible = trim_leading_invisibles(text);
  const std::size_t skipped =
      model::utf::character_count(std::string_view(text).substr(0, text.size() - visible.size()));
  return drop_leading_chars(runs, skipped + model::utf::character_count(drop_cap_initial(text)));
}

}  // namespace sorvel::fonts
