// Field tables of the reading-room, context-pack, desk and source records.
#include "model/reading/reading.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Field order is also the array form: ["ab",2,"Storm",5,1,0,3] is fingerprint "ab", chapter 2
// "Storm", paragraph 5, one drop, no rereads, three notes. Moving a field here changes what such
// arrays mean. The two indexes name usize_ops in place of the ops of their member type; the counts
// keep theirs.
SORVEL_JSON_RECORD_TABLE(Anchor, "Anchor", j::RecordOptions{}, j::field<&Anchor::fingerprint>("fingerprint"),
                         j::field<&Anchor::chapter_index>("chapterIndex", j::required, {}, &j::usize_ops),
                         j::field<&Anchor::chapter_title>("chapterTitle"),
                         j::field<&Anchor::paragraph_index>("paragraphIndex", j::required, {}, &j::usize_ops),
                         j::field<&Anchor::dropped_here>("droppedHere"),
                         j::field<&Anchor::rereads>("rereads"), j::field<&Anchor::notes>("notes"));

// An unset branch is written as "branchId":null, so the key stays in the output.
SORVEL_JSON_RECORD_TABLE(ReadingSource, "ReadingSource", j::refuse_unknown_keys(),
                         j::field<&ReadingSource::book_id>("bookId"),
                         j::field<&ReadingSource::branch_id>("branchId", j::null_when_absent));

Result<Anchor> visit_anchor_object(const j::Value& object) { return j::read_object_form<Anchor>(object, "struct Anchor"); }

namespace {
constexpr j::TypeOps kAnchorOps = j::type_ops_v<Anchor>;
// The list ops point at kAnchorOps, the object that the named reader is attached to. List ops made
// straight from the vector type would not refer to it.
constexpr j::TypeOps kAnchorsOps = j::holder_ops<std::vector<Anchor>>(&kAnchorOps);
// Attached for parsed values only; object_or_positional sends an object to visit_anchor_object and
// reads an array by field order.
[[maybe_unused]] const bool kAnchorReaderNamed =
    j::read_through(kAnchorOps, j::value_readers_v<Anchor, &j::object_or_positional<Anchor, &visit_anchor_object>>);
}  // namespace

// The engine is called with kAnchorsOps by hand because a plain typed read would not name these
// ops. Items land in a local vector, so a failure returns the error alone and no half-read list;
// an empty array gives an empty vector.
Result<std::vector<Anchor>> read_anchors_argument(const j::Value& value) {
  std::vector<Anchor> anchors;
  if (auto r = j::engine::read_value(kAnchorsOps, &anchors, value, {}); !r) return std::move(r).take_error();
  return anchors;
}

Result<ReadingSource> visit_reading_source_object(const j::Value& object) {
  return j::read_object_form<ReadingSource>(object, "struct ReadingSource");
}
// Calls object_or_positional directly, so no ops need registering for a single source.
// ["b1","main"] reads as book "b1", branch "main".
Result<ReadingSource> read_reading_source_argument(const j::Value& value) {
  return j::object_or_positional<ReadingSource, &visit_reading_source_object>(value);
}

SORVEL_JSON_RECORD_TABLE(ReadingChapter, "ReadingChapter", j::RecordOptions{},
                         j::field<&ReadingChapter::source_id>("sourceId"),
                         j::field<&ReadingChapter::title>("title"),
                         j::field<&ReadingChapter::paragraphs>("paragraphs"));

// `source` follows the ReadingSource table, so an unknown key inside it is refused even though the
// edition itself skips unknown keys.
SORVEL_JSON_RECORD_TABLE(ReadingEdition, "ReadingEdition", j::RecordOptions{},
                         j::field<&ReadingEdition::source>("source"),
                         j::field<&ReadingEdition::title>("title"),
                         j::field<&ReadingEdition::author>("author"),
                         j::field<&ReadingEdition::chapters>("chapters"),
                         j::field<&ReadingEdition::word_count>("wordCount"));

