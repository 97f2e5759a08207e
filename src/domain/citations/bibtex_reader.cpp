// BibTeX entries, fields and values, read over the decoded characters so that every position
// counts characters.
#include "src/domain/citations/bibtex_reader.hpp"

#include <utility>

#include "json/utf8/utf8.hpp"
#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::references {

namespace {

using Chars = std::u32string_view;

struct Field {
  std::string name;
  std::u32string value;
};

struct Entry {
  std::string type;
  std::string key;
  std::vector<Field> fields;
  bool malformed = false;
};

bool is_skipped_type(std::string_view type) {
  return type == "string" || type == "comment" || type == "preamble";
}

model::SourceKind kind_of_entry_type(std::string_view type) {
  using K = model::SourceKind;
  static constexpr std::pair<std::string_view, K> kTypes[] = {
      {"book", K::Book},
      {"booklet", K::Book},
      {"collection", K::Book},
      {"proceedings", K::Book},
      {"inbook", K::Chapter},
      {"incollection", K::Chapter},
      {"inproceedings", K::Chapter},
      {"conference", K::Chapter},
      {"article", K::ArticleJournal},
      {"newspaper", K::ArticleNewspaper},
      {"magazine", K::ArticleMagazine},
      {"online", K::Webpage},
      {"webpage", K::Webpage},
      {"electronic", K::Webpage},
      {"thesis", K::Thesis},
      {"phdthesis", K::Thesis},
      {"mastersthesis", K::Thesis},
      {"report", K::Report},
      {"techreport", K::Report},
      {"unpublished", K::Manuscript},
  };
  for (const auto& [name, kind] : kTypes) {
    if (name == type) return kind;
  }
  return source_kind_from_csl_type(type);
}

// The CSL-JSON key a BibTeX field fills, or "" for the fields handled apart or ignored.
std::string_view csl_key_of_field(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kFields[] = {
      {"title", "title"},
      {"booktitle", "container-title"},
      {"journal", "container-title"},
      {"journaltitle", "container-title"},
      {"series", "container-title"},
      {"publisher", "publisher"},
      {"organization", "publisher"},
      {"institution", "publisher"},
      {"school", "publisher"},
      {"address", "publisher-place"},
      {"location", "publisher-place"},
      {"volume", "volume"},
      {"number", "issue"},
      {"issue", "issue"},
      {"pages", "page"},
      {"edition", "edition"},
      {"doi", "DOI"},
      {"url", "URL"},
      {"howpublished", "URL"},
      {"urldate", "accessed"},
      {"isbn", "ISBN"},
      {"note", "note"},
      {"annote", "note"},
      {"abstract", "note"},
  };
  for (const auto& [field, key] : kFields) {
    if (field == name) return key;
  }
  return "";
}

class EntryReader {
 public:
  EntryReader(Chars chars, std::size_t delimiter)
      : c_(chars), pos_(delimiter + 1), close_(chars[delimiter] == U'{' ? U'}' : U')') {}

  // Reads key and fields; returns the position where the scan for the next entry resumes.
  std::size_t read(Entry& entry) {
    const std::size_t key_start = pos_;
    while (pos_ < c_.size() && c_[pos_] != U',' && c_[pos_] != close_) ++pos_;
    entry.key = trimmed(encode(c_.substr(key_start, pos_ - key_start)));
    if (pos_ >= c_.size()) return malformed(entry);
    for (;;) {
      while (pos_ < c_.size() && (is_white_space(c_[pos_]) || c_[pos_] == U',')) ++pos_;
      if (pos_ >= c_.size()) return malformed(entry);
      if (c_[pos_] == close_) return pos_ + 1;
      const std::size_t name_start = pos_;
      while (pos_ < c_.size() && c_[pos_] != U',' && c_[pos_] != U'=' && c_[pos_] != close_) ++pos_;
      Field field{lowercase(trimmed(encode(c_.substr(name_start, pos_ - name_start)))), {}};
      if (pos_ >= c_.size() || c_[pos_] != U'=') return malformed(entry);
      ++pos_;
      skip_white_space();
      const bool complete = pos_ < c_.size() && read_value(field.value);
      if (!field.name.empty()) entry.fields.push_back(std::move(field));
      if (!complete) return malformed(entry);
    }
  }

 private:
  std::size_t malformed(Entry& entry) {
    entry.malformed = true;
    return pos_;
  }

  void skip_white_space() {
    while (pos_ < c_.size() && is_white_space(c_[pos_])) ++pos_;
  }

  // Parts joined by "#"; false when the value is cut short (the entry is then malformed).
  bool read_value(std::u32string& value) {
    for (;;) {
      if (!read_part(value)) return false;
      skip_white_space();
      if (pos_ >= c_.size()) return false;
      if (c_[pos_] != U'#') return true;
      ++pos_;
      skip_white_space();
      if (pos_ >= c_.size()) return false;
    }
  }

