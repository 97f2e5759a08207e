// The field table of the World document and its readers and writers.
#include "model/world/world_document.hpp"

#include "json/error_texts.hpp"
#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/world/building/world_building.hpp"
#include "model/world/building/writing_links.hpp"
#include "model/world/knowledge/assistance_decisions.hpp"
#include "model/world/knowledge/knowledge_checks.hpp"
#include "model/world/knowledge/knowledge_readers.hpp"
#include "model/world/maps/map_story.hpp"
#include "model/world/property_templates.hpp"
#include "model/world/records/named_reader_ops.hpp"
#include "model/world/records/parsed_value_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

Result<void> check_world_schema_version(const std::optional<std::uint32_t>& version) {
  if (version && (*version < 1 || *version > WORLD_SCHEMA_VERSION))
    return make_error(std::string(kUnsupportedWorldSchemaVersion));
  return {};
}

namespace {

// A key read by its own readers, one for each road: JSON text where the reader stands, a parsed
// value handed over, borrowed, and borrowed with the skipped keys reported. Each reads the whole
// value of the key (null included) and runs the key's rule; it is written as `T`.
template <class T, Result<T> (*Text)(j::TextCursor&), Result<T> (*Take)(j::Value&&),
          Result<T> (*Read)(const j::Value&), Result<T> (*Tracked)(const j::Value&, j::UnknownKeySink&)>
constexpr j::CustomInfo key_reader_info(std::string_view name) {
  return named_reader_info<T, Read, Tracked, Take, Text>(name);
}
// An optional part read so is left out of the written record when absent.
template <class T>
constexpr bool absent(const std::optional<T>& part) {
  return !part.has_value();
}
template <class T>
constexpr j::Omit kOmitAbsent = j::omit_if<std::optional<T>, &absent<T>>();

// Each part's own rule runs as soon as the part is read, before the document's next key, so the
// first failure in the order of the input is the one reported.
constexpr j::TypeOps kSchemaVersionOps =
    j::checked_ops<std::optional<std::uint32_t>, &check_world_schema_version>();
constexpr j::CustomInfo kThemeInfo =
    key_reader_info<std::optional<WorldTheme>, &read_world_theme, &read_world_theme, &read_world_theme,
                    &read_world_theme>("struct WorldTheme");
constexpr j::TypeOps kThemeOps = j::custom_ops(&kThemeInfo);
constexpr j::CustomInfo kKnowledgeInfo =
    key_reader_info<std::optional<WorldKnowledge>, &read_world_knowledge_a, &read_world_knowledge_c,
                    &read_world_knowledge_d, &read_world_knowledge_e>("struct WorldKnowledge");
constexpr j::TypeOps kKnowledgeOps = j::custom_ops(&kKnowledgeInfo);
constexpr j::CustomInfo kAssistanceInfo =
    key_reader_info<std::vector<WorldAssistanceDecision>, &read_assistance_decisions,
                    &read_assistance_decisions, &read_assistance_decisions, &read_assistance_decisions>(
        "a sequence");
constexpr j::TypeOps kAssistanceOps = j::custom_ops(&kAssistanceInfo);
constexpr j::CustomInfo kWritingLinksInfo =
    key_reader_info<std::vector<WorldLinkPreferences>, &read_writing_links_a, &read_writing_links_c,
                    &read_writing_links_d, &read_writing_links_e>("a sequence");
constexpr j::TypeOps kWritingLinksOps = j::custom_ops(&kWritingLinksInfo);
// The templates are read and checked by their own readers: the borrowed one, the one that
// reports skipped keys and the one a handed-over value goes to.
using Templates = std::vector<WorldPropertyTemplate>;
Result<void> store_templates(Result<Templates> read, void* out) {
  if (!read) return std::move(read).take_error();
  *static_cast<Templates*>(out) = std::move(read).value();
  return {};
}
Result<void> read_templates_field(const j::Value& in, void* out) {
  return store_templates(read_property_templates_d(in), out);
}
Result<void> read_templates_field_reporting(const j::Value& in, void* out, j::UnknownKeySink& sink) {
  return store_templates(read_property_templates_e(in, sink), out);
}
Result<void> take_templates_field(j::Value& in, void* out) {
  return store_templates(read_property_templates_c(std::move(in)), out);
}
j::Value templates_value(const void* in) { return j::to_value(*static_cast<const Templates*>(in)); }
constexpr j::TypeOps kTemplatesTextOps = j::checked_ops<Templates, &check_property_templates>();
constexpr j::CustomInfo kTemplatesInfo = [] {
  j::CustomInfo info{"a sequence",       &read_templates_field,           &templates_value,
                     &kTemplatesTextOps, &read_templates_field_reporting, &kTemplatesTextOps};
  info.take = &take_templates_field;
  info.read_text = [](j::TextCursor& in, void* out) {
    return store_templates(read_property_templates_a(in), out);
  };
  return info;
}();
constexpr j::TypeOps kTemplatesOps = j::custom_ops(&kTemplatesInfo);
constexpr j::CustomInfo kBoardsInfo =
    key_reader_info<std::vector<WorldBoard>, &read_world_boards, &read_world_boards, &read_world_boards,
                    &read_world_boards>("a sequence");
constexpr j::TypeOps kBoardsOps = j::custom_ops(&kBoardsInfo);
constexpr j::CustomInfo kWikiInfo =
    key_reader_info<std::vector<WikiPageLayout>, &read_wiki_layouts_a, &read_wiki_layouts_c,
                    &read_wiki_layouts_d, &read_wiki_layouts_e>("a sequence");
constexpr j::TypeOps kWikiOps = j::custom_ops(&kWikiInfo);
constexpr j::CustomInfo kBibleInfo =
    key_reader_info<std::optional<SeriesBible>, &read_series_bible_a, &read_series_bible_c,
                    &read_series_bible_d, &read_series_bible_e>("struct SeriesBible");
constexpr j::TypeOps kBibleOps = j::custom_ops(&kBibleInfo);
// A position is read as the points of maps are: more than two numbers expect fewer elements.
constexpr j::TypeOps kLayoutOps = j::holder_ops<std::map<std::string, WorldLayoutPosition>>(&kMapPairOps);

// An atlas map in `world.json` text is read by its own reader, at the text reader's place.
// An atlas map, a drawn map, the calendar and the events, from a parsed value, are read by their
// own readers.
constexpr auto& kMapReaders =
    j::value_and_text_readers_v<WorldMap, &deserialize_world_map_value, &read_world_map_text>;
constexpr j::TypeOps kMapOps = j::type_ops_v<WorldMap>;
constexpr j::TypeOps kMapsOps = j::holder_ops<std::vector<WorldMap>>(&kMapOps);
constexpr j::TypeOps kDrawnMapOps = j::type_ops_v<StampDocument>;
// A drawn map handed over gives its parts (its studio map's) to the drawn map's table.
Result<StampDocument> take_stamp_document(j::Value&& value) {
  return j::take_value<StampDocument>(std::move(value));
}
constexpr j::NamedReaders kDrawnMapReaders{
    &j::owned_reader<StampDocument, &take_stamp_document>,
    &j::borrowed_reader<StampDocument, &deserialize_stamp_document_value>, nullptr, nullptr};
constexpr j::TypeOps kDrawnMapsOps = j::holder_ops<std::vector<StampDocument>>(&kDrawnMapOps);
constexpr j::TypeOps kCalendarOps = j::type_ops_v<WorldCalendar>;
constexpr j::TypeOps kOptionalCalendarOps = j::holder_ops<std::optional<WorldCalendar>>(&kCalendarOps);
constexpr j::TypeOps kEventOps = j::type_ops_v<WorldEvent>;
constexpr j::TypeOps kEventsOps = j::holder_ops<std::vector<WorldEvent>>(&kEventOps);
[[maybe_unused]] const bool kMapReadersNamed[] = {
    j::read_through(kEventOps, j::value_readers_v<WorldEvent, &deserialize_world_event_value>),
    j::read_through(kMapOps, kMapReaders), j::read_through(kDrawnMapOps, kDrawnMapReaders),
    j::read_through(kCalendarOps, j::value_readers_v<WorldCalendar, &deserialize_world_calendar_value>)};

// The change reviews go through their list's own readers: each element by its entry, and in the
// tracked reading with the keys it skips reported.
using ChangeReviews = std::vector<ChangeReviewRecord>;
Result<ChangeReviews> read_change_reviews_intact(const j::Value& value) {
  if (!value.is_array()) return make_error(j::invalid_type_message(value, "a sequence"));
  ChangeReviews reviews;
  for (const j::Value& element : value.as_array()) {
    auto review = deserialize_change_review_record_value(element);
    if (!review) return std::move(review).take_error();
    reviews.push_back(std::move(review).value());
  }
  return reviews;
}
Result<ChangeReviews> take_change_reviews(j::Value&& value) { return read_change_reviews_intact(value); }
constexpr j::CustomInfo kChangeReviewsInfo =
    named_reader_info<ChangeReviews, &read_change_reviews_intact, &read_change_review_records_tracked,
                      &take_change_reviews>("a sequence");
constexpr j::TypeOps kChangeReviewsOps = j::custom_ops(&kChangeReviewsInfo);

constexpr j::Presence kPart = j::optional_defaulted;  // absent or null: none; may end an array
constexpr j::Presence kList = j::defaulted;           // absent: empty; null refused

}  // namespace

