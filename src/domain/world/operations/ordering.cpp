// The ordering and lookup rules of World operations and exports.
#include "src/domain/world/operations/ordering.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <tuple>

#include "src/domain/world/operations/path_orderings.hpp"

namespace sorvel::domain {

namespace {

// IEEE 754 totalOrder as a signed key: negative values reversed below the positive ones, -0
// below +0, NaNs at both ends by their sign.
std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  // For a negative value the XOR flips each bit but the sign, which reverses the order of
  // magnitudes. -0.0 has only its sign bit set, the smallest int64, and becomes -1, just below the
  // 0 of +0.0.
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

bool total_less(double a, double b) { return total_order_key(a) < total_order_key(b); }

double area(const GroupBox& box) { return box.width * box.height; }

// A path's key: the text before its last "/" and the last part read as an index.
std::string lower_case(std::string_view text) {
  std::string out;
  // The root locale keeps the result the same on every machine; under a Turkish default locale "I"
  // would become a dotless i.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

bool matches(const std::string& owner, const std::string& path, std::string_view want_owner,
             std::string_view want_path) {
  return owner == want_owner && path == want_path;
}

// Compares exact text, so both the request's families and `normalized` must already have gone
// through normalize_font_family_name. The requested family is tested first and wins when the
// alternative is the same.
int match_class(const FontRequest& request, const std::string& normalized) {
  if (normalized == request.family) return 0;
  if (normalized == request.alternative_family) return 1;
  return 2;
}

// Bold adds 1 and italic adds 2, so regular, bold, italic and bold italic give 0, 1, 2 and 3. Any
// other weight or style text adds nothing.
int style_code(const FontCandidate& c) {
  return (c.weight == "bold" ? 1 : 0) + (c.style == "italic" ? 2 : 0);
}

}  // namespace

bool route_queue_order(const RouteStep& a, const RouteStep& b) {
  // Comparing keys rather than the doubles keeps this a consistent order even for NaN, which plain
  // comparison would leave unordered against every number.
  if (total_order_key(a.f) != total_order_key(b.f)) return total_less(a.f, b.f);
  // The arguments are swapped for a descending order: with equal f, a step with g = 7 leaves
  // before one with g = 3.
  if (total_order_key(a.g) != total_order_key(b.g)) return total_less(b.g, a.g);
  return a.sequence < b.sequence;
}

bool larger_group_first(const std::map<std::string, GroupBox>& boxes, const std::string& a,
                        const std::string& b) {
  const auto box_a = boxes.find(a);
  const auto box_b = boxes.find(b);
  // A group with a box comes before one without. Two groups without boxes are equal, so a stable
  // sort leaves them as they were.
  if (box_a == boxes.end() || box_b == boxes.end()) return box_a != boxes.end() && box_b == boxes.end();
  return total_less(area(box_b->second), area(box_a->second));
}

// The stamps compare as text, so the order follows time only while they share one format and time
// zone. The id settles equal stamps.
bool entry_change_history_order(const EntryChangeHistoryRecord& a, const EntryChangeHistoryRecord& b) {
  return std::tie(a.prepared_at, a.id) < std::tie(b.prepared_at, b.id);
}

std::optional<std::size_t> next_matching_entry(const std::vector<OwningManuscript>& manuscripts,
                                               std::string_view owner, std::string_view path,
                                               std::size_t from) {
  // A `from` at or past the end skips the loop and gives none, so a walk can go on after a match
  // in the last place.
  for (std::size_t i = from; i < manuscripts.size(); ++i) {
    if (matches(manuscripts[i].owner, manuscripts[i].path, owner, path)) return i;
  }
  return std::nullopt;
}

bool has_owning_manuscript(const std::vector<OwningManuscript>& manuscripts, std::string_view owner,
                           std::string_view path) {
  return next_matching_entry(manuscripts, owner, path).has_value();
}

// The result points into `files`, so it holds only while that vector is neither changed nor
// destroyed. With duplicates the first one is returned.
const SourceRevision* find_owner_file(const std::vector<SourceRevision>& files, std::string_view owner,
                                      std::string_view path) {
  for (const SourceRevision& file : files) {
    if (matches(file.owner, file.path, owner, path)) return &file;
  }
  return nullptr;
}

bool has_world_entry(const std::vector<std::string>& names) {
  return std::find(names.begin(), names.end(), "world") != names.end();
}

bool batch_ids_referenced(const std::vector<OwningManuscript>& manuscripts,
                          const std::set<std::string>& ids) {
  for (const OwningManuscript& m : manuscripts) {
    for (const std::string& link : m.entry_links) {
      if (ids.count(link)) return true;
    }
  }
  return false;
}

bool has_overlong_floor_name(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::size_t scalars = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), one per character: 512
    // two-byte letters take 1024 bytes and still pass.
    for (unsigned char c : name) scalars += (c & 0xC0) != 0x80;
    if (scalars > 512) return true;
  }
  return false;
}

