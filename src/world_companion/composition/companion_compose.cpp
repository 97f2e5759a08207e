/*
 * Builds a companion book from a bible, or brings an existing one up to date, without overwriting
 * what its author changed. After the input checks, the recorded sections are compared with the
 * book and with the bible, and each is kept, replaced or removed; sources with no record entry
 * then become new chapters. Decisions are collected as replacements, changes and tracked entries
 * while the book's sections stay untouched, because the index points into them. Only then are the
 * sections rewritten, unused pictures pruned and the record stored. A failure at any step returns
 * an error and no book.
 */
#include "src/world_companion/composition/companion_compose.hpp"

#include <algorithm>
#include <set>
#include <variant>

#include "json/record.hpp"
#include "model/hash/sha256.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::companion {
namespace {

namespace j = sorvel::json;
using model::CompanionSection;
using model::Section;
using model::SeriesBibleSection;

constexpr const char* kIdentityMissing =
    "The source World or branch identity is missing. Reopen it before making a companion.";
constexpr const char* kBranchCopy = "Choose a companion project, not a working experimental branch.";
constexpr const char* kChapterIds =
    "Companion chapter identities are missing or duplicated. Repair them before rebuilding.";
constexpr const char* kImageIds =
    "Companion image identities are missing or duplicated. Repair them before rebuilding.";
constexpr const char* kBibleIds =
    "Bible section identities are missing or duplicated. Rebuild the Bible first.";

// Points into the indexed book without owning anything, so that book's section lists must not
// change while the index is in use.
struct IndexedSection {
  const Section* section;
  bool nested;
};
using ChapterIndex = std::map<std::string, IndexedSection>;

Result<void> index_into(const std::vector<Section>& sections, bool nested, ChapterIndex& index) {
  for (const Section& section : sections) {
    const std::string& id = section_id(section);
    // emplace refuses an id already present, so ids must be unique across the whole book: a
    // chapter in a volume may not share one with a top-level chapter or one in a box-set member.
    if (model::is_white_space_only(id) || !index.emplace(id, IndexedSection{&section, nested}).second) {
      return make_error(kChapterIds);
    }
    if (const auto* volume = std::get_if<model::Volume>(&section)) {
      if (auto r = index_into(volume->sections, true, index); !r) return r;
    }
  }
  return {};
}

// Every section of the book by id: its own sections (nested flag false), the children of its
// volumes and the sections of its box-set members (nested flag true).
Result<ChapterIndex> index_companion_sections(const model::Book& book) {
  ChapterIndex index;
  if (auto r = index_into(book.sections, false, index); !r) return std::move(r).take_error();
  if (book.box_set_books) {
    for (const model::BoxSetBook& member : *book.box_set_books) {
      if (auto r = index_into(member.sections, true, index); !r) return std::move(r).take_error();
    }
  }
  return index;
}

Result<void> check_book_pictures(const model::Book& book,
                                 const std::map<std::string, std::string>& pictures) {
  std::set<std::string> ids, names;
  for (const model::ImageAsset& asset : book.assets) {
    // File names are compared in lower case, so Map.png and map.png count as duplicates, while ids
    // and the lookup in pictures are exact.
    if (model::is_white_space_only(asset.id) || model::is_white_space_only(asset.filename) ||
        !ids.insert(asset.id).second || !names.insert(persistence::unicode_lower(asset.filename)).second) {
      return make_error(kImageIds);
    }
    if (!pictures.contains(asset.filename))
      return make_error("The companion picture is missing: " + asset.filename);
  }
  return {};
}

// Makes the horizon an ordinary bible section, so it is composed, hashed and tracked like the
// others. The line "As of" with the label "Spring" gives the body "As of: Spring".
Result<SeriesBibleSection> horizon_section(std::string_view heading, std::string_view line,
                                           std::string_view horizon_label) {
  j::Object object;
  object.insert_or_assign("id", j::Value(kHorizonSourceId));
  object.insert_or_assign("title", j::Value(heading));
  object.insert_or_assign("body", j::Value(std::string(line) + ": " + std::string(horizon_label)));
  object.insert_or_assign("origin", j::Value("author"));
  return model::read_series_bible_section_from_value(j::Value(std::move(object)));
}

std::vector<Section> map_sections(const std::vector<Section>& sections,
                                  const std::map<std::string, std::optional<Section>>& replacements) {
  std::vector<Section> out;
  for (const Section& section : sections) {
    auto found = replacements.find(section_id(section));
    // An id with a section is exchanged in place, an id with an empty optional is left out, and an
    // id not in the map is copied, with volumes searched further. Order is preserved.
    if (found != replacements.end()) {
      if (found->second) out.push_back(*found->second);
      continue;
    }
    Section kept = section;
    if (auto* volume = std::get_if<model::Volume>(&kept))
      volume->sections = map_sections(volume->sections, replacements);
    out.push_back(std::move(kept));
  }
  return out;
}

}  // namespace

