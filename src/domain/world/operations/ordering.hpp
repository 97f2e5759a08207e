// The small ordering and lookup rules that World operations and a few export features depend
// on: which step the connector router expands next, the drawing order of board groups, the
// order of the entry-change history and of the document paths an entry deletion removes, the
// lookups of owning manuscripts and owner files, the name and batch tests, and the orders of
// back-of-book index entries, print-risk findings and font-face candidates. Each rule is a
// plain function; the sorts that use an ordering are stable. Texts compare by their UTF-8 bytes
// unless a rule says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace sorvel::domain {

// One entry of the connector router's priority queue.
struct RouteStep {
  std::optional<std::size_t> came_from;  // the step it came from; none for the start
  std::int64_t column = 0;
  std::int64_t row = 0;
  std::uint8_t direction = 0;
  double g = 0.0;              // cost so far
  double f = 0.0;              // cost so far plus the remaining estimate
  std::uint64_t sequence = 0;  // steps pushed before it; 0 for the start
};

// Whether `a` leaves the queue before `b`: the smaller estimate, then the larger cost so far
// (further along its way), then the one pushed earlier. Floating values by IEEE total order.
bool route_queue_order(const RouteStep& a, const RouteStep& b);

// The layout box of a board group.
struct GroupBox {
  double left = 0.0;
  double top = 0.0;
  double width = 0.0;
  double height = 0.0;
};

// Whether group `a` is drawn before group `b`: larger boxes first (area by IEEE total order), so
// a larger frame lies beneath the smaller ones drawn after it. A group without a box sorts as
// no larger than any other.
bool larger_group_first(const std::map<std::string, GroupBox>& boxes, const std::string& a,
                        const std::string& b);

// One record of the history of entry merges or deletions, read from their receipts.
struct EntryChangeHistoryRecord {
  std::string id;
  std::string source_id;
  std::string source_name;
  std::string target_id;
  std::string prepared_at;
  bool undone = false;
  bool available = false;
  std::uint64_t files = 0;
};

// Ascending by `preparedAt` text, then by `id` text.
bool entry_change_history_order(const EntryChangeHistoryRecord& a, const EntryChangeHistoryRecord& b);

// A manuscript that owns the World, with the entries it links to.
struct OwningManuscript {
  std::string owner;
  std::string path;
  std::vector<std::string> entry_links;  // the entry id of each link
};

// A file of the World's owner, with the SHA-256 of its bytes: none when it did not exist.
struct SourceRevision {
  std::string owner;
  std::string path;
  std::optional<std::string> revision;
};

// The next owning manuscript at or after `from` whose owner and path equal the given ones
// exactly, as an index into `manuscripts`; a caller walks the list by starting the next call one
// past the previous match.
std::optional<std::size_t> next_matching_entry(const std::vector<OwningManuscript>& manuscripts,
                                               std::string_view owner, std::string_view path,
                                               std::size_t from = 0);
bool has_owning_manuscript(const std::vector<OwningManuscript>& manuscripts, std::string_view owner,
                           std::string_view path);
const SourceRevision* find_owner_file(const std::vector<SourceRevision>& files, std::string_view owner,
                                      std::string_view path);

// The refusal of an entry change whose output matches no owning manuscript.
inline constexpr std::string_view kNotAnOwningManuscript =
    "An entry change output is not an owning manuscript.";

// Whether one name is exactly "world"; the collectors of names add it when this fails.
bool has_world_entry(const std::vector<std::string>& names);

// Whether any World reference of any of the manuscripts names one of the ids (exact text); the
// undo of a Markdown import is refused with `kBatchEntryLinked` when one names an entry it created.
bool batch_ids_referenced(const std::vector<OwningManuscript>& manuscripts, const std::set<std::string>& ids);
inline constexpr std::string_view kBatchEntryLinked =
    "A manuscript now links to an imported entry. Remove that link before undoing.";

// Whether any floor name has more than 512 characters (Unicode scalar values).
bool has_overlong_floor_name(const std::vector<std::string>& names);

// A back-of-book index entry: its heading and perhaps a sub-heading.
struct IndexEntryKey {
  std::string heading;
  std::optional<std::string> subheading;
};

// By heading lower-cased (full Unicode), then by heading as stored, then an entry without a
// sub-heading before one with, then by sub-heading lower-cased.
bool index_entry_order(const IndexEntryKey& a, const IndexEntryKey& b);

// The checks of the print-risk report, in the report's order (a record of the report, kept
// here with the order of its findings).
enum class PrintRiskCheck : std::uint8_t {
  bleed,
  safe_margin,
  gutter_creep,
  image_dpi,
  ink_coverage,
  hairline,
  widow,
  orphan,
  // A placed picture whose file cannot be printed: its place would be blank without a word.
  unreadable_picture
};
SORVEL_JSON_ENUM(PrintRiskCheck);

// The check's name ("Bleed", "SafeMargin", ...), by which findings of one page are ordered.
std::string_view print_risk_check_name(PrintRiskCheck check);

struct PrintRiskKey {
  std::uint32_t page = 0;
  PrintRiskCheck kind = PrintRiskCheck::bleed;
};

// Ascending by page, then by the kind's name in text order.
bool print_risk_order(const PrintRiskKey& a, const PrintRiskKey& b);

// A font face that could serve a request.
struct FontCandidate {
  std::string family;
  std::string weight;
  std::string style;
  std::string path;
};

// The families a font request asks for, already normalized.
struct FontRequest {
  std::string family;
  std::string alternative_family;
};

// Lower case, letters and digits only (ASCII and other Unicode letters and numbers).
std::string normalize_font_family_name(std::string_view name);

// By match class (the requested family, the alternative, any other), then by normalized family,
// then regular, bold, italic, bold italic, then by the font file's path.
bool font_candidate_order(const FontRequest& request, const FontCandidate& a, const FontCandidate& b);

}  // namespace sorvel::domain
