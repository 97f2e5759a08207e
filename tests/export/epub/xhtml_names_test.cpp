/*
 * Checks by fixed input and output pairs how the EPUB code turns free text, file names and book
 * ids into strings that fit XHTML, paths and package metadata. Each test calls pure string
 * functions, so no project or file on disk is needed.
 */
#include <gtest/gtest.h>

#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/package_documents.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"

namespace sorvel::exporting {
namespace {

TEST(XhtmlText, EscapesTheFiveCharactersOnlyAndEncodesPathsByByte) {
  // An entity already in the input is escaped again, so "&amp;" gives "&amp;amp;", while the two
  // UTF-8 bytes of the accented letter pass through.
  EXPECT_EQ(escape_xhtml("&amp; <b> \"q\" 'a' \xc3\xa9"), "&amp;amp; &lt;b&gt; &quot;q&quot; &#39;a&#39; \xc3\xa9");
  EXPECT_EQ(percent_encode_path("my cover.png"), "my%20cover.png");
  // Each byte of a multi-byte character gets its own escape, and a literal percent sign becomes
  // %25.
  EXPECT_EQ(percent_encode_path("\xc3\xa9t\xc3\xa9%.png"), "%C3%A9t%C3%A9%25.png");
  EXPECT_EQ(percent_encode_path("images/A-z_0.9~x"), "images/A-z_0.9~x");
  EXPECT_EQ(id_token("1 a"), "1_20a");
}

TEST(AssetNames, PlainNamesStayAndOthersAreHashedWithTheirExtension) {
  // The hash covers the whole original name, folders and extension included; only the extension
  // stays readable.
  const auto hashed = [](std::string_view name, std::string_view ext) {
    return "sorvel-asset-" + persistence::content_hash_hex(name) + "." + std::string(ext);
  };
  struct Case {
    std::string name, expected;
  };
  // A plain name is still hashed when it has a reserved form: "ornament.png" stays,
  // "ornament-1.png" does not. A missing or overlong extension becomes "img".
  const Case cases[] = {
      {"cover.png", "cover.png"},
      {"Photo_01.JPEG", "Photo_01.JPEG"},
      {"ornament.png", "ornament.png"},
      {"notes.tar.gz", "notes.tar.gz"},
      {"my cover.png", hashed("my cover.png", "png")},
      {"sorvel-provenance-qr.png", hashed("sorvel-provenance-qr.png", "png")},
      {"opener-1.png", hashed("opener-1.png", "png")},
      {"ornament-1.png", hashed("ornament-1.png", "png")},
      {"social-media-0123456789abcdef.png", "social-media-0123456789abcdef.png"},  // not a reserved prefix
      {".png", hashed(".png", "img")},
      {"../up/pic.jpg", hashed("../up/pic.jpg", "jpg")},
      // A backslash separates no path component: the extension is after the last point.
      {"a\\.png", hashed("a\\.png", "png")},
      {"", hashed("", "img")},
      {"x y.thisistoolongext", hashed("x y.thisistoolongext", "img")},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_file_name(c.name), c.expected) << c.name;
}

TEST(PackageIdentifier, OnlyUuidsGainTheUrnPrefix) {
  EXPECT_EQ(package_identifier("0f8fad5b-d9cb-469f-a165-70867728950e"), "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(package_identifier("0f8fad5bd9cb469fa16570867728950e"), "urn:uuid:0f8fad5bd9cb469fa16570867728950e");
  // An existing prefix is not doubled.
  EXPECT_EQ(package_identifier("urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e"),
            "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(package_identifier("sample-book"), "sample-book");
}

}  // namespace
}  // namespace sorvel::exporting
