// Print artwork layers: every field of a layer and of the print settings goes to the part's own
// entry on each road, and the borrowed, handed-over and JSON-text roads answer alike.
#include "model/style/readers/artwork_layer_readers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "json/internal.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"
#include "tests/style/style_test_util.hpp"
#include "tests/support/parsed_value.hpp"

using OptionalLayerList = std::optional<std::vector<sorvel::model::PrintArtworkLayer>>;
// The reader's name is overloaded for a borrowed and a handed-over value. A pointer with a full
// type picks one overload, and being constexpr it can serve as a template argument in the table
// below.
constexpr sorvel::Result<OptionalLayerList> (*kLayersBorrowed)(const sorvel::json::Value&) =
    &sorvel::model::read_optional_artwork_layers_from_value;
// The overload that takes over the value instead of borrowing it.
constexpr sorvel::Result<OptionalLayerList> (*kLayersTaken)(sorvel::json::Value&&) =
    &sorvel::model::read_optional_artwork_layers_from_value;

namespace sorvel::model {
namespace {

namespace j = sorvel::json;
using testing::without_position;

using test_support::field_type;

// Compares function addresses and reads no JSON. It fails when a field is wired to a different
// reader, even one that would give the same answers.
TEST(ArtworkLayerReaders, EachFieldReadsThroughItsPartsEntries) {
  using Borrowed = Result<void> (*)(const j::Value&, void*);
  using Owned = Result<void> (*)(j::Value&, void*);
  using Text = Result<void> (*)(j::TextPosition&, void*);
  // The three function types match the three roads: an owned value, a borrowed one and JSON text.
  // Each takes its target as an untyped pointer, so readers of different parts fit in one table.
  struct Row {
    const j::RecordInfo& record;
    const char* key;
    bool inside_optional;  // the entries sit on the optional holder's element
    Owned owned;
    Borrowed borrowed;
    Text text;
  };
  using Layers = std::optional<std::vector<PrintArtworkLayer>>;
  const auto& layer = sorvel_json_record_info_PrintArtworkLayer;
  // The frames, adjustments and overlay have their readers on the type inside the optional. The
  // artwork layers are optional as well, but their readers sit on the optional itself, because
  // they handle null on their own. The null text entry for the scope asserts that no text reader
  // is named for it.
  const std::vector<Row> rows{
      {layer, "customFrame", true, &j::owned_reader<PrintArtworkRect, &take_print_artwork_rect_entry>,
       &j::borrowed_reader<PrintArtworkRect, &read_print_artwork_rect_entry>,
       &j::text_reader<PrintArtworkRect, &read_print_artwork_rect_2>},
      {layer, "textSafeFrame", true, &j::owned_reader<PrintArtworkRect, &take_print_artwork_rect_entry>,
       &j::borrowed_reader<PrintArtworkRect, &read_print_artwork_rect_entry>,
       &j::text_reader<PrintArtworkRect, &read_print_artwork_rect_2>},
      {layer, "adjustments", true,
       &j::owned_reader<PrintArtworkAdjustments, &take_print_artwork_adjustments_entry>,
       &j::borrowed_reader<PrintArtworkAdjustments, &read_print_artwork_adjustments_entry>,
       &j::text_reader<PrintArtworkAdjustments, &read_print_artwork_adjustments_2>},
      {layer, "overlay", true, &j::owned_reader<PrintArtworkOverlay, &take_print_artwork_overlay_entry>,
       &j::borrowed_reader<PrintArtworkOverlay, &read_print_artwork_overlay_entry>,
       &j::text_reader<PrintArtworkOverlay, &read_print_artwork_overlay_2>},
      {layer, "scope", false, &j::owned_reader<PrintArtworkScope, &deserialize_print_artwork_scope_value>,
       &j::borrowed_reader<PrintArtworkScope, &read_print_artwork_scope_entry>, nullptr},
      {sorvel_json_record_info_PrintExportSettings, "artworkLayers", false,
       &j::owned_reader<Layers, kLayersTaken>,
       &j::borrowed_reader<Layers, kLayersBorrowed>,
       &j::text_reader<Layers, &read_optional_artwork_layers>},
  };
  for (const Row& row : rows) {
    const j::TypeOps* type = field_type(row.record, row.key);
    ASSERT_NE(type, nullptr) << row.key;
    // Steps from the optional to the type it holds; without this the lookup would look for readers
    // on the holder.
    if (row.inside_optional) type = type->elem;
    const j::NamedReaders* named = j::named_readers_of(*type);
    // A field without named readers ends the test here, before the pointer is used.
    ASSERT_NE(named, nullptr) << row.key;
    EXPECT_EQ(named->owned, row.owned) << row.key;
    EXPECT_EQ(named->borrowed, row.borrowed) << row.key;
    EXPECT_EQ(named->text, row.text) << row.key;
  }
}

using test_support::parsed;

constexpr const char* kScope = R"({"mode":"all"})";

// Just the fields a layer cannot do without, so a failure in a case comes from the field that the
// case changes.
std::string good_layer() {
  return std::string(R"({"id":"l","name":"Leaf","layerType":"image","scope":)") + kScope + "}";
}

// A list of layers read on every road: the print settings borrowed, handed over and from text,
// and the list readers themselves. Every road must give the same answer: "" or the message
// without its place in the text; JSON text names an overlong positional form its own way.
struct Read {
  // Empty when the read succeeded; the layers stay empty when it failed.
  std::string error;
  std::vector<PrintArtworkLayer> layers;
};
Read read_everywhere(const std::string& list, const std::string* text_error = nullptr) {
  // Starts from default settings turned into a value and replaces one key, so what surrounds the
  // list always reads and an error must come from the list.
  j::Value settings = j::to_value(PrintExportSettings{});
  settings.as_object().insert_or_assign("artworkLayers", parsed(list));
  std::vector<Read> reads;
  // Accepts results of two kinds. Settings carry their layers in an optional member, while the
  // list readers return the list directly; the compile-time test picks the branch that fits the
  // type.
  auto note = [&](auto&& r) {
    Read read;
    if (!r) {
      read.error = without_position(r.error());
    } else if constexpr (requires { r.value().artwork_layers; }) {
      // An unset optional is treated as an empty list, so the roads can be compared by one type.
      read.layers = r.value().artwork_layers.value_or(std::vector<PrintArtworkLayer>{});
    } else {
      read.layers = r.value();
    }
    reads.push_back(std::move(read));
  };
  // The order of these five calls fixes the indexes used below: settings borrowed, handed over and
  // from text, then the list borrowed and handed over. Index 2 must remain the text road.
  note(j::read_value<PrintExportSettings>(settings));
  // Hands over a copy, because the settings are still needed for the text on the next line.
  note(j::take_value<PrintExportSettings>(j::Value(settings)));
  note(j::read_text<PrintExportSettings>(j::write_compact(settings)));
  // The list readers start from the array itself, so the given text has to be a JSON array.
  note(read_print_artwork_layers_from_values(parsed(list).as_array()));
  note(read_print_artwork_layers_from_values_2(std::move(parsed(list).as_array())));
  if (text_error != nullptr) {
    EXPECT_EQ(reads[2].error, *text_error) << list;
    // The text road's own message has been checked by now. Overwriting the entry with the first
    // road's answer lets the loop below compare all roads without an exception.
    reads[2] = reads[0];
  }
  // The first road is the yardstick. Errors and layers are both compared, so a road that reads
  // successfully but loses a field is noticed.
  for (std::size_t i = 1; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i].error, reads[0].error) << "road " << i << ": " << list;
    EXPECT_TRUE(reads[i].layers == reads[0].layers) << "road " << i << ": " << list;
  }
  return reads[0];
}

