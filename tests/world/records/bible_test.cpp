// The bible's composition, chosen sources and sections, with the checks read with them: the
// version, a source's first book, distinct source identities and the section's picture.
#include "model/bible/bible.hpp"

#include <openssl/evp.h>
#include <png.h>
#include <zlib.h>

#include "model/bible/bible_source_kind.hpp"
#include "model/bible/illustration_field.hpp"
#include "model/world/world_document.hpp"
#include "tests/records/cases.hpp"
#include "tests/world/records/paths.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

const char* kDuplicate = "Bible selections contain missing or duplicate source identities.";

std::string composition(const std::string& sources) {
  return R"({"version":1,"horizon":null,"sources":)" + sources + "}";
}

TEST(BibleRecords, CompositionAndSelections) {
  testing::run_cases({
      {"empty composition", value_error<BibleComposition>, composition("[]"), ""},
      {"version 2", value_error<BibleComposition>, R"({"version":2,"horizon":null,"sources":[]})",
       "Unsupported Bible composition version. Open with a compatible Sorvel."},
      {"version 2 before a missing key", value_error<BibleComposition>, R"({"version":2})",
       "Unsupported Bible composition version. Open with a compatible Sorvel."},
      {"version 1.0", value_error<BibleComposition>, R"({"version":1.0,"horizon":null,"sources":[]})",
       "invalid type: floating point `1.0`, expected u32"},
      {"without horizon", value_error<BibleComposition>, R"({"version":1,"sources":[]})",
       "missing field `horizon`"},
      {"horizon 0", value_error<BibleComposition>, R"({"version":1,"horizon":0,"sources":[]})", ""},
      {"label", value_error<BibleComposition>, R"({"label":"x","version":1})",
       "unknown field `label`, expected one of `version`, `horizon`, `sources`"},
      {"sources as an object", value_error<BibleComposition>, composition("{}"),
       "invalid type: map, expected a sequence"},
      {"two equal entries", value_error<BibleComposition>,
       composition(
           R"([{"source":{"kind":"entry","id":"a"}},{"source":{"kind":"entry","id":"a"},"firstVisibleIn":2}])"),
       kDuplicate},
      {"same entry id, other kinds", value_error<BibleComposition>,
       composition(R"([{"source":{"kind":"entry","id":"a"}},{"source":{"kind":"map","id":"a"}}])"), ""},
      {"scenes of two books", value_error<BibleComposition>,
       composition(
           R"([{"source":{"kind":"scene","id":"s","bookId":"b1"}},{"source":{"kind":"scene","id":"s","bookId":"b2"}}])"),
       ""},
      {"scene without a book", value_error<BibleComposition>,
       composition(R"([{"source":{"kind":"scene","id":"s"}}])"), kDuplicate},
      {"scene of a blank book", value_error<BibleComposition>,
       composition(R"([{"source":{"kind":"scene","id":"s","bookId":" \u3000"}}])"), kDuplicate},
      {"map with a book", value_error<BibleComposition>,
       composition(R"([{"source":{"kind":"map","id":"m","bookId":"b"}}])"), kDuplicate},
      {"blank id", value_error<BibleComposition>, composition(R"([{"source":{"kind":"entry","id":"  "}}])"),
       kDuplicate},
      {"selection first book 0", value_error<BibleSourceSelection>,
       R"({"source":{"kind":"entry","id":"a"},"firstVisibleIn":0})",
       "Bible source visibility must start at Book 1 or later."},
      {"selection first book 3", value_error<BibleSourceSelection>,
       R"({"source":{"kind":"entry","id":"a"},"firstVisibleIn":3})", ""},
      {"selection first book null", value_error<BibleSourceSelection>,
       R"({"source":{"kind":"entry","id":"a"},"firstVisibleIn":null})", ""},
      {"selection note", value_error<BibleSourceSelection>, R"({"note":1})",
       "unknown field `note`, expected `source` or `firstVisibleIn`"},
      {"selection without source", value_error<BibleSourceSelection>, "{}", "missing field `source`"},
      {"source with a key of its own", value_error<BibleSourceSelection>,
       R"({"source":{"kind":"entry","id":"a","label":"x"}})",
       "unknown field `label`, expected one of `kind`, `id`, `bookId`"},
      {"source kind", value_error<BibleSourceSelection>, R"({"source":{"kind":"chapter","id":"a"}})",
       "unknown variant `chapter`, expected one of `entry`, `system`, `chronology`, `relation`, `map`, "
       "`board`, "
       "`scene`"},
      {"source kind in capitals", value_error<BibleSource>, R"({"kind":"Board","id":"a"})",
       "unknown variant `Board`, expected one of `entry`, `system`, `chronology`, `relation`, `map`, "
       "`board`, `scene`"},
  });
  const BibleComposition c = value_read<BibleComposition>(composition(
      R"([{"source":{"kind":"scene","id":"s","bookId":"b"},"firstVisibleIn":2},{"source":{"kind":"entry","id":"e"}}])"));
  EXPECT_FALSE(c.horizon);
  ASSERT_EQ(c.sources.size(), 2u);
  EXPECT_EQ(c.sources[0].first_visible_in, 2u);
  EXPECT_FALSE(c.sources[1].first_visible_in);
  testing::expect_round_trip(c);
}