  bool read_part(std::u32string& value) {
    if (c_[pos_] == U'{') {
      int depth = 1;
      for (++pos_; pos_ < c_.size(); ++pos_) {
        if (c_[pos_] == U'{') {
          ++depth;
        } else if (c_[pos_] == U'}' && --depth == 0) {
          ++pos_;
          return true;
        }
        value.push_back(c_[pos_]);
      }
      return false;
    }
    if (c_[pos_] == U'"') {
      int depth = 0;
      for (++pos_; pos_ < c_.size(); ++pos_) {
        if (c_[pos_] == U'"' && depth == 0) {
          ++pos_;
          return true;
        }
        if (c_[pos_] == U'{') ++depth;
        if (c_[pos_] == U'}' && depth > 0) --depth;
        value.push_back(c_[pos_]);
      }
      return false;
    }
    const std::size_t start = pos_;
    while (pos_ < c_.size() && !is_white_space(c_[pos_]) && c_[pos_] != U'#' && c_[pos_] != U')' &&
           c_[pos_] != U',' && c_[pos_] != U'}') {
      ++pos_;
    }
    if (pos_ == start) return false;
    value.append(c_.substr(start, pos_ - start));
    return true;
  }

  Chars c_;
  std::size_t pos_;
  char32_t close_;
};

// Past a skipped entry: its own delimiter counted, nothing else.
std::size_t skip_entry(Chars c, std::size_t delimiter) {
  const char32_t open = c[delimiter];
  const char32_t close = open == U'{' ? U'}' : U')';
  int depth = 1;
  for (std::size_t i = delimiter + 1; i < c.size(); ++i) {
    if (c[i] == open) ++depth;
    if (c[i] == close && --depth == 0) return i + 1;
  }
  return c.size();
}

// The commands that only mark the text of their argument: addresses and faces.
bool is_marking_command(std::u32string_view name) {
  static constexpr std::u32string_view kMarking[] = {U"url",    U"nolinkurl", U"path",   U"doi",
                                                    U"emph",   U"textit",    U"textbf", U"textsc",
                                                    U"texttt", U"textrm",    U"textsf", U"textsl",
                                                    U"textup", U"textmd",    U"mbox"};
  for (std::u32string_view marking : kMarking)
    if (name == marking) return true;
  return false;
}

// Where the next line that opens an entry ("@type{" after nothing but white space) begins, past
// `from`; the end of the text when there is none.
std::size_t next_entry_line(Chars c, std::size_t from) {
  for (std::size_t i = from + 1; i < c.size(); ++i) {
    if (c[i] != U'\n') continue;
    std::size_t at = i + 1;
    while (at < c.size() && c[at] != U'\n' && is_white_space(c[at])) ++at;
    if (at < c.size() && c[at] == U'@' && read_bibtex_entry_head(c, at)) return at;
  }
  return c.size();
}

void apply_field(PendingSource& p, const Field& field) {
  const std::string& name = field.name;
  if (name == "author" || name == "editor" || name == "translator") {
    auto names = split_bibtex_names(encode(field.value));
    (name == "author" ? p.authors : name == "editor" ? p.editors : p.translators) = std::move(names);
    return;
  }
  const std::string value = clean_bibtex_value(encode(field.value));
  if (name == "year") {
    p.year = find_year_in_text(value);
  } else if (name == "month") {
    p.month = parse_month(value);
  } else if (name == "day") {
    p.day = unsigned_from_text(trimmed(value));
  } else if (const auto key = csl_key_of_field(name); !key.empty()) {
    set_reference_field(p, key, value);
  }
}

}  // namespace

std::optional<BibtexEntryHead> read_bibtex_entry_head(Chars c, std::size_t at) {
  std::size_t i = at + 1;
  while (i < c.size() && is_letter(c[i])) ++i;
  if (i == at + 1) return std::nullopt;
  std::string type = lowercase(encode(c.substr(at + 1, i - at - 1)));
  while (i < c.size() && is_white_space(c[i])) ++i;
  if (i >= c.size() || (c[i] != U'{' && c[i] != U'(')) return std::nullopt;
  return BibtexEntryHead{std::move(type), i};
}

bool looks_like_bibtex(std::string_view text) {
  const std::u32string c = decode(text);
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i] == U'@' && read_bibtex_entry_head(c, i)) return true;
  }
  return false;
}

