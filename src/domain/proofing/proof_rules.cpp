// The per-run rules of the proofing sweep and the book-wide majority decisions.
#include "src/domain/proofing/proof_rules.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "json/utf8/utf8.hpp"
#include "model/story/utf.hpp"

namespace sorvel::domain::proofing {

namespace {

constexpr char32_t kEmDash = 0x2014;
constexpr char32_t kEllipsis = 0x2026;

// Ties one run to the shared findings so that the rules can report plain character ranges. It
// holds references, so both must outlive it.
struct Finder {
  const ProofRun& run;
  SweepFindings& out;
  // The range [a, b) is in characters of the run. Asking whether the rule still lists findings
  // also counts this one, so it must happen exactly once per finding. Past the limit only the
  // first finding keeps its place; replacement and message are dropped, since the closing summary
  // writes its own.
  void add(const char* rule, std::size_t a, std::size_t b, std::optional<std::string> replacement,
           std::string message) {
    if (!out.lists(rule)) {
      if (ProofFinding* first = out.first_unlisted(rule)) place(*first, rule, a, b);
      return;
    }
    ProofFinding finding;
    place(finding, rule, a, b);
    finding.replacement = std::move(replacement);
    finding.message = std::move(message);
    out.add(std::move(finding));
  }
  void place(ProofFinding& finding, const char* rule, std::size_t a, std::size_t b) const {
    finding.rule_id = rule;
    finding.section_id = run.section_id;
    finding.node_id = run.node_id;
    finding.run_index = run.run_index;
    // Offset and length are in UTF-16 units, not characters. For the letter a, one character above
    // U+FFFF and the letter b, the units are 0, 1, 3, 4, so the middle character has offset 1 and
    // length 2. The extra last entry lets b equal the number of characters.
    finding.char_offset = run.units[a];
    finding.length = run.units[b] - run.units[a];
    finding.found = encode(std::u32string_view(run.chars).substr(a, b - a));
  }
};

// 1234567 as "1,234,567".
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: for seven digits,
    // before the second and the fifth.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Fills the first placeholder only; a text without one comes back unchanged.
std::string fill(std::string text, const std::string& value) {
  auto at = text.find("{}");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string one(char32_t c) { return encode(std::u32string_view(&c, 1)); }

// Maximal stretches of one character, as [start, end).
std::vector<Span> stretches(const std::u32string& chars, char32_t c) {
  // The rules rely on the stretches being maximal: a test for exactly two periods must not match
  // inside a row of three.
  std::vector<Span> out;
  for (std::size_t i = 0; i < chars.size();) {
    if (chars[i] != c) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < chars.size() && chars[j] == c) ++j;
    out.push_back({i, j});
    i = j;
  }
  return out;
}

// Looks only at the character before the quote. The start of a run counts as opening, and so does
// a preceding opening curly quote, which lets a nested quotation open directly after the outer
// one.
bool opening_context(const std::u32string& chars, std::size_t i) {
  if (i == 0) return true;
  char32_t p = chars[i - 1];
  return model::utf::is_white_space(p) || p == U'(' || p == U'[' || p == U'{' || p == U'-' || p == U'/' ||
         p == kEmDash || p == 0x2018 || p == 0x201C;
}

void straight_quotes(const ProofRun& run, const QuoteSet& q, Finder& f) {
  const auto& s = run.chars;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == U'"') {
      if (opening_context(s, i))
        f.add("straight_quotes", i, i + 1, one(q.open_double),
              fill("Straight double quote should be an opening quote ({})", one(q.open_double)));
      else
        f.add("straight_quotes", i, i + 1, one(q.close_double),
              fill("Straight double quote should be a closing quote ({})", one(q.close_double)));
    } else if (s[i] == U'\'') {
      // The order of the tests matters. In don't the mark has word characters on both sides and
      // becomes an apostrophe whatever the quote set; in dogs' it closes; in 'tis at the start of
      // a run it opens.
      bool after_word = i > 0 && is_word_char(s[i - 1]);
      bool before_word = i + 1 < s.size() && is_word_char(s[i + 1]);
      if (after_word && before_word)
        f.add("straight_quotes", i, i + 1, one(0x2019),
              fill("Straight apostrophe should be a curly apostrophe ({})", one(0x2019)));
      else if (after_word || !opening_context(s, i))
        f.add("straight_quotes", i, i + 1, one(q.close_single),
              fill("Straight single quote should be a closing quote ({})", one(q.close_single)));
      else
        f.add("straight_quotes", i, i + 1, one(q.open_single),
              fill("Straight single quote should be an opening quote ({})", one(q.open_single)));
    }
  }
}