// `good_layer` with `key` set to `value`.
std::string with(const char* key, const std::string& value) {
  // Replaces the key when the layer has it, as with the scope, and adds it otherwise. The result
  // is a list of one layer, ready for read_everywhere.
  j::Value layer = parsed(good_layer());
  layer.as_object().insert_or_assign(key, parsed(value));
  return "[" + j::write_compact(layer) + "]";
}

TEST(ArtworkLayerReaders, EveryRoadGivesTheSameLayerOrMessage) {
  struct Case {
    std::string list;
    std::string error;                        // "" when it reads
    std::optional<std::string> text_error{};  // where the text road's differs
  };
  // The first 22 elements of a positional layer: its texts, 17 nones, its scope and one none.
  std::string first22 = R"(["l","Leaf","image")";
  for (int i = 3; i < 20; ++i) first22 += ",null";
  first22 += "," + std::string(kScope) + ",null";
  // The overlong layer is where the roads part: a value knows its full length and reports 24,
  // while the text reader stops after 23 elements and finds trailing characters. The rotation
  // 18446744073709551615 is the largest unsigned 64-bit number and does not fit a signed one.
  const std::vector<Case> cases{
      {"[]", ""},
      {"[{}]", "missing field `id`"},
      {R"([{"id":"l","layerType":"image"}])", "missing field `name`"},
      {R"([{"id":"l","name":"Leaf","layerType":"image"}])", "missing field `scope`"},
      {with("scope", "null"), "invalid type: null, expected struct PrintArtworkScope"},
      {with("scope", "{}"), "missing field `mode`"},
      {with("scope", R"(["m",null,null,null,null])"), ""},
      {with("scope", R"({"mode":"m","excludedPageRoles":[3]})"),
       "invalid type: integer `3`, expected a string"},
      {with("scope", R"({"mode":"m","chapterIds":"c"})"), R"(invalid type: string "c", expected a sequence)"},
      {with("customFrame", "null"), ""},
      {with("customFrame", "[1,2,3]"), "invalid length 3, expected struct PrintArtworkRect with 4 elements"},
      {with("customFrame", "[1,2,3,null]"), "invalid type: null, expected f64"},
      {with("textSafeFrame", R"({"x":0,"y":0,"width":1})"), "missing field `height`"},
      {with("textSafeFrame", R"("box")"), R"(invalid type: string "box", expected struct PrintArtworkRect)"},
      {with("adjustments", "[]"),
       "invalid length 0, expected struct PrintArtworkAdjustments with 4 elements"},
      {with("adjustments", "{}"), ""},
      {with("overlay", "[null,null,null]"),
       "invalid length 3, expected struct PrintArtworkOverlay with 4 elements"},
      {with("overlay", R"({"feather":"x"})"), R"(invalid type: string "x", expected f64)"},
      {with("overlay", "true"), "invalid type: boolean `true`, expected struct PrintArtworkOverlay"},
      {with("rotation", "90.0"), "invalid type: floating point `90.0`, expected i64"},
      {with("rotation", "18446744073709551615"),
       "invalid value: integer `18446744073709551615`, expected i64"},
      {with("flipHorizontal", "0"), "invalid type: integer `0`, expected a boolean"},
      // `adjustments` comes before `id` in byte order.
      {R"([{"adjustments":1,"id":2}])", "invalid type: integer `1`, expected struct PrintArtworkAdjustments"},
      {"[" + first22 + "]]", "invalid length 22, expected struct PrintArtworkLayer with 23 elements"},
      {"[" + first22 + ",null]]", ""},
      {"[" + first22 + ",null,null]]", "invalid length 24, expected fewer elements in array",
       "trailing characters"},
      {"[" + good_layer() + ",5]", "invalid type: integer `5`, expected struct PrintArtworkLayer"},
  };
  // Passes the address of the text road's message when the case has one, and null when the roads
  // are to agree.
  for (const Case& c : cases)
    EXPECT_EQ(read_everywhere(c.list, c.text_error ? &*c.text_error : nullptr).error, c.error) << c.list;
}

