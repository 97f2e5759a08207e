// Our six styles beside pandoc's citeproc with the matching CSL styles of Debian's
// citation-style-language-styles, on real references: the entries of the BibTeX files that
// Debian's TeX packages ship, read by our BibTeX reader and handed to pandoc as CSL-JSON, so that
// only the formatting is compared. Bibliography entries, in-text citations with a page locator
// and the notes of the note style are compared after the styling is taken away (pandoc's plain
// output drops italics; so does strip_inline_markup). The Parts' own rules win where they differ
// by design; the differences that remain are written to citeproc-differences.txt in the build
// folder, and each style must keep at least the agreement it has today.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "src/domain/apparatus/inline_markup.hpp"
#include "src/domain/citations/bibliography_entry.hpp"
#include "src/domain/citations/citation_text.hpp"
#include "src/domain/citations/reference_format.hpp"
#include "src/domain/citations/reference_text.hpp"
#include "tests/citations/named_bib_files.hpp"
#include "tests/support/files.hpp"

namespace sorvel::domain::references {
namespace {

namespace fs = std::filesystem;

const fs::path kStyles = "/usr/share/citation-style-language/styles";

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Title casing (a CSL rule that the book's own styles do not have: titles stay as the author wrote
// them) and the curling of apostrophes are set aside by the loose comparison.
std::string loosely(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\u2019") == 0) {
      out += '\'';
      i += 2;
      continue;
    }
    const char c = text[i];
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return apparatus::strip_inline_markup(references::lowercase(out));
}

std::string normalized(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Real references with an author, a title and a year: books, articles, chapters, theses, reports.
std::vector<model::Source> debian_references(std::size_t wanted) {
  std::vector<model::Source> chosen;
  std::set<std::string> titles;
  for (const fs::path file : kBibFiles) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file << " is missing: install scripts/deps/citations.txt";
    // A file in another encoding could not reach the import, whose text is a JSON string.
    const std::string text = test_support::slurp(file);
    if (!json::is_valid_utf8(text)) continue;
    auto read = detect_reference_format(text);
    if (!read) continue;
    std::size_t from_file = 0;
    for (model::Source& s : read->sources) {
      const bool usable_kind = s.kind == model::SourceKind::Book || s.kind == model::SourceKind::ArticleJournal ||
                               s.kind == model::SourceKind::Chapter || s.kind == model::SourceKind::Thesis ||
                               s.kind == model::SourceKind::Report;
      // TeX control sequences in titles are shown differently by design (we keep them as written).
      if (!usable_kind || s.authors.empty() || !s.issued_year || s.title.empty() ||
          s.title.find('\\') != std::string::npos || !titles.insert(s.title).second || from_file >= 40)
        continue;
      s.id = "r" + std::to_string(chosen.size());
      chosen.push_back(std::move(s));
      ++from_file;
      if (chosen.size() == wanted) return chosen;
    }
  }
  return chosen;
}

void put_names(std::string& out, const char* key, const std::vector<model::Contributor>& names) {
  if (names.empty()) return;
  out += ",\"" + std::string(key) + "\":[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += i ? ",{" : "{";
    bool first = true;
    const auto part = [&](const char* k, const std::optional<std::string>& v) {
      if (!v) return;
      out += first ? "" : ",";
      first = false;
      out += "\"" + std::string(k) + "\":";
      json::append_quoted(out, *v);
    };
    part("family", names[i].family);
    part("given", names[i].given);
    part("literal", names[i].literal);
    out += "}";
  }
  out += "]";
}

std::string csl_json(const std::vector<model::Source>& sources) {
  std::string out = "[";
  for (const model::Source& s : sources) {
    if (out.size() > 1) out += ",";
    out += "{\"id\":\"" + s.id + "\",\"type\":\"" + std::string(model::source_kind_name(s.kind)) + "\"";
    const auto text = [&](const char* key, const std::optional<std::string>& v) {
      if (!v) return;
      out += ",\"" + std::string(key) + "\":";
      json::append_quoted(out, *v);
    };
    text("title", s.title);
    put_names(out, "author", s.authors);
    put_names(out, "editor", s.editors);
    text("container-title", s.container_title);
    text("publisher", s.publisher);
    text("publisher-place", s.place);
    text("volume", s.volume);
    text("issue", s.issue);
    text("page", s.pages);
    text("edition", s.edition);
    text("DOI", s.doi);
    text("URL", s.url);
    out += ",\"issued\":{\"date-parts\":[[" + std::to_string(*s.issued_year) + "]]}}";
  }
  return out + "]";
}

struct StyleCase {
  model::CitationStyle style;
  const char* csl;
  double min_bibliography;  // share of entries that agree loosely, today's figure rounded down
  double min_citations;
};

class Citeproc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sources_ = new std::vector<model::Source>(debian_references(60));
    folder_ = fs::temp_directory_path() / ("sorvel-citeproc-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "refs.json") << csl_json(*sources_);
    // One paragraph per reference, each citing it with a page locator; the bibliography after.
    std::ofstream doc(folder_ / "doc.md");
    doc << "---\nnocite: \"@*\"\n---\n\n";
    for (const model::Source& s : *sources_) doc << "Q" << s.id << " [@" << s.id << ", p. 12]\n\n";
    doc << "# Bibliography\n";
    report_.open(fs::path(SORVEL_BINARY_DIR) / "citeproc-differences.txt");
  }
  static void TearDownTestSuite() {
    fs::remove_all(folder_);
    delete sources_;
  }

  // pandoc's output: the citation paragraphs by reference id, the bibliography entries and the
  // notes in order.
  struct Rendered {
    std::map<std::string, std::string> cited;
    std::vector<std::string> bibliography;
    std::vector<std::string> notes;
    std::string raw;
  };
  // CSL's "———" for a repeated author list is left out: the book's styles repeat the names, and
  // the dash would pair an entry with the wrong line of pandoc's bibliography.
  static fs::path without_author_substitute(const char* csl) {
    std::string text = test_support::slurp(kStyles / csl);
    const std::string attribute = " subsequent-author-substitute=\"";
    for (std::size_t at; (at = text.find(attribute)) != std::string::npos;)
      text.erase(at, text.find('"', at + attribute.size()) + 1 - at);
    const fs::path copy = folder_ / csl;
    std::ofstream(copy) << text;
    return copy;
  }

  static Rendered pandoc(const char* csl) {
    const std::string out = run("pandoc --citeproc --wrap=none -t plain --csl " + without_author_substitute(csl).string() +
                                " --bibliography " + (folder_ / "refs.json").string() + " " +
                                (folder_ / "doc.md").string() + " 2>&1");
    Rendered r;
    r.raw = out.substr(0, 2000);
    std::istringstream lines(out);
    std::string line;
    int part = 0;  // 0 citations, 1 bibliography, 2 notes
    while (std::getline(lines, line)) {
      if (line.empty()) continue;
      if (line == "Bibliography") {
        part = 1;
        continue;
      }
      if (part < 2 && line.rfind("[1] ", 0) == 0) part = 2;
      if (part == 0 && line.size() > 1 && line[0] == 'Q') {
        const std::size_t space = line.find(' ');
        r.cited[line.substr(1, space - 1)] = space == std::string::npos ? "" : line.substr(space + 1);
      } else if (part == 1) {
        r.bibliography.push_back(line);
      } else if (part == 2) {
        r.notes.push_back(line.substr(line.find("] ") + 2));
      }
    }
    return r;
  }

  static double word_overlap(const std::string& a, const std::string& b) {
    std::set<std::string> wa, wb;
    std::istringstream sa(a), sb(b);
    for (std::string w; sa >> w;) wa.insert(w);
    for (std::string w; sb >> w;) wb.insert(w);
    std::size_t common = 0;
    for (const auto& w : wa) common += wb.count(w);
    return wa.empty() && wb.empty() ? 1.0 : static_cast<double>(common) / std::max(wa.size(), wb.size());
  }

  void compare(const StyleCase& c) {
    ASSERT_TRUE(fs::exists(kStyles / c.csl)) << c.csl << " is missing: install scripts/deps/citations.txt";
    ASSERT_EQ(sources_->size(), 60u) << "the named BibTeX files give fewer than 60 usable references";
    const Rendered theirs = pandoc(c.csl);
    ASSERT_EQ(theirs.bibliography.size(), sources_->size()) << "pandoc did not list every reference:\n" << theirs.raw;
    const CitationTerms& terms = localized_citation_terms("en");
    const std::string style(model::citation_style_name(c.style));
    std::size_t same_entries = 0, same_citations = 0, citations = 0, loose_entries = 0, loose_citations = 0;
    for (const model::Source& s : *sources_) {
      // The bibliography is sorted by each side's rules; an entry is matched by its words.
      const std::string ours = normalized(apparatus::strip_inline_markup(format_reference_body(s, c.style, terms)));
      std::string best;
      double best_overlap = -1;
      for (const std::string& line : theirs.bibliography) {
        std::string candidate = line;
        if (c.style == model::CitationStyle::Vancouver) candidate = candidate.substr(candidate.find(". ") + 2);
        const double o = word_overlap(ours, normalized(candidate));
        if (o > best_overlap) best_overlap = o, best = normalized(candidate);
      }
      if (best == ours) ++same_entries;
      if (loosely(best) == loosely(ours)) ++loose_entries;
      if (best != ours) report_ << style << " entry\n  ours:   " << ours << "\n  pandoc: " << best << "\n";
    }
    model::Citation citation{"c", "", std::string("12"), {}, {}, {}, false};
    for (std::size_t i = 0; i < sources_->size(); ++i) {
      const model::Source& s = (*sources_)[i];
      citation.source_id = s.id;
      std::string ours, theirs_text;
      if (c.style == model::CitationStyle::ChicagoNote) {
        if (i >= theirs.notes.size()) break;
        ours = format_note_citation(s, citation, terms);
        theirs_text = theirs.notes[i];
      } else if (c.style == model::CitationStyle::Vancouver) {
        continue;  // numbered by order of first citation on both sides: nothing to compare
      } else {
        ours = format_citation(s, citation, c.style, terms);
        theirs_text = theirs.cited.count(s.id) ? theirs.cited.at(s.id) : "";
      }
      ++citations;
      ours = normalized(apparatus::strip_inline_markup(ours));
      theirs_text = normalized(theirs_text);
      if (ours == theirs_text) ++same_citations;
      if (loosely(ours) == loosely(theirs_text)) ++loose_citations;
      if (ours != theirs_text)
        report_ << style << " citation\n  ours:   " << ours << "\n  pandoc: " << theirs_text << "\n";
    }
    const double entry_share = static_cast<double>(loose_entries) / sources_->size();
    const double citation_share = citations ? static_cast<double>(loose_citations) / citations : 1.0;
    report_ << style << ": " << same_entries << "/" << sources_->size() << " entries and " << same_citations << "/"
            << citations << " citations agree exactly; " << loose_entries << " and " << loose_citations
            << " apart from title case and apostrophes\n";
    report_.flush();
    RecordProperty("entries_agree", std::to_string(loose_entries) + "/" + std::to_string(sources_->size()));
    RecordProperty("citations_agree", std::to_string(loose_citations) + "/" + std::to_string(citations));
    EXPECT_GE(entry_share, c.min_bibliography) << style;
    EXPECT_GE(citation_share, c.min_citations) << style;
  }

  static std::vector<model::Source>* sources_;
  static fs::path folder_;
  static std::ofstream report_;
};

std::vector<model::Source>* Citeproc::sources_ = nullptr;
fs::path Citeproc::folder_;
std::ofstream Citeproc::report_;

// The floors are today's agreement on these 60 references. What remains apart is by design: CSL
// title-cases English titles in Chicago, APA and MLA, curls apostrophes, abbreviates page ranges
// (125–30) and adds "Available at:", "[Internet]" and "[Preprint]"; it tells apart two works of one
// author and year (1983a, 1983b) and names more authors to keep citations apart; it cuts long
// Harvard lists with et al., writes Harvard editions and links in chapters, theses and notes, drops
// a thesis's place, and quotes Harvard titles in single marks with the comma outside. The book's
// styles write "Third ed.", "thesis", every Harvard name, ", and" before the last of three names,
// ". 2015" where no publisher stands before the year, and the in-text forms of their own rules
// (Harvard "(Doe and Roe 2020, 23)"). Given names keep TeX ties and accents as the BibTeX file
// wrote them, so their initials differ too.
TEST_F(Citeproc, ChicagoNote) {
  compare({model::CitationStyle::ChicagoNote, "chicago-fullnote-bibliography.csl", 0.35, 0.40});
}
TEST_F(Citeproc, ChicagoAuthorDate) {
  compare({model::CitationStyle::ChicagoAuthorDate, "chicago-author-date.csl", 0.45, 0.75});
}
TEST_F(Citeproc, Apa) { compare({model::CitationStyle::Apa, "apa.csl", 0.40, 0.75}); }
TEST_F(Citeproc, Mla) { compare({model::CitationStyle::Mla, "modern-language-association.csl", 0.50, 0.70}); }
TEST_F(Citeproc, Harvard) { compare({model::CitationStyle::Harvard, "harvard-cite-them-right.csl", 0.15, 0}); }
TEST_F(Citeproc, Vancouver) { compare({model::CitationStyle::Vancouver, "vancouver.csl", 0.20, 0}); }

}  // namespace
}  // namespace sorvel::domain::references
