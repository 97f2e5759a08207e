// Field tables of the story family: keys in declaration order, presence and omission rules.
#include "model/story/story.hpp"

#include <cmath>
#include <initializer_list>

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/table_forms.hpp"
#include "json/variant_bodies.hpp"
#include "model/story/content_readers.hpp"
#include "model/story/key_tables.hpp"
#include "model/story/pro_type_rule_readers.hpp"
#include "model/story/story_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// Social counts (likes, comments) accept any non-negative whole number up to 2^53 - 1, also
// written with a zero fraction, and have one message of their own for everything else.
Result<void> read_social_count(const j::Value& in, std::uint64_t& out) {
  // This is 2^53 - 1; up to here a double holds every whole number exactly. The count
  // 9007199254740991 passes, while 9007199254740992 is refused because its double is already above
  // the limit.
  constexpr double kMaxSafe = 9007199254740991.0;
  if (in.is_number()) {
    // An unsigned value is converted for the checks below, while every other number is judged by
    // its double. So 12 and 12.0 both give 12, and -1 or 12.5 fall through to the error.
    const double d = in.kind() == j::Kind::UInt ? static_cast<double>(in.as_uint()) : in.as_double();
    // The range test has to stand before the cast: turning a double outside the range of
    // std::uint64_t into an integer is undefined behaviour. std::isfinite refuses infinities and
    // NaN, and the floor comparison refuses fractions, so 3.25 fails because its floor is 3.
    if (std::isfinite(d) && d >= 0.0 && d <= kMaxSafe && std::floor(d) == d) {
      // An unsigned input is stored from its own integer, without the way through double. `out` is
      // written on success alone, so a refused count leaves it as it was.
      out = in.kind() == j::Kind::UInt ? in.as_uint() : static_cast<std::uint64_t>(d);
      return {};
    }
  }
  return make_error("Social counts must be nonnegative safe integers");
}

// The count is written as an unsigned integer, so one read as 12.0 comes back as 12.
j::Value write_social_count(const std::uint64_t& in) { return j::Value::from_uint(in); }

// Binds the reader and the writer of social counts into one description, under the name "social
// count". The descriptions that follow point at the one before them by address, so all three have
// to be constants at namespace scope and not locals.
constexpr j::CustomInfo kSocialCountInfo =
    j::make_custom<std::uint64_t, read_social_count, write_social_count>("social count");
constexpr j::TypeOps kSocialCountOps = j::custom_ops(&kSocialCountInfo);
// The same count inside a std::optional. The `likeCount` and `commentCount` fields name this
// description themselves, so the limit belongs to those fields and not to std::uint64_t in
// general.
constexpr j::TypeOps kOptionalSocialCount = j::holder_ops<std::optional<std::uint64_t>>(&kSocialCountOps);

// A map page's World source: version 1 and two identifiers that are not blank, at most 256
// bytes and free of control characters.
bool valid_world_source_id(const std::string& id) {
  // The limit counts bytes and not characters: 256 ASCII letters pass, but 86 characters of three
  // bytes each make 258 bytes and are refused.
  if (id.size() > 256) return false;
  bool has_content = false;
  std::size_t i = 0;
  while (i < id.size()) {
    const auto b0 = static_cast<unsigned char>(id[i]);
    // The top bits of the lead byte give the length: 0xC3 shifted right by 5 is 6, so two bytes.
    // The lead byte keeps its payload bits and each following byte adds six more: 0xC3 0xA9 gives
    // 3, then (3 << 6) | 0x29, which is U+00E9.
    const std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : 4;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    // The second condition ends the loop at the end of the text, so a last character that is cut
    // short does not read beyond the string.
    for (std::size_t k = 1; k < len && i + k < id.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(id[i + k]) & 0x3F);
    }
    i += len;
    // Refuses U+0000 to U+001F and U+007F to U+009F anywhere in the text. A tab or a line feed
    // therefore fails the whole identifier, even between letters.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    const bool white = cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
                       (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
                       cp == 0x205F || cp == 0x3000;
    // Blanks are allowed next to other characters but do not count as content. "north map" passes;
    // a text of blanks alone, U+00A0 included, ends with has_content false, and so does an empty
    // text, for which the outer loop does not run.
    if (!white) has_content = true;
  }
  return has_content;
}

Result<void> check_world_map_source(WorldMapSource& s) {
  // The version is tested before the identifiers, so a source of another version gets the version
  // message whatever its identifiers look like. Both identifiers share one message, which does not
  // tell which of them failed.
  if (s.version != 1) return make_error("This map page uses an unsupported World source version.");
  if (!valid_world_source_id(s.world_id) || !valid_world_source_id(s.map_id)) {
    return make_error("A map page World source ID is empty, oversized or invalid.");
  }
  return {};
}

// Hands the check above to the record's description, so it belongs to the table of WorldMapSource
// further down and not to one caller. The values are given by position and must follow the member
// order of RecordOptions.
constexpr j::RecordOptions kWorldMapSourceOptions{true, false, false, j::check<&check_world_map_source>()};

}  // namespace

// The words stand without the enumerators' names, so they pair with them by position. A word added
// here needs its enumerator at the same place, or the words after it would stand for the wrong
// values.
SORVEL_JSON_ENUM_WORDS(TextAlignment, "left", "center", "right", "justify");
SORVEL_JSON_ENUM_WORDS(ListeningCueMode, "inline", "margin", "reference", "hidden");
SORVEL_JSON_ENUM_WORDS(PlaylistLayout, "liner_notes", "classic_list", "two_columns", "mixtape",
                       "chapter_score", "character_duet", "annotated", "track_cards", "sleeve_gallery",
                       "cinematic", "listening_invitation", "act_movements");

// The order of the fields is part of the format: a run may also come as an array, which is read by
// position. Moving `text` away from third place would make an existing array be read into other
// members.
SORVEL_JSON_RECORD_TABLE(
    TextRun, "TextRun", j::RecordOptions{}, j::field<&TextRun::pro_style>("proStyle", j::optional_defaulted),
    j::field<&TextRun::font_family>("fontFamily", j::optional_defaulted), j::field<&TextRun::text>("text"),
    j::field<&TextRun::bold>("bold"), j::field<&TextRun::italic>("italic"),
    j::field<&TextRun::underline>("underline"), j::field<&TextRun::strikethrough>("strikethrough"),
    j::field<&TextRun::small_caps>("smallCaps"), j::field<&TextRun::superscript>("superscript"),
    j::field<&TextRun::subscript>("subscript"), j::field<&TextRun::code>("code"),
    j::field<&TextRun::href>("href"), j::field<&TextRun::footnote_ref>("footnoteRef"),
    j::field<&TextRun::internal_link_target>("internalLinkTarget"),
    j::field<&TextRun::endnote_ref>("endnoteRef"),
    j::field<&TextRun::citation_ref>("citationRef", j::optional_defaulted),
    j::field<&TextRun::index_ref>("indexRef", j::optional_defaulted),
    j::field<&TextRun::world_ref>("worldRef"),
    j::field<&TextRun::world_link_suppressed>("worldLinkSuppressed", j::optional_defaulted),
    j::field<&TextRun::size_em>("sizeEm"), j::field<&TextRun::size_pt>("sizePt", j::optional_defaulted),
    j::field<&TextRun::color>("color"));

// Reads through the public description j::type_ops_v<TextRun>, so the named readers registered for
// it near the end of this source apply. The visit functions further down use a copy of that
// description, which leaves those readers out.
Result<TextRun> read_text_run_from_value(const j::Value& value) { return j::read_value<TextRun>(value); }

// Every member is optional_defaulted, so an empty object is a valid rule that sets nothing. The
// map reader below takes a rule as an object by its keys or as an array in the order of this
// table.
SORVEL_JSON_RECORD_TABLE(ProTypeRule, "ProTypeRule", j::RecordOptions{},
                         j::field<&ProTypeRule::name>("name", j::optional_defaulted),
                         j::field<&ProTypeRule::font_family>("fontFamily", j::optional_defaulted),
                         j::field<&ProTypeRule::size_pt>("sizePt", j::optional_defaulted),
                         j::field<&ProTypeRule::first_line_indent_em>("firstLineIndentEm",
                                                                      j::optional_defaulted),
                         j::field<&ProTypeRule::space_before_em>("spaceBeforeEm", j::optional_defaulted),
                         j::field<&ProTypeRule::space_after_em>("spaceAfterEm", j::optional_defaulted),
                         j::field<&ProTypeRule::line_height_multiplier>("lineHeightMultiplier",
                                                                        j::optional_defaulted),
                         j::field<&ProTypeRule::keep_together>("keepTogether", j::optional_defaulted),
                         j::field<&ProTypeRule::keep_with_next>("keepWithNext", j::optional_defaulted));

namespace {
// Read by copies of the descriptions, which carry no named readers.
constexpr j::TypeOps kProTypeRuleTable = j::type_ops_v<ProTypeRule>;
using ProTypeRules = std::map<std::string, ProTypeRule>;
// read_pro_type_rules_entry uses this copy for input that is not an object. Going through the
// public description there would come back to the very reader that is registered for it.
constexpr j::TypeOps kProTypeRulesTable = j::type_ops_v<ProTypeRules>;
}  // namespace

// Reads the keyed form of a rule alone. A rule given as an array does not come here from the map
// reader, which sends it to the table copy.
Result<ProTypeRule> read_pro_type_rule_from_value_2(const j::Value& object) {
  return j::table_forms::keyed_form<ProTypeRule>(object);
}
Result<ProTypeRules> read_pro_type_rule_map_from_value(const j::Value& object) {
  // The message says that a map was expected and is built from the value that came instead, so a
  // list of rules is refused as a whole.
  if (!object.is_object()) return make_error(j::invalid_type_message(object, "a map"));
  ProTypeRules rules;
  for (const auto& [key, rule] : object.as_object()) {
    // An object goes to the reader of keyed rules and everything else to the table copy, which
    // takes an array by position. In {"body": {...}, "note": [...]} the first member takes the
    // first road and the second the other.
    auto read = rule.is_object() ? read_pro_type_rule_from_value_2(rule)
                                 : j::read_value_as<ProTypeRule>(kProTypeRuleTable, rule);
    // The first rule that fails ends the read with its error, and the rules gathered so far are
    // dropped.
    if (!read) return std::move(read).take_error();
    // A key that came twice would keep its last rule, since insert_or_assign replaces the earlier
    // one. std::map sorts by key, so the order of the input is not kept.
    rules.insert_or_assign(key, std::move(read).value());
  }
  return rules;
}

