/*
 * Turns PDF bytes into text samples and derives page measurements from their statistics.
 * measure_page_layout takes the page size from media_box, has content_text find and inflate the
 * streams, and passes the joined text to read_text_show_samples, which follows font size and
 * position from operator to operator. Positions and sizes are handled in points and divided by 72
 * for inches. Margins come from the extreme positions, type size, leading and indent from the most
 * frequent values. A value that lacks evidence is left unset and its name is added to the missing
 * list.
 */
#include "src/import/pdf/pdf_page_measurement.hpp"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

#include "json/utf8/lenient_utf8.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::importers {
namespace {

constexpr std::size_t kMaxStreamBytes = 8'388'608;
constexpr std::size_t kMaxInflatedBytes = 16'777'216;
// All streams together: 8 MiB of small deflated streams could otherwise inflate to gigabytes.
constexpr std::size_t kMaxContentText = 67'108'864;
// How far before the "stream" keyword the filter name is looked for, since the stream's dictionary
// stands in front of it.
constexpr std::size_t kFilterLookBack = 400;
constexpr std::size_t kMaxMediaBoxSpan = 200;

using model::MeasureConfidence;
using model::MeasuredValue;

float rounded(float value) { return std::round(value * 100.0f) / 100.0f; }
MeasuredValue measured(float value, MeasureConfidence confidence) { return {rounded(value), confidence}; }

// The whole token must be a number, so "12pt" gives none. The plus sign is removed first because
// std::from_chars does not accept it.
std::optional<float> number(std::string_view token) {
  if (token.empty()) return std::nullopt;
  if (token.front() == '+') token.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct PageSize {
  float width = 0, height = 0;
};

std::optional<PageSize> media_box(std::string_view bytes) {
  if (bytes.size() <= 8) return std::nullopt;
  const std::size_t key = bytes.find("/MediaBox");
  if (key == std::string_view::npos) return std::nullopt;
  const std::size_t open = bytes.find('[', key);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = bytes.find(']', open);
  // A closing bracket too far away is taken as not belonging to this box.
  if (close == std::string_view::npos || close - open > kMaxMediaBoxSpan) return std::nullopt;
  const std::string inside = json::lenient_utf8(bytes.substr(open + 1, close - open - 1));
  std::vector<float> numbers;
  std::size_t at = 0;
  while (at < inside.size()) {
    while (at < inside.size() && std::isspace(static_cast<unsigned char>(inside[at]))) ++at;
    std::size_t end = at;
    while (end < inside.size() && !std::isspace(static_cast<unsigned char>(inside[end]))) ++end;
    if (auto value = number(std::string_view(inside).substr(at, end - at))) numbers.push_back(*value);
    at = end;
  }
  // "[0 0 432 648]" gives four numbers and a page of 432 by 648 points, later 6 by 9 inches.
  // Tokens that are not numbers were dropped above, and any other count means no page size.
  if (numbers.size() != 4) return std::nullopt;
  // The absolute differences allow the two corners to come in either order.
  const PageSize size{std::abs(numbers[2] - numbers[0]), std::abs(numbers[3] - numbers[1])};
  if (size.width <= 1 || size.height <= 1) return std::nullopt;
  return size;
}

// Gives none for data that is not a complete zlib stream, but returns the text so far when the
// size limit stops it. The cast of the size to uInt holds because content_text passes at most
// kMaxStreamBytes.
std::optional<std::string> inflate_stream(std::string_view data) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[65536];
  int rc = Z_OK;
  while (out.size() < kMaxInflatedBytes) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    // Input that runs out before the stream's end also lands here, as Z_BUF_ERROR, and the check
    // after the loop then discards the partial text.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buffer, std::min(sizeof buffer - z.avail_out, kMaxInflatedBytes - out.size()));
    if (rc == Z_STREAM_END) break;
  }
  inflateEnd(&z);
  if (rc != Z_OK && rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// The text of every content stream, each followed by a line feed, until 64 MiB are collected.
std::string content_text(std::string_view bytes) {
  std::string text;
  std::size_t at = 0;
  while (bytes.size() - at >= 6 && text.size() < kMaxContentText) {
    const std::size_t keyword = bytes.find("stream", at);
    if (keyword == std::string_view::npos) break;
    // The keyword is also the tail of "endstream", which must not open a new stream.
    if (keyword >= 3 && bytes.substr(keyword - 3, 3) == "end") {
      at = keyword + 6;
      continue;
    }
    std::size_t start = keyword + 6;
    while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n')) ++start;
    if (bytes.size() - start < 9) break;
    const std::size_t end = bytes.find("endstream", start);
    if (end == std::string_view::npos) break;
    const std::string_view data = bytes.substr(start, end - start);
    if (!data.empty() && data.size() <= kMaxStreamBytes) {
      const std::size_t from = keyword >= kFilterLookBack ? keyword - kFilterLookBack : 0;
      // A stream without this filter name in front of it is read as plain text. One that names it
      // but fails to inflate adds only the line feed below.
      if (bytes.substr(from, keyword - from).find("/FlateDecode") != std::string_view::npos) {
        if (auto inflated = inflate_stream(data)) text += json::lenient_utf8(*inflated);
      } else {
        text += json::lenient_utf8(data);
      }
    }
    // Keeps the last token of one stream from running into the first of the next.
    text += '\n';
    at = end + 9;
  }
  return text;
}

struct Mode {
  float value = 0;
  std::size_t count = 0;
};

// The first value with the most values within `tolerance` of it.
std::optional<Mode> mode_with_tolerance(const std::vector<float>& values, float tolerance) {
  std::optional<Mode> best;
  for (float candidate : values) {
    const auto count = static_cast<std::size_t>(std::count_if(
        values.begin(), values.end(), [&](float v) { return std::abs(v - candidate) <= tolerance; }));
    // Only a strictly higher count replaces the best, so ties go to the earlier value. With 14,
    // 11, 11.1 and a tolerance of 0.2, 11 and 11.1 both count two and 11 is returned. An empty
    // list gives none.
    if (!best || count > best->count) best = Mode{candidate, count};
  }
  return best;
}

// The names of the measurements that could not be made, each as a text of its own.
std::vector<std::string> collect_owned_texts(std::initializer_list<const char*> names) {
  std::vector<std::string> texts;
  texts.reserve(names.size());
  for (const char* name : names) texts.emplace_back(name);
  return texts;
}

}  // namespace

// Numbers collect as operands until an operator uses and clears them. For "/F1 11 Tf 1 0 0 1 72
// 600 Tm (Hello) Tj", the name "/F1" runs as an operator without effect, Tf sets size 11, Tm sets
// the position 72, 600, and Tj adds a sample of 5 characters there.
std::vector<TextShowSample> read_text_show_samples(std::string_view content) {
  std::vector<TextShowSample> samples;
  float font_size = 0, x = 0, y = 0;
  bool placed = false, in_string = false;
  std::uint64_t characters = 0;
  std::vector<float> operands;
  std::string token;
  const auto end_token = [&] {
    if (auto value = number(token)) operands.push_back(*value);
    token.clear();
  };
  const auto run = [&](const std::string& op) {
    const std::size_t n = operands.size();
    if (op == "Tf") {
      if (n >= 1) font_size = operands[n - 1];
    } else if (op == "Td" || op == "TD") {
      // Td and TD move relative to the current position, whereas Tm below replaces it with its
      // last two operands.
      if (n >= 2) x += operands[n - 2], y += operands[n - 1], placed = true;
    } else if (op == "Tm") {
      if (n >= 6) x = operands[n - 2], y = operands[n - 1], placed = true;
    } else if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
      // The count covers the strings since the last show operator, so "[(Hel) -20 (lo)] TJ" is one
      // sample of 5 characters. It is reset even if no sample was taken, or the text would be
      // added to the next one.
      if (font_size > 0 && placed && characters > 0) samples.push_back({characters, x, y, font_size});
      characters = 0;
    }
    operands.clear();
  };
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (in_string) {
      if (c == ')') {
        in_string = false;
        continue;
      }
      // Stepping over the backslash makes an escaped ")" count as a character instead of ending
      // the string.
      if (c == '\\') ++i;
      // One character, whatever its length in UTF-8.
      if (i < content.size() && (static_cast<unsigned char>(content[i]) & 0xC0) != 0x80) ++characters;
      while (i + 1 < content.size() && (static_cast<unsigned char>(content[i + 1]) & 0xC0) == 0x80) ++i;
      continue;
    }
    if (c == '(') {
      in_string = true;
    } else if (is_white(c) || c == '[' || c == ']') {
      end_token();
    } else if (is_letter(c) || c == '\'' || c == '"') {
      std::string op = std::move(token) + c;
      // The moved-from token has no guaranteed content, so it is cleared before reuse.
      token.clear();
      while (i + 1 < content.size() && (is_letter(content[i + 1]) || is_digit(content[i + 1])))
        op += content[++i];
      run(op);
    } else {
      token += c;
    }
  }
  return samples;
}