TEST(ArtworkLayerReaders, LayersKeepWhatTheyRead) {
  // Null, an empty record and an array stand side by side to show what each leaves behind. The key
  // "ID" differs from "id" in case, so it is skipped and does not count as a duplicate.
  const std::string keyed =
      R"({"id":"k","name":"Keyed","layerType":"border","rotation":-90,"opacity":1,"customFrame":null,)"
      R"("overlay":{},"adjustments":[0.5,null,null,null],"textSafeFrame":[0.1,0.2,0.3,0.4],)"
      R"("scope":["m",["c1"],null,null,["blank"]],"ID":"skipped"})";
  // Values sit at chosen indexes among nulls: the asset id at 4, the horizontal position at 7, the
  // flip at 12, the frame at 14, the overlay at 16, the scope at 20 and the mirroring at 21. An
  // index that slipped by one would hit a wrong type or leave an expected field unset.
  const std::string positional =
      R"(["p","Positional","image",null,"asset",null,null,3,null,null,null,null,true,null,)"
      R"({"x":1,"y":2,"width":3,"height":4},null,[null,0.5,"edges",null],null,null,null,)"
      R"({"mode":"all"},false,null])";
  const Read read = read_everywhere("[" + keyed + "," + positional + "]");
  ASSERT_EQ(read.error, "");
  // Ends the test before the two layers are taken by index.
  ASSERT_EQ(read.layers.size(), 2u);
  const PrintArtworkLayer& k = read.layers[0];
  EXPECT_EQ(k.rotation, -90);
  EXPECT_EQ(k.opacity, 1.0);
  // A null frame leaves the optional unset, whereas the empty overlay record below sets it to an
  // overlay without values.
  EXPECT_FALSE(k.custom_frame.has_value());
  ASSERT_TRUE(k.overlay.has_value());
  EXPECT_TRUE(*k.overlay == PrintArtworkOverlay{});
  ASSERT_TRUE(k.adjustments.has_value());
  EXPECT_EQ(k.adjustments->brightness, 0.5);
  ASSERT_TRUE(k.text_safe_frame.has_value());
  EXPECT_EQ(k.text_safe_frame->height, 0.4);
  EXPECT_EQ(k.scope.mode, "m");
  // The positional scope has its chapter ids second and its excluded page roles fifth; the nulls
  // between them must not shift the last one.
  EXPECT_EQ(k.scope.chapter_ids, std::optional<std::vector<std::string>>({"c1"}));
  EXPECT_EQ(k.scope.excluded_page_roles, std::optional<std::vector<std::string>>({"blank"}));
  const PrintArtworkLayer& p = read.layers[1];
  EXPECT_EQ(p.image_asset_id, "asset");
  EXPECT_EQ(p.position_x, 3.0);
  EXPECT_EQ(p.flip_horizontal, true);
  ASSERT_TRUE(p.custom_frame.has_value());
  EXPECT_EQ(p.custom_frame->width, 3.0);
  ASSERT_TRUE(p.overlay.has_value());
  EXPECT_EQ(p.overlay->fade_type, "edges");
  EXPECT_EQ(p.mirror_on_facing_pages, false);
}