void double_space(const ProofRun& run, Finder& f) {
  // Only the ordinary space is matched, so tabs and no-break spaces end a stretch. A stretch of
  // five spaces gives one finding, not four.
  for (auto span : stretches(run.chars, U' ')) {
    std::size_t n = span.end - span.start;
    if (n >= 2)
      f.add("double_space", span.start, span.end, " ",
            fill("{} consecutive spaces should be a single space", std::to_string(n)));
  }
}

void double_period(const ProofRun& run, Finder& f) {
  for (auto span : stretches(run.chars, U'.')) {
    // Exactly two, because three or more periods are taken as an ellipsis by the ellipsis rule.
    if (span.end - span.start == 2)
      f.add("double_period", span.start, span.end, ".", "Double period should be a single period");
  }
}

void ellipsis_style(const ProofRun& run, const Decisions& d, Finder& f) {
  // Without a majority neither form is wrong, so nothing is reported.
  if (!d.uses_three_dots) return;
  if (*d.uses_three_dots) {
    for (std::size_t i = 0; i < run.chars.size(); ++i) {
      if (run.chars[i] == kEllipsis)
        f.add("ellipsis_style", i, i + 1, "...",
              "Ellipsis character \u2026 \u2014 this book mostly uses three dots (...)");
    }
  } else {
    for (auto span : stretches(run.chars, U'.')) {
      // A longer row of periods is replaced as a whole by a single ellipsis character.
      if (span.end - span.start >= 3)
        f.add("ellipsis_style", span.start, span.end, "\u2026",
              "Three-dot ellipsis \u2014 this book mostly uses the ellipsis character (\u2026)");
    }
  }
}

void dash_style(const ProofRun& run, const Decisions& d, Finder& f) {
  const auto& s = run.chars;
  for (auto span : stretches(s, U'-')) {
    // Double hyphens are reported whatever the book's majority; a row of three or more hyphens is
    // left alone.
    if (span.end - span.start == 2)
      f.add("dash_style", span.start, span.end, "\u2014", "Double hyphen should be an em dash (\u2014)");
  }
  if (!d.uses_spaced_dashes) return;
  // Both neighbours are needed, so a dash at either end of a run is not judged. This also keeps
  // the index arithmetic below in range.
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] != kEmDash) continue;
    // The finding takes in both spaces, so its replacement is the bare dash. A dash with white
    // space on one side only matches neither branch.
    if (s[i - 1] == U' ' && s[i + 1] == U' ' && !*d.uses_spaced_dashes)
      f.add("dash_style", i - 1, i + 2, "\u2014",
            "Spaced em dash \u2014 this book mostly uses unspaced em dashes");
    else if (!model::utf::is_white_space(s[i - 1]) && !model::utf::is_white_space(s[i + 1]) &&
             *d.uses_spaced_dashes)
      f.add("dash_style", i, i + 1, " \u2014 ",
            "Unspaced em dash \u2014 this book mostly uses spaced em dashes");
  }
}