// Answers true on any sign of the author's hand: the chapter was moved into a volume or box-set
// member, its JSON form differs from the baseline, or a recorded picture is gone, altered or has
// other bytes. Only a chapter that passes all of these may be regenerated.
bool chapter_is_author_owned(const CompanionSection& tracked, const Section& found, bool nested,
                             const std::vector<model::ImageAsset>& book_assets,
                             const CompositionContext& context) {
  if (nested) return true;
  if (j::to_value(found) != j::to_value(tracked.baseline)) return true;
  for (const model::CompanionAsset& recorded : tracked.assets) {
    auto asset = std::find_if(book_assets.begin(), book_assets.end(),
                              [&](const model::ImageAsset& a) { return a.id == recorded.asset.id; });
    if (asset == book_assets.end() || !(*asset == recorded.asset)) return true;
    auto file = context.pictures.find(recorded.asset.filename);
    if (file == context.pictures.end() || model::sha256_hex(file->second) != recorded.sha256) return true;
  }
  return false;
}

Result<CompanionComposition> companion_compose(std::string_view world_id,
                                               const std::optional<std::string>& branch_label,
                                               const model::SeriesBible& bible,
                                               const model::Book& template_book, const model::Book* existing,
                                               std::map<std::string, std::string> pictures,
                                               std::string_view horizon_heading,
                                               std::string_view horizon_line) {
  if (model::is_white_space_only(world_id) || (branch_label && model::is_white_space_only(*branch_label))) {
    return make_error(kIdentityMissing);
  }
  if (!bible.composition) {
    return make_error("Build the Bible with explicit source choices before making a companion.");
  }
  if (!bible.horizon_label || model::is_white_space_only(*bible.horizon_label)) {
    return make_error("Build the Bible at a chosen horizon first.");
  }
  // All work happens on a copy, so the caller's book or template stays as it was.
  model::Book book = existing ? *existing : template_book;
  if (book.metadata.experimental_branch) return make_error(kBranchCopy);
  model::CompanionRecord record;
  if (existing) {
    if (!book.metadata.world_companion) {
      return make_error(
          "This project is not a recorded World companion. Choose its original companion project.");
    }
    record = *book.metadata.world_companion;
    if (auto owner = model::check_companion_owner(record, book.id, world_id, branch_label); !owner)
      return make_error(owner.error());
  } else {
    // The new id must be set before record.book_id copies it. Sections and assets of the template
    // are emptied, while its other metadata carries over.
    book.id = persistence::new_uuid_v4();
    book.sections.clear();
    book.assets.clear();
    book.metadata.world_companion.reset();
    record.version = 1;
    record.id = persistence::new_uuid_v4();
    record.book_id = book.id;
    record.world_id = std::string(world_id);
    record.branch_label = branch_label;
    record.horizon_label = *bible.horizon_label;
    record.horizon = bible.composition->horizon;
  }

  auto indexed = index_companion_sections(book);
  if (!indexed) return make_error(indexed.error());
  const ChapterIndex& index = *indexed;
  if (auto r = check_book_pictures(book, pictures); !r) return make_error(r.error());
  if (auto r = model::check_companion_record(record); !r) return make_error(r.error());

  auto horizon = horizon_section(horizon_heading, horizon_line, *bible.horizon_label);
  if (!horizon) return make_error("Could not compose the companion chapter: " + horizon.error());
  std::vector<SeriesBibleSection> sources{std::move(*horizon)};
  // Seeding the set with the horizon's id rejects a bible section that uses the same one.
  std::set<std::string> seen{std::string(kHorizonSourceId)};
  for (const SeriesBibleSection& section : bible.sections) {
    if (model::is_white_space_only(section.id) || !seen.insert(section.id).second)
      return make_error(kBibleIds);
    if (section.illustration && section.illustration->branch_label != branch_label) {
      return make_error("A Bible picture belongs to a different branch. Rebuild the Bible first.");
    }
    // A section without text or picture is no source. If it had a chapter before, that chapter is
    // treated below as if its section had been removed.
    if (!model::is_white_space_only(section.body) || section.illustration) sources.push_back(section);
  }
  // One entry means only the horizon section is there.
  if (sources.size() == 1) return make_error("There is no saved Bible content to make a companion from.");
  auto source_of = [&](const std::string& id) -> const SeriesBibleSection* {
    for (const auto& s : sources) {
      if (s.id == id) return &s;
    }
    return nullptr;
  };

  // The context gets copies. book.assets keeps its old content until the end, so the ownership
  // check compares against the book as it came in.
  CompositionContext context{book.assets, record.id, record.managed_assets, std::move(pictures), {}};
  std::map<std::string, std::optional<Section>> replacements;
  std::vector<Section> new_chapters;
  std::vector<CompanionSection> tracked;
  std::vector<CompanionChange> changes;

  std::set<std::string> previous_sources;
  for (CompanionSection cs : record.sections) {
    previous_sources.insert(cs.source_id);
    const bool was_owned = cs.author_owned, was_deleted = cs.author_deleted;
    auto found = index.find(cs.chapter_id);
    const Section* in_book = found == index.end() ? nullptr : found->second.section;
    // A chapter that was recorded as deleted but is in the book again becomes the author's.
    // Ownership, once set, is not tested again, so undoing an edit does not hand the chapter back.
    if (in_book && was_deleted) {
      cs.author_owned = true;
      cs.author_deleted = false;
    } else if (in_book && !was_owned) {
      cs.author_owned = chapter_is_author_owned(cs, *in_book, found->second.nested, book.assets, context);
    } else if (!in_book) {
      cs.author_deleted = true;
    }
    const SeriesBibleSection* source = source_of(cs.source_id);
    // The word takes the place of a hash when the source is gone. Stored in the entry, it makes
    // the next run with the source still absent count as unchanged.
    const std::string new_hash = source ? model::bible_section_source_hash(*source) : "removed";
    const bool unchanged = new_hash == cs.source_hash;

    if (cs.author_owned || cs.author_deleted) {
      // Skips the report when nothing is new. A chapter first found edited is reported because
      // was_owned is false; on the next run with the same source it is silent; a changed source or
      // a deletion since then reports it again.
      if (!(unchanged && (was_owned || was_deleted) && cs.author_deleted == was_deleted)) {
        CompanionChange change;
        change.kind = cs.author_deleted ? "keptDeleted" : "kept";
        change.title = section_title_text(in_book ? *in_book : cs.baseline);
        if (in_book) change.before = *in_book;
        if (source) {
          // Composing can add assets and pictures, so the proposal is made on a copy. The book
          // keeps its own chapter and gains no picture from it.
          CompositionContext preview = context;
          auto composed = compose_companion_chapter(*source, record.id, preview);
          if (!composed) return make_error(composed.error());
          change.after = std::move(composed->chapter);
        }
        change.after_images = companion_after_images(source, change.after ? &*change.after : nullptr);
        changes.push_back(std::move(change));
      }
      // Only the hash moves on; the baseline stays the last chapter that was generated into the
      // book.
      cs.source_hash = new_hash;
      tracked.push_back(std::move(cs));
      continue;
    }
    if (!source) {
      // No entry is pushed to tracked, so the source is forgotten and would come back later as an
      // added chapter. Here in_book cannot be null, since an absent chapter was marked deleted
      // above.
      replacements[cs.chapter_id] = std::nullopt;
      changes.push_back({"removed", section_title_text(cs.baseline), *in_book, std::nullopt, {}});
      continue;
    }
    if (!unchanged) {
      // This one uses the real context. The previous picture stays in the assets until pruning
      // finds that nothing names it.
      auto composed = compose_companion_chapter(*source, record.id, context);
      if (!composed) return make_error(composed.error());
      changes.push_back({"replaced", source->title, *in_book, composed->chapter,
                         companion_after_images(source, &composed->chapter)});
      replacements[cs.chapter_id] = composed->chapter;
      cs.baseline = composed->chapter;
      cs.assets = composed->assets;
      cs.source_hash = new_hash;
    }
    tracked.push_back(std::move(cs));
  }

  for (const SeriesBibleSection& source : sources) {
    // Sources of kept and deleted chapters are in this set too, so a chapter the author deleted is
    // not added again.
    if (previous_sources.contains(source.id)) continue;
    auto composed = compose_companion_chapter(source, record.id, context);
    if (!composed) return make_error(composed.error());
    // The index also covers nested sections, so a clash inside a volume is caught before two
    // sections share an id.
    if (index.contains(section_id(composed->chapter))) {
      return make_error(
          "An authored chapter has the generated companion identity. Rename its ID before rebuilding.");
    }
    changes.push_back({"added", source.title, std::nullopt, composed->chapter,
                       companion_after_images(&source, &composed->chapter)});
    // The entry copies the chapter and must be made before the next statement moves it away.
    tracked.push_back({source.id, section_id(composed->chapter), model::bible_section_source_hash(source),
                       composed->chapter, composed->assets, false, false});
    new_chapters.push_back(std::move(composed->chapter));
  }

  // From here on the index and its section pointers are stale. New chapters go to the end in
  // source order, so a fresh book opens with the horizon chapter.
  book.sections = map_sections(book.sections, replacements);
  for (Section& chapter : new_chapters) book.sections.push_back(std::move(chapter));
  book.assets = context.assets;
  // Pruning needs the final sections and assets in the book, and it shortens managed_assets and
  // new_pictures, so it runs before either is handed over.
  prune_companion_pictures(book, context);

  record.horizon_label = *bible.horizon_label;
  record.horizon = bible.composition->horizon;
  record.sections = std::move(tracked);
  record.managed_assets = std::move(context.managed_assets);
  book.metadata.world_companion = std::move(record);
  return CompanionComposition{std::move(book), std::move(changes), std::move(context.new_pictures)};
}

}  // namespace sorvel::companion
