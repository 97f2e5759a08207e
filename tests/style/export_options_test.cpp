// The export commands' option records, read from parsed values as command arguments.
#include "model/style/export_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "tests/style/style_test_util.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

TEST(ExportOptions, ReleasePreset) {
  ReleasePreset p = value_read<ReleasePreset>(R"({"name":"Launch","formats":[],"extra":5})");
  EXPECT_EQ(p.name, "Launch");
  EXPECT_FALSE(p.watermark);
  EXPECT_EQ(value_read<ReleasePreset>(R"(["Launch",[]])"), p);
  EXPECT_EQ(value_read<ReleasePreset>(R"({"name":"n","formats":["print_pdf","print_pdf",{"arc_epub":null}]})")
                .formats,
            (std::vector<ReleaseFormat>{ReleaseFormat::print_pdf, ReleaseFormat::print_pdf,
                                        ReleaseFormat::arc_epub}));
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {R"(["n"])", "invalid length 1, expected struct ReleasePreset with 3 elements"},
           {R"(["n",[],true,1])", "invalid length 4, expected fewer elements in array"},
           {R"({"name":"n","formats":[],"watermark":null})", "invalid type: null, expected a boolean"},
           {R"({"name":"n","formats":["pdf"]})",
            "unknown variant `pdf`, expected one of `kindle_epub`, `apple_epub`, `kobo_epub`, "
            "`generic_epub`, "
            "`print_pdf`, `large_print_pdf`, `arc_epub`"},
           {R"({})", "missing field `name`"},
           {R"("preset")", "invalid type: string \"preset\", expected struct ReleasePreset"},
       }) {
    EXPECT_EQ(value_error<ReleasePreset>(c.text), c.message) << c.text;
  }
}

TEST(ExportOptions, DocxSceneOptionsAndBriefSections) {
  EXPECT_EQ(value_read<DocxSceneOptions>(R"([true,false,"~~~"])").scene_marker, "~~~");
  EXPECT_EQ(value_error<DocxSceneOptions>("{}"), "missing field `interpretScenePairs`");
  EXPECT_EQ(value_error<DocxSceneOptions>("[true,false]"),
            "invalid length 2, expected struct DocxSceneOptions with 3 elements");

  BriefPdfField f = value_read<BriefPdfField>(R"({"label":"Trim","value":"6 x 9","decide":false})");
  EXPECT_EQ(f.note, "");
  EXPECT_EQ(value_read<BriefPdfField>(R"(["Trim","6 x 9",false])"), f);
  EXPECT_EQ(value_error<BriefPdfField>(R"({"label":"a","value":"b","decide":true,"note":null})"),
            "invalid type: null, expected a string");
  EXPECT_EQ(value_error<BriefPdfField>(R"({"label":"a","value":"b"})"), "missing field `decide`");
  EXPECT_EQ(value_read<BriefPdfSection>(R"({"title":"Print","fields":[["a","b",true,"n"]]})").fields[0].note,
            "n");
  EXPECT_EQ(value_error<BriefPdfSection>(R"({"title":"t","fields":null})"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(value_error<BriefPdfSection>(R"({"title":"t","fields":[1]})"),
            "invalid type: integer `1`, expected struct BriefPdfField");
}

}  // namespace
}  // namespace sorvel::model