std::string tiny_png(std::uint32_t width, std::uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_GRAY;
  std::vector<png_byte> pixels(std::size_t(width) * height, 0x80);
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

void put_big_endian(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

std::uint32_t chunk_crc(std::string_view type_and_data) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()),
                                          static_cast<uInt>(type_and_data.size())));
}

// The PNG with one IHDR byte changed and the chunk's checksum made right again.
std::string with_header_byte(std::string png, std::size_t at, char value) {
  png[at] = value;
  put_big_endian(png, 29, chunk_crc(std::string_view(png).substr(12, 17)));
  return png;
}

std::string chunk_of(const std::string& type, const std::string& data) {
  std::string chunk(4, '\0');
  put_big_endian(chunk, 0, static_cast<std::uint32_t>(data.size()));
  chunk += type + data;
  chunk += std::string(4, '\0');
  put_big_endian(chunk, chunk.size() - 4, chunk_crc(std::string_view(chunk).substr(4, 4 + data.size())));
  return chunk;
}

// An 8-bit grey PNG put together chunk by chunk: libpng's writer keeps its own width cap.
std::string raw_grey_png(std::uint32_t width, std::uint32_t height) {
  std::string header(13, '\0');
  put_big_endian(header, 0, width);
  put_big_endian(header, 4, height);
  header[8] = 8;  // bit depth; colour type 0 (grey), no interlace
  std::string rows;
  for (std::uint32_t y = 0; y < height; ++y) rows += '\0' + std::string(width, '\x80');
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packed_size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                     reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size())),
            Z_OK);
  packed.resize(packed_size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk_of("IHDR", header) + chunk_of("IDAT", packed) +
         chunk_of("IEND", "");
}

// The PNG with an ancillary chunk of `data` placed before its IEND chunk.
std::string with_chunk_before_end(const std::string& png, const std::string& type, const std::string& data) {
  const std::size_t end = png.size() - 12;
  return png.substr(0, end) + chunk_of(type, data) + png.substr(end);
}

std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  std::string out;
  char hex[3];
  for (unsigned int i = 0; i < len; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    out += hex;
  }
  return out;
}

IllustrationWire picture_of(const std::string& bytes, std::uint32_t width, std::uint32_t height) {
  return IllustrationWire{base64(bytes), sha256_hex(bytes), width, height, "A keep at dusk", std::nullopt};
}

std::string section_with(const IllustrationWire& picture) {
  json::Object o{
      {"id", json::Value("s")}, {"title", json::Value("Keep")}, {"illustration", json::to_value(picture)}};
  return json::write_compact(json::Value(std::move(o)));
}

// Kinds are read by their exact names; the record's readers go through the same routine.
// The composition's list readers, in place and taking the value over, answer alike; a
// composition taken over reads its sources through the second.
TEST(BibleRecords, SelectionListReaders) {
  struct Case {
    const char* sources;
    const char* error;  // "" reads
  };
  for (const Case& c : std::vector<Case>{
           {R"([{"source":{"kind":"entry","id":"a"}},["map-a",null]])", "invalid type: string \"map-a\", "
                                                                         "expected struct BibleSource"},
           {R"([{"source":{"kind":"entry","id":"a"}},{"source":{"kind":"map","id":"a"},"firstVisibleIn":3}])", ""},
           {R"([{"source":{"kind":"entry","id":"a"}},{"source":{"kind":"entry","id":"a"}}])", kDuplicate},
           {R"({})", "invalid type: map, expected a sequence"},
           {R"([{"source":{"kind":"entry","id":"a"},"firstVisibleIn":0}])",
            "Bible source visibility must start at Book 1 or later."}}) {
    const json::Value value = json::parse(c.sources).value();
    auto in_place = bible_selection_check_c(value);
    auto taken = read_bible_selection_b(json::Value(value));
    EXPECT_EQ(in_place ? std::string() : in_place.error(), c.error) << c.sources;
    EXPECT_EQ(taken ? std::string() : taken.error(), c.error) << c.sources;
    if (in_place && taken) {
      EXPECT_EQ(in_place.value(), taken.value()) << c.sources;
    }
  }
  auto whole = json::take_value<BibleComposition>(json::parse(composition(
      R"([{"source":{"kind":"entry","id":"a"}},{"source":{"kind":"entry","id":"a"}}])")).value());
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error(), kDuplicate);
}

