// libFuzzer target for the stored records of books, style files and Worlds: every record that a
// book folder or a World carries is read from the same input on each path and written back (see
// record_checks.hpp). Seeded with the test fixtures.
#include <cstdint>
#include <vector>

#include "fuzz/records/record_checks.hpp"
#include "model/bible/bible.hpp"
#include "model/bible/companion.hpp"
#include "model/book/book.hpp"
#include "model/story/story.hpp"
#include "model/style/export_settings.hpp"
#include "model/style/style_profile.hpp"
#include "model/world/calendar/calendar.hpp"
#include "model/world/entries/entity.hpp"
#include "model/world/history.hpp"
#include "model/world/knowledge/knowledge.hpp"
#include "model/world/maps/map_feature.hpp"
#include "model/world/world_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel::model;
  using sorvel::fuzzing::check_record;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto parsed = sorvel::json::parse(in);
  check_record<Book>(in, parsed);
  check_record<StylesFile>(in, parsed);
  check_record<ProjectManifest>(in, parsed);
  check_record<StyleProfile>(in, parsed);
  check_record<ExportSettings>(in, parsed);
  check_record<std::vector<Section>>(in, parsed);
  check_record<std::vector<ContentNode>>(in, parsed);
  check_record<PrintPageObject>(in, parsed);
  check_record<WorldEntity>(in, parsed);
  check_record<MapFeature>(in, parsed);
  check_record<WorldCalendar>(in, parsed);
  check_record<ChangeReviewRecord>(in, parsed);
  check_record<SeriesBibleSection>(in, parsed);
  check_record<SeriesBible>(in, parsed);
  check_record<CompanionRecord>(in, parsed);
  check_record<ChangeReviewDraft>(in, parsed);
  check_record<BranchSnapshot>(in, parsed);
  check_record<World>(in, parsed);
  return 0;
}
