/*
 * Builds the body of a reader page by choosing a page layout and turning its blocks into HTML
 * strings, one section for each block that the horizon does not hide. A dispatcher picks the
 * renderer from the block's kind; timelines and lineages are built here, while the other kinds
 * lean on renderers from neighbouring modules. The render context runs through all of it: it
 * supplies the world, the labels and the set of entries, and it collects issues, timeline and
 * lineage summaries and the count of excluded blocks. Rendering therefore has side effects, and
 * rendering a page twice would record them twice. The lineage computation stands apart as a pure
 * function of its arguments.
 */
#include "src/export/world_reader/pages/reader_sections.hpp"

#include <algorithm>
#include <deque>
#include <map>

#include "src/domain/world/calendar/calendar_math.hpp"
#include "src/export/world_reader/maps/reader_maps.hpp"
#include "src/export/world_reader/pages/reader_articles.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"
#include "src/export/world_reader/reader_pictures.hpp"
#include "src/export/world_reader/reader_seams.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::exporting::world_reader {
namespace {

// Ids made only of Unicode white space (no-break space, ideographic space…) count as blank too.
bool is_blank_id(const std::string& text) { return persistence::trim_unicode_space(text).empty(); }

// An empty source id means all events of the world, a filled one means the events of a single
// track. The checks come before anything is recorded or written, so a block that fails yields just
// the unavailable paragraph and an issue, never half a list.
std::string timeline_block(ReaderRenderContext& context, const model::WikiPageBlock& block) {
  const model::World& world = context.world;
  std::vector<const model::Track*> named;
  // All tracks with the id are gathered instead of stopping at the first, because a duplicate id
  // has to be noticed.
  for (const auto& track : world.tracks)
    if (track.id == block.source_id) named.push_back(&track);
  // Zero matches and two matches are refused alike, since neither tells which track is meant.
  if (!block.source_id.empty() && named.size() != 1) {
    context.push_issue("timelineUnavailable", block.source_id, true);
    return unavailable_paragraph(context);
  }
  // The title falls back from the block's own to the matched track's name and then to the general
  // label.
  const std::string title =
      !block.title.empty() ? block.title : (!named.empty() ? named.front()->name : context.labels.timeline);
  // The first list holds every event in scope, the second only those within the horizon. The
  // difference in size is the number held back: 5 events with 2 beyond the horizon are recorded as
  // 3 shown and 2 hidden.
  std::vector<const model::WorldEvent*> events, shown;
  for (const auto& event : world.events) {
    if (!block.source_id.empty() && !(event.track && *event.track == block.source_id)) continue;
    events.push_back(&event);
    if (!context.horizon_hides(event.first_visible_in)) shown.push_back(&event);
  }
  if (!shown.empty()) {
    // Ids are counted over the whole world, not just this track, so a shown event that shares its
    // id with a hidden event or one on another track also counts as ambiguous. The keys are views
    // into the world's own strings, which must stay unchanged while the map is in use.
    std::map<std::string_view, int> counts;
    for (const auto& event : world.events) ++counts[event.id];
    for (const auto* event : shown) {
      // One blank or repeated id among the shown events makes the whole block unavailable. Bad ids
      // on events that are not shown do not matter unless a shown event has the same id.
      if (is_blank_id(event->id) || counts[event->id] != 1) {
        context.push_issue("timelineUnavailable", block.id, true);
        return unavailable_paragraph(context);
      }
    }
  }
  // Ties on the day are broken by id. Since the ids were just checked to be unique, the order is
  // fully determined and does not depend on how the world stores its events.
  std::stable_sort(shown.begin(), shown.end(), [](const model::WorldEvent* a, const model::WorldEvent* b) {
    return a->day != b->day ? a->day < b->day : a->id < b->id;
  });
  // Recorded before the empty case returns, so a timeline with nothing to show still appears in
  // the summary with a shown count of 0.
  context.timelines.push_back({title, shown.size(), events.size() - shown.size()});
  std::string out;
  // Only the fallback title gets its heading here. The page loop writes a heading for a block that
  // has its own title, and doing it in both places would print it twice.
  if (block.title.empty()) out += "<h2>" + html_escape(title) + "</h2>";
  if (shown.empty()) return out + "<p>" + html_escape(context.labels.no_events) + "</p>";

  // Stays empty when the world has no calendar or when its calendar cannot be prepared. Either way
  // the list is still written, with plain day labels in place of calendar dates. Because the empty
  // case has already returned, a broken calendar is reported only when there are dates to print.
  std::optional<domain::CalendarMath> math;
  if (world.calendar) {
    math = domain::prepare_calendar_math(*world.calendar);
    if (!math) context.push_issue("calendarUnavailable", "", false);
  }
  // Takes a 128-bit day so that the end of an event can be passed without narrowing it first. The
  // range test must come before the cast to 64 bits, or a day past the limit would turn into an
  // unrelated date.
  auto day_text = [&](__int128 day) {
    // A day plus a duration can pass the 64-bit range only by the duration; such a day falls back
    // to the day label.
    if (math && day >= INT64_MIN && day <= INT64_MAX)
      return domain::format_calendar_date(*math, static_cast<std::int64_t>(day));
    return format_day_text(context.labels.day, day);
  };
  out += "<ol class=\"reader-timeline\">";
  for (const auto* event : shown) {
    std::string date = day_text(event->day);
    // A duration of zero prints a single date. Otherwise the end is the start day plus the
    // duration: day 10 with duration 3 runs from day 10 to day 13. The day is widened before the
    // addition, because a sum made in 64 bits could overflow.
    if (event->duration_days != 0)
      date += " \xE2\x80\x93 " + day_text(static_cast<__int128>(event->day) + event->duration_days);
    out += "<li><p><strong>" + html_escape(event->title) + "</strong><br><span class=\"reader-date\">" +
           html_escape(date) + "</span></p>";
    // The note goes through the text renderer, whose result is appended as markup; escaping it
    // here as well would show its tags as text.
    if (event->note) out += render_reader_text(context, *event->note);
    // Keeps the first mention of each id and drops ids without an entry in this reader. With a, b,
    // a, x and no entry for x, the list becomes a, b.
    std::vector<std::string> linked;
    for (const auto& id : event->entities)
      if (context.entries.contains(id) && std::find(linked.begin(), linked.end(), id) == linked.end())
        linked.push_back(id);
    // An event with no linked entries gets no list element at all, so no empty list is left in the
    // page.
    if (!linked.empty()) {
      out += "<ul>";
      for (const auto& id : linked) out += "<li>" + render_entry_link(context, id) + "</li>";
      out += "</ul>";
    }
    out += "</li>";
  }
  return out + "</ol>";
}

// Draws the family links around one entry as a flat list of pairs, parents first and then spouses,
// with links to both people in each pair.
std::string lineage_block(ReaderRenderContext& context, const model::WikiPageBlock& block,
                          const model::WorldEntity* entry) {
  // The block may name its own subject; otherwise the entry whose page is being written is used.
  // On the landing page there is no such entry, so the block has to name one.
  const std::string subject =
      !block.source_id.empty() ? block.source_id : (entry ? entry->id : std::string());
  // This check must precede the computation, which puts the subject among the people whether or
  // not it is included.
  if (!context.entries.contains(subject)) {
    context.push_issue("lineageUnavailable", subject, true);
    return unavailable_paragraph(context);
  }
  // Only entries present in this reader may take part, so an absent person also cuts the chain. If
  // A is parent of H, H is parent of C and H is absent, C does not appear in A's lineage.
  std::set<std::string> included;
  for (const auto& [id, _] : context.entries) included.insert(id);
  ReaderLineage lineage = compute_reader_lineage(subject, included, context.world.relations);
  const std::string title = !block.title.empty() ? block.title : context.labels.lineage;
  // The people count includes the subject itself, and the next number adds parent pairs and spouse
  // pairs. A couple with one child, linked to both, gives 3 people and 3 links.
  context.lineages.push_back({title, subject, lineage.people.size(),
                              lineage.parents.size() + lineage.spouses.size(), lineage.circular});
  std::string out;
  if (block.title.empty()) out += "<h2>" + html_escape(title) + "</h2>";
  out += "<p>" + render_entry_link(context, subject) + "</p>";
  if (lineage.parents.empty() && lineage.spouses.empty())
    return out + "<p>" + html_escape(context.labels.lineage_empty) + "</p>";
  // A cycle is reported and mentioned on the page, yet the pairs are still listed. That works
  // because the list is flat and never follows the links.
  if (lineage.circular) {
    context.push_issue("lineageCircular", block.id, false);
    out += "<p>" + html_escape(context.labels.lineage_cycle) + "</p>";
  }
  // Both relation texts are looked up and escaped once, then reused as finished markup in the
  // loops.
  const std::string parent_text = html_escape(label_or_key(context.labels.relations, "parent_of"));
  const std::string spouse_text = html_escape(label_or_key(context.labels.relations, "married_to"));
  out += "<ul class=\"reader-lineage\">";
  for (const auto& [a, b] : lineage.parents)
    out += "<li>" + render_entry_link(context, a) + " <span>" + parent_text + "</span> " +
           render_entry_link(context, b) + "</li>";
  for (const auto& [a, b] : lineage.spouses)
    out += "<li>" + render_entry_link(context, a) + " <span>" + spouse_text + "</span> " +
           render_entry_link(context, b) + "</li>";
  return out + "</ul>";
}

// Maps the block kind to its renderer and returns only the inner markup; the caller adds the
// section and the block's title.
std::string block_body(ReaderRenderContext& context, const model::WikiPageBlock& block,
                       const model::WorldEntity* entry) {
  const std::string& kind = block.kind;
  if (kind == "map") return render_reader_map_block(context, block);
  if (kind == "text") return render_reader_text(context, block.text);
  // Facts need an entry, so on the landing page this block has an empty body.
  if (kind == "facts") return entry ? render_entry_facts(context, *entry) : std::string();
  if (kind == "image") return render_reader_image(context, block.source_id, block.title);
  if (kind == "canvas") return render_reader_canvases(context, block);
  // The same kind serves both page types: the entry's body on an entry page, the world's
  // description on the landing page.
  if (kind == "article") return render_reader_text(context, entry ? entry->body : context.world.description);
  if (kind == "lineage") return lineage_block(context, block, entry);
  if (kind == "featured") return "<ul>" + featured_entry_items(block.entry_ids, context) + "</ul>";
  if (kind == "timeline") return timeline_block(context, block);
  // Reached only when no kind matched. The issue carries the block id, and the caller still writes
  // a section around the empty body.
  context.push_issue("unsupportedBlock", block.id, true);
  return {};
}

}  // namespace

