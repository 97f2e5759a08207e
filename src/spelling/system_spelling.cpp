/*
 * Finds the installed Hunspell dictionaries, opens one for a window and answers that window's
 * checks and suggestions with it. open_system_spell_checker has to succeed with a "local" status
 * before check_system_batch or suggest_system can answer for the same label. Those two look the
 * session up by label, compare its language tag and then work on a shared checker outside the
 * table's lock. Text with a null character is refused with an error.
 */
#include "src/spelling/system_spelling.hpp"

#include <sys/stat.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/spelling/hunspell_checker.hpp"

namespace sorvel::spelling {

namespace {

constexpr const char* kNotConfigured = "This book's system spelling dictionary is not configured";
constexpr const char* kLanguageChanged = "The book's spelling language has changed";
constexpr const char* kNullCharacter = "Spelling text contains an invalid null character";

// language is the tag of the dictionary that was chosen, which can be longer than what was asked
// for: a request for "de" may be stored as "de-DE".
struct SystemSession {
  std::string language;
  std::shared_ptr<HunspellChecker> checker;
};

// Sessions by window label. The lock is held only to look up, store or remove a session; the
// checker has a lock of its own.
std::mutex sessions_mutex;
std::map<std::string, SystemSession>& sessions() {
  static std::map<std::string, SystemSession> table;
  return table;
}

std::vector<std::filesystem::path> dictionary_folders() {
  std::vector<std::filesystem::path> folders;
  // A DICPATH that is set but empty yields no folders at all; the default folder is used only when
  // the variable is absent.
  if (const char* dicpath = std::getenv("DICPATH"); dicpath != nullptr) {
    std::string list = dicpath;
    std::size_t start = 0;
    while (start <= list.size()) {
      auto end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      // Empty pieces are skipped: "/a::/b" gives "/a" and "/b". After the last piece start becomes
      // size + 1, which ends the loop.
      if (end > start) folders.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
  } else {
    folders.emplace_back("/usr/share/hunspell");
  }
  return folders;
}

bool regular_file(const std::filesystem::path& path) {
  auto metadata = persistence::followed_metadata(path);
  // A failed lookup and an answer without metadata both count as "not a regular file".
  return metadata && *metadata && S_ISREG((*metadata)->st_mode);
}

struct InstalledDictionary {
  std::string tag;
  std::filesystem::path aff;
  std::filesystem::path dic;
};

// Reads the folders anew on each call and keeps no cache. A folder that cannot be listed is passed
// over, so one bad DICPATH entry does not hide the others.
std::vector<InstalledDictionary> installed_dictionaries() {
  std::vector<InstalledDictionary> out;
  std::set<std::string> seen;
  for (const auto& folder : dictionary_folders()) {
    auto entries = persistence::list_folder(folder);
    if (!entries) continue;
    std::vector<std::filesystem::path> names;
    for (const auto& entry : *entries) {
      bool file = entry.type == persistence::EntryType::File || entry.type == persistence::EntryType::Link;
      if (file && std::filesystem::path(entry.name).extension() == ".dic")
        names.push_back(folder / entry.name);
    }
    // Sorting makes the outcome independent of the listing order, which matters when two names
    // give the same tag: "en-US.dic" sorts before "en_US.dic" and wins.
    std::sort(names.begin(), names.end());
    for (const auto& dic : names) {
      auto aff = dic;
      aff.replace_extension(".aff");
      // Tested before the tag is recorded in seen, so a .dic without its .aff does not block a
      // complete pair in a later folder.
      if (!regular_file(aff) || !regular_file(dic)) continue;
      std::string tag = dic.stem().string();
      std::replace(tag.begin(), tag.end(), '_', '-');
      if (tag.empty() || !seen.insert(tag).second) continue;
      out.push_back({tag, aff, dic});
    }
  }
  return out;
}

// "en-US" gives "en"; without a hyphen find returns npos and substr keeps the whole tag.
std::string primary_subtag(const std::string& tag) { return tag.substr(0, tag.find('-')); }

Result<void> refuse_null(const std::string& text) {
  if (text.find('\0') != std::string::npos) return make_error(kNullCharacter);
  return {};
}

// language must match the stored dictionary tag, ignoring ASCII case. After a request for "en"
// that was answered with "en-GB", callers pass "en-GB"; "en" gets the kLanguageChanged error. The
// returned shared_ptr keeps the checker alive if the session is replaced during the caller's work.
Result<std::shared_ptr<HunspellChecker>> session_checker(const std::string& label,
                                                         const std::string& language) {
  std::lock_guard lock(sessions_mutex);
  auto found = sessions().find(label);
  if (found == sessions().end()) return make_error(kNotConfigured);
  if (!ascii_equal_ignoring_case(found->second.language, language)) return make_error(kLanguageChanged);
  return found->second.checker;
}

}  // namespace

// Bytes outside A to Z, including those of UTF-8 letters, must match exactly.
bool ascii_equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<std::string> system_spelling_languages() {
  std::vector<std::string> tags;
  for (const auto& dictionary : installed_dictionaries()) tags.push_back(dictionary.tag);
  return tags;
}

std::vector<SpellingRange> check_text_words(HunspellChecker& checker, const std::string& text) {
  std::vector<SpellingRange> ranges;
  if (text.empty()) return ranges;
  // ICU strings are UTF-16, so the boundaries found below serve as range offsets without
  // conversion.
  icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> words(
      icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  // Without a break iterator the answer looks like a text free of mistakes.
  // open_system_spell_checker reads such an answer for its probe word as "unusable".
  if (U_FAILURE(status)) return ranges;
  words->setText(units);
  std::int32_t start = words->first();
  // Each pass looks at the piece between two neighbouring boundaries. "Helo 42 world" has
  // boundaries 0, 4, 5, 7, 8 and 13; spaces and "42" are passed over by their rule status, and a
  // rejected "Helo" gives {0, 4}.
  for (std::int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
    std::int32_t rule = words->getRuleStatus();
    if (rule < UBRK_WORD_LETTER || rule >= UBRK_WORD_LETTER_LIMIT) continue;
    std::string word;
    // The temporary substring refers to the buffer of units without copying it, so units must not
    // change during the loop.
    units.tempSubStringBetween(start, end).toUTF8String(word);
    if (!checker.spell(nfc(word)))
      ranges.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)});
  }
  return ranges;
}

