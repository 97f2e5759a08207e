/*
 * Wraps one Hunspell instance behind a lock and normalizes text to the form its callers should
 * pass in. `open` checks both files before building the instance, and the other methods share that
 * instance for the checker's lifetime.
 */
#include "src/spelling/hunspell_checker.hpp"

#include <sys/stat.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <hunspell/hunspell.hxx>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::spelling {

namespace {

// Hunspell opens the files itself and says nothing when it cannot: each must be a regular
// file (links followed) before it is handed over.
Result<void> readable(const std::string& path) {
  auto metadata = persistence::followed_metadata(path);
  if (!metadata) return std::move(metadata).take_error();
  // The lookup has three outcomes: an error, success with no value for a missing file, and success
  // with metadata. The middle one is turned into the system's own "no such file" text.
  if (!*metadata) return make_error(path + ": " + persistence::os_error_text(ENOENT));
  if (!S_ISREG((*metadata)->st_mode)) return make_error(path + ": not a regular file");
  return {};
}

}  // namespace

HunspellChecker::HunspellChecker(std::unique_ptr<Hunspell> hunspell) : hunspell_(std::move(hunspell)) {}
HunspellChecker::~HunspellChecker() = default;

Result<std::unique_ptr<HunspellChecker>> HunspellChecker::open(const std::string& aff_path,
                                                               const std::string& dic_path) {
  if (auto ok = readable(aff_path); !ok) return std::move(ok).take_error();
  if (auto ok = readable(dic_path); !ok) return std::move(ok).take_error();
  auto hunspell = std::make_unique<Hunspell>(aff_path.c_str(), dic_path.c_str());
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<HunspellChecker> checker(new HunspellChecker(std::move(hunspell)));
  return checker;
}

bool HunspellChecker::spell(const std::string& word) {
  std::lock_guard lock(mutex_);
  return hunspell_->spell(word);
}

std::vector<std::string> HunspellChecker::suggest(const std::string& word, std::size_t limit) {
  std::lock_guard lock(mutex_);
  auto all = hunspell_->suggest(word);
  // The limit trims the finished list; it does not shorten Hunspell's search.
  if (all.size() > limit) all.resize(limit);
  return all;
}

void HunspellChecker::accept(const std::string& word) {
  std::lock_guard lock(mutex_);
  hunspell_->add(word);
}

std::string nfc(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
  // Text already in the normal form is returned as it came, without a conversion back.
  if (normalizer->isNormalized(source, status) && U_SUCCESS(status)) return text;
  // ICU calls do nothing when handed a failed status, so an error from the check above must be
  // cleared first. As an example, "s" followed by U+0326, three bytes, becomes the single letter
  // U+0219, two bytes.
  status = U_ZERO_ERROR;
  icu::UnicodeString normal = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return text;
  std::string out;
  normal.toUTF8String(out);
  return out;
}

}  // namespace sorvel::spelling
