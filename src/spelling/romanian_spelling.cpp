/*
 * Judges Romanian words against one Hunspell checker shared by the whole process and a set of the
 * author's words kept for each window label. set_romanian_session has to store a label's set
 * first; until then check_romanian_batch and suggest_romanian answer the kNotConfigured error for
 * that label. A text is cut into word spans, and each span is normalised, looked up in the
 * window's set and only then given to Hunspell. The table of sets is shared between threads under
 * sessions_mutex.
 */
#include "src/spelling/romanian_spelling.hpp"

#include <sys/mman.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "json/utf8/utf8.hpp"
#include "src/spelling/hunspell_checker.hpp"
#include "src/spelling/romanian_dictionary_data.hpp"

namespace sorvel::spelling {

namespace {

constexpr const char* kNotConfigured = "This book's Romanian dictionary is not configured";
constexpr const char* kLoadFailed = "The bundled Romanian dictionary could not be read: ";

std::mutex sessions_mutex;
// Built on first use. The reference is unguarded, so sessions_mutex must be held for as long as it
// or an iterator into it is used.
std::map<std::string, std::set<std::string>>& sessions() {
  static std::map<std::string, std::set<std::string>> table;
  return table;
}

bool alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool numeric(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
}
bool mark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

// Hunspell reads its dictionaries from paths: the embedded texts are handed over as memory
// files, so nothing is written to disk.
class MemoryFile {
 public:
  // A failed memfd_create leaves fd_ negative; the constructor reports nothing, and fill turns it
  // into an error.
  explicit MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  // Copies all the bytes in, going on after a short write and retrying an interrupted one. Opening
  // the returned /proc path gives a fresh file position at the start, although fd_ itself now
  // stands at the end. The path is good only while this object lives, because the destructor
  // closes the descriptor.
  Result<std::string> fill(std::string_view bytes) {
    if (fd_ < 0) return make_error(std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return make_error(std::strerror(errno));
      done += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd_);
  }