// Compares each word with the one before it, ignoring case, and only when nothing but white space
// lies between them. A comma or a quote mark in the gap therefore prevents a match.
void duplicated_word(const ProofRun& run, Finder& f) {
  const auto& s = run.chars;
  std::u32string_view view(s);
  bool has_previous = false;
  Span previous{0, 0};
  for (auto word : word_spans(s)) {
    if (has_previous) {
      bool spaced = true;
      for (std::size_t i = previous.end; i < word.start; ++i)
        spaced = spaced && model::utf::is_white_space(s[i]);
      auto first = view.substr(previous.start, previous.end - previous.start);
      if (spaced && lower(first) == lower(view.substr(word.start, word.end - word.start))) {
        // The first word's spelling is kept, so 'The the' becomes 'The'. In 'the the the' the
        // first two words form one finding and the third starts afresh.
        auto written = encode(first);
        f.add("duplicated_word", previous.start, word.end, written, "Duplicated word: '" + written + "'");
        has_previous = false;  // the next word starts a new pair
        continue;
      }
    }
    previous = word;
    has_previous = true;
  }
}

// Gives the replacement the capitals of the written word: COLOUR leads to COLOR, Colour to Color.
// Full capitals need more than one letter, so a single capital letter only capitalises the first
// letter. The root locale keeps the result independent of the user's language settings.
std::string adapt_case(std::u32string_view word, const std::string& form) {
  std::size_t letters = 0, upper = 0;
  for (char32_t c : word) {
    if (is_letter(c)) {
      ++letters;
      if (is_upper(c)) ++upper;
    }
  }
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(form);
  if (letters > 1 && upper == letters) {
    text.toUpper(icu::Locale::getRoot());
  } else if (!word.empty() && is_upper(word[0]) && text.length() > 0) {
    icu::UnicodeString head = text.tempSubString(0, 1);
    head.toUpper(icu::Locale::getRoot());
    // One UTF-16 unit is a whole letter here, because the forms come from the spelling table and
    // are plain ASCII.
    text.replace(0, 1, head);
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}

void spelling_variant(const ProofRun& run, const Decisions& d, Finder& f) {
  // No preference and no majority means no variety to hold the book to.
  if (!d.spelling) return;
  bool american_book = *d.spelling == Variety::american;
  std::u32string_view view(run.chars);
  for (auto span : word_spans(run.chars)) {
    auto word = view.substr(span.start, span.end - span.start);
    auto lowered = lower(word);
    for (const auto& pair : spelling_variants()) {
      // Searches for the form of the variety the book does not use. Only whole words match, so an
      // inflection missing from the table, such as colouring, goes unreported.
      const char* found = american_book ? pair.british : pair.american;
      if (lowered != found) continue;
      auto replacement = adapt_case(word, american_book ? pair.american : pair.british);
      std::string message = std::string(american_book ? "UK" : "US") + " spelling '" + encode(word) +
                            "' \u2014 this book uses " + (american_book ? "US" : "UK") + " English ('" +
                            replacement + "')";
      f.add("spelling_variant", span.start, span.end, replacement, message);
      break;
    }
  }
}

}  // namespace

// Decodes the text once and records where each character starts in UTF-16 units, so that rules can
// work on characters while findings are placed in units.
ProofRun::ProofRun(std::string section, std::string node, std::uint64_t index, const std::string& text)
    : section_id(std::move(section)), node_id(std::move(node)), run_index(index), chars(decode(text)) {
  units.reserve(chars.size() + 1);
  std::uint64_t at = 0;
  for (char32_t c : chars) {
    units.push_back(at);
    // Characters above U+FFFF take a surrogate pair, hence two units.
    at += c > 0xFFFF ? 2 : 1;
  }
  // The closing entry is the total length, needed as the end of a range that reaches the last
  // character.
  units.push_back(at);
}

std::u32string decode(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(model::utf::next(text, i));
  return out;
}

std::string encode(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) json::append_utf8(out, c);
  return out;
}

