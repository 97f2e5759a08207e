// Small records shaped like the Parts' examples, to prove the engine: a `kind`-tagged Section
// with a recursive Volume, kind-tagged blocks holding a long positional TextRun, a flattened
// ChapterDesign, the untagged ReviewFactValue, a Book with its 23 positions, a
// `type`-tagged Geometry with struct variants, and records that refuse unknown keys.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.hpp"

namespace sorvel::testrec {

enum class TextAlignment { Left, Center, Right, Justify };
SORVEL_JSON_ENUM(TextAlignment);
enum class BoxSetNumbering { PerBook, Continuous };
SORVEL_JSON_ENUM(BoxSetNumbering);
enum class ListeningCueMode { Inline, Margin, Reference, Hidden };
SORVEL_JSON_ENUM(ListeningCueMode);
enum class Nothing {};
SORVEL_JSON_ENUM(Nothing);
// Its names are matched by a routine of its own (identify_variants_by), which also takes "pale".
enum class Shade { Light, Dark };
SORVEL_JSON_ENUM(Shade);

// 22 positions: 0-1 and 15-16 defaulted, the rest required (a text run, abridged).
struct TextRun {
  std::string style;  // 0 defaulted
  bool bold = false;  // 1 defaulted
  std::string text;   // 2
  bool italic = false, underline = false, strike = false, code = false, sup = false, sub = false;  // 3-8
  std::string font, color, link, note, lang, anchor;                                               // 9-14
  std::optional<float> size;                                 // 15 optional, defaulted
  std::optional<std::string> comment;                        // 16 optional, defaulted
  float spacing = 0, scale = 1, baseline = 0, weight = 400;  // 17-20
  TextAlignment align = TextAlignment::Left;                 // 21
};
SORVEL_JSON_RECORD(TextRun);

struct Paragraph {
  std::string id;
  std::vector<TextRun> runs;
  std::optional<TextAlignment> alignment;
};
SORVEL_JSON_RECORD(Paragraph);
struct Heading {
  std::string id;
  std::uint8_t level = 1;
  std::string text;
};
SORVEL_JSON_RECORD(Heading);
struct SceneBreak {};
SORVEL_JSON_RECORD(SceneBreak);

struct ContentNode : std::variant<Paragraph, Heading, SceneBreak> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(ContentNode);

struct FrontMatterBlock {
  std::string id;
  std::string title;
};
SORVEL_JSON_RECORD(FrontMatterBlock);
struct Chapter {
  std::string id;
  std::string title;
  std::vector<ContentNode> nodes;
  std::optional<std::string> chapterDesignId;
};
SORVEL_JSON_RECORD(Chapter);
struct BackMatterBlock {
  std::string id;
  std::string title;
};
SORVEL_JSON_RECORD(BackMatterBlock);
struct Part {
  std::string id;
  std::string title;
  std::optional<std::string> displayName;
};
SORVEL_JSON_RECORD(Part);
struct Volume;
struct Section;
struct Volume {
  std::string id;
  std::string title;
  std::vector<Section> sections;
};
SORVEL_JSON_RECORD(Volume);
struct Section : std::variant<FrontMatterBlock, Chapter, BackMatterBlock, Part, Volume> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(Section);

struct ChapterDesignOverrides {
  std::optional<json::Value> style;
  std::optional<json::Value> chapter;
};
SORVEL_JSON_RECORD(ChapterDesignOverrides);
struct ChapterDesign {
  std::string id;
  std::string name;
  ChapterDesignOverrides overrides;
};
SORVEL_JSON_RECORD(ChapterDesign);

struct ReviewPoint {
  double x = 0;
  double y = 0;
};
SORVEL_JSON_RECORD(ReviewPoint);
struct ReviewFactValue : std::variant<ReviewPoint, std::optional<double>> {
  using variant::variant;
};
SORVEL_JSON_UNTAGGED(ReviewFactValue);

struct BookMetadata {
  std::string title;
  std::vector<std::string> authors;
};
SORVEL_JSON_RECORD(BookMetadata);
struct ProTypeRule {
  double size = 0;
};
SORVEL_JSON_RECORD(ProTypeRule);
struct TerminologySettings {
  std::string chapterWord;
};
SORVEL_JSON_RECORD(TerminologySettings);

// The 23 fields of the book in declaration order (nested records abridged).
struct Book {
  std::optional<std::string> outlineLayoutId;           // 0
  std::map<std::string, ProTypeRule> proStyles;         // 1
  std::optional<json::Value> writingCompanion;          // 2
  std::vector<ChapterDesign> chapterDesigns;            // 3
  std::vector<json::Value> chapterDesignPovs;           // 4
  std::vector<json::Value> blockIdentities;             // 5
  std::string id;                                       // 6
  BookMetadata metadata;                                // 7
  std::vector<json::Value> goals;                       // 8
  std::vector<std::string> hyphenationExceptions;       // 9
  std::vector<Section> sections;                        // 10
  std::string activeStyleProfileId;                     // 11
  std::vector<json::Value> styleProfiles;               // 12
  json::Value exportSettings;                           // 13
  std::vector<json::Value> assets;                      // 14
  std::optional<TerminologySettings> terminology;       // 15
  std::optional<std::vector<json::Value>> boxSetBooks;  // 16
  std::optional<std::vector<json::Value>> alsoBy;       // 17
  std::optional<json::Value> tocSettings;               // 18
  std::optional<bool> restartChapterNumbersEachPart;    // 19
  std::optional<BoxSetNumbering> boxSetNumbering;       // 20
  std::string createdAt;                                // 21
  std::string updatedAt;                                // 22
};
SORVEL_JSON_RECORD(Book);

// A World entity, abridged to the fields the cases use.
struct WorldEntity {
  std::string id;
  std::string kind;
  std::string name;
  std::vector<std::string> aliases;
  std::vector<std::string> tags;
  std::map<std::string, std::uint32_t> factPositions;
  bool pinned = false;
  std::optional<std::int64_t> bornDay;
};
SORVEL_JSON_RECORD(WorldEntity);

struct WikiPageBlock {
  std::string id, kind;
  std::optional<std::string> title, sourceId, text;
  std::vector<std::string> entryIds;
  std::optional<std::uint32_t> firstVisibleIn;
};
SORVEL_JSON_RECORD(WikiPageBlock);
struct EntryDeleteRequest {
  std::string entryId;
};
SORVEL_JSON_RECORD(EntryDeleteRequest);
struct Empty {};
SORVEL_JSON_RECORD(Empty);

// Numbers of every width, and the written-form omission rules.
struct Numbers {
  std::uint32_t u32 = 0;
  std::uint8_t u8 = 0;
  std::int64_t i64 = 0;
  float f32 = 0;
  double f64 = 0;
  std::optional<std::uint64_t> count;
};
SORVEL_JSON_RECORD(Numbers);

// 32-bit floats of each kind of field.
struct Floats {
  float required = 0;
  float defaulted = 1;
  std::optional<float> optional;
};
SORVEL_JSON_RECORD(Floats);

struct ListeningCuePresentation {
  ListeningCueMode mode = ListeningCueMode::Inline;
};
SORVEL_JSON_RECORD(ListeningCuePresentation);

struct Typography {
  std::optional<TextAlignment> bodyAlignment;          // written as null when absent
  bool hyphenate = false;                              // written only when true
  std::uint32_t columns = 1;                           // written when not 1
  ListeningCueMode cue = ListeningCueMode::Reference;  // written when not "reference"
  std::optional<double> scale;
  std::string note;  // left out when empty
};
SORVEL_JSON_RECORD(Typography);

struct Points {
  std::array<double, 2> point{};
  std::map<std::string, std::array<double, 2>> layout;
};
SORVEL_JSON_RECORD(Points);

// `type`-tagged Geometry with struct variants.
struct Polygon {
  std::vector<std::array<double, 2>> points;
};
SORVEL_JSON_RECORD(Polygon);
struct Line {
  std::vector<std::array<double, 2>> points;
};
SORVEL_JSON_RECORD(Line);
struct PointShape {
  std::array<double, 2> point{};
};
SORVEL_JSON_RECORD(PointShape);
struct Geometry : std::variant<Polygon, Line, PointShape> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(Geometry);

// A record with its own check (a schema version test).
struct Versioned {
  std::optional<std::uint32_t> schemaVersion;
  std::string id;
};
SORVEL_JSON_RECORD(Versioned);

// The writer's example: keys in declaration order, maps and lists written when empty.
struct Sample {
  std::string title;
  std::vector<std::string> tags;
  std::map<std::string, std::string> m;
};
SORVEL_JSON_RECORD(Sample);

// A field type with its own rule and message (the chapter heading layout).
struct HeadingLayout {
  float heightEm = 16;
};
SORVEL_JSON_CUSTOM(HeadingLayout);
struct StyleLike {
  std::string id;
  std::optional<HeadingLayout> chapterHeadingLayout;
};
SORVEL_JSON_RECORD(StyleLike);

// A record whose positional form is shorter than its keys: `note` is keyed only.
struct ShortArray {
  std::string id;
  std::uint32_t count = 0;
  std::optional<std::string> note;
};
SORVEL_JSON_RECORD(ShortArray);

// A record whose `note` is read tolerantly: a value other than a text, or a repeat, passed over.
struct TolerantNote {
  std::string id;
  std::optional<std::string> note;
};
SORVEL_JSON_RECORD(TolerantNote);

// A custom type whose text forms go through a record table: keys in declared order.
struct Ordered {
  std::string zeta;
  std::uint32_t alpha = 0;
};
SORVEL_JSON_CUSTOM(Ordered);
struct OrderedHolder {
  std::vector<Ordered> items;
};
SORVEL_JSON_RECORD(OrderedHolder);

}  // namespace sorvel::testrec