 private:
  int fd_;
};

// Returns a copy, so a long check runs without the lock and is not disturbed when the window's
// words are replaced meanwhile.
Result<std::set<std::string>> window_words(const std::string& label) {
  std::lock_guard lock(sessions_mutex);
  auto found = sessions().find(label);
  if (found == sessions().end()) return make_error(kNotConfigured);
  return found->second;
}

}  // namespace

bool is_romanian_language(const std::string& language) {
  std::string tag = trim_white_space(language);
  // Only ASCII letters change: " RO-ro " becomes "ro-ro" and matches, while "ro_RO" keeps its
  // underscore and does not.
  for (auto& c : tag) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tag == "ro" || tag == "ro-ro" || tag == "ro-md" || tag == "ron" || tag == "rum";
}

std::string normalize_romanian_word(const std::string& word) {
  std::string out;
  // NFC comes first so that a letter with a separate cedilla is caught as well: s + U+0327
  // composes to U+015F, which the switch then turns into U+0219.
  auto scalars = utf8_scalars(nfc(word));
  out.reserve(word.size());
  // The last scalar is the end marker with code 0; stopping before it keeps a zero byte out of the
  // result.
  for (std::size_t i = 0; i + 1 < scalars.size(); ++i) {
    char32_t c = scalars[i].code;
    switch (c) {
      case 0x015E:
        c = 0x0218;
        break;
      case 0x015F:
        c = 0x0219;
        break;
      case 0x0162:
        c = 0x021A;
        break;
      case 0x0163:
        c = 0x021B;
        break;
      case 0x2019:
        c = 0x0027;
        break;
      default:
        break;
    }
    json::append_utf8(out, c);
  }
  return out;
}

// Offsets are those of the untouched text. In "și 12 casă" the spans are "și" (byte 0, unit 0, 2
// units) and "casă" (byte 7, unit 6, 4 units); "12" has no letter and is dropped.
std::vector<RomanianWord> romanian_word_spans(const std::string& text) {
  std::vector<RomanianWord> words;
  auto scalars = utf8_scalars(text);
  // Cannot wrap below zero, since utf8_scalars ends even an empty text with a marker.
  std::size_t n = scalars.size() - 1;
  std::size_t i = 0;
  while (i < n) {
    char32_t c = scalars[i].code;
    if (!(alphabetic(c) || numeric(c) || mark(c))) {
      ++i;
      continue;
    }
    std::size_t start = i;
    bool has_letter = false;
    while (i < n) {
      char32_t w = scalars[i].code;
      if (alphabetic(w) || numeric(w) || mark(w)) {
        has_letter = has_letter || alphabetic(w);
        ++i;
      } else if ((w == U'\'' || w == U'-' || w == 0x2019) && i + 1 < n && alphabetic(scalars[i + 1].code)) {
        // A joiner counts only with a letter right after it: "casa-" gives "casa", and "covid-19"
        // gives "covid" alone, the remaining "19" being dropped as a number.
        ++i;  // joins the two parts
      } else {
        break;
      }
    }
    if (!has_letter) continue;
    RomanianWord word;
    word.byte = scalars[start].byte;
    word.unit = scalars[start].unit;
    // For a word that ends the text, i is n and the end marker supplies the closing offsets.
    word.units = scalars[i].unit - scalars[start].unit;
    word.text = text.substr(scalars[start].byte, scalars[i].byte - scalars[start].byte);
    words.push_back(std::move(word));
  }
  return words;
}

Result<std::shared_ptr<HunspellChecker>> build_romanian_checker(std::string_view affix,
                                                                std::string_view words) {
  // Both files stay open until the function returns, so their paths hold while the checker is
  // opened and tried out.
  MemoryFile aff("sorvel-ro_RO.aff");
  MemoryFile dic("sorvel-ro_RO.dic");
  auto aff_path = aff.fill(affix);
  if (!aff_path) return make_error(kLoadFailed + aff_path.error());
  auto dic_path = dic.fill(words);
  if (!dic_path) return make_error(kLoadFailed + dic_path.error());
  auto opened = HunspellChecker::open(*aff_path, *dic_path);
  if (!opened) return make_error(kLoadFailed + opened.error());
  std::shared_ptr<HunspellChecker> checker = std::move(opened).value();
  // Hunspell says nothing of a word list it could not read: a dictionary without the
  // commonest Romanian words is taken as unread.
  if (!checker->spell("și") || !checker->spell("casă"))
    return make_error(std::string(kLoadFailed) + "the word list holds no Romanian words");
  return checker;
}

Result<std::shared_ptr<HunspellChecker>> load_romanian_dictionary() {
  static std::once_flag once;
  // Filled once inside call_once and only read afterwards. Callers get a copy of the Result, whose
  // shared_ptr leads to the same checker.
  static std::optional<Result<std::shared_ptr<HunspellChecker>>> loaded;
  std::call_once(
      once, [] { loaded.emplace(build_romanian_checker(romanian_affix_text(), romanian_word_list_text())); });
  return *loaded;
}

Result<std::optional<SpellingDictionaryStatus>> set_romanian_session(
    const std::string& label, const std::optional<std::string>& language,
    const std::vector<std::string>& words) {
  // Held through the dictionary load too, so lookups from other windows wait during the first
  // build. load_romanian_dictionary must therefore never take this mutex itself.
  std::lock_guard lock(sessions_mutex);
  // Erased before anything can fail: after a load error or a change to another language the window
  // has no Romanian session left.
  sessions().erase(label);
  if (!language || !is_romanian_language(*language)) return std::optional<SpellingDictionaryStatus>();
  auto checker = load_romanian_dictionary();
  if (!checker) return std::move(checker).take_error();
  std::set<std::string> normalised;
  // Cedilla and comma spellings of one word fall together into one entry. Case is kept, so "Ana"
  // does not cover "ana".
  for (const auto& word : words) normalised.insert(normalize_romanian_word(word));
  sessions()[label] = std::move(normalised);
  return std::optional<SpellingDictionaryStatus>(SpellingDictionaryStatus{DictionaryKind::local, "ro-RO"});
}

Result<BatchResult> check_romanian_batch(const std::string& label, const std::vector<std::string>& texts) {
  auto own = window_words(label);
  if (!own) return std::move(own).take_error();
  auto checker = load_romanian_dictionary();
  if (!checker) return std::move(checker).take_error();
  BatchResult batch;
  batch.reserve(texts.size());
  for (const auto& text : texts) {
    std::vector<SpellingRange> ranges;
    for (const auto& word : romanian_word_spans(text)) {
      auto normal = normalize_romanian_word(word.text);
      if (own->count(normal) != 0) continue;
      // The lookup uses the normalised word but the range uses the original units: "și" typed as
      // s, U+0327, i is reported with length 3.
      if (!(*checker)->spell(normal)) ranges.push_back({word.unit, word.units});
    }
    // Pushed even when empty, so that result i belongs to text i.
    batch.push_back(std::move(ranges));
  }
  return batch;
}

Result<std::vector<std::string>> suggest_romanian(const std::string& label, const std::string& word) {
  auto own = window_words(label);
  if (!own) return std::move(own).take_error();
  auto normal = normalize_romanian_word(word);
  // A word the author has accepted needs no correction, so the answer is an empty list and not an
  // error.
  if (own->count(normal) != 0) return std::vector<std::string>();
  auto checker = load_romanian_dictionary();
  if (!checker) return std::move(checker).take_error();
  // Counted in UTF-8 bytes after normalising: 180 letters "ș" (360 bytes) are still looked up, 181
  // (362 bytes) get an empty list.
  if (normal.size() >= 361) return std::vector<std::string>();
  return (*checker)->suggest(normal, kMaxSuggestions);
}

}  // namespace sorvel::spelling
