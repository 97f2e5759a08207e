#include "src/domain/layout/hyphenation/unicode_text.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace sorvel::domain {

namespace {

bool all_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// One iterator per thread and kind: creating them is the costly part.
icu::BreakIterator* iterator(bool words) {
  thread_local std::unique_ptr<icu::BreakIterator> characters, word_breaks;
  auto& slot = words ? word_breaks : characters;
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(words ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
                     : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) slot.reset();
  }
  return slot.get();
}

// Runs visit(iterator) with the iterator set on the UTF-8 text (offsets are byte offsets).
template <typename Visit>
bool with_text(icu::BreakIterator* it, std::string_view text, Visit visit) {
  if (!it) return false;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return false;
  it->setText(ut, status);
  bool ok = U_SUCCESS(status);
  if (ok) visit(*it);
  utext_close(ut);
  return ok;
}

std::string to_utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

icu::UnicodeString from_utf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

char32_t next_character(std::string_view text, std::size_t& i) {
  UChar32 c;
  auto length = static_cast<int32_t>(text.size());
  auto at = static_cast<int32_t>(i);
  U8_NEXT(text.data(), at, length, c);
  i = static_cast<std::size_t>(at);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

std::size_t count_characters(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) next_character(text, i);
  return n;
}

bool is_cluster_boundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset >= text.size()) return offset == 0 || offset == text.size();
  if ((static_cast<unsigned char>(text[offset]) & 0xc0) == 0x80) return false;
  auto kept = cluster_boundaries_only(text, {offset});
  return !kept.empty();
}

std::vector<std::size_t> cluster_boundaries_only(std::string_view text, std::vector<std::size_t> offsets) {
  if (all_ascii(text)) {
    // Between ASCII characters only CR LF is one cluster.
    std::erase_if(offsets, [&](std::size_t p) {
      return p > text.size() || (p > 0 && p < text.size() && text[p - 1] == '\r' && text[p] == '\n');
    });
    return offsets;
  }
  bool ok = with_text(iterator(false), text, [&](icu::BreakIterator& it) {
    std::erase_if(offsets, [&](std::size_t p) {
      if (p > text.size()) return true;
      if (p < text.size() && (static_cast<unsigned char>(text[p]) & 0xc0) == 0x80) return true;
      return !it.isBoundary(static_cast<int32_t>(p));
    });
  });
  if (!ok) offsets.clear();
  return offsets;
}

std::string full_lowercase(std::string_view text) {
  if (all_ascii(text)) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return out;
  }
  return to_utf8(from_utf8(text).toLower(icu::Locale::getRoot()));
}

std::string full_uppercase(std::string_view text) {
  return to_utf8(from_utf8(text).toUpper(icu::Locale::getRoot()));
}

std::string nfc(std::string_view text) {
  if (all_ascii(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  auto normalized = normalizer->normalize(from_utf8(text), status);
  return U_FAILURE(status) ? std::string(text) : to_utf8(normalized);
}

std::vector<TextRange> words_of(std::string_view text) {
  std::vector<TextRange> words;
  with_text(iterator(true), text, [&](icu::BreakIterator& it) {
    int32_t start = it.first();
    for (int32_t end = it.next(); end != icu::BreakIterator::DONE; start = end, end = it.next()) {
      auto piece = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
      bool has_letter_or_digit = false;
      for (std::size_t i = 0; i < piece.size() && !has_letter_or_digit;) {
        auto c = static_cast<UChar32>(next_character(piece, i));
        has_letter_or_digit =
            u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
      }
      if (has_letter_or_digit)
        words.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(end)});
    }
  });
  return words;
}

}  // namespace sorvel::domain
