// Our BibTeX reader beside bibutils' bib2xml on every BibTeX file of Debian's TeX packages: for
// each entry both read, the title, the authors' family names and the year must agree. bib2xml
// keeps TeX markup that we turn into text (braces, "--", escaped characters), so both sides are
// compared after the same plain-text folding; entries whose fields hold TeX control sequences are
// counted apart, where the two readers differ by design.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "json/utf8/utf8.hpp"
#include "src/domain/citations/reference_format.hpp"
#include "src/domain/citations/reference_text.hpp"
#include "tests/citations/named_bib_files.hpp"
#include "tests/support/files.hpp"

namespace sorvel::domain::references {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Letters and digits only, lower-cased: what both readers must agree on whatever they make of
// braces, dashes and spacing.
std::string folded(std::string_view text) {
  std::string out;
  for (char32_t c : decode(lowercase(text)))
    if (is_letter_or_number(c)) json::append_utf8(out, c);
  return out;
}

struct Facts {
  std::string title;
  std::vector<std::string> families;
  std::string year;
};

std::map<std::string, Facts> read_mods(const std::string& xml) {
  std::map<std::string, Facts> by_key;
  pugi::xml_document doc;
  if (!doc.load_string(xml.c_str())) return by_key;
  for (pugi::xml_node mods : doc.child("modsCollection").children("mods")) {
    Facts f;
    f.title = mods.child("titleInfo").child_value("title");
    if (const char* sub = mods.child("titleInfo").child_value("subTitle"); *sub) f.title += std::string(" ") + sub;
    for (pugi::xml_node name : mods.children("name")) {
      if (std::string(name.child("role").child_value("roleTerm")) != "author") continue;
      for (pugi::xml_node part : name.children("namePart")) {
        const std::string type = part.attribute("type").value();
        if (type == "family" || type.empty()) f.families.push_back(part.child_value());
      }
    }
    f.year = mods.child("originInfo").child_value("dateIssued");
    if (f.year.empty()) f.year = mods.child("part").child("date").child_value();
    f.year = f.year.substr(0, 4);
    // bib2xml passes a placeholder such as "XXXX" through; we read no year from it.
    if (f.year.size() != 4 || !std::all_of(f.year.begin(), f.year.end(), [](char c) { return c >= '0' && c <= '9'; }))
      f.year.clear();
    by_key[mods.attribute("ID").value()] = std::move(f);
  }
  return by_key;
}

TEST(Bib2xml, AuthorsTitlesAndYearsAgree) {
  ASSERT_FALSE(run("command -v bib2xml").empty())
      << "bibutils is missing: install scripts/deps/citations.txt";
  std::size_t files = 0, compared = 0, tex_markup = 0;
  std::vector<std::string> differences;
  for (const char* name : kBibFiles) {
    {
      const fs::path file(name);
      ASSERT_TRUE(fs::is_regular_file(file)) << file << " is missing: install scripts/deps/citations.txt";
      const std::string text = test_support::slurp(file);
      if (!json::is_valid_utf8(text)) continue;  // the import only ever receives UTF-8 text
      ++files;
      auto ours = detect_reference_format(text);
      ASSERT_TRUE(ours.ok() || ours.error() == "No BibTeX entries could be read from this file.")
          << file << ": " << ours.error();
      if (!ours.ok()) continue;
      const auto theirs = read_mods(run("bib2xml -i utf8 '" + file.string() + "' 2>/dev/null"));
      for (const model::Source& s : ours->sources) {
        const auto found = theirs.find(s.citekey);
        if (found == theirs.end()) continue;
        const Facts& f = found->second;
        // We keep TeX commands as written (bib2xml turns many into characters): set apart.
        bool markup = s.title.find('\\') != std::string::npos || f.title.find('\\') != std::string::npos;
        for (const auto& a : s.authors) markup = markup || json::write_compact(a).find("\\\\") != std::string::npos;
        if (markup) {
          ++tex_markup;
          continue;
        }
        ++compared;
        std::vector<std::string> our_families, their_families;
        for (const auto& a : s.authors)
          if (std::string family = folded(a.family.value_or(a.literal.value_or(""))); family != "others")
            our_families.push_back(family);
        for (const auto& n : f.families)
          if (folded(n) != "others") their_families.push_back(folded(n));
        // bib2xml puts particles into the family name ("van Leunen"); we keep them with the
        // given name, as BibTeX's "First von Last" reading is not ours to make.
        bool same_names = their_families.empty() || our_families.size() == their_families.size();
        for (std::size_t k = 0; same_names && k < our_families.size() && !their_families.empty(); ++k) {
          const std::string& a = our_families[k];
          const std::string& b = their_families[k];
          same_names = !a.empty() && b.size() >= a.size() && b.compare(b.size() - a.size(), a.size(), a) == 0;
        }
        const std::string our_year = s.issued_year ? std::to_string(*s.issued_year) : "";
        const bool same = folded(s.title) == folded(f.title) && our_year == f.year && same_names;
        if (!same) {
          std::string names;
          for (const auto& n : our_families) names += " " + n;
          names += " /";
          for (const auto& n : their_families) names += " " + n;
          differences.push_back(file.filename().string() + " " + s.citekey + ": ours \"" + s.title + "\" " +
                                our_year + ", bib2xml \"" + f.title + "\" " + f.year + "; authors" + names);
        }
      }
    }
  }
  EXPECT_GE(files, 20u);
  EXPECT_GE(compared, 200u);
  RecordProperty("entries_compared", static_cast<int>(compared));
  RecordProperty("entries_with_tex_markup", static_cast<int>(tex_markup));
  // A few entries stay apart by design (string macros are not expanded, cross references not
  // followed, and bib2xml misreads a few files); every one is listed when the test fails.
  std::string listed;
  for (const auto& d : differences) listed += d + "\n";
  EXPECT_LE(differences.size() * 100, compared * 3) << differences.size() << " of " << compared << "\n" << listed;
}

}  // namespace
}  // namespace sorvel::domain::references
