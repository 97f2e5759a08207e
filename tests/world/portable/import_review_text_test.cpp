// The import review as the window receives it and the revision text it is stamped with, for each
// outside source's report: keys, order, escapes and numbers as they have always been written.
#include <gtest/gtest.h>

#include "model/world/results/command_results.hpp"
#include "src/persistence/world/portable_backup/portable_import.hpp"

namespace sorvel::persistence {
namespace {

using namespace model;

// Fixes the exact text of an import review and of the revision JSON made from the same source
// report. Four helpers build a filled report for docx, obsidian, notion and scrivener, with values
// picked to strain the writer: largest integers, quotes, backslashes, tabs, UTF-8 and missing ids.
// The test pairs sources[i] with written[i], puts the report into a fresh review and into a
// fingerprint, and compares both texts whole. The two tables are tied by position alone, so a new
// case needs a row at the same place in both.
DocxImportReport docx_report() {
  DocxImportReport r;
  r.file =
      "Bible \xE2\x80\x9C"
      "one\xE2\x80\x9D.docx";
  r.entry_id = "docx-entry-ab";
  // The five counts run from 1 to 5, so two of them written under each other's keys would show.
  r.paragraphs = 1;
  r.headings = 2;
  r.lists = 3;
  r.tables = 4;
  r.notes = 5;
  // The largest 64-bit unsigned value, 2^64 - 1. Passing it through a double or a signed integer
  // would change the digits.
  r.images = 18446744073709551615ull;
  r.retained_parts = {"customXml/item1.xml", "word/comments.xml"};
  // Given with placement first but written as {"imageFormat":1,"placement":2}, so the text follows
  // the order of the keys and not the order of adding.
  r.simplified = {{"placement", 2}, {"imageFormat", 1}};
  // The name is a"b\c.png; JSON must write it as a\"b\\c.png. The blocked list is left unset and
  // still appears, as [].
  r.missing_media = {"media/a\"b\\c.png"};
  return r;
}

// Covers three property actions and three link reasons, which are written as lower-case words such
// as "retained" and "missing".
VaultImportReport vault_report() {
  VaultImportReport r;
  r.notes = {"People/Ann.md", "places.md"};
  r.excluded = {".obsidian"};
  r.unresolved_images = {"places.md"};
  r.converted_links = 3;
  // Properties keep the order given here. An empty values list is written as [] and an empty field
  // name as "", neither is dropped, and the tab inside the second alias comes out as \t.
  r.properties = {{"People/Ann.md", "kind", PropertyReviewAction::Retained, {}},
                  {"People/Ann.md", "aliases", PropertyReviewAction::Aliases, {"Annie", "A\tnn"}},
                  {"bad.md", "", PropertyReviewAction::Invalid, {}}};
  // The second target ends in a UTF-8 ellipsis, which is written unescaped like the quotes in the
  // docx file name.
  r.unresolved_links = {{"places.md", "Nowhere", LinkIssueReason::Missing},
                        {"x.md", "data:\xE2\x80\xA6", LinkIssueReason::Unsupported},
                        {"y.md", "Twin", LinkIssueReason::Ambiguous}};
  return r;
}

NotionImportReport notion_report() {
  NotionImportReport r;
  // The first page has a source id and the second has none. The id "0123" stays a string, so its
  // leading zero survives, and the absent one is written as null with its key kept.
  r.pages = {{"A 0123.md", "A", "0123", "notion-page-0123"}, {"B.md", "B", std::nullopt, "notion-path-x"}};
  // The repeated column name stays in the list twice; duplicateColumns is a separate list of
  // numbers, written as given.
  r.tables = {{"T.csv", 2, {"Name", "Name", "\xC3\xA9t\xC3\xA9"}, {2}}};
  r.excluded = {"Hidden/"};
  r.other_files = {"doc.pdf"};
  r.html_notes = {"A 0123.md"};
  r.converted_links = 7;
  r.unresolved_links = {{"B.md", "C.md", LinkIssueReason::Missing}};
  r.unresolved_images = {"B.md"};
  return r;
}

// One document has folders and a synopsis and the other has neither, so both forms of each field
// are written: a filled and an empty array, true and false.
ScrivenerImportReport scrivener_report() {
  ScrivenerImportReport r;
  r.project = "Novel";
  r.documents = {{"Ann", {"Characters", "Crew"}, "person", "scrivener-1", true},
                 {"Notes", {}, "lore", "scrivener-2", false}};
  r.unreadable = {"Broken"};
  r.not_text = {"map.pdf"};
  // The largest 32-bit unsigned value, 2^32 - 1, which would come out as -1 if it were treated as
  // signed.
  r.pictures = 4294967295u;
  return r;
}

TEST(ImportReviewText, EachSourceReportIsWrittenInPlaceByteForByte) {
  // The monostate row stands for a portable source, which has no report of its own. The last four
  // rows hold default reports: such a report is still written with its keys, as zeros, empty
  // strings and empty lists, and that differs from having no report.
  const std::pair<std::string, WorldSourceReport> sources[] = {
      {"portable", std::monostate{}},         {"docx", docx_report()},
      {"obsidian", vault_report()},           {"notion", notion_report()},
      {"scrivener", scrivener_report()},      {"docx", DocxImportReport{}},
      {"obsidian", VaultImportReport{}},      {"notion", NotionImportReport{}},
      {"scrivener", ScrivenerImportReport{}},
  };
  // In each pair the first text is the review and the second the revision. The review puts its one
  // report at the front and leaves the other sources' keys out. The revision has four fixed places
  // after the format, for obsidian, notion, docx and scrivener in that order, and null in those
  // not used: a docx report gives null, null, {...}, null. The backslashes are JSON's own, since
  // raw strings do not read them. The 37 stands in the nine review texts and in none of the
  // revisions.
  const std::pair<std::string, std::string> written[] = {
      {R"x({"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,"targetSchemaVersion":37,"entities":0,"maps":0,"events":0,"boards":0,"assets":0,"assetBytes":0,"addedAssets":0,"replacedAssets":0,"missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],"unsupportedFields":[],"canImport":false})x",
       R"x(["/src","/dst","portable",null,null,null,null,"d",[["world/a.png","h"]],["world"],[["world.json",null]],[]])x"},
      {R"x({"docx":{"file":"Bible “one”.docx","entryId":"docx-entry-ab","paragraphs":1,"headings":2,"lists":3,"tables":4,"notes":5,"images":18446744073709551615,"retainedParts":["customXml/item1.xml","word/comments.xml"],"simplified":{"imageFormat":1,"placement":2},"missingMedia":["media/a\"b\\c.png"],"blocked":[]},"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,"targetSchemaVersion":37,"entities":0,"maps":0,"events":0,"boards":0,"assets":0,"assetBytes":0,"addedAssets":0,"replacedAssets":0,"missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],"unsupportedFields":[],"canImport":false})x",
       R"x(["/src","/dst","docx",null,null,{"file":"Bible “one”.docx","entryId":"docx-entry-ab","paragraphs":1,"headings":2,"lists":3,"tables":4,"notes":5,"images":18446744073709551615,"retainedParts":["customXml/item1.xml","word/comments.xml"],"simplified":{"imageFormat":1,"placement":2},"missingMedia":["media/a\"b\\c.png"],"blocked":[]},null,"d",[["world/a.png","h"]],["world"],[["world.json",null]],[]])x"},
      {R"x({"obsidian":{"notes":["People/Ann.md","places.md"],"excluded":[".obsidian"],"unresolvedImages":["places.md"],"convertedLinks":3,"properties":[{"note":"People/Ann.md","field":"kind","action":"retained","values":[]},{"note":"People/Ann.md","field":"aliases","action":"aliases","values":["Annie","A\tnn"]},{"note":"bad.md","field":"","action":"invalid","values":[]}],"unresolvedLinks":[{"note":"places.md","target":"Nowhere","reason":"missing"},{"note":"x.md","target":"data:…","reason":"unsupported"},{"note":"y.md","target":"Twin","reason":"ambiguous"}]},"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,"targetSchemaVersion":37,"entities":0,"maps":0,"events":0,"boards":0,"assets":0,"assetBytes":0,"addedAssets":0,"replacedAssets":0,"missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],"unsupportedFields":[],"canImport":false})x",
       R"x(["/src","/dst","obsidian",{"notes":["People/Ann.md","places.md"],"excluded":[".obsidian"],"unresolvedImages":["places.md"],"convertedLinks":3,"properties":[{"note":"People/Ann.md","field":"kind","action":"retained","values":[]},{"note":"People/Ann.md","field":"aliases","action":"aliases","values":["Annie","A\tnn"]},{"note":"bad.md","field":"","action":"invalid","values":[]}],"unresolvedLinks":[{"note":"places.md","target":"Nowhere","reason":"missing"},{"note":"x.md","target":"data:…","reason":"unsupported"},{"note":"y.md","target":"Twin","reason":"ambiguous"}]},null,null,null,"d",[["world/a.png","h"]],["world"],[["world.json",null]],[]])x"},
      {R"x({"notion":{"pages":[{"path":"A 0123.md","name":"A","sourceId":"0123","entryId":"notion-page-0123"},{"path":"B.md","name":"B","sourceId":null,"entryId":"notion-path-x"}],"tables":[{"path":"T.csv","rows":2,"columns":["Name","Name","été"],"duplicateColumns":[2]}],"excluded":["Hidden/"],"otherFiles":["doc.pdf"],"htmlNotes":["A 0123.md"],"convertedLinks":7,"unresolvedLinks":[{"note":"B.md","target":"C.md","reason":"missing"}],"unresolvedImages":["B.md"]},"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,"targetSchemaVersion":37,"entities":0,"maps":0,"events":0,"boards":0,"assets":0,"assetBytes":0,"addedAssets":0,"replacedAssets":0,"missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],"unsupportedFields":[],"canImport":false})x", R"x(["/src","/dst","notion",null,{"pages":[{"path":"A 0123.md","name":"A","sourceId":"0123","entryId":"notion-page-0123"},{"path":"B.md","name":"B","sourceId":null,"entryId":"notion-path-x"}],"tables":[{"path":"T.csv","rows":2,"columns":["Name","Name","été"],"duplicateColumns":[2]}],"excluded":["Hidden/"],"otherFiles":["doc.pdf"],"htmlNotes":["A 0123.md"],"convertedLinks":7,"unresolvedLinks":[{"note":"B.md","target":"C.md","reason":"missing"}],"unresolvedImages":["B.md"]},null,null,"d",[["world/a.png","h"]],["world"],[["world.json",null]],[]])x"},
      {R"x({"scrivener":{"project":"Novel","documents":[{"title":"Ann","folders":["Characters","Crew"],"kind":"person","entryId":"scrivener-1","hasSynopsis":true},{"title":"Notes","folders":[],"kind":"lore","entryId":"scrivener-2","hasSynopsis":false}],"unreadable":["Broken"],"notText":["map.pdf"],"pictures":4294967295},"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,"targetSchemaVersion":37,"entities":0,"maps":0,"events":0,"boards":0,"assets":0,"assetBytes":0,"addedAssets":0,"replacedAssets":0,"missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],"unsupportedFields":[],"canImport":false})x",
       R"x(["/src","/dst","scrivener",null,null,null,{"project":"Novel","documents":[{"title":"Ann","folders":["Characters","Crew"],"kind":"person","entryId":"scrivener-1","hasSynopsis":true},{"title":"Notes","folders":[],"kind":"lore","entryId":"scrivener-2","hasSynopsis":false}],"unreadable":["Broken"],"notText":["map.pdf"],"pictures":4294967295},"d",[["world/a.png","h"]],["world"],[["world.json",null]],[]])x"},
      {R"x({"docx":{"file":"","entryId":"","paragraphs":0,"headings":0,"lists":0,"tables":0,"notes":0,"images":0,"retainedParts":[],"simplified":{},"missingMedia":[],"blocked":[]},"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,"targetSchemaVersion":37,"entities":0,"maps":0,"events":0,"boards":0,"assets":0,"assetBytes":0,"addedAssets":0,"replacedAssets":0,"missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],"unsupportedFields":[],"canImport":false})x",
       R"x(["/src","/dst","docx",null,null,{"file":"","entryId":"","paragraphs":0,"headings":0,"lists":0,"tables":0,"notes":0,"images":0,"retainedParts":[],"simplified":{},"missingMedia":[],"blocked":[]},null,"d",[["world/a.png","h"]],["world"],[["world.json",null]],[]])x"},
      {R"x({"obsidian":{"notes":[],"excluded":[],"unresolvedImages":[],"convertedLinks":0,"properties":[],"unresolvedLinks":[]},"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,"targetSchemaVersion":37,"entities":0,"maps":0,"events":0,"boards":0,"assets":0,"assetBytes":0,"addedAssets":0,"replacedAssets":0,"missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],"unsupportedFields":[],"canImport":false})x",
       R"x(["/src","/dst","obsidian",{"notes":[],"excluded":[],"unresolvedImages":[],"convertedLinks":0,"properties":[],"unresolvedLinks":[]},null,null,null,"d",[["world/a.png","h"]],["world"],[["world.json",null]],[]])x"},
      {R"x({"notion":{"pages":[],"tables":[],"excluded":[],"otherFiles":[],"htmlNotes":[],"convertedLinks":0,"unresolvedLinks":[],"unresolvedImages":[]},"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,"targetSchemaVersion":37,"entities":0,"maps":0,"events":0,"boards":0,"assets":0,"assetBytes":0,"addedAssets":0,"replacedAssets":0,"missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],"unsupportedFields":[],"canImport":false})x",
       R"x(["/src","/dst","notion",null,{"pages":[],"tables":[],"excluded":[],"otherFiles":[],"htmlNotes":[],"convertedLinks":0,"unresolvedLinks":[],"unresolvedImages":[]},null,null,"d",[["world/a.png","h"]],["world"],[["world.json",null]],[]])x"},
      {R"x({"scrivener":{"project":"","documents":[],"unreadable":[],"notText":[],"pictures":0},"revision":"r","sourceName":"","destinationName":"","schemaVersion":null,"targetSchemaVersion":37,"entities":0,"maps":0,"events":0,"boards":0,"assets":0,"assetBytes":0,"addedAssets":0,"replacedAssets":0,"missingMedia":[],"mediaWarnings":[],"duplicateIds":[],"emptyIds":[],"unsupportedFields":[],"canImport":false})x",
       R"x(["/src","/dst","scrivener",null,null,null,{"project":"","documents":[],"unreadable":[],"notText":[],"pictures":0},"d",[["world/a.png","h"]],["world"],[["world.json",null]],[]])x"},
  };
  // Must stop the test, not just note a failure: the loop runs to the size of sources and would
  // read past the end of written if that were shorter.
  ASSERT_EQ(std::size(sources), std::size(written));
  for (std::size_t i = 0; i < std::size(sources); ++i) {
    const auto& [format, report] = sources[i];
    // Made anew on each turn, so a report from the turn before cannot stay in the text.
    WorldImportReview review;
    review.revision = "r";
    // get_if gives null for a type the variant does not hold, so at most one of the four is set.
    // For monostate none is, and the text starts with "revision".
    if (const auto* r = std::get_if<DocxImportReport>(&report)) review.docx = *r;
    if (const auto* r = std::get_if<VaultImportReport>(&report)) review.obsidian = *r;
    if (const auto* r = std::get_if<NotionImportReport>(&report)) review.notion = *r;
    if (const auto* r = std::get_if<ScrivenerImportReport>(&report)) review.scrivener = *r;
    // The index is printed with the format because each outside format occurs twice: docx, for
    // one, is at 1 and at 5.
    EXPECT_EQ(to_json_value_boxed(review), written[i].first) << format << " " << i;
    // The values are given by position and come out in the same order, from "/src" to the last
    // empty array. The default json::Value() becomes the null in ["world.json",null]. The asset
    // and file lists are arrays of pairs, hence the array inside an array.
    const WorldImportFingerprint parts{
        "/src",       "/dst",
        format,       report,
        "d",          json::Array{json::Value(json::Array{json::Value("world/a.png"), json::Value("h")})},
        {"world"},    json::Array{json::Value(json::Array{json::Value("world.json"), json::Value()})},
        json::Array{}};
    // Uses the same report as the review above, so a change in how a report is written shows in
    // both texts. It would also change the revision of an import that has not itself changed.
    EXPECT_EQ(world_import_revision_json(parts), written[i].second) << format << " " << i;
  }
}

}  // namespace
}  // namespace sorvel::persistence
