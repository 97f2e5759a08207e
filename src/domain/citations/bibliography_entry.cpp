// Bibliography entries in the six styles.
#include "src/domain/citations/bibliography_entry.hpp"

#include "src/domain/citations/name_forms.hpp"
#include "src/domain/citations/reference_builder.hpp"
#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::references {
namespace {

using model::CitationStyle;
using model::SourceKind;
using Names = std::vector<model::Contributor>;

}  // namespace

bool italic_title(CitationStyle style, SourceKind kind) {
  using enum SourceKind;
  const bool common = kind == Book || kind == Report || kind == MotionPicture || kind == Other;
  switch (style) {
    case CitationStyle::ChicagoNote:
    case CitationStyle::ChicagoAuthorDate: return common;
    case CitationStyle::Apa: return common || kind == Webpage || kind == Thesis || kind == Manuscript;
    case CitationStyle::Mla:
    case CitationStyle::Harvard: return common || kind == Thesis;
    case CitationStyle::Vancouver: return false;
  }
  return false;
}

namespace {

std::string lead_names(const Names& names, CitationStyle style, const CitationTerms& terms) {
  std::vector<std::string> written;
  switch (style) {
    case CitationStyle::ChicagoNote:
    case CitationStyle::ChicagoAuthorDate: return inverted_name_list(names, 10, 7, terms);
    case CitationStyle::Mla: return inverted_name_list(names, 2, 1, terms);
    case CitationStyle::Apa: return apa_author_list(names);
    case CitationStyle::Harvard:
      for (const auto& c : names) written.push_back(harvard_name(c));
      return join_names(std::move(written), "and", false);
    case CitationStyle::Vancouver: {
      std::string out;
      const std::size_t shown = names.size() >= 7 ? 6 : names.size();
      for (std::size_t i = 0; i < shown; ++i) out += (i ? ", " : "") + vancouver_name(names[i]);
      return names.size() >= 7 ? out + ", et al" : out;
    }
  }
  return {};
}

std::string editor_mark(CitationStyle style, bool one) {
  switch (style) {
    case CitationStyle::Apa: return one ? " (Ed.)" : " (Eds.)";
    case CitationStyle::Mla: return one ? ", editor" : ", editors";
    case CitationStyle::ChicagoNote:
    case CitationStyle::ChicagoAuthorDate: return one ? ", ed." : ", eds.";
    case CitationStyle::Harvard: return one ? " (ed.)" : " (eds.)";
    case CitationStyle::Vancouver: return "";
  }
  return "";
}

std::string in_parens(const std::string& text) { return text.empty() ? text : "(" + text + ")"; }
std::string field(const std::optional<std::string>& text) { return trimmed_field(text).value_or(""); }
std::string plain_year(const model::Source& s) { return s.issued_year ? std::to_string(*s.issued_year) : ""; }
std::string hyphen_pages(const model::Source& s) {
  std::string pages = normalize_page_range(field(s.pages));
  for (auto at = pages.find("\u2013"); at != std::string::npos; at = pages.find("\u2013")) pages.replace(at, 3, "-");
  return pages;
}
std::string prefixed(const char* prefix, const std::string& text) { return text.empty() ? text : prefix + text; }

// The container's part of an entry as one piece, then the source's link.
void push_with_link(ReferenceBuilder& b, const ReferenceBuilder& g, const model::Source& s) {
  b.push(". ", g.text());
  b.push(". ", source_link(s));
}

void chicago_body(ReferenceBuilder& b, const model::Source& s, bool author_date, const CitationTerms& terms) {
  const std::string pages = normalize_page_range(field(s.pages));
  const auto date = [&](bool with_year) {
    return format_date(with_year ? s.issued_year : std::nullopt, s.issued_month, s.issued_day, terms, false);
  };
  ReferenceBuilder g(terms);
  switch (s.kind) {
    case SourceKind::Chapter:
      g.push("", prefixed("In ", italicize(field(s.container_title))));
      if (!s.authors.empty() && !s.editors.empty())
        g.push(", ", "edited by " + natural_name_list(s.editors, 10, terms));
      g.push(", ", pages);
      b.push(". ", g.text());
      b.push(". ", publication_facts(s, author_date, terms));
      break;
    case SourceKind::ArticleJournal:
      g.push("", italicize(field(s.container_title)));
      g.push(" ", field(s.volume));
      if (author_date) g.push(" ", in_parens(field(s.issue)));
      else g.push(", ", prefixed("no. ", field(s.issue)));
      if (!author_date) g.push(" ", in_parens(plain_year(s)));
      g.push(": ", pages);
      push_with_link(b, g, s);
      break;
    case SourceKind::ArticleNewspaper:
    case SourceKind::ArticleMagazine:
      g.push("", italicize(field(s.container_title)));
      g.push(", ", date(!author_date));
      g.push(", ", pages);
      push_with_link(b, g, s);
      break;
    case SourceKind::Webpage:
      b.push(". ", field(s.container_title));
      if (!author_date) b.push(". ", date(true));
      b.push(". ", prefixed("Accessed ", format_accessed_date(s, false, terms)));
      b.push(". ", source_link(s));
      break;
    case SourceKind::Thesis:
      g.push("", "Thesis");
      g.push(", ", publication_facts(s, author_date, terms));
      b.push(". ", g.text());
      break;
    case SourceKind::Manuscript:
      if (!author_date) b.push(". ", date(true));
      g.push("", field(s.container_title));
      g.push(", ", field(s.publisher));
      g.push(", ", field(s.place));
      b.push(". ", g.text());
      break;
    case SourceKind::Interview:
    case SourceKind::PersonalCommunication:
      g.push("", s.kind == SourceKind::Interview ? "Interview" : "Personal communication");
      g.push(", ", italicize(field(s.container_title)));
      if (!author_date) g.push(", ", date(true));
      b.push(". ", g.text());
      break;
    default:
      b.push(". ", format_edition(s.edition, terms));
      b.push(". ", publication_facts(s, author_date, terms));
      b.push(". ", source_link(s));
      break;
  }
}

std::string apa_body(ReferenceBuilder& b, const model::Source& s, const CitationTerms& terms) {
  const std::string pages = normalize_page_range(field(s.pages));
  ReferenceBuilder g(terms);
  switch (s.kind) {
    case SourceKind::Chapter: {
      if (!s.editors.empty()) {
        std::vector<std::string> names;
        for (const auto& c : s.editors) names.push_back(contributor_name_given_first(c));
        g.push("", "In " + join_names(std::move(names), "&", false) + " (" +
                       (s.editors.size() == 1 ? "Ed." : "Eds.") + "),");
      } else {
        g.push("", "In");
      }
      g.push(" ", italicize(field(s.container_title)));
      g.push(" ", in_parens(pages_with_label(s.pages)));
      b.push(". ", g.text());
      b.push(". ", field(s.publisher));
      break;
    }
    case SourceKind::ArticleJournal:
      g.push("", italicize(field(s.container_title)));
      g.push(", ", italicize(field(s.volume)));
      g.push("", in_parens(field(s.issue)));
      g.push(", ", pages);
      push_with_link(b, g, s);
      break;
    case SourceKind::ArticleNewspaper:
    case SourceKind::ArticleMagazine:
      g.push("", italicize(field(s.container_title)));
      g.push(", ", pages_with_label(s.pages));
      push_with_link(b, g, s);
      break;
    case SourceKind::Webpage: {
      b.push(". ", field(s.container_title));
      const std::string accessed = format_accessed_date(s, false, terms);
      const std::string link = source_link(s);
      if (!accessed.empty() && !link.empty()) b.push(". ", "Retrieved " + accessed + ", from " + link);
      else b.push(". ", link);
      break;
    }
    case SourceKind::Thesis:
      b.push(" ", "[Thesis]");
      b.push(". ", field(s.publisher));
      break;
    case SourceKind::Manuscript:
      b.push(" ", "[Unpublished manuscript]");
      g.push("", field(s.container_title));
      g.push(", ", field(s.publisher));
      g.push(", ", field(s.place));
      b.push(". ", g.text());
      break;
    default:
      b.push(" ", in_parens(format_edition(s.edition, terms)));
      b.push(". ", field(s.publisher));
      b.push(". ", source_link(s));
      break;
  }
  // No period after a link that ends the entry.
  // The last word is found on characters: a byte of a multi-byte letter is no white space.
  const std::string& text = b.text();
  const std::u32string chars = decode(text);
  std::size_t start = chars.size();
  while (start > 0 && !is_white_space(chars[start - 1])) --start;
  if (std::u32string_view(chars).substr(start).starts_with(U"http")) return text;
  return b.finish();
}

void mla_body(ReferenceBuilder& b, const model::Source& s, const CitationTerms& terms) {
  ReferenceBuilder t(terms);
  const auto short_date = format_date(s.issued_year, s.issued_month, s.issued_day, terms, true);
  switch (s.kind) {
    case SourceKind::Chapter:
      t.push("", italicize(field(s.container_title)));
      if (!s.authors.empty() && !s.editors.empty())
        t.push(", ", "edited by " + natural_name_list(s.editors, 3, terms));
      t.push(", ", field(s.publisher));
      t.push(", ", plain_year(s));
      t.push(", ", pages_with_label(s.pages));
      break;
    case SourceKind::ArticleJournal:
      t.push("", italicize(field(s.container_title)));
      t.push(", ", prefixed("vol. ", field(s.volume)));
      t.push(", ", prefixed("no. ", field(s.issue)));
      t.push(", ", plain_year(s));
      t.push(", ", pages_with_label(s.pages));
      t.push(", ", source_link(s));
      break;
    case SourceKind::ArticleNewspaper:
    case SourceKind::ArticleMagazine:
    case SourceKind::Webpage:
      t.push("", italicize(field(s.container_title)));
      t.push(", ", field(s.publisher));
      t.push(", ", short_date);
      t.push(", ", pages_with_label(s.pages));
      t.push(", ", source_link(s));
      break;
    case SourceKind::Manuscript:
      t.push("", short_date);
      t.push(", ", field(s.container_title));
      t.push(", ", field(s.publisher));
      t.push(", ", field(s.place));
      break;
    default:
      t.push("", format_edition(s.edition, terms));
      t.push(", ", field(s.publisher));
      t.push(", ", plain_year(s));
      t.push(", ", source_link(s));
      break;
  }
  b.push(". ", t.text());
  b.push(". ", prefixed("Accessed ", format_accessed_date(s, true, terms)));
}

void harvard_body(ReferenceBuilder& b, const model::Source& s, const CitationTerms& terms) {
  ReferenceBuilder g(terms);
  switch (s.kind) {
    case SourceKind::Chapter:
      if (!s.editors.empty()) {
        std::vector<std::string> names;
        for (const auto& c : s.editors) names.push_back(harvard_name(c));
        g.push("", "in " + join_names(std::move(names), "and", false) + " (" +
                       (s.editors.size() == 1 ? "ed." : "eds.") + ")");
      } else {
        g.push("", "in");
      }
      g.push(" ", italicize(field(s.container_title)));
      b.push(", ", g.text());
      b.push(". ", place_and_publisher(s));
      b.push(", ", harvard_pages_with_label(s.pages));
      break;
    case SourceKind::ArticleJournal: {
      g.push("", italicize(field(s.container_title)));
      const std::string issue = field(s.issue);
      g.push(", ", issue.empty() ? field(s.volume) : field(s.volume) + "(" + issue + ")");
      g.push(", ", harvard_pages_with_label(s.pages));
      b.push(", ", g.text());
      b.push(". ", source_link(s));
      break;
    }
    case SourceKind::Webpage:
      b.push(". ", field(s.container_title));
      b.push(". ", source_link(s));
      b.push(" ", format_accessed_date(s, false, terms));
      break;
    default:
      b.push(". ", place_and_publisher(s));
      b.push(". ", source_link(s));
      break;
  }
}

void vancouver_body(ReferenceBuilder& b, const model::Source& s, const CitationTerms& terms) {
  const std::string pages = hyphen_pages(s);
  switch (s.kind) {
    case SourceKind::Chapter:
      if (!s.editors.empty()) {
        std::string names;
        for (std::size_t i = 0; i < s.editors.size(); ++i) names += (i ? ", " : "") + vancouver_name(s.editors[i]);
        b.push(". ", "In: " + names + ", " + (s.editors.size() == 1 ? "editor" : "editors"));
      } else {
        b.push(". ", "In");
      }
      b.push(". ", field(s.container_title));
      b.push(". ", place_and_publisher(s));
      b.push("; ", year_text(s));
      b.push(". ", prefixed("p. ", pages));
      break;
    case SourceKind::ArticleJournal: {
      b.push(". ", field(s.container_title));
      ReferenceBuilder g(terms);
      g.push("", year_text(s));
      const std::string volume = field(s.volume), issue = field(s.issue);
      g.push(";", !volume.empty() && !issue.empty() ? volume + "(" + issue + ")" : volume);
      g.push(":", pages);
      b.push(". ", g.text());
      break;
    }
    case SourceKind::Webpage:
      b.push(". ", field(s.container_title));
      b.push(" ", "[Internet]. " + year_text(s));
      b.push(" ", format_accessed_date(s, false, terms));
      b.push(". ", source_link(s));
      break;
    default:
      b.push(". ", place_and_publisher(s));
      b.push("; ", year_text(s));
      break;
  }
}

// Without a single usable field there is no entry, not even "(n.d.)".
bool nothing_usable(const model::Source& s) {
  const auto blank = [](const std::optional<std::string>& t) { return !trimmed_field(t); };
  const auto blank_names = [](const Names& names) {
    for (const auto& c : names)
      if (!trimmed(natural_name(c)).empty()) return false;
    return true;
  };
  return trimmed(s.title).empty() && blank_names(s.authors) && blank_names(s.editors) && blank(s.container_title) &&
         blank(s.publisher) && blank(s.place) && !s.issued_year && !s.issued_month && !s.issued_day &&
         blank(s.volume) && blank(s.issue) && blank(s.pages) && blank(s.edition) && blank(s.doi) && blank(s.url) &&
         blank(s.accessed);
}

}  // namespace

