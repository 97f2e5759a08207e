/*
 * Pairs saved chapters with incoming ones and measures how each pair differs, at two depths.
 * compare_chapters builds the rows from match_chapters and a comparison of plain text, in which
 * spacing does not count. compare_reviewed_chapters then goes over those rows and compares the
 * blocks' JSON forms position by position, which also catches differences that leave the text
 * alone. It finds its chapters through the saved id and incoming index stored in the row, so it
 * has to run after the rows exist. The JSON tables in the middle fix the key names of the written
 * answer.
 */
#include "src/import/reimport/chapter_review.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <set>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/domain/story_blocks/block_texts.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/domain/world_steps/document_comparison.hpp"
#include "src/import/comments/manuscript_comments.hpp"

namespace sorvel::importers {
namespace {

// Pieces of `text` between runs of Unicode white space, empty pieces left out.
std::vector<std::string_view> split_at_white_space(std::string_view text) {
  // The pieces are views into the caller's text and are valid only as long as it is.
  std::vector<std::string_view> pieces;
  // npos means that no piece is open; otherwise this is the byte offset where the current piece
  // began.
  std::size_t start = std::string_view::npos;
  std::int32_t at = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (at < length) {
    const std::int32_t begin = at;
    UChar32 c = 0;
    U8_NEXT(text.data(), at, length, c);
    // U8_NEXT yields a negative value for ill-formed UTF-8. Such bytes count as part of a piece,
    // so they are kept rather than treated as a gap.
    const bool blank = c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
    if (blank && start != std::string_view::npos) {
      pieces.push_back(text.substr(start, static_cast<std::size_t>(begin) - start));
      start = std::string_view::npos;
    } else if (!blank && start == std::string_view::npos) {
      start = static_cast<std::size_t>(begin);
    }
  }
  // Text that does not end in white space leaves its last piece open.
  if (start != std::string_view::npos) pieces.push_back(text.substr(start));
  return pieces;
}

// Leading and trailing white space vanishes too, as empty pieces are not returned: "  a \n b "
// becomes "a b".
std::string collapse_white_space(std::string_view text) {
  std::string out;
  for (auto piece : split_at_white_space(text)) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

// Trims Unicode white space at both ends, keeping the inside as it is.
std::string trim_white_space(std::string_view text) {
  auto pieces = split_at_white_space(text);
  if (pieces.empty()) return "";
  // Both pointers lie in the buffer of the same text, so the range between them includes the
  // original spacing between the pieces.
  const auto* first = pieces.front().data();
  const auto* last = pieces.back().data() + pieces.back().size();
  return std::string(first, last);
}

// In the root locale: the same pairs whatever the user's language (a Turkish one would lower "I"
// to a dotless "ı" and part "Istanbul" from "istanbul").
std::string lower_case(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string join(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

// A block's JSON form, in place, without its own and its pictures' identities; a note reference
// becomes the kind and position of the note it points at, so renumbered notes are no change.
void normalize_block_for_compare(json::Value& value, const std::map<std::string, json::Value>& notes) {
  if (value.is_array()) {
    for (auto& item : value.as_array()) normalize_block_for_compare(item, notes);
    return;
  }
  if (!value.is_object()) return;
  json::Object& object = value.as_object();
  // Identities go before the members are walked, at each nesting level, so blocks that differ only
  // in these ids compare equal. A picture swapped for another one therefore does not show up by
  // its assetId here.
  object.erase("id");
  object.erase("assetId");
  for (auto& [key, member] : object) {
    if ((key == "footnoteRef" || key == "endnoteRef") && member.is_string()) {
      if (auto found = notes.find(member.as_string()); found != notes.end()) {
        // The replacement is final and is not walked again. A reference whose id is not in the
        // table keeps its string and so still compares by id.
        member = found->second;
        continue;
      }
    }
    normalize_block_for_compare(member, notes);
  }
}

// Looks only at chapters standing directly in the section list; the first with the id wins. The
// pointer refers into the book, so it must not outlive the book or a change to its sections.
const model::Chapter* chapter_with_id(const model::Book& book, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& section : book.sections)
    if (const auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->id == *id)
      return chapter;
  return nullptr;
}

}  // namespace

namespace j = sorvel::json;

// The second word belongs to new_chapter, since new is a keyword in C++ and cannot name an
// enumerator.
SORVEL_JSON_ENUM_WORDS(ReimportChapterStatus, "matched", "new");

SORVEL_JSON_RECORD_TABLE(ReimportBlockChange, "ReimportBlockChange", j::RecordOptions{},
                         j::field<&ReimportBlockChange::block>("block"),
                         j::field<&ReimportBlockChange::existing>("existing", j::optional, j::null_when_absent),
                         j::field<&ReimportBlockChange::incoming>("incoming", j::optional, j::null_when_absent));

SORVEL_JSON_RECORD_TABLE(ReimportContentReview, "ReimportContentReview", j::RecordOptions{},
                         j::field<&ReimportContentReview::title_changed>("titleChanged"),
                         j::field<&ReimportContentReview::blocks>("blocks"));

SORVEL_JSON_RECORD_TABLE(ReimportChapterReview, "ReimportChapterReview", j::RecordOptions{},
                         j::field<&ReimportChapterReview::incoming_index>("incomingIndex"),
                         j::field<&ReimportChapterReview::incoming_title>("incomingTitle"),
                         j::field<&ReimportChapterReview::incoming_word_count>("incomingWordCount"),
                         j::field<&ReimportChapterReview::status>("status"),
                         j::field<&ReimportChapterReview::matched_section_id>("matchedSectionId"),
                         j::field<&ReimportChapterReview::existing_title>("existingTitle"),
                         j::field<&ReimportChapterReview::existing_word_count>("existingWordCount"),
                         j::field<&ReimportChapterReview::changed>("changed"),
                         j::field<&ReimportChapterReview::text_changed>("textChanged"),
                         j::field<&ReimportChapterReview::images>("images"),
                         j::field<&ReimportChapterReview::content>("content"),
                         j::field<&ReimportChapterReview::reordered>("reordered"));

SORVEL_JSON_RECORD_TABLE(ReimportExistingChapter, "ReimportExistingChapter", j::RecordOptions{},
                         j::field<&ReimportExistingChapter::section_id>("sectionId"),
                         j::field<&ReimportExistingChapter::title>("title"),
                         j::field<&ReimportExistingChapter::word_count>("wordCount"));

SORVEL_JSON_RECORD_TABLE(ReimportPreview, "ReimportPreview", j::RecordOptions{},
                         j::field<&ReimportPreview::chapters>("chapters"),
                         j::field<&ReimportPreview::unmatched_existing>("unmatchedExisting"),
                         j::field<&ReimportPreview::incoming_texts>("incomingTexts"),
                         j::field<&ReimportPreview::existing_texts>("existingTexts"),
                         j::field<&ReimportPreview::review>("review"),
                         j::field<&ReimportPreview::book_title>("bookTitle"),
                         j::field<&ReimportPreview::book_language>("bookLanguage"),
                         j::field<&ReimportPreview::branch_label>("branchLabel", j::optional, j::null_when_absent),
                         j::field<&ReimportPreview::incoming_comments>("incomingComments"),
                         j::field<&ReimportPreview::incoming_comments_dropped>("incomingCommentsDropped"));

std::string write_reimport_block_change(const ReimportBlockChange& change) { return json::write_compact(change); }

std::string write_reimport_content_review(const ReimportContentReview& review) {
  return json::write_compact(review);
}

std::string write_reimport_chapter_review(const ReimportChapterReview& row) { return json::write_compact(row); }

std::string write_reimport_existing_chapter(const ReimportExistingChapter& chapter) {
  return json::write_compact(chapter);
}

std::string write_reimport_review(const model::ReimportReview& review) { return json::write_compact(review); }

std::string write_reimport_preview(const ReimportPreview& preview) { return json::write_compact(preview); }

Result<json::Value> written_block_form(const model::ContentNode& node) {
  std::string written;
  model::write_content_node(node, written);
  return json::parse(written);
}

// Works in three passes over the chapter: write all blocks as JSON, build the note table, then
// normalize. One block that cannot be parsed back fails the whole chapter.
Result<std::vector<json::Value>> chapter_compare_blocks(const model::Chapter* chapter) {
  std::vector<json::Value> values;
  if (chapter == nullptr) return values;
  values.reserve(chapter->nodes.size());
  for (const auto& node : chapter->nodes) {
    auto written = written_block_form(node);
    if (!written) return std::move(written).take_error();
    values.push_back(std::move(*written));
  }
  // The table has to be complete before any block is normalized: normalizing erases the ids the
  // notes are found by, and a reference may stand in an earlier block than its note.
  std::map<std::string, json::Value> notes;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (auto entry = domain::note_table_entry(values[i], i))
      notes.insert_or_assign(std::move(entry->first),
                             std::move(entry->second));  // a repeated id: the later note
  for (auto& value : values) normalize_block_for_compare(value, notes);
  return values;
}

// Takes the list by value, so a caller can move its sections in, or pass a copy and keep the
// original untouched.
std::vector<model::Section> keep_chapter_sections(std::vector<model::Section> sections) {
  std::erase_if(sections, [](const model::Section& section) {
    return !std::holds_alternative<model::Chapter>(section);
  });
  return sections;
}

// The index in this result counts chapters only: in a book of front matter, chapter, part,
// chapter, the second chapter has index 1, not 3.
std::vector<model::Chapter> top_level_chapters(const model::Book& book) {
  std::vector<model::Chapter> chapters;
  for (auto& section : keep_chapter_sections(book.sections))
    chapters.push_back(std::move(std::get<model::Chapter>(section)));
  return chapters;
}

// A block with text parts that are all blank still gives a string, so callers that want real text
// also have to test for emptiness after trimming or collapsing.
std::optional<std::string> content_node_text(const model::ContentNode& node) {
  auto parts = domain::content_node_text_parts(node);
  if (parts.empty()) return std::nullopt;
  return join(parts, "\n");
}

std::uint64_t chapter_word_count(const model::Chapter& chapter) {
  std::uint64_t words = 0;
  for (const auto& node : chapter.nodes) words += domain::content_node_word_count(node);
  return words;
}

// Collapsing also turns line breaks inside a block into spaces, so a "\n" in the result marks a
// block boundary only. Splitting one paragraph into two therefore counts as a change, while adding
// a blank paragraph does not.
std::string chapter_compare_text(const model::Chapter& chapter) {
  std::vector<std::string> texts;
  for (const auto& node : chapter.nodes)
    if (auto text = content_node_text(node))
      if (auto collapsed = collapse_white_space(*text); !collapsed.empty())
        texts.push_back(std::move(collapsed));
  return join(texts, "\n");
}

// Blocks without visible text are skipped, so an index here is not a block position: a textless
// block between two paragraphs leaves texts 0 and 1 for blocks 0 and 2.
std::vector<std::string> chapter_display_texts(const model::Chapter& chapter) {
  constexpr std::int32_t kLimit = 20'000;
  std::vector<std::string> texts;
  for (const auto& node : chapter.nodes) {
    auto text = content_node_text(node);
    if (!text) continue;
    std::string trimmed = trim_white_space(*text);
    if (trimmed.empty()) continue;
    // The byte offset moves by whole code points while count counts them, so the cut cannot fall
    // inside a character: "é" in two bytes adds 2 to the offset and 1 to the count. Shorter text
    // ends with the offset at its length and is left whole.
    std::int32_t at = 0, count = 0;
    const auto length = static_cast<std::int32_t>(trimmed.size());
    while (at < length && count < kLimit) {
      U8_FWD_1(trimmed.data(), at, length);
      ++count;
    }
    trimmed.resize(static_cast<std::size_t>(at));
    texts.push_back(std::move(trimmed));
  }
  return texts;
}

std::vector<std::optional<std::size_t>> match_chapters(const std::vector<model::Chapter>& saved,
                                                       const std::vector<model::Chapter>& incoming) {
  std::vector<std::optional<std::size_t>> matches(saved.size());
  // Marks incoming chapters already paired, so each is given to at most one saved chapter;
  // compare_chapters relies on this when it inverts the result.
  std::vector<bool> taken(incoming.size(), false);
  std::vector<std::string> incoming_titles, incoming_lower;
  for (const auto& chapter : incoming) {
    incoming_titles.push_back(trim_white_space(chapter.title));
    incoming_lower.push_back(lower_case(incoming_titles.back()));
  }
  // Among several fitting chapters the earliest free one is taken, so repeated titles pair up in
  // book order: the first "Interlude" with the first, the second with the second.
  auto first_free = [&](auto&& fits) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < incoming.size(); ++i)
      if (!taken[i] && fits(i)) return i;
    return std::nullopt;
  };
  // Each rule runs over every saved chapter before the next rule: a chapter number pairs only
  // chapters that no title claimed, so a chapter removed from the manuscript does not hand its
  // number to the chapter that now follows (which would overwrite the removed chapter's text).
  std::vector<std::string> titles, lower;
  for (const auto& chapter : saved) {
    titles.push_back(trim_white_space(chapter.title));
    lower.push_back(lower_case(titles.back()));
  }
  // Runs one rule over the saved chapters that are still unpaired; pairs made by an earlier pass
  // are not reconsidered.
  auto pass = [&](auto&& fits) {
    for (std::size_t s = 0; s < saved.size(); ++s) {
      if (matches[s]) continue;
      if (auto found = first_free([&](std::size_t i) { return fits(s, i); })) {
        taken[*found] = true;
        matches[s] = found;
      }
    }
  };
  pass([&](std::size_t s, std::size_t i) { return incoming_titles[i] == titles[s]; });
  pass([&](std::size_t s, std::size_t i) { return incoming_lower[i] == lower[s]; });
  // Saved "One" 1, "Two" 2, "Three" 3 against incoming "One" 1, "Three" 2: the titles pair saved 0
  // with 0 and saved 2 with 1. "Two" then looks for number 2, finds that chapter taken and stays
  // unpaired. A saved chapter without a number is passed over here, so two missing numbers do not
  // count as equal.
  pass([&](std::size_t s, std::size_t i) {
    return saved[s].chapter_number && incoming[i].chapter_number == saved[s].chapter_number;
  });
  return matches;
}

// The row's index is applied to the incoming list as it stands, so that list must have its
// chapters at the positions compare_chapters saw; keep_chapter_sections gives such a list. An
// error returns midway, with the rows before it already updated.
Result<void> compare_reviewed_chapters(std::vector<ReimportChapterReview>& reviewed, const model::Book& book,
                                       const std::vector<model::Section>& incoming) {
  for (ReimportChapterReview& row : reviewed) {
    const model::Chapter* existing = chapter_with_id(book, row.matched_section_id);
    // An index past the end and a section that is not a chapter both become null and end in the
    // same error.
    const model::Chapter* arriving_chapter = row.incoming_index < incoming.size()
                                                 ? std::get_if<model::Chapter>(&incoming[row.incoming_index])
                                                 : nullptr;
    if (arriving_chapter == nullptr) return Error{"The reviewed chapter is missing."};
    const model::Chapter& arriving = *arriving_chapter;
    // Without a saved chapter this is an empty list, so each incoming block is recorded as a
    // change with no existing side.
    auto old_blocks = chapter_compare_blocks(existing);
    if (!old_blocks) return std::move(old_blocks).take_error();
    auto new_blocks = chapter_compare_blocks(&arriving);
    if (!new_blocks) return std::move(new_blocks).take_error();
    ReimportContentReview changes;
    // Blocks are compared by position and not aligned. Old A, B, C against new X, A, B, C gives
    // four changes: A/X, B/A, C/B, and at position 3 only the incoming C.
    for (std::size_t i = 0; i < std::max(old_blocks->size(), new_blocks->size()); ++i) {
      const bool in_old = i < old_blocks->size(), in_new = i < new_blocks->size();
      if (in_old && in_new && (*old_blocks)[i] == (*new_blocks)[i]) continue;
      ReimportBlockChange change{i, std::nullopt, std::nullopt};
      if (in_old) change.existing = (*old_blocks)[i];
      if (in_new) change.incoming = (*new_blocks)[i];
      changes.blocks.push_back(std::move(change));
    }
    // Titles are compared exactly, so a pair made by ignoring case or by chapter number can still
    // report a changed title. A new chapter has no earlier title and reports none.
    changes.title_changed = existing != nullptr && existing->title != arriving.title;
    // Skipping leaves the flag as it was: a change found earlier, such as one in the text, is not
    // cleared here.
    if (changes.blocks.empty() && !changes.title_changed) continue;
    row.changed = true;
    row.content = std::move(changes);
  }
  return {};
}

ReimportPreview compare_chapters(const std::vector<model::Section>& saved_sections,
                                 const std::vector<model::Chapter>& incoming) {
  // Positions in this list count chapters only, which puts them on the same footing as the
  // incoming indexes.
  std::vector<model::Chapter> saved;
  for (auto& section : keep_chapter_sections(saved_sections))
    saved.push_back(std::move(std::get<model::Chapter>(section)));
  const auto matches = match_chapters(saved, incoming);
  // The pairing turned round, from incoming position to saved position, because the rows are built
  // in incoming order.
  std::vector<std::optional<std::size_t>> saved_of(incoming.size());
  for (std::size_t s = 0; s < matches.size(); ++s)
    if (matches[s]) saved_of[*matches[s]] = s;

  ReimportPreview review;
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    const auto& chapter = incoming[i];
    const model::Chapter* match = saved_of[i] ? &saved[*saved_of[i]] : nullptr;
    ReimportChapterReview row;
    row.incoming_index = i;
    row.incoming_title = chapter.title;
    row.incoming_word_count = chapter_word_count(chapter);
    row.status = match ? ReimportChapterStatus::matched : ReimportChapterStatus::new_chapter;
    if (match) {
      row.matched_section_id = match->id;
      row.existing_title = match->title;
      row.existing_word_count = chapter_word_count(*match);
    }
    // The null test has to come first, as the text comparison dereferences the match. A new
    // chapter counts as changed even when it has no text.
    row.text_changed = match == nullptr || chapter_compare_text(*match) != chapter_compare_text(chapter);
    row.changed = row.text_changed;
    // Compares positions only, so a new chapter inserted at the front also marks those behind it:
    // saved position 0 now arrives at 1.
    row.reordered = match && *saved_of[i] != i;
    review.chapters.push_back(std::move(row));
    review.incoming_texts.push_back(chapter_display_texts(chapter));
    // A new chapter gets an empty entry, so that this list, the incoming texts and the rows share
    // one index.
    review.existing_texts.push_back(match ? chapter_display_texts(*match) : std::vector<std::string>{});
  }
  // Saved chapters that no rule paired are listed in saved order, so a chapter missing from the
  // manuscript is still reported.
  for (std::size_t s = 0; s < saved.size(); ++s)
    if (!matches[s])
      review.unmatched_existing.push_back({saved[s].id, saved[s].title, chapter_word_count(saved[s])});
  return review;
}

}  // namespace sorvel::importers
