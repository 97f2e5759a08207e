// In-text citations and notes.
#include "src/domain/citations/citation_text.hpp"

#include "src/domain/citations/bibliography_entry.hpp"
#include "src/domain/citations/name_forms.hpp"
#include "src/domain/citations/reference_builder.hpp"
#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::references {
namespace {

using model::CitationStyle;
using model::SourceKind;

std::string field(const std::optional<std::string>& text) { return trimmed_field(text).value_or(""); }
std::string prefixed(const char* prefix, const std::string& text) { return text.empty() ? text : prefix + text; }

// The bibliography's italic kinds; Vancouver, which italicizes no title there, follows MLA here.
bool short_title_italic(CitationStyle style, SourceKind kind) {
  return italic_title(style == CitationStyle::Vancouver ? CitationStyle::Mla : style, kind);
}

const std::vector<model::Contributor>& lead(const model::Source& s) { return s.authors.empty() ? s.editors : s.authors; }

}  // namespace

std::string locator_text(const model::Citation& citation) {
  const std::string locator = field(citation.locator);
  if (locator.empty()) return {};
  const std::string range = normalize_page_range(locator);
  const std::string label = field(citation.locator_label);
  return label.empty() ? range : label + " " + range;
}

std::string apa_locator_text(const model::Citation& citation) {
  const std::string locator = field(citation.locator);
  if (locator.empty()) return {};
  const std::string range = normalize_page_range(locator);
  const std::string label = field(citation.locator_label);
  if (!label.empty()) return label + " " + range;
  const bool many = range.find("\u2013") != std::string::npos || range.find(',') != std::string::npos;
  return (many ? "pp. " : "p. ") + range;
}

std::string locator_or_pages(const model::Source& source, const model::Citation& citation) {
  std::string text = locator_text(citation);
  if (!text.empty()) return text;
  return normalize_page_range(field(source.pages));
}

std::string append_suffix(std::string text, const model::Citation& citation) {
  const std::string suffix = field(citation.suffix);
  if (suffix.empty()) return text;
  if (std::string_view("?!,.:;").find(suffix.front()) != std::string_view::npos) return text + suffix;
  return text + ", " + suffix;
}

std::string short_title(const model::Source& source, CitationStyle style, const CitationTerms& terms) {
  std::vector<std::string> words = split_words(std::string_view(source.title).substr(0, source.title.find(':')));
  if (words.size() >= 2) {
    const std::string first = lowercase(words.front());
    if (first == "the" || first == "an" || first == "a") words.erase(words.begin());
    if (words.size() > 4) words.resize(4);
  }
  std::string joined;
  for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
  return styled_title(joined, short_title_italic(style, source.kind), terms);
}

std::string citation_author_part(const model::Source& source, const std::vector<model::Contributor>& contributors,
                                 std::size_t max_names, std::string_view conjunction, CitationStyle style,
                                 const CitationTerms& terms) {
  // No names to show, or only blank ones: the short title stands in for them.
  std::string names;
  if (contributors.empty()) {
  } else if (contributors.size() > max_names) {
    names = short_name(contributors.front()) + " " + std::string(terms.et_al);
  } else {
    std::vector<std::string> written;
    for (const auto& c : contributors) written.push_back(short_name(c));
    names = join_names(std::move(written), conjunction, false);
  }
  return names.empty() ? short_title(source, style, terms) : names;
}

std::string note_publication_parenthetical(const model::Source& source, std::string_view kind_word,
                                           const CitationTerms& terms) {
  ReferenceBuilder b(terms);
  b.push("", kind_word);
  b.push(", ", publication_facts(source, false, terms));
  return b.text().empty() ? std::string() : "(" + b.text() + ")";
}

