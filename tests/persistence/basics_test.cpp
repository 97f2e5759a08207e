// Timestamps, content hashes, UUIDs and the texts of project storage errors.
#include <gtest/gtest.h>

#include <regex>

#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {
namespace {

using namespace std::chrono;

TEST(Timestamp, FractionUsesFewestDigitGroups) {
  const auto base = sys_days{2025y / 1 / 2} + 3h + 4min + 5s;
  struct Case {
    nanoseconds offset;
    const char* text;
  } cases[] = {
      {0ns, "2025-01-02T03:04:05+00:00"},
      {500ms, "2025-01-02T03:04:05.500+00:00"},
      {1ms, "2025-01-02T03:04:05.001+00:00"},
      {1us, "2025-01-02T03:04:05.000001+00:00"},
      {123456us, "2025-01-02T03:04:05.123456+00:00"},
      {1200ns, "2025-01-02T03:04:05.000001200+00:00"},
      {589793200ns, "2025-01-02T03:04:05.589793200+00:00"},
      {1ns, "2025-01-02T03:04:05.000000001+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_timestamp(base + c.offset), c.text);
}

TEST(Timestamp, CalendarDates) {
  EXPECT_EQ(format_timestamp(sys_days{1970y / 1 / 1}), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(format_timestamp(sys_days{2024y / 2 / 29} + 23h + 59min + 59s), "2024-02-29T23:59:59+00:00");
}

TEST(Timestamp, CurrentTimeHasTheStoredForm) {
  const std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)");
  EXPECT_TRUE(std::regex_match(current_timestamp(), form)) << current_timestamp();
}

TEST(ContentHash, KnownDigests) {
  EXPECT_EQ(content_hash_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(content_hash_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(content_hash_hex(std::string("a\0b", 3)), content_hash_hex(std::string("a\0b", 3)));
  EXPECT_NE(content_hash_hex(std::string("a\0b", 3)), content_hash_hex("a"));
  EXPECT_TRUE(is_content_hash(content_hash_hex("x")));
  EXPECT_FALSE(is_content_hash("E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"));
  EXPECT_FALSE(is_content_hash("e3b0"));
}

TEST(Uuid, VersionFourLowerCaseAndParsing) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string a = new_uuid_v4();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_NE(a, new_uuid_v4());
  EXPECT_TRUE(is_uuid(a));
  EXPECT_TRUE(is_uuid("67E55044-10B1-426F-9247-BB680E5FE0C8"));
  EXPECT_TRUE(is_uuid("67e5504410b1426f9247bb680e5fe0c8"));
  EXPECT_TRUE(is_uuid("{67e55044-10b1-426f-9247-bb680e5fe0c8}"));
  for (const char* urn :
       {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8", "URN:UUID:67E55044-10B1-426F-9247-BB680E5FE0C8",
        "Urn:Uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"}) {
    EXPECT_TRUE(is_uuid(urn)) << urn;
    EXPECT_EQ(canonical_uuid(urn), "67e55044-10b1-426f-9247-bb680e5fe0c8") << urn;
  }
  EXPECT_FALSE(is_uuid("urn:uuix:67e55044-10b1-426f-9247-bb680e5fe0c8"));
  EXPECT_FALSE(is_uuid("67e55044-10b1-426f-9247-bb680e5fe0c"));
  EXPECT_FALSE(is_uuid("67e55044_10b1_426f_9247_bb680e5fe0c8"));
  EXPECT_FALSE(is_uuid(""));
}

TEST(ProjectError, TextsOfTheSixKinds) {
  EXPECT_EQ(format_project_error(ProjectError::io("Permission denied (os error 13)")),
            "IO error: Permission denied (os error 13)");
  EXPECT_EQ(format_project_error(ProjectError::json("EOF while parsing a value at line 1 column 0")),
            "JSON error: EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(format_project_error(ProjectError::damaged("manifest.json", "expected value at line 1 column 1")),
            "Damaged project file: manifest.json \u2014 expected value at line 1 column 1");
  EXPECT_EQ(format_project_error(ProjectError::invalid_manifest("A project needs a name.")),
            "Invalid manifest: A project needs a name.");
  EXPECT_EQ(format_project_error(ProjectError::not_found("Asset not found: a.png")),
            "Project not found: Asset not found: a.png");
  EXPECT_EQ(format_project_error(ProjectError::already_exists("My-Book.bookproj")),
            "A project folder named \u201cMy-Book.bookproj\u201d is already there. Choose a different name, "
            "or open the project that exists.");
  EXPECT_EQ(damaged_if_json(ProjectError::json("bad"), "book.json").kind, ProjectErrorKind::Damaged);
  EXPECT_EQ(damaged_if_json(ProjectError::io("gone"), "book.json").kind, ProjectErrorKind::Io);
}

}  // namespace
}  // namespace sorvel::persistence