// The caller supplies the surrounding list element; no ids give an empty string.
std::string featured_entry_items(const std::vector<std::string>& ids, ReaderRenderContext& context) {
  std::string items;
  for (const auto& id : ids) items += "<li>" + render_entry_link(context, id) + "</li>";
  return items;
}

std::string unavailable_paragraph(const ReaderRenderContext& context) {
  return "<p class=\"unavailable\">" + html_escape(context.labels.unavailable) + "</p>";
}

// A null entry selects the landing page, both when looking for the layout and when choosing the
// default content.
std::string render_reader_page_blocks(ReaderRenderContext& context, const model::WorldEntity* entry) {
  const model::WikiPageLayout* layout = nullptr;
  for (const auto& candidate : context.world.wiki_pages) {
    // A layout with an entry id belongs to that entry's page, and one without belongs to the
    // landing page. The first match in world order wins and later duplicates are ignored.
    const bool matches =
        entry ? (candidate.entry_id && *candidate.entry_id == entry->id) : !candidate.entry_id;
    if (matches) {
      layout = &candidate;
      break;
    }
  }
  // The default content appears only when no layout exists. A layout with no blocks, or with every
  // block hidden, gives an empty body and does not fall back to it.
  if (!layout) {
    if (!entry) return render_reader_text(context, context.world.description);
    return render_reader_text(context, entry->body) + render_entry_facts(context, *entry);
  }
  std::string out;
  for (const auto& block : layout->blocks) {
    // The test comes before rendering, so a hidden block leaves no text, issue or summary behind,
    // only a raised count.
    if (context.horizon_hides(block.first_visible_in)) {
      ++context.excluded_blocks;
      continue;
    }
    std::string body = block_body(context, block, entry);
    out += "<section>";
    if (!block.title.empty()) out += "<h2>" + html_escape(block.title) + "</h2>";
    out += body + "</section>";
  }
  return out;
}

