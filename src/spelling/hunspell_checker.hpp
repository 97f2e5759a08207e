// One Hunspell dictionary: built from an affix file and a word list, then asked about words
// (UTF-8, in Normalization Form C). Hunspell is not safe for calls from two threads at once,
// so every call takes the checker's own lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "json/result.hpp"

class Hunspell;

namespace sorvel::spelling {

class HunspellChecker {
 public:
  // Fails when either file cannot be read. Hunspell reports no parse failure of its own.
  static Result<std::unique_ptr<HunspellChecker>> open(const std::string& aff_path,
                                                       const std::string& dic_path);
  ~HunspellChecker();

  bool spell(const std::string& word);
  // At most `limit` suggestions, in Hunspell's own order.
  std::vector<std::string> suggest(const std::string& word, std::size_t limit);
  // Accepts the word for this checker only; nothing is written to any dictionary on disk.
  void accept(const std::string& word);

 private:
  explicit HunspellChecker(std::unique_ptr<Hunspell> hunspell);
  std::mutex mutex_;
  std::unique_ptr<Hunspell> hunspell_;
};

// The text in Unicode Normalization Form C (invalid UTF-8 read as U+FFFD).
std::string nfc(const std::string& text);

}  // namespace sorvel::spelling
