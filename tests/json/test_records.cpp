/*
 * Binds the structs, enums and tagged choices declared in the header to their JSON keys, words and
 * rules, so that tests can read and write them. A plain type needs a table only. Shade adds its
 * own name lookup, Versioned a check on the finished record, and HeadingLayout and Ordered bring
 * hand-written readers and writers. Those functions stand before the table or registration that
 * takes them, since each must be declared before its address is used.
 */
#include "tests/json/test_records.hpp"

#include <algorithm>

#include "json/field_identifiers.hpp"

namespace sorvel::testrec {
namespace j = sorvel::json;

// Words pair with enumerators by position, so reordering either side alone would change what a
// stored word means.
SORVEL_JSON_ENUM_WORDS(TextAlignment, "left", "center", "right", "justify");
SORVEL_JSON_ENUM_WORDS(BoxSetNumbering, "perBook", "continuous");
SORVEL_JSON_ENUM_WORDS(ListeningCueMode, "inline", "margin", "reference", "hidden");
// An enum without words: the info is built by hand with a null word list and a count of zero,
// which have to agree.
constexpr j::EnumInfo sorvel_json_enum_info_Nothing{"Nothing", nullptr, 0};
SORVEL_JSON_ENUM_WORDS(Shade, "light", "dark");
namespace {
// Turns a name into a variant number, trying two special names before the ordinary words. "pale"
// gives 0, the same number as the listed word "light", so it is a second spelling for reading.
// "dim" is refused with its own message, and any other name falls through to the table, where
// "dark" gives 1.
Result<std::size_t> shade_of_name(std::string_view name) {
  if (name == "pale") return std::size_t{0};
  if (name == "dim") return make_error("no shade is called dim");
  return j::variant_number_of_name(sorvel_json_enum_info_Shade, name);
}
// The initializer does the work: it registers the lookup for Shade while globals are being set up,
// and the bool only gives that call a place to run. Without it "pale" would be looked up among the
// listed words alone.
[[maybe_unused]] const bool kShadeNames = j::identify_variants_by(sorvel_json_enum_info_Shade, shade_of_name);
}  // namespace

SORVEL_JSON_RECORD_TABLE(
    TextRun, "TextRun", j::RecordOptions{}, j::field<&TextRun::style>("style", j::defaulted),
    j::field<&TextRun::bold>("bold", j::defaulted), j::field<&TextRun::text>("text"),
    j::field<&TextRun::italic>("italic"), j::field<&TextRun::underline>("underline"),
    j::field<&TextRun::strike>("strike"), j::field<&TextRun::code>("code"), j::field<&TextRun::sup>("sup"),
    j::field<&TextRun::sub>("sub"), j::field<&TextRun::font>("font"), j::field<&TextRun::color>("color"),
    j::field<&TextRun::link>("link"), j::field<&TextRun::note>("note"), j::field<&TextRun::lang>("lang"),
    j::field<&TextRun::anchor>("anchor"), j::field<&TextRun::size>("size", j::optional_defaulted),
    j::field<&TextRun::comment>("comment", j::optional_defaulted), j::field<&TextRun::spacing>("spacing"),
    j::field<&TextRun::scale>("scale"), j::field<&TextRun::baseline>("baseline"),
    j::field<&TextRun::weight>("weight"), j::field<&TextRun::align>("align"));

// Only runs is marked as defaulted, so a paragraph without that key still reads and keeps the
// member's default.
SORVEL_JSON_RECORD_TABLE(Paragraph, "Paragraph", j::RecordOptions{}, j::field<&Paragraph::id>("id"),
                         j::field<&Paragraph::runs>("runs", j::defaulted),
                         j::field<&Paragraph::alignment>("alignment"));
SORVEL_JSON_RECORD_TABLE(Heading, "Heading", j::RecordOptions{}, j::field<&Heading::id>("id"),
                         j::field<&Heading::level>("level"), j::field<&Heading::text>("text"));
SORVEL_JSON_EMPTY_RECORD_TABLE(SceneBreak, "SceneBreak", j::RecordOptions{});
// The position of a word is the number of the alternative it selects: "paragraph" is 0, "heading"
// 1 and "scene_break" 2. The list must therefore follow the order of the variant's alternatives.
SORVEL_JSON_TAGGED_TABLE(ContentNode, "ContentNode", "kind", "paragraph", "heading", "scene_break");

SORVEL_JSON_RECORD_TABLE(FrontMatterBlock, "FrontMatterBlock", j::RecordOptions{},
                         j::field<&FrontMatterBlock::id>("id"), j::field<&FrontMatterBlock::title>("title"));
SORVEL_JSON_RECORD_TABLE(Chapter, "Chapter", j::RecordOptions{}, j::field<&Chapter::id>("id"),
                         j::field<&Chapter::title>("title"), j::field<&Chapter::nodes>("nodes", j::defaulted),
                         j::field<&Chapter::chapterDesignId>("chapterDesignId"));
SORVEL_JSON_RECORD_TABLE(BackMatterBlock, "BackMatterBlock", j::RecordOptions{},
                         j::field<&BackMatterBlock::id>("id"), j::field<&BackMatterBlock::title>("title"));
SORVEL_JSON_RECORD_TABLE(Part, "Part", j::RecordOptions{}, j::field<&Part::id>("id"),
                         j::field<&Part::title>("title"),
                         j::field<&Part::displayName>("displayName", j::optional_defaulted));
SORVEL_JSON_RECORD_TABLE(Volume, "Volume", j::RecordOptions{}, j::field<&Volume::id>("id"),
                         j::field<&Volume::title>("title"), j::field<&Volume::sections>("sections"));
// The last two words are capitalised and the first three are not. Words are compared by case, so
// "Part" selects alternative 3 while "part" is refused as an unknown variant.
SORVEL_JSON_TAGGED_TABLE(Section, "Section", "kind", "front_matter", "chapter", "back_matter", "Part",
                         "Volume");

SORVEL_JSON_RECORD_TABLE(ChapterDesignOverrides, "ChapterDesignOverrides", j::RecordOptions{},
                         j::field<&ChapterDesignOverrides::style>("style", j::optional_defaulted),
                         j::field<&ChapterDesignOverrides::chapter>("chapter", j::optional_defaulted));
// The overrides are flattened: their style and chapter keys stand beside id and name in the same
// object, not in a nested one. A key added to either record must therefore not clash with the keys
// of the other.
SORVEL_JSON_RECORD_TABLE(ChapterDesign, "ChapterDesign", j::RecordOptions{},
                         j::field<&ChapterDesign::id>("id"), j::field<&ChapterDesign::name>("name"),
                         j::field<&ChapterDesign::overrides>("", j::flatten));

SORVEL_JSON_RECORD_TABLE(ReviewPoint, "ReviewPoint", j::RecordOptions{}, j::field<&ReviewPoint::x>("x"),
                         j::field<&ReviewPoint::y>("y"));
// No tag key and no words are given here, so the form of the value itself has to tell the
// alternatives apart.
SORVEL_JSON_UNTAGGED_TABLE(ReviewFactValue, "ReviewFactValue");

// An empty author list is not written, and the defaulted flag lets the record be read back without
// it. Dropping that flag alone would make the writer's own output unreadable.
SORVEL_JSON_RECORD_TABLE(BookMetadata, "BookMetadata", j::RecordOptions{},
                         j::field<&BookMetadata::title>("title"),
                         j::field<&BookMetadata::authors>("authors", j::defaulted, j::omit_empty));
SORVEL_JSON_RECORD_TABLE(ProTypeRule, "ProTypeRule", j::RecordOptions{},
                         j::field<&ProTypeRule::size>("size"));
SORVEL_JSON_RECORD_TABLE(TerminologySettings, "TerminologySettings", j::RecordOptions{},
                         j::field<&TerminologySettings::chapterWord>("chapterWord"));

// Each list marked omit_empty is also marked defaulted, and the two must stay paired for a book to
// survive being written and read again. Keys such as id, metadata and sections carry neither flag,
// so they get no such leniency.
SORVEL_JSON_RECORD_TABLE(
    Book, "Book", j::RecordOptions{},
    j::field<&Book::outlineLayoutId>("outlineLayoutId", j::optional_defaulted),
    j::field<&Book::proStyles>("proStyles", j::defaulted, j::omit_empty),
    j::field<&Book::writingCompanion>("writingCompanion", j::optional_defaulted),
    j::field<&Book::chapterDesigns>("chapterDesigns", j::defaulted, j::omit_empty),
    j::field<&Book::chapterDesignPovs>("chapterDesignPovs", j::defaulted, j::omit_empty),
    j::field<&Book::blockIdentities>("blockIdentities", j::defaulted, j::omit_empty),
    j::field<&Book::id>("id"), j::field<&Book::metadata>("metadata"),
    j::field<&Book::goals>("goals", j::defaulted, j::omit_empty),
    j::field<&Book::hyphenationExceptions>("hyphenationExceptions", j::defaulted, j::omit_empty),
    j::field<&Book::sections>("sections"), j::field<&Book::activeStyleProfileId>("activeStyleProfileId"),
    j::field<&Book::styleProfiles>("styleProfiles"), j::field<&Book::exportSettings>("exportSettings"),
    j::field<&Book::assets>("assets"), j::field<&Book::terminology>("terminology", j::optional_defaulted),
    j::field<&Book::boxSetBooks>("boxSetBooks", j::optional_defaulted),
    j::field<&Book::alsoBy>("alsoBy", j::optional_defaulted),
    j::field<&Book::tocSettings>("tocSettings", j::optional_defaulted),
    j::field<&Book::restartChapterNumbersEachPart>("restartChapterNumbersEachPart", j::optional_defaulted),
    j::field<&Book::boxSetNumbering>("boxSetNumbering", j::optional_defaulted),
    j::field<&Book::createdAt>("createdAt"), j::field<&Book::updatedAt>("updatedAt"));

// Here kind is an ordinary field of the record; unlike the tag of ContentNode or Section it does
// not choose which type is read.
SORVEL_JSON_RECORD_TABLE(WorldEntity, "WorldEntity", j::RecordOptions{}, j::field<&WorldEntity::id>("id"),
                         j::field<&WorldEntity::kind>("kind"), j::field<&WorldEntity::name>("name"),
                         j::field<&WorldEntity::aliases>("aliases", j::defaulted),
                         j::field<&WorldEntity::tags>("tags", j::defaulted),
                         j::field<&WorldEntity::factPositions>("factPositions", j::defaulted),
                         j::field<&WorldEntity::pinned>("pinned", j::defaulted),
                         j::field<&WorldEntity::bornDay>("bornDay", j::optional_defaulted));

// A key that is not in this table fails the whole read, so a new key in the data needs its field
// here first.
SORVEL_JSON_RECORD_TABLE(WikiPageBlock, "WikiPageBlock", j::refuse_unknown_keys(),
                         j::field<&WikiPageBlock::id>("id"), j::field<&WikiPageBlock::kind>("kind"),
                         j::field<&WikiPageBlock::title>("title"),
                         j::field<&WikiPageBlock::sourceId>("sourceId"),
                         j::field<&WikiPageBlock::text>("text"),
                         j::field<&WikiPageBlock::entryIds>("entryIds", j::defaulted),
                         j::field<&WikiPageBlock::firstVisibleIn>("firstVisibleIn"));
SORVEL_JSON_RECORD_TABLE(EntryDeleteRequest, "EntryDeleteRequest", j::refuse_unknown_keys(),
                         j::field<&EntryDeleteRequest::entryId>("entryId"));
// With no fields and unknown keys refused, an empty object is accepted but one with a single key,
// such as {"a":1}, is not.
SORVEL_JSON_EMPTY_RECORD_TABLE(Empty, "Empty", j::refuse_unknown_keys());

// For count the type operations are passed by hand, with an empty write rule before them, while
// the other fields leave the choice to j::field. If the type of the member changes, the type named
// here has to change with it.
SORVEL_JSON_RECORD_TABLE(
    Numbers, "Numbers", j::RecordOptions{}, j::field<&Numbers::u32>("u32", j::defaulted),
    j::field<&Numbers::u8>("u8", j::defaulted), j::field<&Numbers::i64>("i64", j::defaulted),
    j::field<&Numbers::f32>("f32", j::defaulted), j::field<&Numbers::f64>("f64", j::defaulted),
    j::field<&Numbers::count>("count", j::optional, {}, &j::type_ops_v<std::optional<std::uint64_t>>));
// The fields required and optional are passed with the same arguments, so any difference in how
// they read comes from their member types alone, as with title and subtitle in Note.
SORVEL_JSON_RECORD_TABLE(Floats, "Floats", j::RecordOptions{}, j::field<&Floats::required>("required"),
                         j::field<&Floats::defaulted>("defaulted", j::defaulted),
                         j::field<&Floats::optional>("optional"));

SORVEL_JSON_RECORD_TABLE(ListeningCuePresentation, "ListeningCuePresentation", j::RecordOptions{},
                         j::field<&ListeningCuePresentation::mode>("mode", j::defaulted));

// A value that is left out reads back as the member's default, so each omission rule must name
// that same default. A columns of 2 is written, while 1 is dropped; changing the default without
// the rule would turn a dropped 1 into something else on the next read.
SORVEL_JSON_RECORD_TABLE(Typography, "Typography", j::RecordOptions{},
                         j::field<&Typography::bodyAlignment>("bodyAlignment", j::null_when_absent),
                         j::field<&Typography::hyphenate>("hyphenate", j::defaulted, j::omit_false),
                         j::field<&Typography::columns>("columns", j::defaulted, j::omit_when_equal(1)),
                         j::field<&Typography::cue>("cue", j::defaulted,
                                                    j::omit_when_word(ListeningCueMode::Reference)),
                         j::field<&Typography::scale>("scale"),
                         j::field<&Typography::note>("note", j::defaulted, j::omit_empty));

SORVEL_JSON_RECORD_TABLE(Points, "Points", j::RecordOptions{}, j::field<&Points::point>("point"),
                         j::field<&Points::layout>("layout", j::defaulted));

// Starts from the default options and sets one flag. Being constexpr, it can still be used where a
// table is built at compile time.
constexpr j::RecordOptions variant_options() {
  j::RecordOptions o;
  o.variant = true;
  return o;
}
SORVEL_JSON_RECORD_TABLE(Polygon, "Geometry::Polygon", variant_options(),
                         j::field<&Polygon::points>("points"));
SORVEL_JSON_RECORD_TABLE(Line, "Geometry::Line", variant_options(), j::field<&Line::points>("points"));
SORVEL_JSON_RECORD_TABLE(PointShape, "Geometry::Point", variant_options(),
                         j::field<&PointShape::point>("point"));
// The tag key is "type" here, not "kind" as in the choices above. "polygon", "line" and "point"
// select alternatives 0, 1 and 2.
SORVEL_JSON_TAGGED_TABLE(Geometry, "Geometry", "type", "polygon", "line", "point");

namespace {
// Runs once the fields have been read, so a record that lacks a required field fails before it
// gets here. A record without a version passes, as do versions 1 to 37; 0 and 38 are refused. The
// optional is tested first because reading through an empty one is undefined.
Result<void> check_versioned(Versioned& v) {
  if (v.schemaVersion && (*v.schemaVersion == 0 || *v.schemaVersion > 37)) {
    return make_error(
        "Unsupported World schema version. Open this file with a compatible newer Sorvel; the original has "
        "not "
        "been changed.");
  }
  return {};
}
// The check is given as a template argument, which fixes the function at compile time and keeps
// these options constexpr.
constexpr j::RecordOptions versioned_options() {
  j::RecordOptions o;
  o.check = j::check<&check_versioned>();
  return o;
}
}  // namespace
SORVEL_JSON_RECORD_TABLE(Versioned, "Versioned", versioned_options(),
                         j::field<&Versioned::schemaVersion>("schemaVersion", j::optional_defaulted),
                         j::field<&Versioned::id>("id"));

SORVEL_JSON_RECORD_TABLE(Sample, "Sample", j::RecordOptions{}, j::field<&Sample::title>("title"),
                         j::field<&Sample::tags>("tags", j::defaulted),
                         j::field<&Sample::m>("m", j::defaulted));

namespace {
// Only a value that is not an object fails. Within an object the height is read leniently, so a
// bad one never refuses the style that holds it.
Result<void> read_layout(const json::Value& in, HeadingLayout& out) {
  if (!in.is_object()) return make_error("chapterHeadingLayout must be an object");
  const json::Value& h = in["heightEm"];
  // A number is held between 2 and 48, and anything else becomes 16: 1 gives 2, 20 stays 20, 60
  // gives 48 and "tall" gives 16.
  out.heightEm = h.is_number() ? std::clamp(static_cast<float>(h.as_double()), 2.0f, 48.0f) : 16.0f;
  return {};
}
// The height is written every time, so a fallback or clamped value becomes explicit: an input of
// 60 goes out as 48. Reading rounds to float and widening does not undo that, so 2.1 goes out as a
// number near 2.0999999.
json::Value layout_value(const HeadingLayout& in) {
  json::Object o;
  o.insert_or_assign("heightEm", json::Value(static_cast<double>(in.heightEm)));
  return json::Value(std::move(o));
}
}  // namespace
SORVEL_JSON_CUSTOM_TABLE(HeadingLayout, "chapter heading layout", read_layout, layout_value);
namespace {
// Fields of the wrong kind are replaced, not refused: a zeta that is no string becomes empty, and
// an alpha of -1 or "3" becomes 0, since only an unsigned integer is taken.
Result<void> read_ordered(const json::Value& in, Ordered& out) {
  if (!in.is_object()) return make_error("ordered must be an object");
  const json::Value& z = in["zeta"];
  out.zeta = z.is_string() ? z.as_string() : "";
  const json::Value& a = in["alpha"];
  out.alpha = a.kind() == json::Kind::UInt ? static_cast<std::uint32_t>(a.as_uint()) : 0;
  return {};
}
// Inserting zeta first does not settle the output order, because a value writes its keys sorted
// and alpha comes out first. The field list below is what keeps zeta in front.
json::Value ordered_value(const Ordered& in) {
  json::Object o;
  o.insert_or_assign("zeta", json::Value(in.zeta));
  o.insert_or_assign("alpha", json::Value(static_cast<std::uint64_t>(in.alpha)));
  return json::Value(std::move(o));
}
// Describes the same two keys as an ordinary record, in the order wanted for writing:
// {"zeta":"z","alpha":1}. The keys must match those in read_ordered and ordered_value, or the two
// ways of writing would disagree.
constexpr j::Field kOrderedFields[] = {j::field<&Ordered::zeta>("zeta"), j::field<&Ordered::alpha>("alpha")};
// The 2 is the length of the field list and has to grow with it.
constexpr j::RecordInfo kOrderedRecord{"Ordered", kOrderedFields, 2, {}};
// Keeps a pointer to the record description, which works in a constant because both live at
// namespace scope for the whole program.
constexpr j::TypeOps kOrderedOps = j::record_ops(&kOrderedRecord);
}  // namespace
// Reading goes through the custom function, while direct writing follows the record operations
// given last.
SORVEL_JSON_CUSTOM_TABLE_WRITTEN_AS(Ordered, "Ordered", read_ordered, ordered_value, &kOrderedOps);
SORVEL_JSON_RECORD_TABLE(OrderedHolder, "OrderedHolder", j::RecordOptions{},
                         j::field<&OrderedHolder::items>("items"));
SORVEL_JSON_RECORD_TABLE(StyleLike, "StyleLike", j::RecordOptions{}, j::field<&StyleLike::id>("id"),
                         j::field<&StyleLike::chapterHeadingLayout>("chapterHeadingLayout"));

// The 2 covers the leading fields id and count and leaves note out. Field order matters here: a
// field inserted before count would push count out of the covered part.
SORVEL_JSON_RECORD_TABLE(ShortArray, "ShortArray", j::RecordOptions{.positional_fields = 2},
                         j::field<&ShortArray::id>("id"), j::field<&ShortArray::count>("count", j::defaulted),
                         j::field<&ShortArray::note>("note", j::optional_defaulted, j::omit_absent));

// The wrapper changes the reading of note alone; id keeps the ordinary rules, so a missing or
// unsuitable id still follows them.
SORVEL_JSON_RECORD_TABLE(TolerantNote, "TolerantNote", j::RecordOptions{}, j::field<&TolerantNote::id>("id"),
                         j::read_tolerantly(j::field<&TolerantNote::note>("note")));

}  // namespace sorvel::testrec
