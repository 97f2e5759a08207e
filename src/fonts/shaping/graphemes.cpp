#include "src/fonts/shaping/graphemes.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>
#include <string>

#include "model/story/utf.hpp"

namespace sorvel::fonts {

namespace {

// One character break iterator per thread: creating one costs far more than a walk.
icu::BreakIterator* thread_character_iterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(it) : nullptr;
  }();
  return iterator.get();
}

bool is_ascii_without_cr(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80 || c == '\r') return false;
  return true;
}

}  // namespace

std::vector<ClusterRange> grapheme_clusters(std::string_view text) {
  std::vector<ClusterRange> clusters;
  if (text.empty()) return clusters;
  // Plain ASCII without CR LF pairs breaks between every byte; skip ICU for it.
  if (is_ascii_without_cr(text)) {
    clusters.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) clusters.push_back({i, i + 1});
    return clusters;
  }
  icu::BreakIterator* iterator = thread_character_iterator();
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (iterator == nullptr || U_FAILURE(status)) {
    utext_close(utext);
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t start = i;
      model::utf::next(text, i);
      clusters.push_back({start, i});
    }
    return clusters;
  }
  iterator->setText(utext, status);
  int32_t start = iterator->first();
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
    clusters.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(end)});
    start = end;
  }
  utext_close(utext);
  return clusters;
}

std::u32string code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) out.push_back(model::utf::next(text, i));
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

}  // namespace sorvel::fonts
