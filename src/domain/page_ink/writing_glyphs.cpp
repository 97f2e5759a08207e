/*
 * Finds which stretch of its paragraph's text each glyph of a page stands for, and its box on the
 * page. locate_writing_glyphs gathers the texts of the paragraphs placed on that page, then
 * interprets the pages in ascending order with a GlyphLocator on each. The locators share one
 * ParagraphStates map, whose byte and UTF-16 cursors move on with each matched glyph, so a
 * paragraph has to be followed from its first page for its offsets to come out right.
 */
#include "src/domain/page_ink/writing_glyphs.hpp"

#include <algorithm>
#include <cmath>

#include "json/text.hpp"

namespace sorvel::domain::page_ink {

namespace {

// One UTF-8 character at `at`: its code point and byte length (a stray byte counts alone).
std::pair<char32_t, std::size_t> next_char(std::string_view s, std::size_t at) {
  const auto c = static_cast<unsigned char>(s[at]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text counts as one byte, so the loop below cannot read
  // past the view.
  if (at + n > s.size()) n = 1;
  if (n == 1) return {c, 1};
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  char32_t cp = c & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  return {cp, n};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::uint64_t utf16_length(std::string_view s) {
  std::uint64_t units = 0;
  for (std::size_t at = 0; at < s.size();) {
    auto [cp, n] = next_char(s, at);
    units += cp >= 0x10000 ? 2 : 1;
    at += n;
  }
  return units;
}

void collect_nodes(const std::vector<model::ContentNode>& nodes, const std::set<std::string>& wanted,
                   ParagraphStates& states) {
  for (const model::ContentNode& node : nodes) {
    const auto* paragraph =
        std::get_if<model::Paragraph>(&static_cast<const model::ContentNodeVariant&>(node));
    if (!paragraph || !wanted.count(paragraph->id)) continue;
    ParagraphState state;
    for (const auto& run : paragraph->runs) state.text += run.text;
    // The fresh state starts both cursors at zero, so texts must be collected before any page is
    // interpreted.
    states[paragraph->id] = std::move(state);
  }
}

}  // namespace

void collect_paragraph_texts(const std::vector<model::Section>& sections, const std::set<std::string>& wanted,
                             ParagraphStates& states) {
  for (const model::Section& section : sections) {
    std::visit(
        [&](const auto& s) {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, model::Volume>) {
            collect_paragraph_texts(s.sections, wanted, states);
          } else if constexpr (!std::is_same_v<T, model::Part>) {
            collect_nodes(s.nodes, wanted, states);
          }
        },
        static_cast<const std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock,
                                       model::Part, model::Volume>&>(section));
  }
}

void GlyphLocator::begin_marked(std::string_view tag) { mark_begin(marks_, tag); }
void GlyphLocator::end_marked() { mark_end(marks_); }

void GlyphLocator::match_glyph_run(const std::vector<PlacedGlyph>& run) {
  // Marks without a key are passed over on the way outward. If the innermost keyed mark is not
  // among the states, the run is dropped rather than given to an outer paragraph.
  auto open = std::find_if(marks_.open_marks.rbegin(), marks_.open_marks.rend(),
                           [](const std::optional<std::string>& key) { return key.has_value(); });
  if (open == marks_.open_marks.rend()) return;
  auto found = states_.find(**open);
  if (found == states_.end()) return;
  ParagraphState& state = found->second;
  const std::string_view text = state.text;
  for (const PlacedGlyph& glyph : run) {
    const std::string& u = glyph.text;
    if (u.empty()) continue;
    std::string_view rest = text.substr(std::min(state.byte, text.size()));
    std::size_t skipped = 0;
    // Tried at the cursor first, so that a drawn space matches itself; only on a mismatch is white
    // space in the text skipped.
    if (rest.substr(0, u.size()) != u) {
      while (skipped < rest.size()) {
        auto [cp, n] = next_char(rest, skipped);
        if (!is_white_space(cp)) break;
        skipped += n;
      }
      // A glyph that the text lacks, such as a hyphen added at a line break, leaves the cursor
      // where it was for the next glyph.
      if (rest.substr(skipped, u.size()) != u) continue;
    }
    // With the text "a", U+00A0, "b" and the cursor after "a", the glyph "b" skips two bytes but
    // one unit: offset 2, end 3, byte 4.
    const std::uint64_t offset = state.utf16 + utf16_length(rest.substr(0, skipped));
    const std::uint64_t end = offset + utf16_length(u);
    state.byte += skipped + u.size();
    state.utf16 = end;

    const Transform& t = glyph.to_page;
    const double w = size_.width, h = size_.height;
    // A t.d of 0.012 on a page 800 high gives an em of 0.015; the box then reaches 0.0123 above
    // the baseline and 0.0027 below it.
    const double em = std::fabs(t.d * 1000.0) / h;
    const double advance = glyph_advance(ink_glyph_of(glyph));
    glyphs.push_back({found->first, offset, end, t.e / w, (t.e + t.a * advance) / w, t.f / h - 0.82 * em,
                      t.f / h + 0.18 * em});
  }
}

std::vector<WritingGlyph> locate_writing_glyphs(const InterpretedPdf& pdf, std::uint32_t page,
                                                const std::vector<BlockPlace>& regions,
                                                const model::Book& book, PageDevice* also) {
  std::set<std::string> wanted;
  for (const BlockPlace& region : regions)
    if (region.page == page) wanted.insert(region.node_id);
  ParagraphStates states;
  collect_paragraph_texts(book.sections, wanted, states);
  if (book.box_set_books)
    for (const auto& member : *book.box_set_books) collect_paragraph_texts(member.sections, wanted, states);
  std::uint32_t first = page;
  // For a paragraph placed on pages 5 to 7, a request for page 7 starts at 5; the earlier pages
  // serve only to advance the cursors.
  for (const BlockPlace& region : regions)
    if (wanted.count(region.node_id)) first = std::min(first, region.page);
  first = std::max<std::uint32_t>(first, 1);
  std::vector<WritingGlyph> glyphs;
  for (std::uint32_t p = first; p <= page; ++p) {
    // Marks start afresh on each page, while the cursors in states carry over.
    GlyphLocator locator(states, pdf.page_size(p));
    if (p == page && also) {
      BothDevices both(locator, *also);
      pdf.interpret(p, both);
    } else {
      pdf.interpret(p, locator);
    }
    if (p == page) glyphs = std::move(locator.glyphs);
  }
  return glyphs;
}

void write_writing_glyph(const WritingGlyph& glyph, std::string& out) {
  out += "{\"nodeId\":";
  json::append_quoted(out, glyph.node_id);
  out += ",\"offset\":" + std::to_string(glyph.offset) + ",\"end\":" + std::to_string(glyph.end) + ",\"x\":";
  json::append_f64(out, glyph.x);
  out += ",\"right\":";
  json::append_f64(out, glyph.right);
  out += ",\"top\":";
  json::append_f64(out, glyph.top);
  out += ",\"bottom\":";
  json::append_f64(out, glyph.bottom);
  out += '}';
}

std::string writing_glyphs_json(const std::vector<WritingGlyph>& glyphs) {
  std::string out = "[";
  for (const WritingGlyph& glyph : glyphs) {
    // A size above 1 means an object already follows the opening bracket.
    if (out.size() > 1) out += ',';
    write_writing_glyph(glyph, out);
  }
  return out + "]";
}

}  // namespace sorvel::domain::page_ink