Result<SpellingDictionaryStatus> open_system_spell_checker(const std::string& label,
                                                           const std::optional<std::string>& language,
                                                           const std::vector<std::string>& words) {
  {
    // A separate short lock: the folder scan and the opening of the dictionary below run without
    // it, so other windows can go on checking. Any return before the final store leaves this
    // window without a session.
    std::lock_guard lock(sessions_mutex);
    sessions().erase(label);
  }
  std::string requested = language ? trim_white_space(*language) : std::string();
  if (requested.empty()) return SpellingDictionaryStatus{DictionaryKind::automatic, {}};

  auto unavailable = SpellingDictionaryStatus{DictionaryKind::unavailable, requested};
  auto installed = installed_dictionaries();
  if (installed.empty()) return unavailable;
  // Points into installed, which must stay alive and unchanged until the function returns.
  const InstalledDictionary* chosen = nullptr;
  // A tag with a region needs an exact match, so "en-AU" never falls back to "en-GB". A bare "de"
  // takes the single dictionary whose first part is "de", whatever its region.
  if (requested.find('-') != std::string::npos) {
    for (const auto& dictionary : installed) {
      if (ascii_equal_ignoring_case(dictionary.tag, requested)) {
        chosen = &dictionary;
        break;
      }
    }
  } else {
    for (const auto& dictionary : installed) {
      if (!ascii_equal_ignoring_case(primary_subtag(dictionary.tag), requested)) continue;
      // A bare language with two regional dictionaries (en-GB and en-US) is ambiguous.
      if (chosen != nullptr) return unavailable;
      chosen = &dictionary;
    }
  }
  if (chosen == nullptr) return unavailable;

  auto opened = HunspellChecker::open(chosen->aff.string(), chosen->dic.string());
  if (!opened) return make_error("System spelling is unavailable: " + opened.error());
  std::shared_ptr<HunspellChecker> checker = std::move(opened).value();
  // Must come before the author's words are accepted: if one of them were the probe word, a
  // working dictionary would look unusable.
  if (check_text_words(*checker, kProbeWord).empty())
    return SpellingDictionaryStatus{DictionaryKind::unusable, requested};
  // All words are examined before the first is accepted, and an error here returns before the
  // session is stored.
  for (const auto& word : words) {
    if (auto ok = refuse_null(word); !ok) return std::move(ok).take_error();
  }
  for (const auto& word : words) checker->accept(nfc(word));

  // The session is published last, so no other call can find a checker that has not yet been told
  // all the author's words.
  std::lock_guard lock(sessions_mutex);
  sessions()[label] = SystemSession{chosen->tag, checker};
  return SpellingDictionaryStatus{DictionaryKind::local, chosen->tag};
}

Result<BatchResult> check_system_batch(const std::string& label, const std::vector<std::string>& texts,
                                       const std::string& language) {
  // Fetched once, so the whole batch is judged by one checker even if the window's session changes
  // meanwhile. A null character in any text gives up the entire batch.
  auto checker = session_checker(label, language);
  if (!checker) return std::move(checker).take_error();
  BatchResult batch;
  batch.reserve(texts.size());
  for (const auto& text : texts) {
    if (auto ok = refuse_null(text); !ok) return std::move(ok).take_error();
    batch.push_back(check_text_words(**checker, text));
  }
  return batch;
}

Result<std::vector<std::string>> suggest_system(const std::string& label, const std::string& word,
                                                const std::string& language) {
  // Comes before the session lookup, so a word with a null character gets this error even in a
  // window that has no session.
  if (auto ok = refuse_null(word); !ok) return std::move(ok).take_error();
  auto checker = session_checker(label, language);
  if (!checker) return std::move(checker).take_error();
  return (*checker)->suggest(nfc(word), kMaxSuggestions);
}

}  // namespace sorvel::spelling
