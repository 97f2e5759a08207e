// Field tables of the series overview rows.
#include "model/series/member_rows.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// `name` is the one key a trim may lack; a size without it still reads, and is written with just
// its two measures.
SORVEL_JSON_RECORD_TABLE(MatchTrim, "MatchTrim", j::RecordOptions{},
                         j::field<&MatchTrim::width_in>("widthIn"),
                         j::field<&MatchTrim::height_in>("heightIn"),
                         j::field<&MatchTrim::name>("name", j::optional, j::omit_absent));

SORVEL_JSON_RECORD_TABLE(MatchMargins, "MatchMargins", j::RecordOptions{},
                         j::field<&MatchMargins::top_in>("topIn"),
                         j::field<&MatchMargins::bottom_in>("bottomIn"),
                         j::field<&MatchMargins::inside_in>("insideIn"),
                         j::field<&MatchMargins::outside_in>("outsideIn"));

SORVEL_JSON_RECORD_TABLE(MatchBleed, "MatchBleed", j::RecordOptions{},
                         j::field<&MatchBleed::enabled>("enabled"), j::field<&MatchBleed::size_mm>("sizeMm"));

// The last character tells whether an entry came before: `{` grows to `{"margins":{...}`, while
// `{"author":"A"` gains `,"margins":{...}`. The text must already hold its opening brace, because
// `back()` on an empty string is undefined, and the closing brace is left to the caller.
void write_margins_field(std::string& object, const MatchMargins& margins) {
  if (object.back() != '{') object += ',';
  object += R"("margins":)";
  object += j::write_compact(margins);
}
// Takes a bleed that is present, so the optional must be unwrapped, and an absent one skipped,
// before this is called.
void write_bleed_field(std::string& object, const MatchBleed& bleed) {
  if (object.back() != '{') object += ',';
  object += R"("bleed":)";
  object += j::write_compact(bleed);
}

namespace {
// Margins and bleed read and written as their records, but their compact entries go through
// the two field writers above.
template <class T, void (*WriteField)(std::string&, const T&)>
constexpr j::CustomInfo entry_written_info(std::string_view name) {
  // `WriteField` is a template argument, so the lambdas capture nothing and the info can be built
  // as a constant. The casts from `void*` check nothing: an info built for T may only be attached
  // to a field of type T.
  j::CustomInfo info{name,
                     [](const j::Value& in, void* out) -> Result<void> {
                       auto read = j::read_value<T>(in);
                       // Returning here, before the assignment, leaves the target's old value in
                       // place when the read fails.
                       if (!read) return std::move(read).take_error();
                       *static_cast<T*>(out) = std::move(read).value();
                       return {};
                     },
                     [](const void* in) { return j::to_value(*static_cast<const T*>(in)); },
                     &j::type_ops_v<T>};
  info.text_reads_as = &j::type_ops_v<T>;
  // This hook receives the object text built so far and adds key and value together. The key is
  // therefore spelled inside `WriteField` as well as in the `MatchValues` table, and the two must
  // be changed together.
  info.write_entry = [](std::string& object, const void* in) {
    WriteField(object, *static_cast<const T*>(in));
  };
  return info;
}
constexpr j::CustomInfo kMarginsInfo =
    entry_written_info<MatchMargins, write_margins_field>("struct MatchMargins");
constexpr j::CustomInfo kBleedInfo = entry_written_info<MatchBleed, write_bleed_field>("struct MatchBleed");
// The operations keep the address of the info, so each info has to be a namespace-scope constant
// that lasts as long as the program.
constexpr j::TypeOps kMarginsOps = j::custom_ops(&kMarginsInfo);
constexpr j::TypeOps kBleedOps = j::custom_ops(&kBleedInfo);
// `bleed` is an optional member, so its operations are wrapped once more for `std::optional`;
// `margins` is a plain member and uses `kMarginsOps` directly.
constexpr j::TypeOps kOptionalBleedOps = j::holder_ops<std::optional<MatchBleed>>(&kBleedOps);
}  // namespace

// The last argument of `margins` and `bleed` is what brings in the field writers; without it both
// would use the default operations of their types. A book with no publisher, binding or bleed is
// written with `author`, `language`, `keywords`, `trim` and `margins` only.
SORVEL_JSON_RECORD_TABLE(MatchValues, "MatchValues", j::RecordOptions{},
                         j::field<&MatchValues::author>("author"),
                         j::field<&MatchValues::publisher>("publisher", j::optional, j::omit_absent),
                         j::field<&MatchValues::language>("language"),
                         j::field<&MatchValues::keywords>("keywords"), j::field<&MatchValues::trim>("trim"),
                         j::field<&MatchValues::binding>("binding", j::optional, j::omit_absent),
                         j::field<&MatchValues::margins>("margins", j::required, {}, &kMarginsOps),
                         j::field<&MatchValues::bleed>("bleed", j::optional, j::omit_absent,
                                                       &kOptionalBleedOps));

// Everything but the path and the position may be missing, so a book that could not be read still
// gets a row, such as `{"projectPath":"a","position":2,"error":"x"}`.
SORVEL_JSON_RECORD_TABLE(SeriesSummaryRow, "SeriesSummaryRow", j::RecordOptions{},
                         j::field<&SeriesSummaryRow::project_path>("projectPath"),
                         j::field<&SeriesSummaryRow::position>("position"),
                         j::field<&SeriesSummaryRow::title>("title", j::optional, j::omit_absent),
                         j::field<&SeriesSummaryRow::author_name>("authorName", j::optional, j::omit_absent),
                         j::field<&SeriesSummaryRow::word_count>("wordCount", j::optional, j::omit_absent),
                         j::field<&SeriesSummaryRow::updated_at>("updatedAt", j::optional, j::omit_absent),
                         j::field<&SeriesSummaryRow::last_export_at>("lastExportAt", j::optional,
                                                                     j::omit_absent),
                         j::field<&SeriesSummaryRow::error>("error", j::optional, j::omit_absent));

// `values` is present or absent as a whole; when it is present, the `MatchValues` table decides
// which of its keys may be missing.
SORVEL_JSON_RECORD_TABLE(SeriesMatchRow, "SeriesMatchRow", j::RecordOptions{},
                         j::field<&SeriesMatchRow::project_path>("projectPath"),
                         j::field<&SeriesMatchRow::position>("position"),
                         j::field<&SeriesMatchRow::title>("title", j::optional, j::omit_absent),
                         j::field<&SeriesMatchRow::values>("values", j::optional, j::omit_absent),
                         j::field<&SeriesMatchRow::error>("error", j::optional, j::omit_absent));

}  // namespace sorvel::model