std::string format_reference_body(const model::Source& source, CitationStyle style, const CitationTerms& terms) {
  if (nothing_usable(source)) return {};
  const bool by_editors = source.authors.empty();
  const Names& lead = by_editors ? source.editors : source.authors;
  std::string names = lead_names(lead, style, terms);
  if (by_editors && !trimmed(names).empty()) names += editor_mark(style, source.editors.size() == 1);
  const bool names_lead = !trimmed(names).empty();
  const std::string title = style == CitationStyle::Apa || style == CitationStyle::Vancouver
                                ? (italic_title(style, source.kind) ? italicize(source.title) : trimmed(source.title))
                                : styled_title(source.title, italic_title(style, source.kind), terms);
  ReferenceBuilder b(terms);
  if (style == CitationStyle::Vancouver) {
    b.push("", names);
    b.push(". ", trimmed(source.title));
  } else {
    b.push("", names_lead ? names : title);
    if (style == CitationStyle::ChicagoAuthorDate) b.push(". ", year_text(source));
    if (style == CitationStyle::Apa) {
      std::string date = year_text(source);
      if (source.issued_year && source.issued_month) {
        const std::string month_day = format_date(std::nullopt, source.issued_month, source.issued_day, terms, false);
        if (!month_day.empty()) date += ", " + month_day;
      }
      b.push(". ", "(" + date + ")");
    }
    if (style == CitationStyle::Harvard) b.push(" ", "(" + year_text(source) + ")");
    if (names_lead) b.push(style == CitationStyle::Harvard ? " " : ". ", title);
  }
  switch (style) {
    case CitationStyle::ChicagoNote:
    case CitationStyle::ChicagoAuthorDate:
      chicago_body(b, source, style == CitationStyle::ChicagoAuthorDate, terms);
      break;
    case CitationStyle::Apa: return apa_body(b, source, terms);
    case CitationStyle::Mla: mla_body(b, source, terms); break;
    case CitationStyle::Harvard: harvard_body(b, source, terms); break;
    case CitationStyle::Vancouver: vancouver_body(b, source, terms); break;
  }
  return b.finish();
}

}  // namespace sorvel::domain::references