TEST(BibleRecords, SourceKindsByName) {
  EXPECT_EQ(*bible_source_kind_from_name("board"), BibleSourceKind::board);
  EXPECT_EQ(*bible_source_kind_from_name("entry"), BibleSourceKind::entry);
  EXPECT_EQ(*bible_source_kind_from_name("scene"), BibleSourceKind::scene);
  EXPECT_EQ(bible_source_kind_from_name("Board").error(),
            "unknown variant `Board`, expected one of `entry`, `system`, `chronology`, `relation`, `map`, "
            "`board`, `scene`");
  EXPECT_EQ(bible_source_kind_from_name("").error().substr(0, 20), "unknown variant ``, ");
  const auto read = json::read_record<BibleSource>(std::string_view(R"({"kind":"relation","id":"r"})"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->kind, BibleSourceKind::relation);
  EXPECT_EQ(json::to_value(*read)["kind"].as_string(), "relation");
}

TEST(BibleRecords, SectionsAndTheirPicture) {
  const std::string png = tiny_png(3, 2);
  const IllustrationWire good = picture_of(png, 3, 2);
  IllustrationWire no_alt = good;
  no_alt.alt = " \t";
  IllustrationWire too_large = good;
  too_large.width = 6001;
  too_large.height = 6000;
  IllustrationWire bad_base64 = good;
  bad_base64.png_base64 += "=";
  IllustrationWire bad_hash = good;
  bad_hash.sha256[0] = bad_hash.sha256[0] == '0' ? '1' : '0';
  // The same bytes written with a set bit after the last byte: not the canonical encoding.
  std::string padded_png = png;
  for (char k = 'a'; padded_png.size() % 3 == 0; ++k) padded_png = with_chunk_before_end(png, "prVt", {k});
  IllustrationWire stray_bits = picture_of(padded_png, 3, 2);
  {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char& last = stray_bits.png_base64[stray_bits.png_base64.find('=') - 1];
    last = alphabet[alphabet.find(last) ^ 1];
  }
  std::string damaged_header = png;
  damaged_header[12] = 'X';
  std::string truncated = png.substr(0, png.size() - 20);
  // Headers that pass a look at the signature and the chunk name but not the decoder.
  std::string header_crc = png;
  header_crc[29] = static_cast<char>(header_crc[29] ^ 0x55);
  const std::string bit_depth_3 = with_header_byte(png, 24, 3);
  const std::string colour_type_1 = with_header_byte(png, 25, 1);
  // libpng's own caps would refuse these; the picture's rules do not.
  const std::string very_wide = raw_grey_png(1'000'001, 1);
  const std::string large_chunk = with_chunk_before_end(png, "prVt", std::string(9'000'000, 'k'));
  testing::run_cases({
      {"section with id and title", value_error<SeriesBibleSection>,
       R"({"id":"s","title":"t","pinned":true})", ""},
      {"section without title", value_error<SeriesBibleSection>, R"({"id":"s"})", "missing field `title`"},
      {"origin word", value_error<SeriesBibleSection>, R"({"origin":"human"})",
       "unknown variant `human`, expected `generated` or `author`"},
      {"null origin", value_error<SeriesBibleSection>, R"({"id":"s","title":"t","origin":null})",
       "invalid type: null, expected string or map"},
      {"origin as a number, by position", value_error<SeriesBibleSection>, R"(["s","t","",1])",
       "invalid type: integer `1`, expected string or map"},
      {"null illustration", value_error<SeriesBibleSection>, R"({"id":"s","title":"t","illustration":null})",
       ""},
      {"derivation", value_error<SeriesBibleSection>,
       R"({"id":"s","title":"t","origin":"generated","derivation":{"horizon":2,"sources":[{"kind":"entry","id":"e"}]}})",
       ""},
      {"derivation as text", value_error<SeriesBibleSection>, R"({"derivation":"d"})",
       "invalid type: string \"d\", expected struct BibleDerivation"},
      {"picture", value_error<SeriesBibleSection>, section_with(good), ""},
      {"picture without alt", value_error<SeriesBibleSection>, section_with(no_alt),
       "The Bible picture needs alt text and a supported image size."},
      {"picture too large", value_error<SeriesBibleSection>, section_with(too_large),
       "The Bible picture needs alt text and a supported image size."},
      {"picture of zero width", value_error<SeriesBibleSection>, section_with(picture_of(png, 0, 2)),
       "The Bible picture needs alt text and a supported image size."},
      {"picture not Base64", value_error<SeriesBibleSection>, section_with(bad_base64),
       "The Bible picture is not valid PNG data."},
      {"picture with bits after its last byte", value_error<SeriesBibleSection>, section_with(stray_bits),
       "The Bible picture is not valid PNG data."},
      {"picture with its padding", value_error<SeriesBibleSection>,
       section_with(picture_of(padded_png, 3, 2)), ""},
      {"picture of another hash", value_error<SeriesBibleSection>, section_with(bad_hash),
       "The Bible picture hash does not match its captured bytes."},
      {"picture with a damaged header", value_error<SeriesBibleSection>,
       section_with(picture_of(damaged_header, 3, 2)), "The Bible picture header is damaged."},
      {"picture whose header checksum is wrong", value_error<SeriesBibleSection>,
       section_with(picture_of(header_crc, 3, 2)), "The Bible picture header is damaged."},
      {"picture of bit depth 3", value_error<SeriesBibleSection>, section_with(picture_of(bit_depth_3, 3, 2)),
       "The Bible picture header is damaged."},
      {"picture of colour type 1", value_error<SeriesBibleSection>,
       section_with(picture_of(colour_type_1, 3, 2)), "The Bible picture header is damaged."},
      {"picture a million and one pixels wide", value_error<SeriesBibleSection>,
       section_with(picture_of(very_wide, 1'000'001, 1)), ""},
      {"picture with a 9 MB chunk", value_error<SeriesBibleSection>,
       section_with(picture_of(large_chunk, 3, 2)), ""},
      {"picture of other dimensions", value_error<SeriesBibleSection>, section_with(picture_of(png, 2, 3)),
       "The Bible picture dimensions do not match its captured bytes."},
      {"picture cut short", value_error<SeriesBibleSection>, section_with(picture_of(truncated, 3, 2)),
       "The Bible picture could not be decoded."},
      {"picture wire as a number", value_error<SeriesBibleSection>, R"({"illustration":1})",
       "invalid type: integer `1`, expected struct IllustrationWire"},
  });
  const SeriesBibleSection plain = value_read<SeriesBibleSection>(R"({"id":"s","title":"t"})");
  SeriesBibleSection bare;
  bare.id = "s";
  bare.title = "t";
  EXPECT_EQ(plain, bare);
  EXPECT_EQ(plain.origin, BibleSectionOrigin::author);
  const SeriesBibleSection pictured = value_read<SeriesBibleSection>(section_with(good));
  ASSERT_TRUE(pictured.illustration);
  EXPECT_EQ(json::to_value(*pictured.illustration), json::to_value(good));
  testing::expect_round_trip(pictured);
  testing::expect_round_trip(value_read<SeriesBibleSection>(
      R"({"id":"s","title":"t","body":"b","origin":"generated","sourceIds":["e"],)"
      R"("derivation":{"horizon":null,"sources":[{"kind":"scene","id":"x","bookId":"b"}]}})"));
}

// The wire record reads whatever its fields hold; the picture's rules are the section's, which
// refuses it after reading it whole, on the text and the value roads alike.
TEST(BibleRecords, APictureWireReadsItsWholeRangeAndTheSectionJudgesIt) {
  const std::string wire = R"({"pngBase64":"","sha256":"","width":4294967295,"height":1,"alt":" "})";
  testing::run_cases({
      {"widest wire", value_error<IllustrationWire>, wire, ""},
      {"wire too wide for u32", value_error<IllustrationWire>,
       R"({"pngBase64":"","sha256":"","width":4294967296,"height":1,"alt":"a"})",
       "invalid value: integer `4294967296`, expected u32"},
      {"wire with another key", value_error<IllustrationWire>,
       R"({"pngBase64":"","sha256":"","width":1,"height":1,"alt":"a","dpi":3})",
       "unknown field `dpi`, expected one of `pngBase64`, `sha256`, `width`, `height`, `alt`, `branchLabel`"},
      {"section holding it", value_error<SeriesBibleSection>,
       R"({"id":"s","title":"t","illustration":)" + wire + "}",
       "The Bible picture needs alt text and a supported image size."},
  });
}

// A section holds the picture the checks made of its wire record, on every road a World is read
// by, and writes it back with the wire's keys; the positional wire may leave off its label.
TEST(BibleRecords, ASectionHoldsThePictureItsWireBecame) {
  const std::string png = tiny_png(3, 2);
  IllustrationWire labelled = picture_of(png, 3, 2);
  labelled.branch_label = "draft";
  const Result<BibleIllustration> made = bible_illustration_from_wire(labelled);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made,
            (BibleIllustration{labelled.png_base64, labelled.sha256, 3, 2, "A keep at dusk", "draft"}));

  const IllustrationWire plain = picture_of(png, 3, 2);
  IllustrationWire bad_hash = plain;
  bad_hash.sha256[0] = bad_hash.sha256[0] == '0' ? '1' : '0';
  const auto world_with = [](const std::string& section) {
    return R"({"id":"w","name":"W","createdAt":"c","updatedAt":"u","bible":{"sections":[)" + section + "]}}";
  };
  const std::string by_key = section_with(labelled);
  const std::string by_place = R"(["s","Keep","","author",[],null,[")" + plain.png_base64 + R"(",")" +
                               plain.sha256 + R"(",3,2,"A keep at dusk"]])";
  const std::string refused = section_with(bad_hash);
  const std::string four = R"(["s","Keep","","author",[],null,["p","h",3,2]])";
  using Read = Result<World> (*)(const std::string&);
  const std::pair<const char*, Read> roads[] = {
      {"text", [](const std::string& t) { return world_from_json_text(t); }},
      {"borrowed", [](const std::string& t) { return deserialize_world_value_ref(json::parse(t).value()); }},
      {"owned", [](const std::string& t) { return deserialize_world_value(json::parse(t).value()); }},
      {"tracked",
       [](const std::string& t) {
         json::UnknownKeyPointers unknown;
         return deserialize_world_value_e(json::parse(t).value(), unknown);
       }},
  };
  for (const auto& [road, read] : roads) {
    const Result<World> keyed = read(world_with(by_key));
    ASSERT_TRUE(keyed) << road << ": " << keyed.error();
    EXPECT_EQ(keyed->bible->sections[0].illustration, *made) << road;
    const Result<World> placed = read(world_with(by_place));
    ASSERT_TRUE(placed) << road << ": " << placed.error();
    ASSERT_TRUE(placed->bible->sections[0].illustration) << road;
    EXPECT_FALSE(placed->bible->sections[0].illustration->branch_label) << road;
    const Result<World> bad = read(world_with(refused));
    ASSERT_FALSE(bad) << road;
    EXPECT_NE(bad.error().find("The Bible picture hash does not match its captured bytes."),
              std::string::npos)
        << road << ": " << bad.error();
    const Result<World> short_wire = read(world_with(four));
    ASSERT_FALSE(short_wire) << road;
    EXPECT_NE(short_wire.error().find("invalid length 4, expected struct IllustrationWire with 6 elements"),
              std::string::npos)
        << road << ": " << short_wire.error();
  }
  SeriesBibleSection section;
  section.id = "s";
  section.title = "Keep";
  section.illustration = *made;
  const std::string written = json::write_compact(section);
  EXPECT_EQ(written, R"({"id":"s","title":"Keep","illustration":{"pngBase64":")" + made->png_base64 +
                         R"(","sha256":")" + made->sha256 +
                         R"(","width":3,"height":2,"alt":"A keep at dusk","branchLabel":"draft"}})");
  std::string object = R"({"id":"s")";
  write_illustration_field(object, *made);
  const std::size_t entry = written.find(R"(,"illustration":)");
  EXPECT_EQ(object, R"({"id":"s")" + written.substr(entry, written.size() - 1 - entry));
  object = "{";
  write_illustration_field(object, *made);
  EXPECT_EQ(object.substr(0, 16), R"({"illustration":)");
  section.illustration->branch_label.reset();
  EXPECT_EQ(json::write_compact(section).find("branchLabel"), std::string::npos);
  EXPECT_EQ(json::write_pretty(section).find("branchLabel"), std::string::npos);
  EXPECT_EQ(json::to_value(section)["illustration"].find("branchLabel"), nullptr);
}

