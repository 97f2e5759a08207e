// The live spell checking of the editor: the limits of a call and the routing between the
// embedded Romanian dictionary and the system's spell checker, for one calling window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/spelling/spelling_types.hpp"

namespace sorvel::spelling {

inline constexpr std::size_t kMaxBatchTexts = 100;
inline constexpr std::size_t kMaxBatchBytes = 200000;
inline constexpr std::size_t kMaxSuggestionWordBytes = 400;
inline constexpr std::size_t kMaxAuthorWords = 5000;
inline constexpr std::size_t kMaxAuthorWordBytes = 200;

Result<BatchResult> check_spelling_batch(const std::string& label, const std::vector<std::string>& texts,
                                         const std::string& language);
Result<std::vector<std::string>> suggest_spellings(const std::string& label, const std::string& word,
                                                   const std::string& language, bool automatic_only);
Result<SpellingDictionaryStatus> set_user_dictionary_words(const std::string& label,
                                                           const std::optional<std::string>& language,
                                                           const std::vector<std::string>& words);
// The system's own spelling menu is not offered here: always refused.
Result<void> apply_native_spelling_action(const std::string& label, const std::string& action);

}  // namespace sorvel::spelling