std::string format_citation(const model::Source& source, const model::Citation& citation, CitationStyle style,
                            const CitationTerms& terms) {
  const auto& contributors = lead(source);
  ReferenceBuilder b(terms);
  switch (style) {
    case CitationStyle::Apa:
      if (!citation.suppress_author) b.push("", citation_author_part(source, contributors, 2, "&", style, terms));
      b.push(", ", year_text(source));
      b.push(", ", apa_locator_text(citation));
      break;
    case CitationStyle::Mla:
      if (!citation.suppress_author) b.push("", citation_author_part(source, contributors, 2, "and", style, terms));
      b.push(" ", locator_text(citation));
      break;
    default:
      if (!citation.suppress_author) b.push("", citation_author_part(source, contributors, 3, "and", style, terms));
      b.push(" ", year_text(source));
      b.push(", ", locator_text(citation));
      break;
  }
  std::string text = b.text();
  if (trimmed(text).empty()) return {};
  if (const std::string prefix = field(citation.prefix); !prefix.empty()) text = prefix + " " + text;
  return "(" + append_suffix(std::move(text), citation) + ")";
}

std::string format_note_citation(const model::Source& source, const model::Citation& citation,
                                 const CitationTerms& terms) {
  const bool by_editors = source.authors.empty();
  std::string names = natural_name_list(lead(source), 3, terms);
  if (by_editors && !trimmed(names).empty()) names += source.editors.size() == 1 ? ", ed." : ", eds.";
  using enum SourceKind;
  const bool italic = source.kind == Book || source.kind == Report || source.kind == MotionPicture ||
                      source.kind == Other;
  const auto date = [&] {
    return format_date(source.issued_year, source.issued_month, source.issued_day, terms, false);
  };
  ReferenceBuilder b(terms);
  b.push("", names);
  b.push(", ", styled_title(source.title, italic, terms));
  ReferenceBuilder g(terms);
  switch (source.kind) {
    case Chapter:
      b.push(", ", prefixed("in ", italicize(field(source.container_title))));
      if (!source.authors.empty() && !source.editors.empty())
        b.push(", ", "ed. " + natural_name_list(source.editors, 3, terms));
      b.push(" ", note_publication_parenthetical(source, "", terms));
      b.push(", ", locator_or_pages(source, citation));
      break;
    case ArticleJournal:
      g.push("", italicize(field(source.container_title)));
      g.push(" ", field(source.volume));
      g.push(", ", prefixed("no. ", field(source.issue)));
      if (source.issued_year) g.push(" ", "(" + std::to_string(*source.issued_year) + ")");
      b.push(", ", g.text());
      b.push(": ", locator_or_pages(source, citation));
      break;
    case ArticleNewspaper:
    case ArticleMagazine:
      g.push("", italicize(field(source.container_title)));
      g.push(", ", date());
      b.push(", ", g.text());
      b.push(", ", locator_or_pages(source, citation));
      break;
    case Webpage:
      b.push(", ", field(source.container_title));
      b.push(", ", prefixed("accessed ", format_accessed_date(source, false, terms)));
      b.push(", ", source_link(source));
      break;
    case Thesis:
      b.push(" ", note_publication_parenthetical(source, "thesis", terms));
      b.push(", ", locator_text(citation));
      break;
    case Manuscript:
      b.push(", ", date());
      b.push(", ", field(source.container_title));
      b.push(", ", field(source.publisher));
      b.push(", ", field(source.place));
      break;
    case Interview:
      b.push(", ", "interview");
      b.push(", ", italicize(field(source.container_title)));
      b.push(", ", date());
      break;
    case PersonalCommunication:
      b.push(", ", "personal communication");
      b.push(", ", date());
      break;
    default:
      b.push(", ", format_edition(source.edition, terms));
      b.push(" ", note_publication_parenthetical(source, "", terms));
      b.push(", ", locator_text(citation));
      break;
  }
  std::string note = b.finish();
  if (note.empty()) return {};
  if (const std::string prefix = field(citation.prefix); !prefix.empty()) note = prefix + " " + note;
  while (!note.empty() && note.back() == '.') note.pop_back();
  return finish_reference_text(append_suffix(std::move(note), citation), terms);
}

}  // namespace sorvel::domain::references