model::PageMeasurement measure_page_layout(std::string_view bytes) {
  model::PageMeasurement m;
  auto& missing = m.could_not_measure;
  const auto page = media_box(bytes);
  if (page) {
    m.trim_width_in = measured(page->width / 72.0f, MeasureConfidence::Exact);
    m.trim_height_in = measured(page->height / 72.0f, MeasureConfidence::Exact);
  } else {
    missing = collect_owned_texts({"trimWidthIn", "trimHeightIn"});
  }
  const std::vector<TextShowSample> samples = read_text_show_samples(content_text(bytes));
  // The remaining values need both the page and some text. A trim size already found is kept.
  if (!page || samples.empty()) {
    const std::vector<std::string> rest =
        collect_owned_texts({"marginTopIn", "marginBottomIn", "marginLeftIn", "marginRightIn", "typeSizePt",
                             "leadingPt", "measureIn", "paragraphIndentEm"});
    missing.insert(missing.end(), rest.begin(), rest.end());
    return m;
  }

  std::vector<float> sizes, ys;
  float min_x = samples[0].x, max_y = samples[0].y, min_y = samples[0].y;
  std::uint64_t longest = 0;
  for (const auto& s : samples) {
    sizes.push_back(s.font_size);
    ys.push_back(s.y);
    min_x = std::min(min_x, s.x), max_y = std::max(max_y, s.y), min_y = std::min(min_y, s.y);
    longest = std::max(longest, s.characters);
  }
  std::optional<float> type_size;
  if (auto mode = mode_with_tolerance(sizes, 0.2f)) type_size = mode->value;
  if (type_size)
    m.type_size_pt = measured(*type_size, MeasureConfidence::Measured);
  else
    missing.emplace_back("typeSizePt");

  // Sorted from the top of the page down, neighbouring heights give the line gaps. Heights 600,
  // 586, 586, 572 give 14, 0, 14; the 0 is dropped as not above 1, and 14, seen twice, becomes the
  // leading. A gap without a second one close to it is not accepted.
  std::sort(ys.begin(), ys.end(), std::greater<>());
  std::vector<float> gaps;
  for (std::size_t i = 1; i < ys.size(); ++i)
    if (const float gap = std::abs(ys[i - 1] - ys[i]); gap > 1 && gap < 200) gaps.push_back(gap);
  if (auto mode = mode_with_tolerance(gaps, 0.3f); mode && mode->count > 1)
    m.leading_pt = measured(mode->value, MeasureConfidence::Measured);
  else
    missing.emplace_back("leadingPt");

  m.margin_left_in = measured(min_x / 72.0f, MeasureConfidence::Measured);
  // The highest text position is a baseline, so one type size is taken off for the letters above
  // it: 648 - 590 - 11 leaves 47 points, 0.65 inches.
  m.margin_top_in = measured(std::max(0.0f, page->height - max_y - type_size.value_or(0.0f)) / 72.0f,
                             MeasureConfidence::Measured);
  m.margin_bottom_in = measured(min_y / 72.0f, MeasureConfidence::Measured);

  if (type_size) {
    // An estimate that takes a character as half the type size wide. With 60 characters in the
    // longest sample at 11 points it is 330 points, 4.58 inches. The right margin is built on it,
    // so both are marked as inferred.
    const float measure = static_cast<float>(longest) * *type_size * 0.5f;
    m.measure_in = measured(measure / 72.0f, MeasureConfidence::Inferred);
    m.margin_right_in =
        measured(std::max(0.0f, page->width - min_x - measure) / 72.0f, MeasureConfidence::Inferred);
  } else {
    missing.emplace_back("measureIn");
    missing.emplace_back("marginRightIn");
  }

  // Offsets from the left edge above 1 point and below six type sizes are candidates for the
  // indent. An offset of 16.5 points at size 11 gives 1.5 em, provided at least two samples agree
  // within half a point.
  std::optional<Mode> indent;
  if (type_size) {
    std::vector<float> offsets;
    for (const auto& s : samples)
      if (const float d = s.x - min_x; d > 1 && d < 6 * *type_size) offsets.push_back(d);
    indent = mode_with_tolerance(offsets, 0.5f);
  }
  if (indent && indent->count > 1)
    m.paragraph_indent_em = measured(indent->value / *type_size, MeasureConfidence::Measured);
  else
    missing.emplace_back("paragraphIndentEm");
  return m;
}

Result<model::PageMeasurement> measure_pdf_file(const std::filesystem::path& path) {
  auto bytes = persistence::read_file_start(path, kPdfMeasurePrefix);
  if (!bytes) return make_error("That file could not be read.");
  return measure_page_layout(*bytes);
}

}  // namespace sorvel::importers
