// The apparatus checks.
#include "src/domain/apparatus/apparatus_checks.hpp"

#include <unordered_map>
#include <unordered_set>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/helpers/node_text_runs.hpp"

namespace sorvel::domain::apparatus {

namespace j = sorvel::json;

// json::write_compact at the end of the file writes findings through this table, so a new member
// of ApparatusFinding reaches the JSON only once it has a row here.
SORVEL_JSON_RECORD_TABLE(ApparatusFinding, "ApparatusFinding", j::RecordOptions{},
                         j::field<&ApparatusFinding::kind>("kind"),
                         j::field<&ApparatusFinding::severity>("severity"),
                         j::field<&ApparatusFinding::message>("message"),
                         j::field<&ApparatusFinding::target_id>("targetId", j::null_when_absent));

namespace {

using model::utf::trim;

// One entry per citation id met in the text. first_section holds a label ready for a message, not
// an id to look up, and count is the number of text runs, so two runs in one section count as two
// places.
struct CitedUse {
  std::string first_section;
  std::size_t count = 0;
  std::string first_text;  // what the text shows where it is first used
};

// cited answers lookups but has no dependable order, so cited_order keeps each id once, in reading
// order, and the findings come out the same way on each run. marked holds the ids of index marks
// that still have text.
struct TextScan {
  std::unordered_map<std::string, CitedUse> cited;
  std::vector<std::string> cited_order;
  std::unordered_set<std::string> marked;
};

// A title that is absent, empty or only white space falls back to the id, so a message can always
// name a place.
std::string section_label(const std::optional<std::string>& title, const std::string& id) {
  if (title) {
    const std::string_view t = trim(*title);
    if (!t.empty()) return std::string(t);
  }
  return id;
}

// Adds to scan without clearing it, so several calls build up one result. A volume is entered
// recursively and its chapters report under their own titles; a part adds nothing.
void scan_sections(const std::vector<model::Section>& sections, TextScan& scan) {
  for (const model::Section& section : sections) {
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, model::Volume>) {
            scan_sections(s.sections, scan);
          } else if constexpr (!std::is_same_v<S, model::Part>) {
            // Assigning into an optional lets one section_label serve section types whose title is
            // a plain string as well as those where it is optional.
            std::optional<std::string> title;
            title = s.title;
            const std::string label = section_label(title, s.id);
            for (const model::ContentNode& node : s.nodes) {
              const auto runs = content_node_text_runs(node);
              if (!runs) continue;
              for (const model::TextRun& run : runs->runs) {
                if (run.citation_ref) {
                  // try_emplace leaves an existing entry alone, so label and text stay those of
                  // the first use. The count starts at 0 because the increment below runs for the
                  // first use too: three runs give 3.
                  auto [it, fresh] = scan.cited.try_emplace(*run.citation_ref,
                                                            CitedUse{label, 0, std::string(trim(run.text))});
                  if (fresh) scan.cited_order.push_back(*run.citation_ref);
                  ++it->second.count;
                }
                if (run.index_ref) scan.marked.insert(*run.index_ref);
              }
            }
          }
        },
        static_cast<const std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock,
                                       model::Part, model::Volume>&>(section));
  }
}

// An entry "Bees" with subentry "honey" reads "Bees, honey"; a blank subentry adds no comma.
std::string mark_label(const model::IndexMark& mark) {
  std::string label(trim(mark.entry));
  if (mark.subentry) {
    const std::string_view sub = trim(*mark.subentry);
    if (!sub.empty()) label += ", " + std::string(sub);
  }
  return label;
}

std::string source_label(const model::Source& source) {
  if (auto t = trim(source.title); !t.empty()) return std::string(t);
  if (auto k = trim(source.citekey); !k.empty()) return std::string(k);
  return source.id;
}

bool blank(const std::optional<std::string>& text) { return !text || trim(*text).empty(); }

}  // namespace

