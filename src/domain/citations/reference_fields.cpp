// The shared steps of the reference readers.
#include "src/domain/citations/reference_fields.hpp"

#include <charconv>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "src/domain/citations/reference_text.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::domain::references {

namespace {

std::optional<std::string>* optional_text(PendingSource& p, std::string_view key) {
  using Text = std::optional<std::string> PendingSource::*;
  static constexpr std::pair<std::string_view, Text> kKeys[] = {
      {"container-title", &PendingSource::container_title},
      {"publisher", &PendingSource::publisher},
      {"publisher-place", &PendingSource::place},
      {"volume", &PendingSource::volume},
      {"issue", &PendingSource::issue},
      {"page", &PendingSource::pages},
      {"edition", &PendingSource::edition},
      {"DOI", &PendingSource::doi},
      {"URL", &PendingSource::url},
      {"accessed", &PendingSource::accessed},
      {"ISBN", &PendingSource::isbn},
      {"note", &PendingSource::note},
  };
  for (const auto& [name, member] : kKeys) {
    if (name == key) return &(p.*member);
  }
  return nullptr;
}

std::string name_text(const model::Contributor& c) {
  if (c.literal) return *c.literal;
  if (c.family) return *c.family;
  if (c.given) return *c.given;
  return "";
}

std::string made_citekey(const PendingSource& p, std::size_t ordinal) {
  std::string name;
  if (!p.authors.empty()) {
    name = name_text(p.authors.front());
  } else if (!p.editors.empty()) {
    name = name_text(p.editors.front());
  } else {
    name = p.title;
  }
  std::string key;
  for (char c : lowercase(name)) {
    if (key.size() == 20) break;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key.push_back(c);
  }
  if (key.empty()) return "source" + std::to_string(ordinal + 1);
  if (p.year) key += std::to_string(*p.year);
  return key;
}

// Suffix number n (from 1) in bijective base 26: a..z, aa, ab...
std::string letters_suffix(std::size_t n) {
  std::string out;
  while (n > 0) {
    --n;
    out.insert(out.begin(), static_cast<char>('a' + n % 26));
    n /= 26;
  }
  return out;
}

}  // namespace

void set_reference_field(PendingSource& pending, std::string_view key, std::string_view text) {
  std::string value = trimmed(text);
  if (value.empty()) return;
  if (key == "title") {
    if (pending.title.empty()) pending.title = std::move(value);
    return;
  }
  if (auto* field = optional_text(pending, key); field && !*field) *field = std::move(value);
}

model::Source finish_reference(PendingSource p, std::size_t ordinal) {
  model::Source s;
  s.id = persistence::new_uuid_v4();
  s.kind = p.kind;
  s.citekey = trimmed(p.citekey).empty() ? made_citekey(p, ordinal) : std::move(p.citekey);
  s.title = std::move(p.title);
  s.authors = std::move(p.authors);
  s.editors = std::move(p.editors);
  s.translators = std::move(p.translators);
  s.container_title = std::move(p.container_title);
  s.publisher = std::move(p.publisher);
  s.place = std::move(p.place);
  s.issued_year = p.year;
  s.issued_month = p.month;
  s.issued_day = p.day;
  s.volume = std::move(p.volume);
  s.issue = std::move(p.issue);
  s.pages = std::move(p.pages);
  s.edition = std::move(p.edition);
  s.doi = std::move(p.doi);
  s.url = std::move(p.url);
  s.accessed = std::move(p.accessed);
  s.isbn = std::move(p.isbn);
  s.note = std::move(p.note);
  return s;
}