bool index_entry_order(const IndexEntryKey& a, const IndexEntryKey& b) {
  const std::string la = lower_case(a.heading);
  const std::string lb = lower_case(b.heading);
  if (la != lb) return la < lb;
  // Spellings that differ only in case, such as "Elf" and "elf", are separated here, so the
  // entries of one spelling stay together before sub-headings are compared.
  if (a.heading != b.heading) return a.heading < b.heading;
  if (a.subheading.has_value() != b.subheading.has_value()) return !a.subheading.has_value();
  // Both entries have a sub-heading here or neither does, so testing `a` also covers the access to
  // `b`. Sub-headings that differ only in case are equal.
  return a.subheading && lower_case(*a.subheading) < lower_case(*b.subheading);
}

SORVEL_JSON_ENUM_WORDS(PrintRiskCheck, "bleed", "safe-margin", "gutter-creep", "image-dpi", "ink-coverage",
                       "hairline", "widow", "orphan", "unreadable-picture");

std::string_view print_risk_check_name(PrintRiskCheck check) {
  switch (check) {
    case PrintRiskCheck::bleed:
      return "Bleed";
    case PrintRiskCheck::safe_margin:
      return "SafeMargin";
    case PrintRiskCheck::gutter_creep:
      return "GutterCreep";
    case PrintRiskCheck::image_dpi:
      return "ImageDpi";
    case PrintRiskCheck::ink_coverage:
      return "InkCoverage";
    case PrintRiskCheck::hairline:
      return "Hairline";
    case PrintRiskCheck::widow:
      return "Widow";
    case PrintRiskCheck::orphan:
      return "Orphan";
    case PrintRiskCheck::unreadable_picture:
      return "UnreadablePicture";
  }
  // A value that is none of the enumerators gets an empty name, which sorts before the others.
  return "";
}

bool print_risk_order(const PrintRiskKey& a, const PrintRiskKey& b) {
  if (a.page != b.page) return a.page < b.page;
  // The name decides, not the enumerator's value: GutterCreep comes before SafeMargin although it
  // is declared after it. Changing a name therefore moves its findings.
  return print_risk_check_name(a.kind) < print_risk_check_name(b.kind);
}

std::string normalize_font_family_name(std::string_view name) {
  std::string out;
  const std::string lowered = lower_case(name);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(lowered.data());
  const auto length = static_cast<std::int32_t>(lowered.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // U8_NEXT moves `i` past the character it reads, which is why the loop has no step of its own;
    // it gives a negative `c` for malformed bytes.
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && (u_isalpha(c) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0)) {
      // Copies the character's own bytes, so nothing is encoded again: "Noto Sans-CJK 2" becomes
      // "notosanscjk2".
      out.append(lowered, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
  }
  return out;
}

bool font_candidate_order(const FontRequest& request, const FontCandidate& a, const FontCandidate& b) {
  const std::string na = normalize_font_family_name(a.family);
  const std::string nb = normalize_font_family_name(b.family);
  const int ca = match_class(request, na);
  const int cb = match_class(request, nb);
  const int sa = style_code(a);
  const int sb = style_code(b);
  // Family names are compared normalized, so "Open Sans" in bold and "open-sans" in regular tie on
  // class and family, and the style code puts the regular face first.
  return std::tie(ca, na, sa, a.path) < std::tie(cb, nb, sb, b.path);
}

}  // namespace sorvel::domain
