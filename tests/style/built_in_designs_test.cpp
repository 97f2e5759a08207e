// The built-in designs as the program carries them: every design reads as a complete style
// profile, no key of the file is lost on the way (a misspelt key would be skipped silently), and
// the values the exporters act on are ones they know.
#include "src/domain/style/built_in_designs.hpp"

#include <gtest/gtest.h>

#include <set>

#include "json/text.hpp"
#include "tests/support/files.hpp"

namespace sorvel::domain {
namespace {

// Every object key of `given`, as a path, that `written` lacks.
void missing_keys(const json::Value& given, const json::Value& written, const std::string& at,
                  std::vector<std::string>& missing) {
  // Walks both values side by side and compares keys only, never the values under them. For
  // {"a":{"b":1}} against {"a":{}} it reports "/a/b".
  if (given.is_object()) {
    for (const auto& [key, value] : given.as_object()) {
      // The test for an object comes first, so that as_object() is called only on an object. A
      // lost key is reported once, and nothing below it is visited.
      if (!written.is_object() || written.as_object().find(key) == nullptr) {
        missing.push_back(at + "/" + key);
        continue;
      }
      missing_keys(value, written[key], at + "/" + key, missing);
    }
  } else if (given.is_array() && written.is_array()) {
    // Stops at the end of the shorter array, so a difference in length is not reported.
    for (std::size_t i = 0; i < given.as_array().size() && i < written.as_array().size(); ++i)
      missing_keys(given[i], written[i], at + "/" + std::to_string(i), missing);
  }
}

TEST(BuiltInDesigns, EveryDesignReadsWholeUnderItsKey) {
  auto designs = built_in_designs();
  ASSERT_TRUE(designs) << designs.error();
  // The designs are compared with the JSON in the source tree. SORVEL_SOURCE_DIR must expand to a
  // string literal, as it is joined to the path by placing the two side by side.
  auto file = json::parse(test_support::slurp(SORVEL_SOURCE_DIR "/resources/designs/designs.json"));
  ASSERT_TRUE(file);
  // Must stop the test on a mismatch, because the loop uses one index for both lists. That also
  // means the designs have to keep the order of the file.
  ASSERT_EQ(designs->size(), file->as_array().size());
  std::set<std::string> keys;
  for (std::size_t i = 0; i < designs->size(); ++i) {
    const model::BuiltInDesign& design = (*designs)[i];
    SCOPED_TRACE(design.key);
    EXPECT_TRUE(keys.insert(design.key).second) << "two designs share a key";
    EXPECT_EQ(design.profile.built_in_key, design.key);
    EXPECT_EQ(design.profile.name, design.name);
    EXPECT_FALSE(design.summary.empty());
    std::vector<std::string> missing;
    // The profile is written back to JSON and the file's keys are looked up in it, so a key that
    // the reader ignored is absent from the result and gets listed.
    missing_keys((*file)[i]["profile"], json::to_value(design.profile), "", missing);
    // front() is evaluated only when the expectation fails, that is, when the list has at least
    // one entry.
    EXPECT_TRUE(missing.empty()) << "keys the profile reader skipped: " << missing.front();
  }
  // Compares the whole set, so adding, removing or renaming a design means changing this list too.
  EXPECT_EQ(keys, (std::set<std::string>{"classic-fiction", "modern-fiction", "non-fiction", "poetry",
                                         "childrens-picture-book"}));
}

TEST(BuiltInDesigns, ValuesAreOnesTheExportersActOn) {
  auto designs = built_in_designs();
  ASSERT_TRUE(designs) << designs.error();
  const std::set<std::string> ornaments = {"fleuron",      "asterism", "dinkus",       "flourish",
                                           "diamond-rule", "rosette",  "swelled-rule", "vine"};
  // Names are compared exactly, including case and spaces. A design that uses another face needs
  // it added here.
  const std::set<std::string> faces = {"Gelasio", "Inter", "Work Sans", "Caveat", "Source Code Pro"};
  for (const model::BuiltInDesign& design : *designs) {
    SCOPED_TRACE(design.key);
    const model::StyleProfile& p = design.profile;
    EXPECT_TRUE(faces.count(p.typography.body_font_family));
    EXPECT_TRUE(faces.count(p.typography.heading_font_family));
    for (const auto& rule : p.heading_rules) {
      if (rule.font_family) {
        EXPECT_TRUE(faces.count(*rule.font_family)) << *rule.font_family;
      }
    }
    // Goes through pointers so that the optionals are not copied: *family is the optional and
    // **family the name in it.
    for (const auto* family : {&p.chapter_title_font_family, &p.chapter_number_font_family}) {
      if (*family) {
        EXPECT_TRUE(faces.count(**family)) << **family;
      }
    }
    // An ornament that is not set counts as "fleuron", which is in the set, so leaving it out
    // passes.
    EXPECT_TRUE(ornaments.count(p.scene_break_ornament_id.value_or("fleuron")));
    EXPECT_TRUE(ornaments.count(p.chapter_ornament_id.value_or("fleuron")));
    EXPECT_GE(p.typography.base_font_size_pt, 9.0f);
    EXPECT_GE(p.typography.line_height_multiplier, 1.2f);
    // The text block keeps at least three inches across and five down.
    const auto& page = p.page_settings;
    // For example, a page 5 inches wide with side margins of 1 inch each leaves 3.0 and just
    // passes.
    EXPECT_GE(page.trim_width_in - page.margin_inside_in - page.margin_outside_in, 3.0f);
    EXPECT_GE(page.trim_height_in - page.margin_top_in - page.margin_bottom_in, 5.0f);
    // The next line reads through this optional, so a design without it ends the test at once, and
    // the designs after it are not looked at.
    ASSERT_TRUE(p.page_furniture);
    EXPECT_TRUE(p.page_furniture->show_page_numbers.value_or(false));
    EXPECT_TRUE(p.drop_cap || p.first_paragraph_style);
    EXPECT_TRUE(p.ebook_typography);
  }
}

TEST(BuiltInDesigns, AnUnknownKeyIsRefusedInWords) {
  EXPECT_TRUE(find_built_in_design("poetry"));
  // The lookup is case-sensitive, and the message repeats the key just as it was asked for.
  auto none = find_built_in_design("Poetry");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "There is no built-in design called \"Poetry\".");
}

}  // namespace
}  // namespace sorvel::domain