// The section's keys and its origin have named routines that its readers go through.
TEST(BibleRecords, SectionKeysAndOriginByName) {
  const char* keys[] = {"id", "title", "body", "origin", "sourceIds", "derivation", "illustration"};
  for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(series_bible_section_field_from_key(keys[i]), i);
  for (const char* other : {"ID", "source_ids", "", "pinned"}) EXPECT_EQ(series_bible_section_field_from_key(other), 7u);

  EXPECT_EQ(*deserialize_bible_section_origin_value(json::Value("generated")), BibleSectionOrigin::generated);
  EXPECT_EQ(*deserialize_bible_section_origin_value(json::parse(R"({"generated":null})").value()),
            BibleSectionOrigin::generated);
  EXPECT_EQ(deserialize_bible_section_origin_value(json::Value("Generated")).error(),
            "unknown variant `Generated`, expected `generated` or `author`");
  EXPECT_EQ(deserialize_bible_section_origin_value(json::Value()).error(),
            "invalid type: null, expected string or map");
  // A section handed over whole reads its origin alike.
  auto taken = json::take_value<SeriesBibleSection>(json::parse(R"(["s","t","",{"generated":null}])").value());
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(taken->origin, BibleSectionOrigin::generated);
}

const char* kDerivationIdentities = "A generated Bible section requires distinct source identities.";