SORVEL_JSON_RECORD_TABLE(
    World, "World", j::RecordOptions{}, j::field<&World::world_building>("worldBuilding", kPart),
    j::field<&World::theme>("theme", kPart, kOmitAbsent<WorldTheme>, &kThemeOps),
    j::field<&World::wiki_pages>("wikiPages", kList, j::omit_empty, &kWikiOps),
    j::field<&World::assistance_decisions>("assistanceDecisions", kList, j::omit_empty, &kAssistanceOps),
    j::field<&World::knowledge>("knowledge", kPart, kOmitAbsent<WorldKnowledge>, &kKnowledgeOps),
    j::field<&World::schema_version>("schemaVersion", kPart, {}, &kSchemaVersionOps),
    j::field<&World::property_templates>("propertyTemplates", kList, j::omit_empty, &kTemplatesOps),
    j::field<&World::writing_links>("writingLinks", kList, j::omit_empty, &kWritingLinksOps),
    j::field<&World::change_reviews>("changeReviews", kList, j::omit_empty, &kChangeReviewsOps),
    j::field<&World::change_review_drafts>("changeReviewDrafts", kList, j::omit_empty),
    j::field<&World::id>("id"), j::field<&World::name>("name"), j::field<&World::created_at>("createdAt"),
    j::field<&World::updated_at>("updatedAt"),
    j::field<&World::description>("description", kList, j::omit_empty),
    j::field<&World::cover_image>("coverImage", kList, j::omit_empty),
    j::field<&World::entities>("entities", kList, j::omit_empty),
    j::field<&World::relations>("relations", kList, j::omit_empty),
    j::field<&World::layout>("layout", kList, j::omit_empty, &kLayoutOps),
    j::field<&World::calendar>("calendar", kPart, {}, &kOptionalCalendarOps),
    j::field<&World::tracks>("tracks", kList, j::omit_empty),
    j::field<&World::events>("events", kList, j::omit_empty, &kEventsOps),
    j::field<&World::maps>("maps", kList, j::omit_empty, &kMapsOps),
    j::field<&World::drawn_maps>("drawnMaps", kList, j::omit_empty, &kDrawnMapsOps),
    j::field<&World::boards>("boards", kList, j::omit_empty, &kBoardsOps),
    j::field<&World::systems>("systems", kList, j::omit_empty),
    j::field<&World::bible>("bible", kPart, kOmitAbsent<SeriesBible>, &kBibleOps));