// `nodeId` and `sectionIndex` are written as null when unset, so an anchor without a place still
// carries both keys.
SORVEL_JSON_RECORD_TABLE(AnchorPlacement, "AnchorPlacement", j::RecordOptions{},
                         j::field<&AnchorPlacement::node_id>("nodeId", j::null_when_absent),
                         j::field<&AnchorPlacement::section_index>("sectionIndex", j::null_when_absent),
                         j::field<&AnchorPlacement::chapter_title>("chapterTitle"),
                         j::field<&AnchorPlacement::dropped_here>("droppedHere"),
                         j::field<&AnchorPlacement::rereads>("rereads"),
                         j::field<&AnchorPlacement::notes>("notes"),
                         j::field<&AnchorPlacement::text_changed>("textChanged"),
                         j::field<&AnchorPlacement::ambiguous>("ambiguous"));

SORVEL_JSON_RECORD_TABLE(ContextPack, "ContextPack", j::RecordOptions{},
                         j::field<&ContextPack::names>("names"), j::field<&ContextPack::terms>("terms"));

// An empty pack gives {"names":[],"terms":[]}; the order of each list is kept as it is.
std::string write_context_pack(const ContextPack& pack) { return j::write_compact(pack); }

// `activePanel` may be missing when read and is left out when unset, unlike the null written for a
// branch or node id.
SORVEL_JSON_RECORD_TABLE(Panels, "Panels", j::RecordOptions{}, j::field<&Panels::left_open>("leftOpen"),
                         j::field<&Panels::right_open>("rightOpen"),
                         j::field<&Panels::left_width>("leftWidth"),
                         j::field<&Panels::right_width>("rightWidth"),
                         j::field<&Panels::active_panel>("activePanel", j::optional_defaulted));

Result<Panels> visit_panels_object(const j::Value& object) { return j::read_object_form<Panels>(object, "struct Panels"); }

// With only a title set, "Tides", the text is {"title":"Tides"}; with nothing set it is {}.
SORVEL_JSON_RECORD_TABLE(PdfSourceMetadata, "PdfSourceMetadata", j::RecordOptions{},
                         j::field<&PdfSourceMetadata::title>("title", j::optional_defaulted),
                         j::field<&PdfSourceMetadata::author>("author", j::optional_defaulted),
                         j::field<&PdfSourceMetadata::subject>("subject", j::optional_defaulted),
                         j::field<&PdfSourceMetadata::creation_date>("creationDate", j::optional_defaulted),
                         j::field<&PdfSourceMetadata::doi>("doi", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(CatalogueTrack, "Track", j::refuse_unknown_keys(),
                         j::field<&CatalogueTrack::id>("id"), j::field<&CatalogueTrack::filename>("filename"),
                         j::field<&CatalogueTrack::title>("title"),
                         j::field<&CatalogueTrack::genres>("genres"));

Result<CatalogueTrack> read_catalogue_track(j::TextPosition& at) { return j::read_text_at<CatalogueTrack>(at); }

namespace {
constexpr j::TypeOps kCatalogueTrackOps = j::type_ops_v<CatalogueTrack>;
// Same arrangement as the anchors: the list ops refer to the element ops that the named reader is
// attached to.
constexpr j::TypeOps kCatalogueTracksOps = j::holder_ops<std::vector<CatalogueTrack>>(&kCatalogueTrackOps);
// The slots are filled by position and only the fourth, the text reader, is set. Catalogue tracks
// are read straight from text, where anchors come from parsed values.
constexpr j::NamedReaders kCatalogueTrackReaders{nullptr, nullptr, nullptr,
                                                 &j::text_reader<CatalogueTrack, &read_catalogue_track>};
[[maybe_unused]] const bool kCatalogueTrackReaderNamed = j::read_through(kCatalogueTrackOps, kCatalogueTrackReaders);
}  // namespace

// `tracks` takes kCatalogueTracksOps, which leads each item through read_catalogue_track; the ops
// therefore have to be defined before this table.
SORVEL_JSON_RECORD_TABLE(TrackCatalogue, "TrackCatalogue", j::refuse_unknown_keys(),
                         j::field<&TrackCatalogue::version>("version"),
                         j::field<&TrackCatalogue::tracks>("tracks", j::required, {}, &kCatalogueTracksOps));

// The result owns its strings, so `text` need not outlive the call.
Result<TrackCatalogue> read_track_catalogue(std::string_view text) { return j::read_text<TrackCatalogue>(text); }

// write_compact gives a plain string, as in write_context_pack, so the returned Result holds a
// value.
Result<std::string> write_pdf_source_metadata_json(PdfSourceMetadata metadata) {
  return json::write_compact(metadata);
}

}  // namespace sorvel::model
