/*
 * Puts size limits in front of two spelling engines and picks one by language: Romanian has its
 * own, and other languages go to the system's. Checks and suggestions choose per call, while
 * setting the dictionary words updates the sessions of both under the window's label.
 */
#include "src/spelling/live_spelling.hpp"

#include "src/spelling/romanian_spelling.hpp"
#include "src/spelling/system_spelling.hpp"

namespace sorvel::spelling {

Result<BatchResult> check_spelling_batch(const std::string& label, const std::vector<std::string>& texts,
                                         const std::string& language) {
  // Counts UTF-8 bytes over the whole batch, not characters; a batch exactly at either limit still
  // passes.
  std::size_t bytes = 0;
  for (const auto& text : texts) bytes += text.size();
  if (texts.size() > kMaxBatchTexts || bytes > kMaxBatchBytes)
    return make_error("Spelling batch is too large");
  if (is_romanian_language(language)) return check_romanian_batch(label, texts);
  return check_system_batch(label, texts, language);
}

Result<std::vector<std::string>> suggest_spellings(const std::string& label, const std::string& word,
                                                   const std::string& language, bool automatic_only) {
  // Comes before the length check, so an automatic request gets an empty list even for an overlong
  // word.
  if (automatic_only) return std::vector<std::string>();
  if (word.size() > kMaxSuggestionWordBytes) return make_error("Word is too long");
  if (is_romanian_language(language)) return suggest_romanian(label, word);
  return suggest_system(label, word, language);
}

Result<SpellingDictionaryStatus> set_user_dictionary_words(const std::string& label,
                                                           const std::optional<std::string>& language,
                                                           const std::vector<std::string>& words) {
  // Too many words, an empty word and an overlong word share one error, raised before either
  // session is touched.
  bool too_large = words.size() > kMaxAuthorWords;
  for (const auto& word : words) too_large = too_large || word.empty() || word.size() > kMaxAuthorWordBytes;
  if (too_large) return make_error("Spelling vocabulary is too large");

  // Success with a value means the Romanian engine took the language, and its status is the
  // answer. Success without one leaves the language to the system checker, which otherwise
  // receives no language.
  auto romanian = set_romanian_session(label, language, words);
  if (!romanian) return std::move(romanian).take_error();
  // The system session always goes, so a window never holds both kinds.
  auto system = open_system_spell_checker(label, romanian->has_value() ? std::nullopt : language, words);
  if (!system) return std::move(system).take_error();
  if (romanian->has_value()) return **romanian;
  return *system;
}

Result<void> apply_native_spelling_action(const std::string&, const std::string&) {
  return make_error("Use the system spelling menu on this platform.");
}

}  // namespace sorvel::spelling