namespace {
// A book's `proStyles` left as it was: an object by the map's reader, anything else refused.
Result<void> read_pro_type_rules_entry(const j::Value& in, void* out) {
  // Leaves the refusal to the engine and the table copy, so the error comes from there and not
  // from the map reader's own message.
  if (!in.is_object()) return j::engine::read_value(kProTypeRulesTable, out, in, {});
  auto read = read_pro_type_rule_map_from_value(in);
  if (!read) return std::move(read).take_error();
  *static_cast<ProTypeRules*>(out) = std::move(read).value();
  return {};
}
// The slots go by position. In the reader lists of this source the first takes a value over, the
// second borrows it and the fourth reads from text; here the borrowing road alone gets a named
// reader.
constexpr j::NamedReaders kProTypeRulesReaders{nullptr, &read_pro_type_rules_entry, nullptr, nullptr};
// The call in the initialiser does the work of naming the reader; the flag itself is read nowhere,
// hence maybe_unused. Taking the flag out would take the registration with it. The other flags of
// this kind below work the same way.
[[maybe_unused]] const bool kProTypeRulesReaderNamed =
    j::read_through(j::type_ops_v<ProTypeRules>, kProTypeRulesReaders);
}  // namespace

SORVEL_JSON_RECORD_TABLE(ProTypeBinding, "ProTypeBinding", j::RecordOptions{},
                         j::field<&ProTypeBinding::style>("style", j::optional_defaulted),
                         j::field<&ProTypeBinding::overrides>("overrides", j::optional_defaulted));

// The last two fields have another rule for a missing key than the first two: null_when_absent
// instead of optional_defaulted. The difference is part of the format and has to survive when
// fields are moved or added.
SORVEL_JSON_RECORD_TABLE(ParagraphLayout, "ParagraphLayout", j::RecordOptions{},
                         j::field<&ParagraphLayout::type>("type", j::optional_defaulted),
                         j::field<&ParagraphLayout::drop_cap_lines>("dropCapLines", j::optional_defaulted),
                         j::field<&ParagraphLayout::first_line_indent_em>("firstLineIndentEm",
                                                                          j::null_when_absent),
                         j::field<&ParagraphLayout::style_name>("styleName", j::null_when_absent));

// No check hangs on this record. Whether a value counts is decided later, when
// apply_story_block_presentation lays it over a palette: an `ink` of "red" has a place in this
// table and is passed over there.
SORVEL_JSON_RECORD_TABLE(StoryBlockPresentation, "StoryBlockPresentation", j::RecordOptions{},
                         j::field<&StoryBlockPresentation::collection>("collection", j::optional_defaulted),
                         j::field<&StoryBlockPresentation::ink>("ink", j::optional_defaulted),
                         j::field<&StoryBlockPresentation::paper>("paper", j::optional_defaulted),
                         j::field<&StoryBlockPresentation::accent>("accent", j::optional_defaulted),
                         j::field<&StoryBlockPresentation::typeface>("typeface", j::optional_defaulted));