World new_world(std::string id, std::string name, std::string now) {
  World w;
  w.id = std::move(id);
  w.name = std::move(name);
  w.created_at = now;
  w.updated_at = std::move(now);
  w.schema_version = WORLD_SCHEMA_VERSION;
  return w;
}

Result<World> world_from_json_text(std::string_view text) { return j::read_text<World>(text); }

Result<World> deserialize_world_value_ref(const j::Value& value) { return j::read_value<World>(value); }

Result<World> deserialize_world_value(j::Value&& value) { return j::take_value<World>(std::move(value)); }

Result<World> deserialize_world_value_in_place(j::Value& value) {
  return j::take_value_in_place<World>(value);
}

Result<World> world_command_argument(const j::Value& args, std::string_view name) {
  const j::Value* value = args.find(name);
  if (!value) return make_error(j::missing_field(name));
  return j::read_value<World>(*value);
}

Result<World> deserialize_world_value_e(const j::Value& value, const j::ValuePath& path,
                                        j::UnknownKeyPointers& unknown_keys) {
  if (value.is_object()) return read_world_from_value(value.as_object(), path, unknown_keys);
  // An array is the positional form and anything else the wrong type: the table reads those.
  return j::read_value_at<World>(value, path, unknown_keys);
}

Result<World> deserialize_world_value_e(const j::Value& value, j::UnknownKeyPointers& unknown_keys) {
  return deserialize_world_value_e(value, j::ValuePath::root(), unknown_keys);
}

void world_to_json_writer(const World& world, std::string& out) { j::write_compact(world, out); }

void world_to_json_writer_2(const World& world, std::string& out) { j::write_pretty(world, out); }

std::string world_to_pretty_json(const World& world) { return j::write_pretty(world); }

j::Value write_world(const World& world) { return j::to_value(world); }

}  // namespace sorvel::model