TEST(BibleRecords, Derivations) {
  testing::run_cases({
      {"derivation", value_error<BibleDerivation>,
       R"({"horizon":null,"sources":[{"kind":"entry","id":"e"}]})", ""},
      {"derivation without horizon", value_error<BibleDerivation>, R"({"sources":[]})",
       "missing field `horizon`"},
      {"derivation without sources", value_error<BibleDerivation>, R"({"horizon":1})",
       "missing field `sources`"},
      {"derivation with no sources", value_error<BibleDerivation>, R"({"horizon":1,"sources":[]})", ""},
      {"derivation with a label", value_error<BibleDerivation>, R"({"horizon":1,"sources":[],"label":"x"})",
       "unknown field `label`, expected `horizon` or `sources`"},
      {"derivation of one value", value_error<BibleDerivation>, "[1]",
       "invalid length 1, expected struct BibleDerivation with 2 elements"},
      {"derivation of three values", value_error<BibleDerivation>, "[1,[],null]",
       "invalid length 3, expected fewer elements in array"},
      {"one entry twice", value_error<BibleDerivation>,
       R"({"horizon":1,"sources":[{"kind":"entry","id":"e"},["entry","e"]]})", kDerivationIdentities},
      {"scene without a book", value_error<BibleDerivation>, R"({"horizon":1,"sources":[["scene","s"]]})",
       kDerivationIdentities},
      {"entry with a book", value_error<BibleDerivation>, R"({"horizon":1,"sources":[["entry","e","b"]]})",
       kDerivationIdentities},
      {"blank id", value_error<BibleDerivation>, R"({"horizon":1,"sources":[["map"," "]]})",
       kDerivationIdentities},
      {"one scene in two books", value_error<BibleDerivation>,
       R"({"horizon":1,"sources":[["scene","s","b1"],["scene","s","b2"]]})", ""},
      {"inside a section", value_error<SeriesBibleSection>,
       R"({"id":"s","title":"t","derivation":{"horizon":1,"sources":[["scene","s"]]}})",
       kDerivationIdentities},
  });
  const BibleDerivation d = value_read<BibleDerivation>(R"([null,[["entry","e"]]])");
  EXPECT_EQ(json::write_compact(d), R"({"horizon":null,"sources":[{"kind":"entry","id":"e"}]})");
  testing::expect_round_trip(d);
  // A section writes only what differs from its defaults.
  EXPECT_EQ(json::write_compact(value_read<SeriesBibleSection>(
                R"({"id":"s","title":"t","body":"","origin":"author","sourceIds":[],"derivation":null})")),
            R"({"id":"s","title":"t"})");
}

