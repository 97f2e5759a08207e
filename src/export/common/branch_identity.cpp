/*
 * Turns a book's branch or companion mark into a localized label, a notice, a title suffix and an
 * identity page, and recognizes that page again later. The wording comes from a bundled JSON
 * table, parsed on first use and then shared read-only. Marking and recognizing both rebuild the
 * page with build_branch_identity_section and compare it as JSON, so any change to the builder or
 * the wording makes pages already stored in books stop matching. Label and notice follow the
 * book's metadata language, so changing that has the same effect.
 */
#include "src/export/common/branch_identity.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "model/story/story_text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"

namespace sorvel::exporting {
namespace {

using json::Value;

// Language code -> [label, notice].
constexpr std::string_view kIdentityTable = R"({
"nb": ["Eksperimentell gren", "Denne eksporten er laget fra en eksperimentell gren. Endringene kan avvike fra kanon."],
"no": ["Eksperimentell gren", "Denne eksporten er laget fra en eksperimentell gren. Endringene kan avvike fra kanon."],
"nn": ["Eksperimentell grein", "Denne eksporten er laga frå ei eksperimentell grein. Endringane kan avvike frå kanon."],
"da": ["Eksperimentel gren", "Denne eksport er lavet fra en eksperimentel gren. Ændringerne kan afvige fra kanon."],
"sv": ["Experimentell gren", "Den här exporten har skapats från en experimentell gren. Ändringarna kan skilja sig från kanon."],
"de": ["Experimenteller Zweig", "Dieser Export wurde aus einem experimentellen Zweig erstellt. Seine Änderungen können vom Kanon abweichen."],
"fr": ["Branche expérimentale", "Cet export provient d’une branche expérimentale. Ses modifications peuvent différer du canon."],
"es": ["Rama experimental", "Esta exportación procede de una rama experimental. Sus cambios pueden diferir del canon."],
"it": ["Ramo sperimentale", "Questa esportazione proviene da un ramo sperimentale. Le sue modifiche possono differire dal canone."],
"pt": ["Ramificação experimental", "Esta exportação provém de uma ramificação experimental. As alterações podem diferir do cânone."],
"nl": ["Experimentele vertakking", "Deze export is gemaakt van een experimentele vertakking. De wijzigingen kunnen afwijken van de canon."],
"fi": ["Kokeellinen haara", "Tämä vienti on luotu kokeellisesta haarasta. Sen muutokset voivat poiketa kaanonista."],
"is": ["Tilraunagrein", "Þessi útflutningur kemur úr tilraunagrein. Breytingarnar geta vikið frá kanónunni."],
"pl": ["Gałąź eksperymentalna", "Ten eksport pochodzi z gałęzi eksperymentalnej. Jej zmiany mogą różnić się od kanonu."],
"cs": ["Experimentální větev", "Tento export pochází z experimentální větve. Její změny se mohou lišit od kánonu."],
"en": ["Experimental branch", "This export was created from an experimental branch. Its changes may differ from canon."]
})";

using IdentityRows = std::map<std::string, std::pair<std::string, std::string>, std::less<>>;

// The table is compiled in, so no input can cause or repair a failure. Being noreturn, it lets
// identity_rows use the parsed values right after each check.
[[noreturn]] void broken_table() {
  std::fputs("Bundled branch export copy must be valid\n", stderr);
  std::abort();
}

// Read once; a table that does not read is a build defect.
const IdentityRows& identity_rows() {
  // A function-local static is initialized once, even with several threads calling. The views
  // handed out by branch_identity_for point into these strings, so the map must stay unchanged
  // after this.
  static const IdentityRows rows = [] {
    auto parsed = json::parse(kIdentityTable);
    if (!parsed || !parsed->is_object()) broken_table();
    IdentityRows out;
    for (const auto& [code, row] : parsed->as_object()) {
      // The size is checked before the two elements are indexed.
      if (!row.is_array() || row.as_array().size() != 2 || !row[0].is_string() || !row[1].is_string())
        broken_table();
      out.emplace(code, std::make_pair(row[0].as_string(), row[1].as_string()));
    }
    // branch_identity_for falls back to "en" and uses the result without testing it, so the row
    // has to exist.
    if (!out.count("en")) broken_table();
    return out;
  }();
  return rows;
}

// The branch id, or the companion's; only asked of a book that has an identity title.
const std::string& identity_key(const model::Book& book) {
  const auto& metadata = book.metadata;
  return metadata.experimental_branch ? metadata.experimental_branch->id : metadata.world_companion->id;
}

// Built from the id, not the name, so renaming a branch keeps its anchor. The first 16 characters
// of the hash follow the prefix.
std::string base_anchor(const model::Book& book) {
  return std::string(kBranchAnchorPrefix) + persistence::content_hash_hex(identity_key(book)).substr(0, 16);
}

// Gathers each string stored under "id" at any depth, not just section ids, because a new page
// must not share an id with a nested block either.
void collect_ids(const Value& value, std::set<std::string>& ids) {
  if (value.is_array()) {
    for (const Value& element : value.as_array()) collect_ids(element, ids);
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.as_object()) {
      if (key == "id" && member.is_string()) ids.insert(member.as_string());
      collect_ids(member, ids);
    }
  }
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The title followed by " — " and the label, unless it ends so already.
std::string title_with_identity(const std::string& title, const std::optional<std::string>& label) {
  if (!label) return title;
  // With the label "Experimental branch: Night", the title "Harbour" becomes "Harbour —
  // Experimental branch: Night"; a second pass finds the suffix and changes nothing.
  const std::string suffix = " \u2014 " + *label;
  return ends_with(title, suffix) ? title : title + suffix;
}

}  // namespace