// Works in three steps: normalise the relations into pairs, walk outward from the subject to find
// everyone connected, then test the parent links among those people for a cycle.
ReaderLineage compute_reader_lineage(const std::string& subject, const std::set<std::string>& included,
                                     const std::vector<model::WorldRelation>& relations) {
  // Sets merge repeated statements. "A parent_of B" and "B child_of A" both become the pair (A,
  // B), which is kept once.
  std::set<std::pair<std::string, std::string>> parents, spouses;
  std::map<std::string, std::set<std::string>> neighbours;
  for (const auto& relation : relations) {
    if (!included.contains(relation.from) || !included.contains(relation.to)) continue;
    if (relation.kind == "parent_of") {
      parents.insert({relation.from, relation.to});
    } else if (relation.kind == "child_of") {
      parents.insert({relation.to, relation.from});
    } else if (relation.kind == "married_to") {
      // A marriage to oneself is dropped, whereas a parent link to oneself is kept and later makes
      // the lineage circular.
      if (relation.from == relation.to) continue;
      // Sorting the two ids makes a marriage stated from either side the same pair. The minmax
      // result only refers to the relation's strings; the insertion copies them at once.
      spouses.insert(std::minmax(relation.from, relation.to));
    } else {
      // Skips the neighbour links below, so relations of other kinds do not widen the family.
      continue;
    }
    // Links are stored both ways so that the walk can go from child to parent as well as from
    // parent to child and between spouses.
    neighbours[relation.from].insert(relation.to);
    neighbours[relation.to].insert(relation.from);
  }
  ReaderLineage lineage;
  // Breadth-first walk over the undirected links. An id is queued only when it is new to the
  // people set, so each is handled once and the walk ends even when the links form a loop.
  std::deque<std::string> queue{subject};
  lineage.people.insert(subject);
  while (!queue.empty()) {
    std::string id = std::move(queue.front());
    queue.pop_front();
    for (const auto& next : neighbours[id])
      if (lineage.people.insert(next).second) queue.push_back(next);
  }
  // Keeps the pairs inside the connected group. Reading from a set gives them sorted by id, so the
  // output does not depend on the order of the relations.
  for (const auto& pair : parents)
    if (lineage.people.contains(pair.first) && lineage.people.contains(pair.second))
      lineage.parents.push_back(pair);
  for (const auto& pair : spouses)
    if (lineage.people.contains(pair.first) && lineage.people.contains(pair.second))
      lineage.spouses.push_back(pair);
  // The cycle test removes people who have no remaining parents, one after another. Whoever can
  // never be removed is on a parent cycle or descends from one.
  std::map<std::string, std::size_t> in_degree;
  std::map<std::string, std::vector<std::string>> children;
  // Everyone gets a zero first; without it, people with no parents would be missing from the map
  // and never become ready.
  for (const auto& person : lineage.people) in_degree[person] = 0;
  for (const auto& [parent, child] : lineage.parents) {
    ++in_degree[child];
    children[parent].push_back(child);
  }
  std::deque<std::string> ready;
  for (const auto& [person, degree] : in_degree)
    if (degree == 0) ready.push_back(person);
  std::size_t counted = 0;
  while (!ready.empty()) {
    std::string person = std::move(ready.front());
    ready.pop_front();
    ++counted;
    for (const auto& child : children[person])
      if (--in_degree[child] == 0) ready.push_back(child);
  }
  // With A parent of B and B parent of A, both start with one parent, nobody is ready, and 0 is
  // less than 2, so the lineage is circular. In a chain A, B, C all three are counted and it is
  // not. Marriages play no part in this test.
  lineage.circular = counted < lineage.people.size();
  return lineage;
}

}  // namespace sorvel::exporting::world_reader