SeriesBibleSection section(std::string id, BibleSectionOrigin origin,
                           std::vector<std::string> source_ids = {},
                           std::optional<BibleDerivation> derivation = std::nullopt) {
  SeriesBibleSection s;
  s.id = std::move(id);
  s.title = "t";
  s.origin = origin;
  s.source_ids = std::move(source_ids);
  s.derivation = std::move(derivation);
  return s;
}

BibleSource entry(std::string id) { return BibleSource{BibleSourceKind::entry, std::move(id), std::nullopt}; }

TEST(BibleRecords, SectionsAgainstTheirComposition) {
  const char* kNoComposition = "Bible derivation is missing its composition choices.";
  const char* kAmbiguous = "Bible sections have ambiguous identities.";
  const char* kMismatch = "Bible section evidence does not match its composition choices.";
  const char* kMissingEvidence = "A composed Bible section is missing its source evidence.";
  const auto G = BibleSectionOrigin::generated;
  const auto A = BibleSectionOrigin::author;
  BibleComposition composed;
  composed.horizon = 3;
  composed.sources = {BibleSourceSelection{entry("E1"), 2u}, BibleSourceSelection{entry("E2"), std::nullopt},
                      BibleSourceSelection{BibleSource{BibleSourceKind::scene, "S", "b"}, std::nullopt}};
  const BibleDerivation e1e2{3u, {entry("E1"), entry("E2")}};
  struct Row {
    const char* name;
    std::vector<SeriesBibleSection> sections;
    std::optional<BibleComposition> composition;
    const char* error;
  };
  const std::vector<Row> rows = {
      {"no sections", {}, std::nullopt, ""},
      {"no composition, repeated and blank ids",
       {section("a", A), section("a", G), section(" ", A)},
       std::nullopt,
       ""},
      {"no composition, a derivation",
       {section("a", G, {}, BibleDerivation{})},
       std::nullopt,
       kNoComposition},
      {"derived in order", {section("a", G, {"E1", "E2"}, e1e2)}, composed, ""},
      {"empty derivation", {section("a", G, {}, BibleDerivation{3u, {}})}, composed, ""},
      {"ids differing by a trailing space", {section("a", A), section("a ", A)}, composed, ""},
      {"repeated id", {section("a", A), section("a", A)}, composed, kAmbiguous},
      {"blank id", {section("　", A)}, composed, kAmbiguous},
      {"generated before a repeat", {section("a", G), section("a", A)}, composed, kMissingEvidence},
      {"author with a derivation", {section("a", A, {"E1", "E2"}, e1e2)}, composed, kMismatch},
      {"author without one, any source ids", {section("a", A, {"x"})}, composed, ""},
      {"another horizon",
       {section("a", G, {"E1", "E2"}, BibleDerivation{std::nullopt, e1e2.sources})},
       composed,
       kMismatch},
      {"source ids out of order", {section("a", G, {"E2", "E1"}, e1e2)}, composed, kMismatch},
      {"source ids repeated", {section("a", G, {"E1", "E2", "E2"}, e1e2)}, composed, kMismatch},
      {"a source not selected",
       {section("a", G, {"E3"}, BibleDerivation{3u, {entry("E3")}})},
       composed,
       kMismatch},
      {"a scene in its book",
       {section("a", G, {"S"}, BibleDerivation{3u, {BibleSource{BibleSourceKind::scene, "S", "b"}}})},
       composed,
       ""},
      {"an entry where a book is selected",
       {section("a", G, {"S"},
                BibleDerivation{3u, {BibleSource{BibleSourceKind::scene, "S", std::nullopt}}})},
       composed,
       kMismatch},
  };
  for (const Row& row : rows) {
    auto r = check_series_bible(SeriesBible{row.sections, {}, {}, row.composition});
    EXPECT_EQ(r ? std::string() : r.error(), row.error) << row.name;
  }
  BibleComposition none_selected;
  none_selected.horizon = 3;
  EXPECT_EQ(
      check_series_bible(SeriesBible{{section("a", G, {"E1", "E2"}, e1e2)}, {}, {}, none_selected}).error(),
      kMismatch);

  // The picture budget is counted in bytes of Base64 text, before any section is looked at.
  std::vector<SeriesBibleSection> pictured(2, section("a", A));
  for (SeriesBibleSection& s : pictured)
    s.illustration = BibleIllustration{std::string(32'000'000, 'A'), "", 1, 1, "alt", {}};
  EXPECT_TRUE(check_series_bible(SeriesBible{pictured, {}, {}, {}}).ok());
  pictured.push_back(section("b", G, {}, BibleDerivation{}));
  pictured.back().illustration = BibleIllustration{"A", "", 1, 1, "alt", {}};
  EXPECT_EQ(check_series_bible(SeriesBible{pictured, {}, {}, {}}).error(),
            "This Bible contains too much picture data. Select fewer pictures or reduce their size.");
}