std::optional<std::int32_t> find_year_in_text(std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    run = (text[i] >= '0' && text[i] <= '9') ? run + 1 : 0;
    if (run == 4) {
      std::int32_t year = 0;
      std::from_chars(text.data() + i - 3, text.data() + i + 1, year);
      return year;
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> unsigned_from_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

namespace {

std::optional<std::uint32_t> month_of(std::string_view text, bool names) {
  std::u32string chars = decode(trimmed(text));
  std::size_t begin = 0;
  std::size_t end = chars.size();
  while (begin < end && !is_letter_or_number(chars[begin])) ++begin;
  while (end > begin && !is_letter_or_number(chars[end - 1])) --end;
  const std::string core = encode(std::u32string_view(chars).substr(begin, end - begin));
  if (!core.empty() && (core.front() == '+' || (core.front() >= '0' && core.front() <= '9'))) {
    if (auto n = unsigned_from_text(core)) {
      if (*n >= 1 && *n <= 12) return n;
      return std::nullopt;
    }
  }
  if (!names) return std::nullopt;
  const std::u32string lower = decode(lowercase(core));
  if (lower.size() < 3) return std::nullopt;
  static constexpr std::u32string_view kMonths[] = {U"jan", U"feb", U"mar", U"apr", U"may", U"jun",
                                                    U"jul", U"aug", U"sep", U"oct", U"nov", U"dec"};
  for (std::uint32_t m = 0; m < 12; ++m) {
    if (std::u32string_view(lower).substr(0, 3) == kMonths[m]) return m + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> parse_month(std::string_view text) { return month_of(text, true); }

std::optional<std::uint32_t> parse_month_number(std::string_view text) { return month_of(text, false); }

model::Contributor parse_person_name(std::string_view name) {
  model::Contributor c;
  const auto set = [](std::optional<std::string>& part, std::string_view text) {
    std::string t = trimmed(text);
    if (!t.empty()) part = std::move(t);
  };
  const std::string whole = trimmed(name);
  if (const auto comma = whole.find(','); comma != std::string::npos) {
    set(c.family, std::string_view(whole).substr(0, comma));
    std::string_view rest = std::string_view(whole).substr(comma + 1);
    set(c.given, rest.substr(0, rest.find(',')));
    return c;
  }
  const std::u32string chars = decode(whole);
  std::size_t last_space = std::u32string::npos;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (is_white_space(chars[i])) last_space = i;
  }
  if (last_space == std::u32string::npos) {
    set(c.family, whole);
  } else {
    set(c.given, encode(std::u32string_view(chars).substr(0, last_space)));
    set(c.family, encode(std::u32string_view(chars).substr(last_space + 1)));
  }
  return c;
}

model::SourceKind source_kind_from_csl_type(std::string_view type) {
  using K = model::SourceKind;
  static constexpr std::pair<std::string_view, K> kTypes[] = {
      {"book", K::Book},
      {"chapter", K::Chapter},
      {"chapter-book", K::Chapter},
      {"article", K::ArticleJournal},
      {"article-journal", K::ArticleJournal},
      {"article-newspaper", K::ArticleNewspaper},
      {"article-magazine", K::ArticleMagazine},
      {"webpage", K::Webpage},
      {"post", K::Webpage},
      {"post-weblog", K::Webpage},
      {"thesis", K::Thesis},
      {"report", K::Report},
      {"manuscript", K::Manuscript},
      {"interview", K::Interview},
      {"motion-picture", K::MotionPicture},
      {"motion_picture", K::MotionPicture},
      {"personal-communication", K::PersonalCommunication},
      {"personal_communication", K::PersonalCommunication},
  };
  for (const auto& [name, kind] : kTypes) {
    if (name == type) return kind;
  }
  return K::Other;
}

void make_citekeys_unique(std::vector<model::Source>& sources) {
  std::unordered_set<std::string> taken;
  // The first suffix worth trying for each key that has been repeated: every suffix below it was
  // taken when last tried and still is (keys are only ever added), so a run of repeats of one key
  // costs as many tries as there are repeats, not their square.
  std::unordered_map<std::string, std::size_t> next_suffix;
  taken.reserve(sources.size());
  for (model::Source& s : sources) {
    if (trimmed(s.citekey).empty()) s.citekey = "source";
    if (taken.count(s.citekey)) {
      std::size_t& n = next_suffix.try_emplace(s.citekey, 1).first->second;
      std::string candidate;
      for (;; ++n) {
        candidate = s.citekey + letters_suffix(n);
        if (!taken.count(candidate)) break;
      }
      ++n;
      s.citekey = std::move(candidate);
    }
    taken.insert(s.citekey);
  }
}

}  // namespace sorvel::domain::references