// Returns UTF-8 so that the result compares directly with the entries of the spelling table. The
// root locale avoids language-specific mappings such as the Turkish dotless i.
std::string lower(std::u32string_view chars) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(encode(chars));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool is_letter(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
// Numbers count as word characters, so 2nd is one word.
bool is_word_char(char32_t c) {
  return is_letter(c) ||
         (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
}
bool is_upper(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }

// Words are maximal stretches of word characters and apostrophes, with the apostrophes at both
// ends trimmed off. So don't stays whole, a word in single quotes loses its quotes, and a stretch
// of apostrophes alone yields nothing.
std::vector<Span> word_spans(const std::u32string& chars) {
  std::vector<Span> out;
  auto apostrophe = [](char32_t c) { return c == U'\'' || c == 0x2019; };
  std::size_t i = 0;
  while (i < chars.size()) {
    if (!is_word_char(chars[i]) && !apostrophe(chars[i])) {
      ++i;
      continue;
    }
    std::size_t a = i;
    while (i < chars.size() && (is_word_char(chars[i]) || apostrophe(chars[i]))) ++i;
    std::size_t b = i;
    while (a < b && !is_word_char(chars[a])) ++a;
    while (b > a && !is_word_char(chars[b - 1])) --b;
    if (a < b) out.push_back({a, b});
  }
  return out;
}

// Each entry holds the British form, then the American. Words are lower-cased before the
// comparison, so entries must be in lower case. The table is built on the first call and shared
// afterwards.
const std::vector<SpellingPair>& spelling_variants() {
  static const std::vector<SpellingPair> pairs = {
      {"colour", "color"},
      {"colours", "colors"},
      {"favour", "favor"},
      {"favourite", "favorite"},
      {"flavour", "flavor"},
      {"honour", "honor"},
      {"humour", "humor"},
      {"labour", "labor"},
      {"neighbour", "neighbor"},
      {"neighbours", "neighbors"},
      {"rumour", "rumor"},
      {"behaviour", "behavior"},
      {"harbour", "harbor"},
      {"armour", "armor"},
      {"odour", "odor"},
      {"parlour", "parlor"},
      {"splendour", "splendor"},
      {"realise", "realize"},
      {"realised", "realized"},
      {"realising", "realizing"},
      {"recognise", "recognize"},
      {"recognised", "recognized"},
      {"organise", "organize"},
      {"organised", "organized"},
      {"organisation", "organization"},
      {"apologise", "apologize"},
      {"apologised", "apologized"},
      {"emphasise", "emphasize"},
      {"criticise", "criticize"},
      {"memorise", "memorize"},
      {"analyse", "analyze"},
      {"analysed", "analyzed"},
      {"paralyse", "paralyze"},
      {"theatre", "theater"},
      {"centre", "center"},
      {"metre", "meter"},
      {"litre", "liter"},
      {"fibre", "fiber"},
      {"sombre", "somber"},
      {"spectre", "specter"},
      {"calibre", "caliber"},
      {"defence", "defense"},
      {"offence", "offense"},
      {"pretence", "pretense"},
      {"travelled", "traveled"},
      {"travelling", "traveling"},
      {"cancelled", "canceled"},
      {"jewellery", "jewelry"},
      {"marvellous", "marvelous"},
      {"grey", "gray"},
      {"mould", "mold"},
      {"plough", "plow"},
      {"sceptical", "skeptical"},
      {"catalogue", "catalog"},
  };
  return pairs;
}

// Counts the competing forms over all runs. It has to see the whole book before any run is
// checked, because the style rules compare each run with these results.
Decisions decide(const std::vector<ProofRun>& runs, model::SpellingPreference preference) {
  std::size_t three_dots = 0, ellipses = 0, spaced = 0, unspaced = 0, british = 0, american = 0;
  for (const auto& run : runs) {
    const auto& s = run.chars;
    // A stretch counts once however many periods it has, just as it would give one finding.
    for (auto span : stretches(s, U'.')) three_dots += span.end - span.start >= 3 ? 1 : 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == kEllipsis) ++ellipses;
      // Uses the same conditions as the dash rule, so a dash that rule would not judge has no vote
      // either.
      if (s[i] != kEmDash || i == 0 || i + 1 == s.size()) continue;
      if (s[i - 1] == U' ' && s[i + 1] == U' ') ++spaced;
      if (!model::utf::is_white_space(s[i - 1]) && !model::utf::is_white_space(s[i + 1])) ++unspaced;
    }
    std::u32string_view view(s);
    for (auto span : word_spans(s)) {
      auto lowered = lower(view.substr(span.start, span.end - span.start));
      for (const auto& pair : spelling_variants()) {
        if (lowered == pair.british) {
          ++british;
          break;
        }
        if (lowered == pair.american) {
          ++american;
          break;
        }
      }
    }
  }
  Decisions d;
  // A decision needs both forms present and one in front. Three rows of dots against two ellipsis
  // characters decide for dots; three against three, or five against none, leave it open, and in
  // the last case there is nothing to correct.
  if (three_dots && ellipses && three_dots != ellipses) d.uses_three_dots = ellipses < three_dots;
  if (spaced && unspaced && spaced != unspaced) d.uses_spaced_dashes = spaced > unspaced;
  // An explicit preference overrides the counts; only the automatic setting follows the majority,
  // and a tie leaves the spelling undecided.
  switch (preference) {
    case model::SpellingPreference::uk:
      d.spelling = Variety::british;
      break;
    case model::SpellingPreference::us:
      d.spelling = Variety::american;
      break;
    case model::SpellingPreference::auto_:
      if (british && american && american > british) d.spelling = Variety::american;
      if (british && american && british > american) d.spelling = Variety::british;
      break;
  }
  return d;
}