TEST(BibleRecords, BlankTextIsUnicodeWhiteSpace) {
  EXPECT_TRUE(is_white_space_only(""));
  EXPECT_TRUE(is_white_space_only(" \t\n\u00a0\u2003\u3000"));
  EXPECT_FALSE(is_white_space_only(" a "));
  EXPECT_FALSE(is_white_space_only("\xff"));  // not UTF-8: not white space either
}

TEST(BibleRecords, TheBibleItself) {
  const std::string sections = R"([{"id":"a","title":"Places"},{"id":"a","title":"Again"}])";
  testing::run_cases({
      {"empty object", value_error<SeriesBible>, "{}", ""},
      {"empty array", value_error<SeriesBible>, "[]", ""},
      {"all nulls but sections", value_error<SeriesBible>,
       R"({"updatedAt":null,"horizonLabel":null,"composition":null})", ""},
      {"null sections", value_error<SeriesBible>, R"({"sections":null})",
       "invalid type: null, expected a sequence"},
      {"a key of no meaning", value_error<SeriesBible>, R"({"pinned":true})", ""},
      {"five elements", value_error<SeriesBible>, R"([[],null,null,null,1])",
       "invalid length 5, expected fewer elements in array"},
      {"composition of version 2", value_error<SeriesBible>,
       R"({"composition":{"version":2,"horizon":null,"sources":[]}})",
       "Unsupported Bible composition version. Open with a compatible Sorvel."},
      {"a section without title", value_error<SeriesBible>, R"({"sections":[{"id":"a"}]})",
       "missing field `title`"},
      // The record alone does not judge its sections against each other.
      {"repeated section ids", value_error<SeriesBible>,
       R"({"sections":)" + sections + R"(,"composition":{"version":1,"horizon":null,"sources":[]}})", ""},
  });
  EXPECT_EQ(json::write_compact(value_read<SeriesBible>("[]")), "{}");
  const SeriesBible full = value_read<SeriesBible>(
      R"({"sections":[{"id":"a","title":"t"}],"updatedAt":"u","horizonLabel":"Book 2",)"
      R"("composition":{"version":1,"horizon":2,"sources":[{"source":{"kind":"map","id":"m"}}]}})");
  // Written in declared key order down to the selected sources.
  EXPECT_EQ(json::write_compact(full),
            R"({"sections":[{"id":"a","title":"t"}],"updatedAt":"u","horizonLabel":"Book 2",)"
            R"("composition":{"version":1,"horizon":2,"sources":[{"source":{"kind":"map","id":"m"}}]}})");
  testing::expect_round_trip(full);

  // A World's bible is checked whole by every World reader, from text and from a parsed value;
  // a null one is none.
  auto world_bible = [](const std::string& bible) {
    const std::string text = R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u","bible":)" + bible + "}";
    const std::string from_value = testing::message(deserialize_world_value_ref(testing::parsed(text)));
    std::string from_text = testing::message(world_from_json_text(text));
    if (const auto at = from_text.find(" at line "); at != std::string::npos) from_text.resize(at);
    EXPECT_EQ(from_text, from_value) << bible;
    return from_value;
  };
  EXPECT_EQ(world_bible("null"), "");
  EXPECT_FALSE(world_from_json_text(R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u","bible":null})")
                   .value()
                   .bible);
  EXPECT_EQ(world_bible(R"({"sections":)" + sections + "}"), "");
  EXPECT_EQ(world_bible(R"({"sections":)" + sections +
                        R"(,"composition":{"version":1,"horizon":null,"sources":[]}})"),
            "Bible sections have ambiguous identities.");
  EXPECT_EQ(
      world_bible(R"({"sections":[{"id":"a","title":"t","derivation":{"horizon":null,"sources":[]}}]})"),
      "Bible derivation is missing its composition choices.");
  EXPECT_EQ(world_bible("3"), "invalid type: integer `3`, expected struct SeriesBible");
}

}  // namespace
}  // namespace sorvel::model
