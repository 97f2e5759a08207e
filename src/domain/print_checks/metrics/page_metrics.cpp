/*
 * Keeps three installable callbacks behind one mutex and runs them to measure a book without
 * writing a file. A measurement reads the export mark once, typesets, and typesets again with the
 * first run's index fed back when that run reported index folios. The page count then comes from
 * the second run, while a folio map's maps stay those of the first. An error from either run is
 * returned as it stands.
 */
#include "src/domain/print_checks/metrics/page_metrics.hpp"

#include <mutex>

#include "json/text.hpp"

namespace sorvel::domain {

namespace {

// Guards the three callbacks below. Each is empty until its setter runs, and calling an empty
// `std::function` throws, so every user tests its copy first.
std::mutex typesetter_mutex;
BookTypesetter installed_typesetter;
ExportMarkReader installed_mark_reader;
PrintRenderer installed_renderer;
constexpr const char* kNoComposition = "The print composition is not available in this build.";

Result<TypesetSummary> typeset_book(const model::Book& book, const std::filesystem::path& project,
                                    const EarlierFolios& earlier, const ExportMark& mark) {
  BookTypesetter typesetter;
  {
    // The callback is copied under the lock and called after it is released. Calling it while
    // locked would make setters wait for a whole run, and would deadlock if the callback came back
    // into a function here that takes this mutex.
    std::lock_guard lock(typesetter_mutex);
    typesetter = installed_typesetter;
  }
  if (!typesetter) return make_error(kNoComposition);
  return typesetter(book, project, earlier, mark);
}

ExportMark export_mark(const std::filesystem::path& project) {
  ExportMarkReader reader;
  {
    std::lock_guard lock(typesetter_mutex);
    reader = installed_mark_reader;
  }
  // A missing reader gives an empty mark, not an error, so measuring goes on.
  return reader ? reader(project) : ExportMark();
}

// Writes a comma before the key, so the object must already hold a member. An empty map still
// appears, as `"key":{}`.
template <class Map, class Write>
void append_map(std::string& out, std::string_view key, const Map& map, Write write_value) {
  out += ',';
  json::append_quoted(out, key);
  out += ":{";
  bool first = true;
  for (const auto& [k, v] : map) {
    if (!first) out += ',';
    first = false;
    json::append_quoted(out, k);
    out += ':';
    write_value(out, v);
  }
  out += '}';
}

}  // namespace

void set_book_typesetter(BookTypesetter typesetter) {
  // A call already under way keeps its own copy; the replacement serves later calls.
  std::lock_guard lock(typesetter_mutex);
  installed_typesetter = std::move(typesetter);
}

void set_export_mark_reader(ExportMarkReader reader) {
  std::lock_guard lock(typesetter_mutex);
  installed_mark_reader = std::move(reader);
}

void set_print_renderer(PrintRenderer renderer) {
  std::lock_guard lock(typesetter_mutex);
  installed_renderer = std::move(renderer);
}

Result<std::string> render_pdf_bytes(const model::Book& book, const std::filesystem::path& project) {
  PrintRenderer renderer;
  {
    std::lock_guard lock(typesetter_mutex);
    renderer = installed_renderer;
  }
  if (!renderer) return make_error(kNoComposition);
  return renderer(book, project);
}

PageMetrics page_metrics_of(const model::Book& book, std::uint32_t page_count, bool large_print) {
  const auto& page = book.export_settings.print.page_settings;
  PageMetrics metrics;
  metrics.page_count = page_count;
  metrics.trim_width_in = page.trim_width_in;
  metrics.trim_height_in = page.trim_height_in;
  metrics.margins_in = {page.margin_top_in, page.margin_bottom_in, page.margin_inside_in,
                        page.margin_outside_in};
  metrics.large_print = large_print;
  return metrics;
}

Result<PageMetrics> measure_page_metrics(const model::Book& book, const std::filesystem::path& project) {
  const ExportMark mark = export_mark(project);
  auto run = typeset_book(book, project, {}, mark);
  if (!run) return std::move(run).take_error();
  // Without index folios one run settles the page count.
  if (!run->index_folios.empty()) {
    EarlierFolios earlier;
    // Feeds back the index alone; `build_folio_map` feeds back the contents folios too.
    earlier.index.emplace(run->index_folios, run->index_pages);
    auto second = typeset_book(book, project, earlier, mark);
    if (!second) return std::move(second).take_error();
    // The summary is replaced whole, so the page count and the large-print flag come from the same
    // run.
    run = std::move(second);
  }
  return page_metrics_of(book, run->page_count, run->large_print);
}

Result<FolioMap> build_folio_map(const model::Book& book, const std::filesystem::path& project) {
  const ExportMark mark = export_mark(project);
  auto first = typeset_book(book, project, {}, mark);
  if (!first) return std::move(first).take_error();
  std::uint32_t page_count = first->page_count;
  if (!first->index_folios.empty()) {
    // The second run prints the first run's folios in its contents and its index alike.
    EarlierFolios earlier;
    // Copied, not moved, because the return below still moves these maps out of `first`.
    earlier.contents_folios = first->contents_folios;
    earlier.index.emplace(first->index_folios, first->index_pages);
    auto second = typeset_book(book, project, earlier, mark);
    if (!second) return std::move(second).take_error();
    page_count = second->page_count;
  }
  // The maps come from the first run: they are the folios the second run printed.
  return FolioMap{page_count, std::move(first->contents_folios), std::move(first->section_pages),
                  std::move(first->index_folios), std::move(first->index_pages)};
}

std::string write_folio_map_json(const FolioMap& map) {
  // The page count goes first, which lets each `append_map` call begin with a comma.
  std::string out = "{\"pageCount\":" + std::to_string(map.page_count);
  auto text = [](std::string& o, const std::string& v) { json::append_quoted(o, v); };
  auto number = [](std::string& o, std::uint32_t v) { o += std::to_string(v); };
  append_map(out, "contentsFolios", map.contents_folios, text);
  append_map(out, "sectionPages", map.section_pages, number);
  append_map(out, "indexFolios", map.index_folios, text);
  append_map(out, "indexPages", map.index_pages, number);
  return out + "}";
}

}  // namespace sorvel::domain