BranchIdentity branch_identity_for(std::string_view language) {
  const IdentityRows& rows = identity_rows();
  // "pt-BR" is looked up as "pt".
  auto found = rows.find(model::language_primary_subtag(language));
  if (found == rows.end()) found = rows.find("en");
  return {found->second.first, found->second.second};
}

// An experimental branch takes precedence over a companion mark. The last line dereferences both
// world_companion and its branch_label, so it relies on carries_branch_mark being true only when
// one of the two kinds of mark is complete.
std::optional<std::string> branch_identity_label(const model::Book& book) {
  if (!model::carries_branch_mark(book)) return std::nullopt;
  const auto& metadata = book.metadata;
  if (metadata.experimental_branch)
    return std::string(branch_identity_for(metadata.language).label) + ": " +
           metadata.experimental_branch->name;
  return *metadata.world_companion->branch_label;
}

// Goes through JSON and model::read_section, so the page takes the same route as a section read
// from a value, and a refusal there comes back as an error. The paragraph's id is derived as id +
// "-text"; mark_branch_export tests that same name for collisions, so the two must change
// together.
Result<model::Section> build_branch_identity_section(const std::string& id, const std::string& title,
                                                     std::string_view notice) {
  Value run = json::Object{{"text", Value(notice)}};
  Value paragraph =
      json::Object{{"kind", Value("paragraph")}, {"id", Value(id + "-text")}, {"runs", json::Array{run}}};
  Value page = json::Object{{"kind", Value("front_matter")},
                            {"id", Value(id)},
                            {"role", Value("other")},
                            {"title", Value(title)},
                            {"layout", Value("standard")},
                            {"showPageNumber", Value(false)},
                            {"firstLineIndentDisabled", Value(true)},
                            {"nodes", json::Array{paragraph}}};
  auto section = model::read_section(std::move(page));
  if (!section) return make_error("Cannot prepare branch export identity: " + section.error());
  return std::move(*section);
}

// Page and title suffix are judged separately: a marked book whose title was since changed gets
// only the suffix back, and one that lost its page gets only the page.
Result<std::optional<model::Book>> mark_branch_export(const model::Book& book) {
  const auto title = branch_identity_label(book);
  if (!title) return std::optional<model::Book>{};
  const std::string notice(branch_identity_for(book.metadata.language).notice);
  const std::string base = base_anchor(book);

  std::set<std::string> ids;
  collect_ids(model::write_book_value(book), ids);
  std::vector<Value> sections;
  sections.reserve(book.sections.size());
  for (const model::Section& section : book.sections) sections.push_back(model::write_section(section));

  std::optional<model::Section> page;
  bool present = false;
  // Tries base, then base-1, base-2 and so on until the page is found or an id is free. The book
  // holds finitely many ids, so the search ends.
  for (std::size_t n = 0;; ++n) {
    const std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
    auto built = build_branch_identity_section(candidate, *title, notice);
    if (!built) return std::move(built).take_error();
    const Value written = json::to_value(*built);
    // This comparison must precede the id test below: a page already present owns its candidate
    // id, so testing ids first would skip past it and insert a second page. The id is part of the
    // comparison, which is why the page is rebuilt for each candidate.
    for (const Value& existing : sections) present = present || existing == written;
    if (present) break;
    // The id belongs to some other content, or to an identity page whose title or text no longer
    // matches.
    if (ids.count(candidate) || ids.count(candidate + "-text")) continue;
    page = std::move(*built);
    break;
  }

  const std::string suffix = " \u2014 " + *title;
  const bool titled = ends_with(book.metadata.title, suffix);
  if (present && titled) return std::optional<model::Book>{};
  // Cloned only once a change is certain; the caller's book is left as it was.
  model::Book copy = model::clone_book(book);
  if (page) copy.sections.insert(copy.sections.begin(), std::move(*page));
  if (!titled) copy.metadata.title += suffix;
  return std::optional<model::Book>(std::move(copy));
}

std::string identity_document_title(const model::Book& book) {
  return title_with_identity(book.metadata.title, branch_identity_label(book));
}

std::string branch_marked_title(const model::Book& book) {
  // Tested directly because branch_identity_label also answers for a companion, whose title must
  // stay as it is.
  if (!book.metadata.experimental_branch) return book.metadata.title;
  return title_with_identity(book.metadata.title, branch_identity_label(book));
}

bool is_branch_identity_section(const model::Book& book, const model::Section& section) {
  const auto* front = std::get_if<model::FrontMatterBlock>(&section);
  return front && is_branch_identity_page(book, *front);
}

// Rebuilds the page under the id it already has, so a numbered one such as base-1 is recognized
// too. The part after the prefix is not checked against base_anchor; title, notice and layout
// decide, and an edit to any of them makes this false.
bool is_branch_identity_page(const model::Book& book, const model::FrontMatterBlock& front) {
  if (front.id.rfind(kBranchAnchorPrefix, 0) != 0) return false;
  const auto title = branch_identity_label(book);
  if (!title) return false;
  auto rebuilt =
      build_branch_identity_section(front.id, *title, branch_identity_for(book.metadata.language).notice);
  return rebuilt && json::to_value(std::get<model::FrontMatterBlock>(*rebuilt)) == json::to_value(front);
}

}  // namespace sorvel::exporting