ReferenceImport read_bibtex_entries(std::string_view text) {
  const std::u32string c = decode(text);
  ReferenceImport result;
  std::size_t i = 0;
  while (i < c.size()) {
    if (c[i] != U'@') {
      ++i;
      continue;
    }
    auto head = read_bibtex_entry_head(c, i);
    if (!head) {
      ++i;
      continue;
    }
    if (is_skipped_type(head->type)) {
      i = skip_entry(c, head->delimiter);
      continue;
    }
    Entry entry;
    entry.type = head->type;
    i = EntryReader(c, head->delimiter).read(entry);
    // A damaged entry that ran on into the entries after it is read again up to the next line
    // that opens an entry, so those are read too instead of being swallowed by its value.
    if (const std::size_t next = next_entry_line(c, head->delimiter); entry.malformed && next < i) {
      entry = Entry{};
      entry.type = head->type;
      (void)EntryReader(Chars(c).substr(0, next), head->delimiter).read(entry);
      entry.malformed = true;
      i = next;
    }
    if (entry.malformed) {
      result.warnings.push_back(
          "BibTeX entry \"" + (entry.key.empty() ? std::string("<no citekey>") : entry.key) +
          "\" is malformed (unbalanced braces or a missing value); imported with the fields "
          "that could be read.");
    }
    PendingSource pending;
    pending.citekey = entry.key;
    pending.kind = kind_of_entry_type(entry.type);
    for (const Field& field : entry.fields) apply_field(pending, field);
    result.sources.push_back(finish_reference(std::move(pending), result.sources.size()));
  }
  if (result.sources.empty()) result.warnings.push_back("No BibTeX entries could be read from this file.");
  return result;
}

std::vector<model::Contributor> split_bibtex_names(std::string_view raw) {
  const std::u32string c = decode(raw);
  std::vector<std::u32string> pieces;
  int depth = 0;
  std::size_t start = 0;
  // Any white space around "and" separates names: BibTeX files wrap long author lists after "and",
  // and a cut only at plain spaces would fold every name after a line break into the one before.
  const auto is_and = [&](std::size_t i) {
    if (i + 5 > c.size() || !is_white_space(c[i]) || !is_white_space(c[i + 4])) return false;
    const auto lower = [](char32_t ch) { return ch >= U'A' && ch <= U'Z' ? ch + 32 : ch; };
    return lower(c[i + 1]) == U'a' && lower(c[i + 2]) == U'n' && lower(c[i + 3]) == U'd';
  };
  for (std::size_t i = 0; i < c.size();) {
    if (depth == 0 && is_and(i)) {
      pieces.emplace_back(c.substr(start, i - start));
      i += 5;
      start = i;
      continue;
    }
    if (c[i] == U'{') ++depth;
    if (c[i] == U'}') --depth;
    ++i;
  }
  pieces.emplace_back(c.substr(start));

  // Every piece is one contributor, an empty one too, and "others" is a family name: the list
  // keeps as many names as the field holds.
  std::vector<model::Contributor> names;
  names.reserve(pieces.size());
  for (const std::u32string& piece : pieces) names.push_back(contributor_from_bibtex_name(encode(piece)));
  return names;
}

// Trimmed first, so that a blank beside a braced name does not split a corporate author as a
// person ("Doe and  {Barnes and Noble}").
model::Contributor contributor_from_bibtex_name(std::string_view piece) {
  const std::string text = trimmed(piece);
  if (!text.empty() && text.front() == '{' && text.back() == '}') {
    model::Contributor literal;
    literal.literal = clean_bibtex_value(text);
    return literal;
  }
  return parse_person_name(clean_bibtex_value(text));
}

std::string clean_bibtex_value(std::string_view text) {
  const std::u32string c = decode(text);
  std::u32string out;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const char32_t ch = c[i];
    if (ch == U'{' || ch == U'}') continue;
    // A command that only marks its argument (\url{…}, \emph{…}) gives the argument alone;
    // any other (\LaTeX{}, accents) stays as written.
    if (ch == U'\\' && i + 1 < c.size() && is_letter(c[i + 1])) {
      std::size_t end = i + 1;
      while (end < c.size() && is_letter(c[end])) ++end;
      if (end < c.size() && c[end] == U'{' && is_marking_command(c.substr(i + 1, end - i - 1))) {
        i = end - 1;
        continue;
      }
    }
    if (ch == U'\\' && i + 1 < c.size() &&
        std::u32string_view(U"#$%&_").find(c[i + 1]) != std::u32string_view::npos) {
      out.push_back(c[++i]);
      continue;
    }
    if (ch == U'-') {
      std::size_t run = 0;
      while (i + run < c.size() && c[i + run] == U'-') ++run;
      i += run - 1;
      for (; run >= 3; run -= 3) out.push_back(U'\u2014');
      if (run == 2) out.push_back(U'\u2013');
      if (run == 1) out.push_back(U'-');
      continue;
    }
    out.push_back(ch);
  }
  // White space runs become single spaces, none at the ends.
  std::string joined;
  bool pending_space = false;
  for (char32_t ch : out) {
    if (is_white_space(ch)) {
      pending_space = !joined.empty();
      continue;
    }
    if (pending_space) joined.push_back(' ');
    pending_space = false;
    json::append_utf8(joined, ch);
  }
  return joined;
}

}  // namespace sorvel::domain::references
