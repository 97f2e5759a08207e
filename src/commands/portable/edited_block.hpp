// A book block the author edited in the copy, read back as that block: the book's block (its kind,
// id and every field the copy does not show) with the changed text, found when the change lies
// inside one of its texts, or when the copy shows it with its texts edited and a row, message or
// item added or taken away; only when the block so changed writes exactly what the copy holds.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::commands::portable {

// What the readings of one block may write in one review, in bytes of the block as written: each
// trial writes the whole block, so a long conversation changed throughout would otherwise be tried
// for minutes while the review holds the book. An edit at places spread through the block tries
// about one write of the block at each, so what it needs grows as the square of the block's size;
// the least is enough for any block of a few hundred elements with a few changes, the most keeps
// the review of a very long block to seconds.
constexpr std::size_t kBlockReadingBytes = std::size_t{16} << 20;
constexpr std::size_t kBlockReadingMostBytes = std::size_t{256} << 20;
std::size_t block_reading_bytes(std::size_t written_size);
// A block none of whose readings has begun: its budget is set from its written size at the first.
constexpr std::size_t kBlockReadingUnstarted = static_cast<std::size_t>(-1);

// What a block's readings may still write in one review (`whole`, from `block_reading_bytes`, all
// of them sharing it), and what a search may leave past it: a search among a conversation's
// reshapings that spends the whole over a copy holding more than it (a chat with a paragraph typed
// after it, `searched`) leaves it read alone, over that copy without the paragraph, by its own
// readings only (its texts, its messages line by line), for `alone`: `kBlockReadingAloneTrials`
// comparisons of the searched copy (at most `kBlockReadingBytes`), each trial counted as at least
// one comparison of its copy however little it writes.
constexpr std::size_t kBlockReadingAloneTrials = 256;
struct BlockReadingLeft {
  std::size_t whole = kBlockReadingUnstarted;
  std::string searched;  // the copy over which a search spent the whole
  std::size_t alone = 0;
  // No reading of the block can succeed.
  bool spent() const { return whole == 0 && (searched.empty() || alone == 0); }
};

// `written` is the block as the copy shows it, `copy` what the copy now holds in its place;
// `writes_copy` tells whether a changed block shows exactly as `copy`, `write` how a block shows
// (as `written` is). Without `open_ends` an element is not taken as added before the first or
// after the last: in a copy of paragraphs alone it could as well be a paragraph beside the block.
// With `whole_unit`, `copy` begins where a unit of the copy begins (a Markdown block after a blank
// line), so a field's opening line may be the one deleted: no other text can stand before it.
// `reading_left` is what the block's readings may still write in this review (each reading its
// own without it); once spent, the block is not found and the copy reads as text.
// With `reply_beside_edit`, a conversation's message may be read with a reply typed in beside its
// text edited (a reading its caller weighs against another).
std::optional<model::ContentNode> edited_book_block(
    const model::ContentNode& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy,
    const std::function<std::string(const model::ContentNode&)>& write, bool open_ends = true,
    bool whole_unit = false, BlockReadingLeft* reading_left = nullptr, bool reply_beside_edit = false);

// A reshaped block (`node`, read element by element as the copy stands: a message taken away and
// another added leaves each one after at the place of another sender's) whose lists' elements
// each take what the copy does not show (a message's side, an id) from `block`'s element whose
// texts they hold most of, the nearest of those alike; the copy's texts stay as read. Unchanged
// unless the block so mended still `writes_copy`.
model::ContentNode with_book_fields(const model::ContentNode& block, model::ContentNode node,
                                    const std::function<std::string(const model::ContentNode&)>& write,
                                    const std::function<bool(const model::ContentNode&)>& writes_copy);

// How many bytes of `written` stand unchanged in `copy` around its change (its common start and end).
std::size_t kept_length(std::string_view written, std::string_view copy);

// Whether `copy` keeps most of `written` around its change, or most of its words: a block standing away from
// its place is taken for one edited only then, not for another block's new words.
bool keeps_most_of(std::string_view written, std::string_view copy);

// A changed stretch of the copy where several book blocks lay, between untouched blocks: its
// units (blocks of a Markdown copy, paragraphs of an RTF one) are paired in order with the book
// blocks each still reads as, the change inside its texts. `units_of` tells how many units a book
// block shows as (none: not paired, as a paragraph is read anew); `edited` the block edited when
// `count` units from `at` are it, `in_place` when they stand where the blocks before would leave it;
// a block may show as one unit more or fewer (a row added or taken away), the reading holding
// most units exactly as the block writes them (`own_units`) winning. `longer`, when given, may
// read the block chosen at a place over more units (its count and the block so read).
struct PairedBlock {
  std::size_t at = 0, count = 0, block = 0;
  model::ContentNode node;
};
std::vector<PairedBlock> pair_edited_blocks(
    std::size_t units, std::size_t first_block, std::size_t end_block,
    const std::function<std::size_t(std::size_t)>& units_of,
    const std::function<std::optional<model::ContentNode>(std::size_t block, std::size_t at,
                                                          std::size_t count, bool in_place)>& edited,
    const std::function<std::size_t(std::size_t block, std::size_t at, std::size_t count)>& own_units,
    const std::function<std::optional<std::pair<std::size_t, model::ContentNode>>(
        std::size_t block, std::size_t at, std::size_t count)>& longer = {});

}  // namespace sorvel::commands::portable