// Creates the tally on first use, so the summaries later follow the order in which rules first
// reported something.
SweepFindings::Tally& SweepFindings::tally(std::string_view rule) {
  for (auto& t : tallies_)
    if (t.rule == rule) return t;
  tallies_.push_back({std::string(rule), 0, 0, {}});
  return tallies_.back();
}

// Counts as well as answers, so a call stands for one finding. With a limit of 2, the first two
// calls return true and the third returns false with one finding unlisted.
bool SweepFindings::lists(std::string_view rule) {
  Tally& t = tally(rule);
  if (t.listed < listed_per_rule) {
    ++t.listed;
    return true;
  }
  ++t.unlisted;
  return false;
}

// Meant to be called straight after a refusal, when the count has just been raised. It gives out
// the slot only at a count of one, so later findings cannot overwrite the first one's place.
ProofFinding* SweepFindings::first_unlisted(std::string_view rule) {
  Tally& t = tally(rule);
  return t.unlisted == 1 ? &t.first : nullptr;
}

// The finding that stands for the ones left out has no replacement: one fix there would not
// be the fix of the rest.
std::vector<ProofFinding> SweepFindings::take() {
  // Closes the collection: one summary per rule that went over its limit is added after the listed
  // findings, then everything is handed over. It belongs after the last run, when the unlisted
  // counts are final.
  for (auto& t : tallies_) {
    if (t.unlisted == 0) continue;
    t.first.replacement.reset();
    t.first.unlisted = t.unlisted;
    t.first.message = grouped(t.unlisted) +
                      (t.unlisted == 1 ? " more finding of this kind is not listed: this one"
                                       : " more findings of this kind are not listed, from this one on") +
                      " \u2014 correct those above and check the book again";
    listed_.push_back(std::move(t.first));
  }
  tallies_.clear();
  return std::move(listed_);
}

// The switches are read by position, so the vector needs at least seven entries in the order used
// here. Findings of a run come out rule by rule, not by their place in the text.
void proof_run(const ProofRun& run, const std::vector<bool>& enabled, const std::optional<QuoteSet>& quotes,
               const Decisions& decisions, SweepFindings& out) {
  Finder f{run, out};
  // Without a quote set there is no curly form to suggest, so the rule is skipped even when
  // enabled.
  if (enabled[0] && quotes) straight_quotes(run, *quotes, f);
  if (enabled[1]) double_space(run, f);
  if (enabled[2]) double_period(run, f);
  if (enabled[3]) ellipsis_style(run, decisions, f);
  if (enabled[4]) dash_style(run, decisions, f);
  if (enabled[5]) duplicated_word(run, f);
  if (enabled[6]) spelling_variant(run, decisions, f);
}

}  // namespace sorvel::domain::proofing