// The four texts may be missing. The line renderer for text parts writes caption, date and
// annotation, in that order, and does not use the alt text.
SORVEL_JSON_RECORD_TABLE(StoryFigure, "StoryFigure", j::RecordOptions{}, j::field<&StoryFigure::id>("id"),
                         j::field<&StoryFigure::asset_id>("assetId"),
                         j::field<&StoryFigure::alt_text>("altText", j::optional_defaulted),
                         j::field<&StoryFigure::caption>("caption", j::optional_defaulted),
                         j::field<&StoryFigure::date>("date", j::optional_defaulted),
                         j::field<&StoryFigure::annotation>("annotation", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(StoryDocumentEntry, "StoryDocumentEntry", j::RecordOptions{},
                         j::field<&StoryDocumentEntry::id>("id"),
                         j::field<&StoryDocumentEntry::speaker>("speaker", j::optional_defaulted),
                         j::field<&StoryDocumentEntry::timestamp>("timestamp", j::optional_defaulted),
                         j::field<&StoryDocumentEntry::text>("text"),
                         j::field<&StoryDocumentEntry::direction>("direction", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(StoryDocumentField, "StoryDocumentField", j::RecordOptions{},
                         j::field<&StoryDocumentField::label>("label"),
                         j::field<&StoryDocumentField::value>("value"));

// Positions are counts of characters: "usize" in messages.
SORVEL_JSON_RECORD_TABLE(RedactedRange, "RedactedRange", j::RecordOptions{},
                         j::field<&RedactedRange::start>("start", j::required, {}, &j::usize_ops),
                         j::field<&RedactedRange::end>("end", j::required, {}, &j::usize_ops));

SORVEL_JSON_RECORD_TABLE(StatEntry, "StatEntry", j::RecordOptions{}, j::field<&StatEntry::label>("label"),
                         j::field<&StatEntry::value>("value"));

SORVEL_JSON_RECORD_TABLE(RecipeIngredient, "RecipeIngredient", j::RecordOptions{},
                         j::field<&RecipeIngredient::text>("text"));

// Each element of a recipe's `ingredients`, a post's `comments` and a playlist's `print` and
// `ebook` read from buffered content goes through its reader.
SORVEL_JSON_NAMED_CONTENT_READER(j::type_ops_v<RecipeIngredient>, RecipeIngredient, read_recipe_ingredient)

SORVEL_JSON_RECORD_TABLE(ListItem, "ListItem", j::RecordOptions{}, j::field<&ListItem::runs>("runs"),
                         j::field<&ListItem::depth>("depth", j::optional_defaulted));

// `proTypeParts` is defaulted and omit_empty: a message without such parts needs no key on input
// and gets none on output.
SORVEL_JSON_RECORD_TABLE(
    TextMessage, "TextMessage", j::RecordOptions{},
    j::field<&TextMessage::pro_type_parts>("proTypeParts", j::defaulted, j::omit_empty),
    j::field<&TextMessage::timestamp>("timestamp"), j::field<&TextMessage::date_label>("dateLabel"),
    j::field<&TextMessage::status>("status"), j::field<&TextMessage::reply_to>("replyTo"),
    j::field<&TextMessage::reactions>("reactions"), j::field<&TextMessage::image_asset_id>("imageAssetId"),
    j::field<&TextMessage::alt_text>("altText"), j::field<&TextMessage::identity_id>("identityId"),
    j::field<&TextMessage::avatar_asset_id>("avatarAssetId"), j::field<&TextMessage::sender>("sender"),
    j::field<&TextMessage::text>("text"), j::field<&TextMessage::is_protagonist>("isProtagonist"));

// `likeCount` names the optional social count, so it follows the stricter rule: 7.0 is read as 7,
// while 7.5 or a negative number gives the message about social counts.
SORVEL_JSON_RECORD_TABLE(SocialPostComment, "SocialPostComment", j::RecordOptions{},
                         j::field<&SocialPostComment::parent_id>("parentId", j::optional_defaulted),
                         j::field<&SocialPostComment::like_count>("likeCount", j::optional_defaulted, {},
                                                                  &kOptionalSocialCount),
                         j::field<&SocialPostComment::pinned>("pinned", j::optional_defaulted),
                         j::field<&SocialPostComment::is_author>("isAuthor", j::optional_defaulted),
                         j::field<&SocialPostComment::avatar_asset_id>("avatarAssetId",
                                                                       j::optional_defaulted),
                         j::field<&SocialPostComment::id>("id"),
                         j::field<&SocialPostComment::display_name>("displayName", j::optional_defaulted),
                         j::field<&SocialPostComment::handle>("handle", j::optional_defaulted),
                         j::field<&SocialPostComment::timestamp>("timestamp", j::optional_defaulted),
                         j::field<&SocialPostComment::text>("text"));
SORVEL_JSON_NAMED_CONTENT_READER(j::type_ops_v<SocialPostComment>, SocialPostComment,
                                 read_social_post_comment)

SORVEL_JSON_RECORD_TABLE(TimelineEntry, "TimelineEntry", j::RecordOptions{},
                         j::field<&TimelineEntry::title>("title", j::optional_defaulted),
                         j::field<&TimelineEntry::lane>("lane", j::optional_defaulted),
                         j::field<&TimelineEntry::image_asset_id>("imageAssetId", j::optional_defaulted),
                         j::field<&TimelineEntry::alt_text>("altText", j::optional_defaulted),
                         j::field<&TimelineEntry::caption>("caption", j::optional_defaulted),
                         j::field<&TimelineEntry::date>("date"), j::field<&TimelineEntry::text>("text"));

SORVEL_JSON_RECORD_TABLE(LetterThreadEntry, "LetterThreadEntry", j::RecordOptions{},
                         j::field<&LetterThreadEntry::id>("id"),
                         j::field<&LetterThreadEntry::from>("from", j::optional_defaulted),
                         j::field<&LetterThreadEntry::to>("to", j::optional_defaulted),
                         j::field<&LetterThreadEntry::date>("date", j::optional_defaulted),
                         j::field<&LetterThreadEntry::subject>("subject", j::optional_defaulted),
                         j::field<&LetterThreadEntry::text>("text"));

SORVEL_JSON_RECORD_TABLE(MusicDestination, "MusicDestination", j::RecordOptions{},
                         j::field<&MusicDestination::id>("id"), j::field<&MusicDestination::url>("url"),
                         j::field<&MusicDestination::label>("label", j::optional_defaulted),
                         j::field<&MusicDestination::provider>("provider", j::optional_defaulted));

// `id` is the single field without a rule for a missing key, so a track with nothing but its id
// can be read; title and artist then take their default values.
SORVEL_JSON_RECORD_TABLE(PlaylistTrack, "PlaylistTrack", j::RecordOptions{},
                         j::field<&PlaylistTrack::id>("id"),
                         j::field<&PlaylistTrack::title>("title", j::defaulted),
                         j::field<&PlaylistTrack::artist>("artist", j::defaulted),
                         j::field<&PlaylistTrack::version>("version", j::optional_defaulted),
                         j::field<&PlaylistTrack::note>("note", j::optional_defaulted),
                         j::field<&PlaylistTrack::group_id>("groupId", j::optional_defaulted),
                         j::field<&PlaylistTrack::chapter_id>("chapterId", j::optional_defaulted),
                         j::field<&PlaylistTrack::destinations>("destinations", j::defaulted, j::omit_empty),
                         j::field<&PlaylistTrack::artwork_asset_id>("artworkAssetId", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(PlaylistGroup, "PlaylistGroup", j::RecordOptions{},
                         j::field<&PlaylistGroup::id>("id"), j::field<&PlaylistGroup::title>("title"),
                         j::field<&PlaylistGroup::note>("note", j::optional_defaulted));

// All four fields are defaulted, so an empty object gives the type's default values.
// `qrDestinationIds` has no omit_empty, unlike a track's `destinations`, so an empty list is still
// written.
SORVEL_JSON_RECORD_TABLE(PlaylistPresentation, "PlaylistPresentation", j::RecordOptions{},
                         j::field<&PlaylistPresentation::visible>("visible", j::defaulted),
                         j::field<&PlaylistPresentation::show_notes>("showNotes", j::defaulted),
                         j::field<&PlaylistPresentation::show_artwork>("showArtwork", j::defaulted),
                         j::field<&PlaylistPresentation::qr_destination_ids>("qrDestinationIds",
                                                                             j::defaulted));
SORVEL_JSON_NAMED_CONTENT_READER(j::type_ops_v<PlaylistPresentation>, PlaylistPresentation,
                                 read_playlist_presentation)

SORVEL_JSON_RECORD_TABLE(ListeningCuePresentation, "ListeningCuePresentation", j::RecordOptions{},
                         j::field<&ListeningCuePresentation::mode>("mode", j::defaulted),
                         j::field<&ListeningCuePresentation::show_qr>("showQr", j::defaulted),
                         j::field<&ListeningCuePresentation::destination_id>("destinationId",
                                                                             j::optional_defaulted));

// Read as the record `Input` with its three keys only, then checked.
SORVEL_JSON_RECORD_TABLE(WorldMapSource, "Input", kWorldMapSourceOptions,
                         j::field<&WorldMapSource::version>("version"),
                         j::field<&WorldMapSource::world_id>("worldId"),
                         j::field<&WorldMapSource::map_id>("mapId"));

// Takes the content over, so the caller must not count on it afterwards. The public description is
// used, which brings the check of the version and of both identifiers with it.
Result<WorldMapSource> read_world_map_source_input(j::Value&& content) {
  return j::take_content_as<WorldMapSource>(j::type_ops_v<WorldMapSource>, std::move(content));
}
Result<j::BoxedOptional<WorldMapSource>> read_optional_world_map_source(j::Value&& content) {
  // Null means that the map page has no World source and is answered here with an empty holder.
  // Passed on, it would reach the record reader, which expects the three keys.
  if (content.is_null()) return j::BoxedOptional<WorldMapSource>();
  auto source = read_world_map_source_input(std::move(content));
  if (!source) return std::move(source).take_error();
  return j::BoxedOptional<WorldMapSource>(std::move(source).value());
}

namespace {
// A map page's `worldMapSource` read from buffered content goes through the optional source's
// reader, which reads its null itself.
using OptionalWorldMapSource = j::BoxedOptional<WorldMapSource>;
// Names the reader for the optional holder and not for the record inside it, since the reader has
// to see a null before the record's own reading starts.
[[maybe_unused]] const bool kWorldMapSourceReaderNamed =
    j::read_through(j::type_ops_v<OptionalWorldMapSource>,
                    j::content_readers_v<OptionalWorldMapSource, &read_optional_world_map_source>);
}  // namespace

// ---- story blocks ----

SORVEL_JSON_RECORD_TABLE(PlaylistBlock, "PlaylistBlock", j::RecordOptions{},
                         j::field<&PlaylistBlock::id>("id"),
                         j::field<&PlaylistBlock::schema_revision>("schemaRevision", j::defaulted),
                         j::field<&PlaylistBlock::title>("title", j::optional_defaulted),
                         j::field<&PlaylistBlock::intro>("intro", j::optional_defaulted),
                         j::field<&PlaylistBlock::layout>("layout", j::defaulted),
                         j::field<&PlaylistBlock::tracks>("tracks", j::defaulted),
                         j::field<&PlaylistBlock::groups>("groups", j::defaulted),
                         j::field<&PlaylistBlock::destinations>("destinations", j::defaulted),
                         j::field<&PlaylistBlock::print>("print", j::defaulted),
                         j::field<&PlaylistBlock::ebook>("ebook", j::defaulted));

// A cue refers to its playlist and track by id, and this table does not check that they exist.
// `trackId` may be missing, so a cue can name a playlist without a track.
SORVEL_JSON_RECORD_TABLE(ListeningCueBlock, "ListeningCueBlock", j::RecordOptions{},
                         j::field<&ListeningCueBlock::id>("id"),
                         j::field<&ListeningCueBlock::schema_revision>("schemaRevision", j::defaulted),
                         j::field<&ListeningCueBlock::playlist_id>("playlistId"),
                         j::field<&ListeningCueBlock::track_id>("trackId", j::optional_defaulted),
                         j::field<&ListeningCueBlock::caption>("caption", j::optional_defaulted),
                         j::field<&ListeningCueBlock::print>("print", j::defaulted),
                         j::field<&ListeningCueBlock::ebook>("ebook", j::defaulted));

// Apart from `id` and `variant`, every field has a rule for a missing key, so one record serves
// documents of very different shape. The lists are omit_empty except `runs`, which is written even
// when it is empty.
SORVEL_JSON_RECORD_TABLE(
    StoryDocumentBlock, "StoryDocumentBlock", j::RecordOptions{}, j::field<&StoryDocumentBlock::id>("id"),
    j::field<&StoryDocumentBlock::variant>("variant"),
    j::field<&StoryDocumentBlock::runs>("runs", j::defaulted),
    j::field<&StoryDocumentBlock::title>("title", j::optional_defaulted),
    j::field<&StoryDocumentBlock::subtitle>("subtitle", j::optional_defaulted),
    j::field<&StoryDocumentBlock::agency>("agency", j::optional_defaulted),
    j::field<&StoryDocumentBlock::reference>("reference", j::optional_defaulted),
    j::field<&StoryDocumentBlock::classification>("classification", j::optional_defaulted),
    j::field<&StoryDocumentBlock::artifact_type>("artifactType", j::optional_defaulted),
    j::field<&StoryDocumentBlock::callout_type>("calloutType", j::optional_defaulted),
    j::field<&StoryDocumentBlock::fields>("fields", j::defaulted, j::omit_empty),
    j::field<&StoryDocumentBlock::figures>("figures", j::defaulted, j::omit_empty),
    j::field<&StoryDocumentBlock::entries>("entries", j::defaulted, j::omit_empty),
    j::field<&StoryDocumentBlock::prompts>("prompts", j::defaulted, j::omit_empty),
    j::field<&StoryDocumentBlock::answer_lines>("answerLines", j::optional_defaulted),
    j::field<&StoryDocumentBlock::redacted_ranges>("redactedRanges", j::defaulted, j::omit_empty),
    j::field<&StoryDocumentBlock::identity_id>("identityId", j::optional_defaulted),
    j::field<&StoryDocumentBlock::presentation>("presentation", j::optional_defaulted),
    j::field<&StoryDocumentBlock::space_before_em>("spaceBeforeEm", j::optional_defaulted),
    j::field<&StoryDocumentBlock::space_after_em>("spaceAfterEm", j::optional_defaulted));

// `proLayout` and `textDirection` stand before `id`, so they also come first when written. Keys
// are written in table order, and moving a field would change the text of every paragraph that has
// it.
SORVEL_JSON_RECORD_TABLE(Paragraph, "Paragraph", j::RecordOptions{},
                         j::field<&Paragraph::pro_layout>("proLayout", j::optional_defaulted),
                         j::field<&Paragraph::text_direction>("textDirection", j::optional_defaulted),
                         j::field<&Paragraph::id>("id"), j::field<&Paragraph::runs>("runs"),
                         j::field<&Paragraph::alignment>("alignment"),
                         j::field<&Paragraph::space_before_em>("spaceBeforeEm"),
                         j::field<&Paragraph::space_after_em>("spaceAfterEm"),
                         j::field<&Paragraph::line_height_multiplier>("lineHeightMultiplier"));

// A heading carries its words twice, as `text` and as `runs`. The heading overloads of the
// plain-text and Markdown renderers take `text`, so code that changes the runs has to keep `text`
// in step for those outputs to follow.
SORVEL_JSON_RECORD_TABLE(Heading, "Heading", j::RecordOptions{}, j::field<&Heading::id>("id"),
                         j::field<&Heading::level>("level"), j::field<&Heading::text>("text"),
                         j::field<&Heading::runs>("runs"),
                         j::field<&Heading::space_before_em>("spaceBeforeEm"),
                         j::field<&Heading::space_after_em>("spaceAfterEm"),
                         j::field<&Heading::text_align>("textAlign"));

// This table does not check `styleVariant`. The text renderers know one special word, "page",
// which gives a form feed; with another word or none they write "* * *".
SORVEL_JSON_RECORD_TABLE(SceneBreak, "SceneBreak", j::RecordOptions{}, j::field<&SceneBreak::id>("id"),
                         j::field<&SceneBreak::style_variant>("styleVariant"),
                         j::field<&SceneBreak::ornament_asset_id>("ornamentAssetId"),
                         j::field<&SceneBreak::space_before_em>("spaceBeforeEm"),
                         j::field<&SceneBreak::space_after_em>("spaceAfterEm"));

SORVEL_JSON_RECORD_TABLE(BlockQuote, "BlockQuote", j::RecordOptions{}, j::field<&BlockQuote::id>("id"),
                         j::field<&BlockQuote::attribution>("attribution"),
                         j::field<&BlockQuote::runs>("runs"));

SORVEL_JSON_RECORD_TABLE(
    ImageNode, "ImageNode", j::RecordOptions{}, j::field<&ImageNode::id>("id"),
    j::field<&ImageNode::asset_id>("assetId"), j::field<&ImageNode::alt_text>("altText"),
    j::field<&ImageNode::placement_hint>("placementHint"), j::field<&ImageNode::caption>("caption"),
    j::field<&ImageNode::caption_style>("captionStyle"), j::field<&ImageNode::display_style>("displayStyle"),
    j::field<&ImageNode::border_style>("borderStyle"), j::field<&ImageNode::width_pct>("widthPct"),
    j::field<&ImageNode::align>("align"), j::field<&ImageNode::wrap>("wrap"),
    j::field<&ImageNode::wrap_x_percent>("wrapXPercent"), j::field<&ImageNode::wrap_gap_em>("wrapGapEm"),
    j::field<&ImageNode::wrap_depth_lines>("wrapDepthLines"),
    j::field<&ImageNode::space_before_em>("spaceBeforeEm"),
    j::field<&ImageNode::space_after_em>("spaceAfterEm"));

Result<ImageNode> read_image_node_from_value(const j::Value& value) {
  return j::read_value<ImageNode>(value);
}

SORVEL_JSON_RECORD_TABLE(
    MapNode, "MapNode", j::RecordOptions{},
    j::field<&MapNode::world_map_source>("worldMapSource", j::optional_defaulted),
    j::field<&MapNode::purpose>("purpose"), j::field<&MapNode::id>("id"),
    j::field<&MapNode::asset_id>("assetId"), j::field<&MapNode::layout>("layout"),
    j::field<&MapNode::fit>("fit"), j::field<&MapNode::scale>("scale"),
    j::field<&MapNode::offset_x_pct>("offsetXPct"), j::field<&MapNode::offset_y_pct>("offsetYPct"),
    j::field<&MapNode::rotation>("rotation"), j::field<&MapNode::full_bleed>("fullBleed"),
    j::field<&MapNode::split_pct>("splitPct"), j::field<&MapNode::begin_on>("beginOn"),
    j::field<&MapNode::background_color>("backgroundColor"), j::field<&MapNode::caption>("caption"),
    j::field<&MapNode::caption_style>("captionStyle"), j::field<&MapNode::alt_text>("altText"),
    j::field<&MapNode::blank_reverse>("blankReverse"),
    j::field<&MapNode::show_gutter_guide>("showGutterGuide"));

// A map page is read from its block's buffered content by its own reader, on every road.
SORVEL_JSON_NAMED_BODY_READER(MapNode, read_map_node_content)

SORVEL_JSON_RECORD_TABLE(VerseBlock, "VerseBlock", j::RecordOptions{}, j::field<&VerseBlock::id>("id"),
                         j::field<&VerseBlock::lines>("lines"),
                         j::field<&VerseBlock::attribution>("attribution"),
                         j::field<&VerseBlock::alignment>("alignment"),
                         j::field<&VerseBlock::line_height_multiplier>("lineHeightMultiplier"));

SORVEL_JSON_RECORD_TABLE(
    TextConversation, "TextConversation", j::RecordOptions{},
    j::field<&TextConversation::identity_id>("identityId", j::optional_defaulted),
    j::field<&TextConversation::presentation>("presentation", j::optional_defaulted),
    j::field<&TextConversation::id>("id"), j::field<&TextConversation::messages>("messages"),
    j::field<&TextConversation::style>("style", j::optional_defaulted),
    j::field<&TextConversation::protagonist_bubble_color>("protagonistBubbleColor", j::optional_defaulted),
    j::field<&TextConversation::other_bubble_color>("otherBubbleColor", j::optional_defaulted),
    j::field<&TextConversation::edge>("edge", j::optional_defaulted),
    j::field<&TextConversation::bubble_fill>("bubbleFill", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(WrittenNote, "WrittenNote", j::RecordOptions{}, j::field<&WrittenNote::date>("date"),
                         j::field<&WrittenNote::location>("location"),
                         j::field<&WrittenNote::journal_title>("journalTitle"),
                         j::field<&WrittenNote::figures>("figures", j::defaulted, j::omit_empty),
                         j::field<&WrittenNote::annotations>("annotations", j::defaulted, j::omit_empty),
                         j::field<&WrittenNote::identity_id>("identityId"),
                         j::field<&WrittenNote::presentation>("presentation"),
                         j::field<&WrittenNote::id>("id"), j::field<&WrittenNote::runs>("runs"),
                         j::field<&WrittenNote::author>("author"),
                         j::field<&WrittenNote::note_style>("noteStyle"));

// Both counts name the optional social count, so a `commentCount` of 10.0 is read as 10 and one of
// 2^53 is refused. `comments` and `figures` are omit_empty, whereas `runs` is written even when it
// is empty.
SORVEL_JSON_RECORD_TABLE(SocialPostBlock, "SocialPostBlock", j::RecordOptions{},
                         j::field<&SocialPostBlock::avatar_asset_id>("avatarAssetId", j::optional_defaulted),
                         j::field<&SocialPostBlock::figures>("figures", j::defaulted, j::omit_empty),
                         j::field<&SocialPostBlock::identity_id>("identityId", j::optional_defaulted),
                         j::field<&SocialPostBlock::presentation>("presentation", j::optional_defaulted),
                         j::field<&SocialPostBlock::id>("id"),
                         j::field<&SocialPostBlock::variant>("variant", j::optional_defaulted),
                         j::field<&SocialPostBlock::display_name>("displayName", j::optional_defaulted),
                         j::field<&SocialPostBlock::handle>("handle", j::optional_defaulted),
                         j::field<&SocialPostBlock::timestamp>("timestamp", j::optional_defaulted),
                         j::field<&SocialPostBlock::location>("location", j::optional_defaulted),
                         j::field<&SocialPostBlock::image_asset_id>("imageAssetId", j::optional_defaulted),
                         j::field<&SocialPostBlock::alt_text>("altText", j::optional_defaulted),
                         j::field<&SocialPostBlock::engagement>("engagement", j::optional_defaulted),
                         j::field<&SocialPostBlock::like_count>("likeCount", j::optional_defaulted, {},
                                                                &kOptionalSocialCount),
                         j::field<&SocialPostBlock::comment_count>("commentCount", j::optional_defaulted, {},
                                                                   &kOptionalSocialCount),
                         j::field<&SocialPostBlock::show_comments>("showComments", j::optional_defaulted),
                         j::field<&SocialPostBlock::comments>("comments", j::defaulted, j::omit_empty),
                         j::field<&SocialPostBlock::runs>("runs", j::defaulted),
                         j::field<&SocialPostBlock::space_before_em>("spaceBeforeEm", j::optional_defaulted),
                         j::field<&SocialPostBlock::space_after_em>("spaceAfterEm", j::optional_defaulted));

// `listType` is plain text, and this table does not hold it to a set of words. The plain-text
// renderer numbers the items for "numbered" and "ordered" and gives bullets for any other word.
SORVEL_JSON_RECORD_TABLE(ListBlock, "ListBlock", j::RecordOptions{}, j::field<&ListBlock::id>("id"),
                         j::field<&ListBlock::list_type>("listType"), j::field<&ListBlock::items>("items"));

// Headers and rows are separate lists, and nothing here compares their widths. The Markdown
// renderer takes the column count from the headers, or from the first row when there are none.
SORVEL_JSON_RECORD_TABLE(TableBlock, "TableBlock", j::RecordOptions{}, j::field<&TableBlock::id>("id"),
                         j::field<&TableBlock::headers>("headers"), j::field<&TableBlock::rows>("rows"),
                         j::field<&TableBlock::caption>("caption"));

// A footnote's `content` is a list of runs, while the endnote below keeps `content` as text and
// has `runs` beside it. The renderers flatten the runs of the first and write the text of the
// second as it is.
SORVEL_JSON_RECORD_TABLE(FootnoteNode, "FootnoteNode", j::RecordOptions{}, j::field<&FootnoteNode::id>("id"),
                         j::field<&FootnoteNode::marker>("marker"),
                         j::field<&FootnoteNode::content>("content"));

// The renderers' endnote overloads write `content` and do not look at `runs`, so an endnote
// changed in its runs alone looks the same in those outputs.
SORVEL_JSON_RECORD_TABLE(EndnoteNode, "EndnoteNode", j::RecordOptions{}, j::field<&EndnoteNode::id>("id"),
                         j::field<&EndnoteNode::marker>("marker"), j::field<&EndnoteNode::content>("content"),
                         j::field<&EndnoteNode::runs>("runs", j::optional_defaulted),
                         j::field<&EndnoteNode::placement>("placement"));

SORVEL_JSON_RECORD_TABLE(EpigraphBlock, "EpigraphBlock", j::RecordOptions{},
                         j::field<&EpigraphBlock::id>("id"), j::field<&EpigraphBlock::runs>("runs"),
                         j::field<&EpigraphBlock::source>("source"), j::field<&EpigraphBlock::work>("work"));

// `proTypeParts`, `attachments` and `thread` are omit_empty, so a simple letter is written without
// them. The letter overloads of the renderers use the head lines, salutation, runs and sign-off
// and leave out the letterhead, postmark, envelope, cc and thread.
SORVEL_JSON_RECORD_TABLE(LetterBlock, "LetterBlock", j::RecordOptions{},
                         j::field<&LetterBlock::salutation>("salutation", j::optional_defaulted),
                         j::field<&LetterBlock::pro_type_parts>("proTypeParts", j::defaulted, j::omit_empty),
                         j::field<&LetterBlock::letterhead>("letterhead", j::optional_defaulted),
                         j::field<&LetterBlock::postmark>("postmark", j::optional_defaulted),
                         j::field<&LetterBlock::signature_asset_id>("signatureAssetId",
                                                                    j::optional_defaulted),
                         j::field<&LetterBlock::envelope>("envelope", j::optional_defaulted),
                         j::field<&LetterBlock::cc>("cc", j::optional_defaulted),
                         j::field<&LetterBlock::attachments>("attachments", j::defaulted, j::omit_empty),
                         j::field<&LetterBlock::thread>("thread", j::defaulted, j::omit_empty),
                         j::field<&LetterBlock::identity_id>("identityId", j::optional_defaulted),
                         j::field<&LetterBlock::presentation>("presentation", j::optional_defaulted),
                         j::field<&LetterBlock::id>("id"), j::field<&LetterBlock::letter_type>("letterType"),
                         j::field<&LetterBlock::from>("from"), j::field<&LetterBlock::to>("to"),
                         j::field<&LetterBlock::date>("date"), j::field<&LetterBlock::subject>("subject"),
                         j::field<&LetterBlock::runs>("runs"), j::field<&LetterBlock::sign_off>("signOff"));

SORVEL_JSON_RECORD_TABLE(DiaryEntryBlock, "DiaryEntryBlock", j::RecordOptions{},
                         j::field<&DiaryEntryBlock::author>("author"),
                         j::field<&DiaryEntryBlock::location>("location"),
                         j::field<&DiaryEntryBlock::journal_title>("journalTitle"),
                         j::field<&DiaryEntryBlock::paper_style>("paperStyle"),
                         j::field<&DiaryEntryBlock::figures>("figures", j::defaulted, j::omit_empty),
                         j::field<&DiaryEntryBlock::annotations>("annotations", j::defaulted, j::omit_empty),
                         j::field<&DiaryEntryBlock::identity_id>("identityId"),
                         j::field<&DiaryEntryBlock::presentation>("presentation"),
                         j::field<&DiaryEntryBlock::id>("id"), j::field<&DiaryEntryBlock::date>("date"),
                         j::field<&DiaryEntryBlock::runs>("runs"), j::field<&DiaryEntryBlock::mood>("mood"));

SORVEL_JSON_RECORD_TABLE(FlashbackBlock, "FlashbackBlock", j::RecordOptions{},
                         j::field<&FlashbackBlock::id>("id"), j::field<&FlashbackBlock::runs>("runs"),
                         j::field<&FlashbackBlock::label>("label"));

SORVEL_JSON_RECORD_TABLE(DreamSequenceBlock, "DreamSequenceBlock", j::RecordOptions{},
                         j::field<&DreamSequenceBlock::id>("id"), j::field<&DreamSequenceBlock::runs>("runs"),
                         j::field<&DreamSequenceBlock::label>("label"));

SORVEL_JSON_RECORD_TABLE(ExcerptBlock, "ExcerptBlock", j::RecordOptions{}, j::field<&ExcerptBlock::id>("id"),
                         j::field<&ExcerptBlock::runs>("runs"),
                         j::field<&ExcerptBlock::source_title>("sourceTitle"),
                         j::field<&ExcerptBlock::source_author>("sourceAuthor"));

SORVEL_JSON_RECORD_TABLE(SongBlock, "SongBlock", j::RecordOptions{}, j::field<&SongBlock::id>("id"),
                         j::field<&SongBlock::title>("title"), j::field<&SongBlock::lines>("lines"),
                         j::field<&SongBlock::attribution>("attribution"),
                         j::field<&SongBlock::line_height_multiplier>("lineHeightMultiplier"),
                         j::field<&SongBlock::compact>("compact"));

SORVEL_JSON_RECORD_TABLE(SignBlock, "SignBlock", j::RecordOptions{}, j::field<&SignBlock::id>("id"),
                         j::field<&SignBlock::text>("text"), j::field<&SignBlock::sign_style>("signStyle"),
                         j::field<&SignBlock::compact>("compact"));

// SignBlock, like MapNode above, has its body reader named right after its table; the long list
// further down names those of the other kinds. A new kind needs a line of this sort too, if it is
// to be read by a reader of its own.
SORVEL_JSON_NAMED_BODY_READER(SignBlock, read_sign_block_content)

SORVEL_JSON_RECORD_TABLE(TimelineBlock, "TimelineBlock", j::RecordOptions{},
                         j::field<&TimelineBlock::title>("title", j::optional_defaulted),
                         j::field<&TimelineBlock::layout>("layout", j::optional_defaulted),
                         j::field<&TimelineBlock::identity_id>("identityId", j::optional_defaulted),
                         j::field<&TimelineBlock::presentation>("presentation", j::optional_defaulted),
                         j::field<&TimelineBlock::id>("id"), j::field<&TimelineBlock::entries>("entries"));

// The ranges are kept beside the runs and not inside them. They hold positions, so an edit to the
// runs that adds or removes characters before a range shifts what the range covers.
SORVEL_JSON_RECORD_TABLE(RedactedBlock, "RedactedBlock", j::RecordOptions{},
                         j::field<&RedactedBlock::id>("id"), j::field<&RedactedBlock::runs>("runs"),
                         j::field<&RedactedBlock::redacted_ranges>("redactedRanges"));

SORVEL_JSON_RECORD_TABLE(CodeBlockNode, "CodeBlockNode", j::RecordOptions{},
                         j::field<&CodeBlockNode::id>("id"), j::field<&CodeBlockNode::code>("code"),
                         j::field<&CodeBlockNode::language>("language"));

SORVEL_JSON_RECORD_TABLE(StatBlockNode, "StatBlockNode", j::RecordOptions{},
                         j::field<&StatBlockNode::id>("id"), j::field<&StatBlockNode::title>("title"),
                         j::field<&StatBlockNode::entries>("entries"));

SORVEL_JSON_RECORD_TABLE(RecipeBlock, "RecipeBlock", j::RecordOptions{}, j::field<&RecipeBlock::id>("id"),
                         j::field<&RecipeBlock::title>("title"),
                         j::field<&RecipeBlock::ingredients>("ingredients"),
                         j::field<&RecipeBlock::steps>("steps"));

SORVEL_JSON_RECORD_TABLE(
    NewsArticleBlock, "NewsArticleBlock", j::RecordOptions{},
    j::field<&NewsArticleBlock::publication>("publication"), j::field<&NewsArticleBlock::issue>("issue"),
    j::field<&NewsArticleBlock::edition_style>("editionStyle"),
    j::field<&NewsArticleBlock::image_asset_id>("imageAssetId"),
    j::field<&NewsArticleBlock::image_caption>("imageCaption"),
    j::field<&NewsArticleBlock::alt_text>("altText"), j::field<&NewsArticleBlock::identity_id>("identityId"),
    j::field<&NewsArticleBlock::presentation>("presentation"), j::field<&NewsArticleBlock::id>("id"),
    j::field<&NewsArticleBlock::headline>("headline"), j::field<&NewsArticleBlock::byline>("byline"),
    j::field<&NewsArticleBlock::dateline>("dateline"), j::field<&NewsArticleBlock::runs>("runs"));

// Every block of the other kinds is read by the reader of its record, on every road.
SORVEL_JSON_NAMED_BODY_READER(PlaylistBlock, read_playlist_block)
SORVEL_JSON_NAMED_BODY_READER(ListeningCueBlock, read_listening_cue_block)
SORVEL_JSON_NAMED_BODY_READER(StoryDocumentBlock, read_story_document_block)
SORVEL_JSON_NAMED_BODY_READER(Paragraph, read_paragraph)
SORVEL_JSON_NAMED_BODY_READER(Heading, read_heading)
SORVEL_JSON_NAMED_BODY_READER(SceneBreak, read_scene_break)
SORVEL_JSON_NAMED_BODY_READER(BlockQuote, read_block_quote)
SORVEL_JSON_NAMED_BODY_READER(ImageNode, read_image_node)
SORVEL_JSON_NAMED_BODY_READER(VerseBlock, read_verse_block)
SORVEL_JSON_NAMED_BODY_READER(TextConversation, read_text_conversation)
SORVEL_JSON_NAMED_BODY_READER(WrittenNote, read_written_note)
SORVEL_JSON_NAMED_BODY_READER(ListBlock, read_list_block)
SORVEL_JSON_NAMED_BODY_READER(TableBlock, read_table_block)
SORVEL_JSON_NAMED_BODY_READER(FootnoteNode, read_footnote_node)
SORVEL_JSON_NAMED_BODY_READER(EndnoteNode, read_endnote_node)
SORVEL_JSON_NAMED_BODY_READER(EpigraphBlock, read_epigraph_block)
SORVEL_JSON_NAMED_BODY_READER(LetterBlock, read_letter_block)
SORVEL_JSON_NAMED_BODY_READER(DiaryEntryBlock, read_diary_entry_block)
SORVEL_JSON_NAMED_BODY_READER(FlashbackBlock, read_flashback_block)
SORVEL_JSON_NAMED_BODY_READER(DreamSequenceBlock, read_dream_sequence_block)
SORVEL_JSON_NAMED_BODY_READER(ExcerptBlock, read_excerpt_block)
SORVEL_JSON_NAMED_BODY_READER(SongBlock, read_song_block)
SORVEL_JSON_NAMED_BODY_READER(RedactedBlock, read_redacted_block)
SORVEL_JSON_NAMED_BODY_READER(CodeBlockNode, read_code_block_node)
SORVEL_JSON_NAMED_BODY_READER(StatBlockNode, read_stat_block_node)
SORVEL_JSON_NAMED_BODY_READER(RecipeBlock, read_recipe_block)
SORVEL_JSON_NAMED_BODY_READER(NewsArticleBlock, read_news_article_block)
SORVEL_JSON_NAMED_BODY_READER(SocialPostBlock, read_social_post_block)
SORVEL_JSON_NAMED_BODY_READER(TimelineBlock, read_timeline_block)

// The records inside the blocks' content, wherever a block holds them.
SORVEL_JSON_NAMED_CONTENT_READER(j::type_ops_v<StoryFigure>, StoryFigure, read_story_figure)
SORVEL_JSON_NAMED_CONTENT_READER(j::type_ops_v<TextRun>, TextRun, read_text_run_from_content)
SORVEL_JSON_NAMED_CONTENT_READER(j::type_ops_v<StoryBlockPresentation>, StoryBlockPresentation,
                                 read_story_block_presentation_from_content)
SORVEL_JSON_NAMED_CONTENT_READER(j::type_ops_v<TimelineEntry>, TimelineEntry, read_timeline_entry)

SORVEL_JSON_TAGGED_TABLE(ContentNode, "ContentNode", "kind", "Playlist", "ListeningCue", "StoryDocument",
                         "paragraph", "heading", "scene_break", "block_quote", "image", "Map", "Verse",
                         "TextConversation", "WrittenNote", "SocialPost", "List", "Table", "Footnote",
                         "Endnote", "Epigraph", "Letter", "DiaryEntry", "Flashback", "DreamSequence",
                         "Excerpt", "Song", "Sign", "Timeline", "Redacted", "CodeBlock", "StatBlock",
                         "Recipe", "NewsArticle");

// ---- outline ----

SORVEL_JSON_RECORD_TABLE(ScenePlan, "ScenePlan", j::RecordOptions{},
                         j::field<&ScenePlan::tension>("tension", j::optional_defaulted),
                         j::field<&ScenePlan::thread>("thread", j::optional_defaulted),
                         j::field<&ScenePlan::purpose>("purpose", j::optional_defaulted),
                         j::field<&ScenePlan::title>("title", j::optional_defaulted),
                         j::field<&ScenePlan::synopsis>("synopsis", j::optional_defaulted),
                         j::field<&ScenePlan::pov>("pov", j::optional_defaulted),
                         j::field<&ScenePlan::status>("status", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(OpenerBackgroundPlacement, "OpenerBackgroundPlacement", j::RecordOptions{},
                         j::field<&OpenerBackgroundPlacement::offset_x_pct>("offsetXPct",
                                                                            j::optional_defaulted),
                         j::field<&OpenerBackgroundPlacement::offset_y_pct>("offsetYPct",
                                                                            j::optional_defaulted),
                         j::field<&OpenerBackgroundPlacement::scale_pct>("scalePct", j::optional_defaulted));

// A chapter's placement read from buffered content goes through its reader; null is the holder's.
SORVEL_JSON_NAMED_CONTENT_READER(j::type_ops_v<OpenerBackgroundPlacement>, OpenerBackgroundPlacement,
                                 read_opener_background_placement)

SORVEL_JSON_RECORD_TABLE(ChapterDesignOverrides, "ChapterDesignOverrides", j::RecordOptions{},
                         j::field<&ChapterDesignOverrides::style>("style", j::optional_defaulted),
                         j::field<&ChapterDesignOverrides::chapter>("chapter", j::optional_defaulted));

// Works on the public description and leaves the parsed value as it was. The chapter table uses
// its own copy, kOverridesOps, for which this function is the named reader; reading by that copy
// here would lead back to this function.
Result<ChapterDesignOverrides> read_chapter_design_overrides_from_value(const j::Value& value) {
  return j::read_value<ChapterDesignOverrides>(value);
}
using ScenePlans = j::BoxedOptional<std::map<std::string, ScenePlan>>;
// Reads the holder, the map and the plans in one go, so a null gives an empty holder. This
// function is registered on the chapter's own description of its plans, and the public description
// used here keeps the two apart.
Result<ScenePlans> read_scene_plans_from_value(const j::Value& value) {
  return j::read_value<ScenePlans>(value);
}

namespace {
// A chapter's overrides and scene plans go through their named readers when read from a parsed
// value; the overrides' null is the holder's, the plans' null is their reader's.
constexpr j::TypeOps kOverridesOps = j::type_ops_v<ChapterDesignOverrides>;
// The holder points at kOverridesOps, so a null is settled at this level and everything else goes
// on to the readers named for that copy.
constexpr j::TypeOps kOptionalOverridesOps =
    j::holder_ops<j::BoxedOptional<ChapterDesignOverrides>>(&kOverridesOps);
// Three descriptions are nested: one plan, the map of plans by key, and the optional map. Each
// outer one points at the inner one, so a reader named for a plan is reached from the chapter's
// field through all three. Putting the public description in the middle would cut that path.
constexpr j::TypeOps kScenePlanOps = j::type_ops_v<ScenePlan>;
constexpr j::TypeOps kScenePlanMapOps = j::holder_ops<std::map<std::string, ScenePlan>>(&kScenePlanOps);
// The value reader is named for this outermost level, because read_scene_plans_from_value returns
// the optional map with its null already settled.
constexpr j::TypeOps kScenePlansOps = j::holder_ops<ScenePlans>(&kScenePlanMapOps);
[[maybe_unused]] const bool kChapterPartsReadersNamed[] = {
    j::read_through(kOverridesOps,
                    j::value_readers_v<ChapterDesignOverrides, &read_chapter_design_overrides_from_value>),
    j::read_through(kScenePlansOps, j::value_readers_v<ScenePlans, &read_scene_plans_from_value>)};
}  // namespace
// From a chapter's buffered content as well.
SORVEL_JSON_NAMED_CONTENT_READER(kOverridesOps, ChapterDesignOverrides, read_chapter_design_overrides)
// Each value of a chapter's `scenePlans` read from its buffered content.
SORVEL_JSON_NAMED_CONTENT_READER(kScenePlanOps, ScenePlan, read_scene_plan)

void write_content_node(const ContentNode& node, std::string& out, int depth) {
  // A depth chooses the pretty form, for a node that stands inside an indented text. The overload
  // without a depth writes the compact form, and the one without a string builds a parsed value.
  // All three share the name, so the argument list alone decides.
  j::write_pretty_at(node, out, depth);
}
void write_content_node(const ContentNode& node, std::string& out) { j::write_compact(node, out); }
j::Value write_content_node(const ContentNode& node) { return j::to_value(node); }

// The overloads differ in what they read from and in who owns it: a text, a borrowed value that
// stays as it was, a value taken over, or a position inside a larger text.
Result<Section> read_section(std::string_view text) { return j::read_text<Section>(text); }
Result<Section> read_section(const j::Value& value) { return j::read_value<Section>(value); }
// The read may empty the value, so the caller must not use its content afterwards, whether the
// read succeeds or fails.
Result<Section> read_section(j::Value&& value) { return j::take_value<Section>(std::move(value)); }
// The position is taken by reference, so one section can be read from the middle of a larger text.
// The type's own description is passed along explicitly.
Result<Section> read_section(j::TextPosition& at) {
  return j::read_text_as<Section>(j::type_ops_v<Section>, at);
}
// BufferedContent is an unnamed parameter whose value is not used: it tells this overload from the
// one above that takes the same Value&&. The read then goes by take_content_as instead of
// take_value.
Result<Section> read_section(j::Value&& content, j::BufferedContent) {
  return j::take_content_as<Section>(j::type_ops_v<Section>, std::move(content));
}
// Does the same as the overload without the tag, and gives the buffered road a text entry under
// the same form of call. volume_section_text uses it.
Result<Section> read_section(j::TextPosition& at, j::BufferedContent) {
  return j::read_text_as<Section>(j::type_ops_v<Section>, at);
}

// The same three forms as for a block: pretty with a depth, compact without one, and a parsed
// value when no string is given.
void write_section(const Section& section, std::string& out, int depth) {
  j::write_pretty_at(section, out, depth);
}
void write_section(const Section& section, std::string& out) { j::write_compact(section, out); }
j::Value write_section(const Section& section) { return j::to_value(section); }

namespace {
// The block lists of the outline and a volume's sections are written element by element through
// the named writers above.
constexpr j::TypeOps kNodeOps = j::type_ops_v<ContentNode>;
// Front matter, chapters and back matter all pass this list description for their `nodes`. It
// points at kNodeOps, so the readers and writers registered on that copy below serve the blocks in
// those lists.
constexpr j::TypeOps kNodeListOps = j::holder_ops<std::vector<ContentNode>>(&kNodeOps);
constexpr j::TypeOps kVolumeSectionOps = j::type_ops_v<Section>;
// A volume's sections may be volumes again, since a volume is one of the kinds of Section, so a
// read or write through this list can recurse.
constexpr j::TypeOps kVolumeSectionListOps = j::holder_ops<std::vector<Section>>(&kVolumeSectionOps);
// write_content_node and write_section are overloaded, and a template argument needs one certain
// function. The type of each pointer picks the overload, and the pointers then serve as template
// arguments in the registrations below.
constexpr void (*kNodePretty)(const ContentNode&, std::string&, int) = &write_content_node;
constexpr void (*kNodeCompact)(const ContentNode&, std::string&) = &write_content_node;
constexpr j::Value (*kNodeValue)(const ContentNode&) = &write_content_node;
constexpr void (*kSectionPretty)(const Section&, std::string&, int) = &write_section;
constexpr void (*kSectionCompact)(const Section&, std::string&) = &write_section;
constexpr j::Value (*kSectionValue)(const Section&) = &write_section;
// Each block of a block list read from buffered content goes through the block reader, and
// each section of a volume through the section reader's buffered entry.
Result<void> volume_section_content(j::Value& in, void* out) {
  // Moving gives `in` away for the rest of the call. `out` must point at a Section, as the cast
  // below assumes; it is assigned on success alone, so a failed read leaves the old section in
  // place.
  auto section = read_section(std::move(in), j::buffered_content);
  if (!section) return std::move(section).take_error();
  *static_cast<Section*>(out) = std::move(section).value();
  return {};
}
// Fixes the buffered overload of read_section to one plain signature, so that it can be a template
// argument of text_reader.
Result<Section> volume_section_text(j::TextPosition& at) { return read_section(at, j::buffered_content); }
// The parameter type tells the two overloads of the block reader apart, one for a buffered value
// and one for text. Both forward to read_content_node_buffered further down.
constexpr Result<ContentNode> (*kNodeFromContent)(j::Value&&) = &read_content_node_from_content;
constexpr Result<ContentNode> (*kNodeFromText)(j::TextPosition&) = &read_content_node_from_content;
// The first five slots are empty and the last two name the buffered readers: one for content held
// as a value, one for content read from text. The slots go by position, so dropping a null would
// shift both readers.
constexpr j::NamedReaders kVolumeSectionReaders{nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                &volume_section_content,
                                                &j::text_reader<Section, &volume_section_text>};
// The readers are registered on the copies and not on the public descriptions. A field whose list
// description points at a copy gets here; a field that uses the general description of its type
// does not.
[[maybe_unused]] const bool kOutlineReaders[] = {
    j::read_through(kNodeOps, j::content_and_text_readers_v<ContentNode, kNodeFromContent, kNodeFromText>),
    j::read_through(kVolumeSectionOps, kVolumeSectionReaders)};
// Named writers go in the order compact, pretty, value. The functions behind them write by the
// public descriptions, so an element written through a list's copy does not come back to that
// copy's writers.
[[maybe_unused]] const bool kOutlineWriters[] = {
    j::write_through(kNodeOps, j::named_writers_v<ContentNode, kNodeCompact, kNodePretty, kNodeValue>),
    j::write_through(kVolumeSectionOps,
                     j::named_writers_v<Section, kSectionCompact, kSectionPretty, kSectionValue>)};
}  // namespace

// `nodes` spells out j::required because the list description comes later in the argument list,
// and the places before it have to be filled.
SORVEL_JSON_RECORD_TABLE(FrontMatterBlock, "FrontMatterBlock", j::RecordOptions{},
                         j::field<&FrontMatterBlock::id>("id"), j::field<&FrontMatterBlock::role>("role"),
                         j::field<&FrontMatterBlock::title>("title"),
                         j::field<&FrontMatterBlock::show_heading>("showHeading"),
                         j::field<&FrontMatterBlock::display_name>("displayName"),
                         j::field<&FrontMatterBlock::layout>("layout"),
                         j::field<&FrontMatterBlock::included_in_platforms>("includedInPlatforms"),
                         j::field<&FrontMatterBlock::show_page_number>("showPageNumber"),
                         j::field<&FrontMatterBlock::first_line_indent_disabled>("firstLineIndentDisabled"),
                         j::field<&FrontMatterBlock::begin_on>("beginOn"),
                         j::field<&FrontMatterBlock::nodes>("nodes", j::required, {}, &kNodeListOps));

// Three fields name a description of their own: `chapterDesignOverrides`, `scenePlans` and
// `nodes`. That is how the readers and writers registered on those copies come into play; without
// the last argument these fields would fall back on the general description of their types.
// `labels` is omit_empty, so a chapter without labels is written without the key.
SORVEL_JSON_RECORD_TABLE(
    Chapter, "Chapter", j::RecordOptions{}, j::field<&Chapter::pov_id>("povId", j::optional_defaulted),
    j::field<&Chapter::chapter_design_id>("chapterDesignId", j::optional_defaulted),
    j::field<&Chapter::chapter_design_overrides>("chapterDesignOverrides", j::optional_defaulted, {},
                                                 &kOptionalOverridesOps),
    j::field<&Chapter::id>("id"), j::field<&Chapter::title>("title"),
    j::field<&Chapter::display_name>("displayName", j::optional_defaulted),
    j::field<&Chapter::subtitle>("subtitle"), j::field<&Chapter::chapter_page_node_ids>("chapterPageNodeIds"),
    j::field<&Chapter::chapter_number>("chapterNumber"), j::field<&Chapter::numbered>("numbered"),
    j::field<&Chapter::header_image_asset_id>("headerImageAssetId"),
    j::field<&Chapter::header_image_placement>("headerImagePlacement"),
    j::field<&Chapter::header_image_width_pct>("headerImageWidthPct"), j::field<&Chapter::layout>("layout"),
    j::field<&Chapter::begin_on>("beginOn"),
    j::field<&Chapter::opener_background_asset_id>("openerBackgroundAssetId"),
    j::field<&Chapter::opener_background_opacity>("openerBackgroundOpacity"),
    j::field<&Chapter::opener_background_disabled>("openerBackgroundDisabled"),
    j::field<&Chapter::opener_background_placement>("openerBackgroundPlacement", j::optional_defaulted),
    j::field<&Chapter::drop_cap_disabled>("dropCapDisabled", j::optional_defaulted),
    j::field<&Chapter::first_line_indent_disabled>("firstLineIndentDisabled", j::optional_defaulted),
    j::field<&Chapter::ornament_override_id>("ornamentOverrideId"),
    j::field<&Chapter::ornament_override_asset_id>("ornamentOverrideAssetId"),
    j::field<&Chapter::ornament_disabled>("ornamentDisabled"),
    j::field<&Chapter::included_in_platforms>("includedInPlatforms"),
    j::field<&Chapter::show_page_number>("showPageNumber", j::optional_defaulted),
    j::field<&Chapter::synopsis>("synopsis", j::optional_defaulted),
    j::field<&Chapter::card_status>("cardStatus", j::optional_defaulted),
    j::field<&Chapter::scene_plans>("scenePlans", j::optional_defaulted, {}, &kScenePlansOps),
    j::field<&Chapter::pov>("pov", j::optional_defaulted),
    j::field<&Chapter::labels>("labels", j::defaulted, j::omit_empty),
    j::field<&Chapter::nodes>("nodes", j::required, {}, &kNodeListOps));

// Fields that look alike in front and back matter do not share their rules for a missing key:
// `showHeading`, `displayName`, `showPageNumber`, `firstLineIndentDisabled` and `beginOn` are
// optional_defaulted here and unmarked there. Copying a line from one table to the other changes
// the format.
SORVEL_JSON_RECORD_TABLE(
    BackMatterBlock, "BackMatterBlock", j::RecordOptions{}, j::field<&BackMatterBlock::id>("id"),
    j::field<&BackMatterBlock::role>("role"), j::field<&BackMatterBlock::title>("title"),
    j::field<&BackMatterBlock::show_heading>("showHeading", j::optional_defaulted),
    j::field<&BackMatterBlock::display_name>("displayName", j::optional_defaulted),
    j::field<&BackMatterBlock::layout>("layout"),
    j::field<&BackMatterBlock::included_in_platforms>("includedInPlatforms"),
    j::field<&BackMatterBlock::show_page_number>("showPageNumber", j::optional_defaulted),
    j::field<&BackMatterBlock::first_line_indent_disabled>("firstLineIndentDisabled", j::optional_defaulted),
    j::field<&BackMatterBlock::begin_on>("beginOn", j::optional_defaulted),
    j::field<&BackMatterBlock::shared_block_id>("sharedBlockId"),
    j::field<&BackMatterBlock::nodes>("nodes", j::required, {}, &kNodeListOps));

// A part holds just its names and number, without a list of sections; the volume below holds its
// sections inside itself.
SORVEL_JSON_RECORD_TABLE(Part, "Part", j::RecordOptions{}, j::field<&Part::id>("id"),
                         j::field<&Part::title>("title"),
                         j::field<&Part::display_name>("displayName", j::optional_defaulted),
                         j::field<&Part::subtitle>("subtitle"), j::field<&Part::part_number>("partNumber"));

// `sections` names kVolumeSectionListOps, so the inner sections are read and written through the
// functions named for that copy.
SORVEL_JSON_RECORD_TABLE(Volume, "Volume", j::RecordOptions{}, j::field<&Volume::id>("id"),
                         j::field<&Volume::title>("title"), j::field<&Volume::display_name>("displayName"),
                         j::field<&Volume::subtitle>("subtitle"),
                         j::field<&Volume::author_name>("authorName"),
                         j::field<&Volume::sections>("sections", j::required, {}, &kVolumeSectionListOps));

// The words pair with the alternatives of Section by position, and their spelling is part of the
// stored format. Three are in lower case and two have a capital; evening them out would leave
// existing sections with a kind that no longer matches.
SORVEL_JSON_TAGGED_TABLE(Section, "Section", "kind", "front_matter", "chapter", "back_matter", "Part",
                         "Volume");

// Each variant of a section is read from the section's buffered content by its own reader, on
// every road: from text, from a parsed value and inside a volume.
SORVEL_JSON_NAMED_BODY_READER(FrontMatterBlock, read_front_matter_block)
SORVEL_JSON_NAMED_BODY_READER(BackMatterBlock, read_back_matter_block)
SORVEL_JSON_NAMED_BODY_READER(Part, read_part)
SORVEL_JSON_NAMED_BODY_READER(Volume, read_volume)

Result<Chapter> read_chapter_fields(j::Object&& entries) {
  // The entries are wrapped into a value again, because take_variant_body works on values. Whoever
  // calls this gives the members of the object up.
  return j::take_variant_body<Chapter>(j::Value(std::move(entries)));
}
// An object goes to the entries' reader; a list is read by position, anything else refused as
// "struct Chapter", both by the table.
Result<Chapter> read_chapter(j::Value&& content) {
  // The entries move out of `content`, which must not be used for them again. An object such as
  // {"id": ..., "nodes": [...]} goes this way, while an array or a number goes on to the next
  // line.
  if (content.is_object()) return read_chapter_fields(std::move(content.as_object()));
  return j::take_variant_body<Chapter>(std::move(content));
}
// From text, the entries after `kind` are read where they stand.
Result<Chapter> read_chapter_fields(j::TextPosition& at) { return j::read_variant_body_text<Chapter>(at); }
namespace {
// read_chapter_fields is overloaded, so a typed pointer is needed to pick the version for text.
// read_chapter gets the same form, and both pointers serve as template arguments below.
constexpr Result<Chapter> (*kChapterFromBody)(j::Value&&) = &read_chapter;
constexpr Result<Chapter> (*kChapterFromText)(j::TextPosition&) = &read_chapter_fields;
// Chapter is registered by hand and does not stand in the list of body readers above, because it
// names two functions: one for a buffered value and one that reads the entries directly from text.
[[maybe_unused]] const bool kChapterBodyReader =
    j::read_variant_bodies_by(sorvel_json_record_info_Chapter, &j::variant_body_reader<Chapter, kChapterFromBody>,
                              &j::variant_body_text_reader<Chapter, kChapterFromText>);
}  // namespace

// The value is taken over: its texts and lists move into the chapter.
Result<Chapter> read_chapter_from_value(j::Value value) { return j::take_value<Chapter>(std::move(value)); }
// The member reader takes every member, an unknown one included, so none is ever left over.
Result<Chapter> read_chapter_object(const j::Value& object) { return read_chapter_from_value(object); }
j::Value write_chapter(const Chapter& chapter) { return j::to_value(chapter); }

const char* content_node_kind(const ContentNode& node) {
  // The word comes from the tag table of ContentNode by the index of the kind held: index 0 gives
  // "Playlist" and index 3 "paragraph". The node must hold a block, since a std::variant without a
  // value reports npos, which is no index of the table. The pointer leads into the table, so the
  // caller does not free it.
  return sorvel_json_tag_words_ContentNode[node.index()].data();
}

// ---- print page objects ----

namespace {
// Starts from the default options and sets `variant` alone, so the other options keep their
// defaults. It is constexpr so that the result can stand in a constant table.
constexpr j::RecordOptions variant_named() {
  j::RecordOptions o;
  o.variant = true;
  return o;
}
}  // namespace

SORVEL_JSON_RECORD_TABLE(PlacementAnchor, "PlacementAnchor", j::RecordOptions{},
                         j::field<&PlacementAnchor::target>("target"),
                         j::field<&PlacementAnchor::offset>("offset"));

namespace print_page_object {
// Of the three kinds of page object, this one alone has rules for missing keys: `locked` is
// defaulted, so a text without that key can be read, and `readingAfter` is null_when_absent.
SORVEL_JSON_RECORD_TABLE(Text, "PrintPageObject::Text", variant_named(), j::field<&Text::id>("id"),
                         j::field<&Text::page>("page"), j::field<&Text::anchor>("anchor"),
                         j::field<&Text::reading_section>("readingSection"),
                         j::field<&Text::reading_after>("readingAfter", j::null_when_absent),
                         j::field<&Text::runs>("runs"), j::field<&Text::size_pt>("sizePt"),
                         j::field<&Text::padding_pt>("paddingPt"), j::field<&Text::wrap>("wrap"),
                         j::field<&Text::locked>("locked", j::defaulted), j::field<&Text::x>("x"),
                         j::field<&Text::y>("y"), j::field<&Text::width>("width"),
                         j::field<&Text::height>("height"));

SORVEL_JSON_RECORD_TABLE(Image, "PrintPageObject::Image", variant_named(), j::field<&Image::id>("id"),
                         j::field<&Image::page>("page"), j::field<&Image::anchor>("anchor"),
                         j::field<&Image::asset_id>("assetId"), j::field<&Image::x>("x"),
                         j::field<&Image::y>("y"), j::field<&Image::width>("width"),
                         j::field<&Image::height>("height"), j::field<&Image::behind>("behind"));

// Unlike a text or an image, a source has no width or height: it has a position and two scale
// factors instead.
SORVEL_JSON_RECORD_TABLE(Source, "PrintPageObject::Source", variant_named(), j::field<&Source::id>("id"),
                         j::field<&Source::page>("page"), j::field<&Source::anchor>("anchor"),
                         j::field<&Source::x>("x"), j::field<&Source::y>("y"),
                         j::field<&Source::scale_x>("scaleX"), j::field<&Source::scale_y>("scaleY"),
                         j::field<&Source::layer>("layer"));
}  // namespace print_page_object

SORVEL_JSON_TAGGED_TABLE(PrintPageObject, "PrintPageObject", "kind", "text", "image", "source");

// Tag readers of the choices read from parsed values.
SORVEL_JSON_TAG_READER(ContentNode, content_node_kind_from_value);
SORVEL_JSON_TAG_READER(Section, section_kind_from_value);
SORVEL_JSON_TAG_READER(PrintPageObject, print_page_object_kind_from_value);

// Key tables: each key's field number, or the field count for a key that names none, which
// every reader of the record skips with its value.
SORVEL_JSON_SKIPPING_KEY_TABLE(Part, part_field_from_key);
// A volume's six fields have the numbers 0 to 5 in table order, so `title` gives 1, `sections`
// gives 5 and an unknown key gives 6. A caller that uses the result as an index must first compare
// it with the field count.
SORVEL_JSON_SKIPPING_KEY_TABLE(Volume, volume_field_from_key);
// The numbers follow the field table, so a field put in the middle of a table renumbers the ones
// after it. Code that keeps such a number as a constant has to change along with the table.
SORVEL_JSON_SKIPPING_KEY_TABLE(Chapter, chapter_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(ScenePlan, scene_plan_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(Heading, heading_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(Paragraph, paragraph_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(TextRun, text_run_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(ImageNode, image_node_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(MapNode, map_node_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(SceneBreak, scene_break_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(VerseBlock, verse_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(SongBlock, song_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(EndnoteNode, endnote_node_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(LetterBlock, letter_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(ProTypeRule, pro_type_rule_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(StoryFigure, story_figure_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(TextConversation, text_conversation_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(TextMessage, text_message_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(WrittenNote, written_note_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(DiaryEntryBlock, diary_entry_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(SocialPostBlock, social_post_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(SocialPostComment, social_post_comment_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(ExcerptBlock, excerpt_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(TimelineBlock, timeline_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(TimelineEntry, timeline_entry_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(NewsArticleBlock, news_article_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(StoryDocumentBlock, story_document_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(StoryDocumentEntry, story_document_entry_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(LetterThreadEntry, letter_thread_entry_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(FrontMatterBlock, front_matter_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(BackMatterBlock, back_matter_block_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(ParagraphLayout, paragraph_layout_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(StoryBlockPresentation, story_block_presentation_field_from_key);
// The variants' tables live in their namespace; their key tables keep their names here.
using print_page_object::sorvel_json_fields_Image;
using print_page_object::sorvel_json_fields_Source;
using print_page_object::sorvel_json_fields_Text;
using print_page_object::sorvel_json_record_info_Image;
using print_page_object::sorvel_json_record_info_Source;
using print_page_object::sorvel_json_record_info_Text;
// The macro builds the names it needs from the record's bare name, such as
// sorvel_json_fields_Text, which is why the using-declarations above bring those names into this
// namespace. A further page object kind needs its two using-declarations as well as its line here.
SORVEL_JSON_SKIPPING_KEY_TABLE(Text, print_page_text_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(Image, print_page_image_field_from_key);
SORVEL_JSON_SKIPPING_KEY_TABLE(Source, print_page_source_field_from_key);

// Three writers are named for each type, in the order compact, pretty, parsed value. Some types
// below give the same name three times; the overloads of that one name are then told apart by
// their parameters.
SORVEL_JSON_NAMED_WRITERS(TextAlignment, write_text_alignment, write_text_alignment_pretty,
                          text_alignment_to_value)
SORVEL_JSON_NAMED_WRITERS(TextRun, write_text_run, write_text_run_pretty, text_run_to_value)
SORVEL_JSON_NAMED_WRITERS(ProTypeRule, write_pro_type_rule, write_pro_type_rule_pretty,
                          pro_type_rule_to_value)
SORVEL_JSON_NAMED_WRITERS(StoryBlockPresentation, write_story_block_presentation,
                          write_story_block_presentation, write_story_block_presentation)
SORVEL_JSON_NAMED_WRITERS(ChapterDesignOverrides, write_chapter_design_overrides,
                          write_chapter_design_overrides, write_chapter_design_overrides)
SORVEL_JSON_NAMED_WRITERS(OpenerBackgroundPlacement, write_opener_background_placement,
                          write_opener_background_placement, write_opener_background_placement)
namespace {
// A chapter's own description of its overrides writes through their writers too.
[[maybe_unused]] const bool kOverridesWritersNamed =
    SORVEL_JSON_WRITE_THROUGH(kOverridesOps, ChapterDesignOverrides, write_chapter_design_overrides,
                              write_chapter_design_overrides, write_chapter_design_overrides);
}  // namespace
SORVEL_JSON_NAMED_WRITERS(ProTypeBinding, write_pro_type_binding, write_pro_type_binding_pretty,
                          pro_type_binding_to_value)
SORVEL_JSON_NAMED_WRITERS(ParagraphLayout, write_paragraph_layout, write_paragraph_layout_pretty,
                          paragraph_layout_to_value)
SORVEL_JSON_NAMED_WRITERS(RedactedRange, write_redacted_range, write_redacted_range_pretty,
                          redacted_range_to_value)
SORVEL_JSON_NAMED_WRITERS(TextMessage, write_text_message, write_text_message_pretty, text_message_to_value)
SORVEL_JSON_NAMED_WRITERS(TimelineEntry, write_timeline_entry, write_timeline_entry_pretty,
                          timeline_entry_to_value)
SORVEL_JSON_NAMED_WRITERS(PlacementAnchor, write_placement_anchor, write_placement_anchor_pretty,
                          placement_anchor_to_value)
SORVEL_JSON_NAMED_WRITERS(PrintPageObject, write_print_page_object, write_print_page_object_pretty,
                          print_page_object_to_value)

namespace {
// The readers read by copies of the types' descriptions, which have no readers of their own.
constexpr j::TypeOps kTextRunRead = j::type_ops_v<TextRun>;
// This copy ends a circle: the public description of a rule has read_pro_type_rule_json as its
// text reader, and that function reads by this copy, which has none.
constexpr j::TypeOps kProTypeRuleRead = j::type_ops_v<ProTypeRule>;
constexpr j::TypeOps kTextAlignmentRead = j::type_ops_v<TextAlignment>;
// Reading by the public description inside the named block readers would call them again without
// end. For the same reason those readers must not be registered on this copy.
constexpr j::TypeOps kContentNodeRead = j::type_ops_v<ContentNode>;

// Reads one T from text by a given description. The value is default-constructed and filled
// through its address, so `ops` has to describe exactly the type T. On failure the value is
// dropped, half filled or not, and the error alone goes back.
template <class T>
Result<T> read_text_by(const j::TypeOps& ops, j::TextPosition& at) {
  T out{};
  if (auto r = j::read_text_at(ops, &out, at); !r) return std::move(r).take_error();
  return out;
}
// The same for a parsed value that is borrowed: `in` is const and stays as it was.
template <class T>
Result<T> read_value_by(const j::TypeOps& ops, const j::Value& in) {
  T out{};
  if (auto r = j::engine::read_value(ops, &out, in, {}); !r) return std::move(r).take_error();
  return out;
}
// Takes `in` by plain reference and may move content out of it, so its callers pass values that
// were handed over to them as Value&&.
template <class T>
Result<T> take_value_by(const j::TypeOps& ops, j::Value& in) {
  T out{};
  if (auto r = j::engine::take_value(ops, &out, in); !r) return std::move(r).take_error();
  return out;
}
}  // namespace

// A whole text goes through the public description, while the overload with a position goes by the
// copy. The second is registered as the text reader of TextRun, so it must not use the public
// description itself.
Result<TextRun> read_text_run(std::string_view text) { return j::read_text<TextRun>(text); }
Result<TextRun> read_text_run(j::TextPosition& at) { return read_text_by<TextRun>(kTextRunRead, at); }
Result<TextRun> read_text_run_2(std::string_view bytes) { return j::read_text<TextRun>(bytes); }
// The object and array visitors have the same body, because the table copy takes both forms.
// Neither tests the form it was given: borrowed_text_run makes the choice and sends here whatever
// is not an array.
Result<TextRun> visit_text_run_object(const j::Value& object) {
  return read_value_by<TextRun>(kTextRunRead, object);
}
Result<TextRun> visit_text_run_array(const j::Value& array) {
  return read_value_by<TextRun>(kTextRunRead, array);
}
// `array` has a name and is therefore an lvalue, which is what the plain reference of
// take_value_by asks for. The caller's value may be emptied by the read.
Result<TextRun> visit_text_run(j::Value&& array) { return take_value_by<TextRun>(kTextRunRead, array); }

Result<ProTypeRule> read_pro_type_rule_json(j::TextPosition& at) {
  return read_text_by<ProTypeRule>(kProTypeRuleRead, at);
}

Result<TextAlignment> read_text_alignment(std::string_view text) { return j::read_text<TextAlignment>(text); }
Result<TextAlignment> read_text_alignment(j::TextPosition& at) {
  return read_text_by<TextAlignment>(kTextAlignmentRead, at);
}
Result<TextAlignment> read_text_alignment_2(std::string_view bytes) {
  return j::read_text<TextAlignment>(bytes);
}
// Serves as both the owning and the borrowing reader of an alignment further down. An alignment is
// a single word with nothing worth moving, so a const value is enough for both.
Result<TextAlignment> read_text_alignment_from_value(const j::Value& value) {
  return read_value_by<TextAlignment>(kTextAlignmentRead, value);
}

Result<ContentNode> read_content_node_text(j::TextPosition& at) {
  return read_text_by<ContentNode>(kContentNodeRead, at);
}
// Goes by take_buffered, whereas read_content_node_tagged goes by take_value for an ordinary
// parsed value. The two are registered in different places: this one, through
// read_content_node_from_content, for the blocks in an outline's lists, the other for ContentNode
// at large.
Result<ContentNode> read_content_node_buffered(j::Value&& node) {
  ContentNode out;
  if (auto r = j::engine::take_buffered(kContentNodeRead, &out, node); !r) return std::move(r).take_error();
  return out;
}
Result<ContentNode> read_content_node_tagged(j::Value&& value) {
  return take_value_by<ContentNode>(kContentNodeRead, value);
}
Result<ContentNode> read_content_node_buffered(j::TextPosition& at) {
  return j::read_text_as<ContentNode>(kContentNodeRead, at);
}
// The outline's block lists are registered with this name and its overload for text. std::move is
// needed because `content`, having a name, would otherwise not bind to Value&&.
Result<ContentNode> read_content_node_from_content(j::Value&& content) {
  return read_content_node_buffered(std::move(content));
}
Result<ContentNode> read_content_node_from_content(j::TextPosition& at) { return read_content_node_buffered(at); }

namespace {
// A parsed run goes to the array reader or the object reader by its form.
Result<void> borrowed_text_run(const j::Value& in, void* out) {
  // Any form other than an array falls to visit_text_run_object, so a null or a number ends up
  // with the table and its error. `out` is assigned after the check, so a run that fails leaves
  // the old one in place.
  auto run = in.is_array() ? visit_text_run_array(in) : visit_text_run_object(in);
  if (!run) return std::move(run).take_error();
  *static_cast<TextRun*>(out) = std::move(run).value();
  return {};
}
Result<void> owned_text_run(j::Value& in, void* out) {
  // Arrays alone are taken over here. An object is handed to the borrowing reader, which sees it
  // as const and leaves `in` whole.
  if (!in.is_array()) return borrowed_text_run(in, out);
  auto run = visit_text_run(std::move(in));
  if (!run) return std::move(run).take_error();
  *static_cast<TextRun*>(out) = std::move(run).value();
  return {};
}
// read_text_run is overloaded for a whole text and for a position, so the cast names the one that
// text_reader can use. The first two slots serve parsed values, taken over or borrowed.
constexpr j::NamedReaders kTextRunReaders{
    &owned_text_run, &borrowed_text_run, nullptr,
    &j::text_reader<TextRun, static_cast<Result<TextRun> (*)(j::TextPosition&)>(&read_text_run)>};
// A rule has a named reader on the text road alone. Parsed rules are left to the table, apart from
// the object rules that the map reader sends to read_pro_type_rule_from_value_2.
constexpr j::NamedReaders kProTypeRuleReaders{nullptr, nullptr, nullptr,
                                              &j::text_reader<ProTypeRule, &read_pro_type_rule_json>};
constexpr j::NamedReaders kTextAlignmentReaders{
    &j::owned_reader<TextAlignment, &read_text_alignment_from_value>,
    &j::borrowed_reader<TextAlignment, &read_text_alignment_from_value>, nullptr,
    &j::text_reader<TextAlignment,
                    static_cast<Result<TextAlignment> (*)(j::TextPosition&)>(&read_text_alignment)>};
// Takes the block over, so `in` may be emptied even when the read fails, while `out` is replaced
// on success alone.
Result<void> owned_content_node(j::Value& in, void* out) {
  auto node = read_content_node_tagged(std::move(in));
  if (!node) return std::move(node).take_error();
  *static_cast<ContentNode*>(out) = std::move(node).value();
  return {};
}
// The borrowing slot is empty, so a const block has no named reader here and is read by the
// description itself.
constexpr j::NamedReaders kContentNodeReaders{&owned_content_node, nullptr, nullptr,
                                              &j::text_reader<ContentNode, &read_content_node_text>};
// These readers go on the public descriptions, in contrast to the outline's registrations on
// copies. Each function named here has to read by a description other than the one it is
// registered for, which is what the copies such as kTextRunRead are for; breaking that rule gives
// a read that calls itself.
[[maybe_unused]] const bool kStoryReadersNamed[] = {
    j::read_through(j::type_ops_v<TextRun>, kTextRunReaders),
    j::read_through(j::type_ops_v<ProTypeRule>, kProTypeRuleReaders),
    j::read_through(j::type_ops_v<TextAlignment>, kTextAlignmentReaders),
    j::read_through(j::type_ops_v<ContentNode>, kContentNodeReaders)};
}  // namespace

}  // namespace sorvel::model

