/*
 * Prepares manuscript text for a speech engine by simplifying typographic punctuation, escaping it
 * for SSML and marking words that have a set pronunciation. order_pronunciations normalizes the
 * terms the same way as the text, so apply_pronunciations can compare them byte by byte. That
 * function expects normalized, unescaped text and the ordered list, and returns escaped markup.
 */
#include "src/domain/narration/spoken_text.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/domain/markup_entities.hpp"

namespace sorvel::domain {

namespace utf = sorvel::model::utf;

namespace {

// Decides where words begin and end for the term matching. ICU properties cover letters of other
// scripts, and the number types include signs such as ½.
bool is_alphanumeric(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(cp);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// XML 1.0 forbids these characters even in escaped form, so append_escaped writes a space in their
// place.
bool allowed_in_xml(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

// The search resumes after each match, so inserted text is not scanned again. `from` must not be
// empty, or the loop would not advance.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(s, at, hit - at);
    out += to;
  }
  out.append(s, at);
  s = std::move(out);
}

void append_escaped(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = utf::next(text, i);
    if (const std::string_view entity = markup_entity(c, true); !entity.empty()) {
      out += entity;
    } else if (allowed_in_xml(c)) {
      // Copies the original bytes of the character, so nothing has to be encoded again.
      out.append(text, start, i - start);
    } else {
      out += ' ';
    }
  }
}

}  // namespace

std::string normalize_spoken_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    switch (utf::next(text, i)) {
      case 0x2013:
        out += '-';
        break;
      case 0x2014:
        out += ", ";
        break;
      case 0x2018:
      case 0x2019:
        out += '\'';
        break;
      case 0x201C:
      case 0x201D:
        out += '"';
        break;
      case 0x2026:
        out += "...";
        break;
      default:
        out.append(text, start, i - start);
    }
  }
  // A dash with spaces around it has become a space, a comma and two spaces. This step drops the
  // space before the comma and the loop below merges the other two, so "wait — what" ends as
  // "wait, what".
  replace_all(out, " , ", ", ");
  std::string collapsed;
  collapsed.reserve(out.size());
  for (char c : out) {
    if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
    collapsed += c;
  }
  return collapsed;
}

std::string escape_ssml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

std::vector<SpokenPronunciation> order_pronunciations(const std::vector<model::PronunciationEntry>& entries) {
  std::vector<SpokenPronunciation> ordered;
  for (const auto& e : entries) {
    std::string term = normalize_spoken_text(utf::trim(e.term));
    // Dropping blank terms also protects apply_pronunciations: an empty term would match
    // everywhere without moving forward.
    if (utf::is_blank(term) || utf::is_blank(e.phonetic)) continue;
    ordered.push_back({std::move(term), e.phonetic});
  }
  // Longer terms come first, so "Ann Arbor" is tried before "Ann". The stable sort leaves terms of
  // equal length in entry order, so the first of two duplicates wins.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    return utf::character_count(a.term) > utf::character_count(b.term);
  });
  return ordered;
}

std::string apply_pronunciations(std::string_view text, const std::vector<SpokenPronunciation>& ordered) {
  std::string out;
  out.reserve(text.size());
  bool after_alphanumeric = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const SpokenPronunciation* hit = nullptr;
    if (!after_alphanumeric) {
      for (const auto& p : ordered) {
        if (!text.substr(i).starts_with(p.term)) continue;
        std::size_t end = i + p.term.size();
        // A letter or digit after the term means it is part of a longer word, so "Ann" is not
        // marked in "Annie". The search then goes on to shorter terms: in "Ann Arbors" the term
        // "Ann Arbor" fails and "Ann" matches.
        if (end < text.size() && is_alphanumeric(utf::next(text, end))) continue;
        hit = &p;
        break;
      }
    }
    if (hit) {
      out += "<sub alias=\"";
      append_escaped(out, hit->phonetic);
      out += "\">";
      append_escaped(out, hit->term);
      out += "</sub>";
      i += hit->term.size();
      // The character after a term is never alphanumeric, so no word starts right after it
      // unless the term itself ends in punctuation.
      std::size_t at = hit->term.size() - 1;
      while (at > 0 && (static_cast<unsigned char>(hit->term[at]) & 0xC0) == 0x80) --at;
      // The loop above has stepped back over UTF-8 continuation bytes to the start of the term's
      // last character. After a term such as "St." the flag is false, so another term may match
      // directly behind it.
      after_alphanumeric = is_alphanumeric(utf::next(hit->term, at));
      continue;
    }
    const std::size_t start = i;
    const char32_t c = utf::next(text, i);
    append_escaped(out, text.substr(start, i - start));
    after_alphanumeric = is_alphanumeric(c);
  }
  return out;
}

}  // namespace sorvel::domain