// Findings come grouped by check, in the order of the loops below, and one record can appear in
// several: an index mark without text whose range is also unclosed gives two findings.
std::vector<ApparatusFinding> check_apparatus(const model::Book& book,
                                              const model::ApparatusFile& apparatus) {
  TextScan scan;
  scan_sections(book.sections, scan);
  // The members of a box set share the one scan, so a use in any member book counts for the whole
  // set.
  if (book.box_set_books)
    for (const model::BoxSetBook& member : *book.box_set_books) scan_sections(member.sections, scan);

  std::unordered_set<std::string> citation_ids, source_ids, mark_ids, cited_sources;
  for (const model::Citation& c : apparatus.citations) {
    citation_ids.insert(c.id);
    // Taken from the citation records, not from the text: a source whose citation is never used in
    // the book still counts as cited below.
    cited_sources.insert(c.source_id);
  }
  for (const model::Source& s : apparatus.sources) source_ids.insert(s.id);
  for (const model::IndexMark& m : apparatus.index_marks) mark_ids.insert(m.id);

  std::vector<ApparatusFinding> findings;
  const auto add = [&](const char* kind, const char* severity, std::string message,
                       const std::string& target) {
    findings.push_back({kind, severity, std::move(message), target});
  };

  // Handles ids the text uses but the apparatus lacks, while the next loop handles citations the
  // apparatus has, so no id is reported by both. An id used three times gives one finding, "used
  // in 3 places".
  for (const std::string& id : scan.cited_order) {
    if (citation_ids.count(id)) continue;
    const CitedUse& use = scan.cited.at(id);
    const std::string place = use.count == 1 ? "in '" + use.first_section + "'"
                                             : "used in " + std::to_string(use.count) +
                                                   " places, first in '" + use.first_section + "',";
    add("dangling_citation", "error",
        "A citation " + place +
            " points at a reference that is no longer in the apparatus; it will print nothing.",
        id);
  }
  // The source is gone, so its own id is all the record keeps of it: the author is told where the
  // citation stands and how it reads there instead.
  for (const model::Citation& c : apparatus.citations) {
    if (source_ids.count(c.source_id)) continue;
    const auto use = scan.cited.find(c.id);
    std::string where = "A citation that nothing in the book uses";
    if (use != scan.cited.end()) {
      where = use->second.count == 1 ? "A citation in '" + use->second.first_section + "'"
                                     : "A citation used in " + std::to_string(use->second.count) +
                                           " places, first in '" + use->second.first_section + "'";
      // A note's mark ("*") says nothing of the citation: the place is enough then.
      const std::string& shown = use->second.first_text;
      // first_text was trimmed when scanned, so a first use made only of spaces is empty here and
      // adds no quotation.
      if (!shown.empty() && shown != "*") where += " (shown as \u201c" + shown + "\u201d)";
    }
    add("dangling_citation", "error",
        where + " points at a source that is no longer in your library; it will print nothing.", c.id);
  }
  for (const model::IndexMark& m : apparatus.index_marks) {
    // An entry with a see reference is exempt from needing marked text.
    if (m.see || scan.marked.count(m.id)) continue;
    add("orphaned_index_mark", "error",
        "The index entry '" + mark_label(m) +
            "' has no marked text left in the book; the passage it marked was deleted, so it cannot be given "
            "a page.",
        m.id);
  }
  for (const model::IndexMark& m : apparatus.index_marks) {
    if (!m.range_end_id) continue;
    // The order matters: an id without a record is reported as such before the text is consulted.
    // A null reason means the closing mark has both a record and marked text. The finding targets
    // the opening mark.
    const char* reason = !mark_ids.count(*m.range_end_id) ? "has no closing mark"
                         : !scan.marked.count(*m.range_end_id)
                             ? "has a closing mark that is no longer in the book"
                             : nullptr;
    if (!reason) continue;
    add("unclosed_range", "error",
        "The index entry '" + mark_label(m) + "' opens a page range that " + reason +
            "; it will print a single page instead of a range.",
        m.id);
  }
  for (const model::Source& s : apparatus.sources) {
    if (cited_sources.count(s.id)) continue;
    add("uncited_source", "warning",
        "'" + source_label(s) +
            "' is in your library but nothing in the book cites it; a bibliography lists cited works, so it "
            "will "
            "not be printed.",
        s.id);
  }
  for (const model::Source& s : apparatus.sources) {
    // The two words stay null for kinds without a required field. That holds only because missing
    // then stays false and the loop moves on before they are joined into the message, so a new
    // case must set all three.
    const char* type_word = nullptr;
    const char* field_word = nullptr;
    bool missing = false;
    switch (s.kind) {
      case model::SourceKind::Book:
        type_word = "book", field_word = "publisher", missing = blank(s.publisher);
        break;
      case model::SourceKind::ArticleJournal:
        type_word = "journal article", field_word = "journal name", missing = blank(s.container_title);
        break;
      case model::SourceKind::Webpage:
        type_word = "web page", field_word = "URL", missing = blank(s.url);
        break;
      default:
        break;
    }
    if (!missing) continue;
    add("missing_source_field", "warning",
        "'" + source_label(s) + "' is a " + type_word + " with no " + field_word +
            "; that field is needed to render its bibliography entry.",
        s.id);
  }
  return findings;
}

std::string write_apparatus_findings(const std::vector<ApparatusFinding>& findings) {
  return json::write_compact(findings);
}

}  // namespace sorvel::domain::apparatus