TEST(ArtworkLayerReaders, EntriesSendEachKindToItsReader) {
  // Calls the entries directly, without a layer or settings around them, so an error in choosing
  // by kind cannot be hidden by the caller.
  EXPECT_EQ(deserialize_print_artwork_layer_value(parsed("7")).error(),
            "invalid type: integer `7`, expected struct PrintArtworkLayer");
  // A default-built value is null. The scope is required, so null is refused here, whereas null
  // for the optional list of layers reads as unset.
  EXPECT_EQ(deserialize_print_artwork_scope_value(j::Value()).error(),
            "invalid type: null, expected struct PrintArtworkScope");
  EXPECT_EQ(deserialize_print_artwork_scope_value(parsed(R"(["m"])")).error(),
            "invalid length 1, expected struct PrintArtworkScope with 5 elements");
  EXPECT_EQ(read_print_artwork_layer_from_value_2(parsed("{}")).error(), "missing field `id`");
  EXPECT_EQ(read_print_artwork_rect_from_value(parsed("{}")).error(), "missing field `x`");
  EXPECT_EQ(read_print_artwork_rect_from_value_2(parsed(R"({"x":1})")).error(), "missing field `y`");
  EXPECT_TRUE(read_print_artwork_overlay_from_value_2(parsed("{}")).value() == PrintArtworkOverlay{});
  EXPECT_TRUE(read_print_artwork_adjustments_from_value_2(parsed("{}")).value() == PrintArtworkAdjustments{});
  EXPECT_EQ(read_print_artwork_scope_from_value_2(parsed(R"({"mode":"m"})")).value().mode, "m");
  // The visiting functions are given arrays and the functions above them records, which covers
  // both forms of each part.
  EXPECT_EQ(visit_print_artwork_rect_2(parsed("[1,2,3,4]")).value().x, 1.0);
  EXPECT_EQ(visit_print_artwork_overlay(parsed(R"(["#fff",null,null,null])")).value().colour, "#fff");
  EXPECT_EQ(visit_print_artwork_adjustments(parsed("[null,null,null,1]")).value().blur, 1.0);
  EXPECT_EQ(visit_print_artwork_scope(parsed(R"(["m",null,null,null,null])")).value().mode, "m");
  EXPECT_EQ(read_optional_artwork_layers_from_value(parsed("{}")).error(),
            "invalid type: map, expected a sequence");
  EXPECT_FALSE(read_optional_artwork_layers_from_value(j::Value()).value().has_value());
}

// The text list reader stands inside the array and leaves the closing bracket to its caller; the
// settings' text reader then answers as the engine's own list reading does, place included.
TEST(ArtworkLayerReaders, TextListsStopAtTheClosingBracket) {
  // Begins after the opening bracket, which the list reader expects its caller to have consumed.
  // The spaces around the layers and the comma have to be skipped.
  const std::string inside = " " + good_layer() + " , " + good_layer() + " ]";
  j::TextPosition at(inside);
  auto layers = read_print_artwork_layers_text(at);
  ASSERT_TRUE(layers) << layers.error();
  EXPECT_EQ(layers.value().size(), 2u);
  // The bracket is still unread, so the caller can consume it and go on from there.
  EXPECT_EQ(at.peek_ws(), ']');

  // Covers a trailing comma, a missing comma, two texts that break off, a wrong kind, an empty
  // text and an empty array in place of a layer, followed by one list that reads.
  const std::vector<std::string> texts{"[" + good_layer() + ",]",
                                       "[" + good_layer() + " " + good_layer() + "]",
                                       "[",
                                       "[" + good_layer(),
                                       "{}",
                                       "",
                                       "[[]]",
                                       "[" + good_layer() + "]"};
  for (const std::string& text : texts) {
    j::TextPosition reader(text);
    auto ours = read_print_artwork_layers(reader);
    auto engine = j::read_text<std::vector<PrintArtworkLayer>>(text);
    // The messages are compared with their positions, so the reader must stop at the very same
    // place as the engine's.
    EXPECT_EQ(ours ? std::string() : ours.error(), engine ? std::string() : engine.error()) << text;
    if (ours) {
      // A negative peek means the end of the text: this reader, unlike the one above, has consumed
      // the closing bracket.
      EXPECT_TRUE(reader.peek_ws() < 0) << text;
    }
  }
}

}  // namespace
}  // namespace sorvel::model
