// The lines a paragraph was broken into, kept for the passes of one export: every pass sets the
// same paragraphs at the same measures, and breaking them is most of a pass's work. An entry is
// found by the runs' address and the breaking request, and used only when the runs still hold
// the same text and marks.
//
// Breaking is most of the first pass, and paragraphs break independently of each other: a
// collecting walk over the book notes every paragraph instead of breaking it, and the noted ones
// are broken side by side on a few threads, while the walk goes on, before the passes proper
// find them here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/story/parts.hpp"
#include "src/domain/layout/breaking/paragraph.hpp"
#include "src/domain/layout/spans/styled_span.hpp"

namespace sorvel::print {

struct LineBreakKey {
  const void* runs = nullptr;
  float size = 0, measure = 0, first_line_indent = 0;
  bool justify = false;
  std::uint8_t base_face = 0;
  bool band = false;
  float band_width = 0;
  std::size_t band_first = 0, band_count = 0;
  bool capitals_first_line = false;
  bool small_capitals = false;
  auto tied() const {
    return std::tie(runs, size, measure, first_line_indent, justify, base_face, band, band_width, band_first,
                    band_count, capitals_first_line, small_capitals);
  }
  bool operator<(const LineBreakKey& other) const { return tied() < other.tied(); }
};

// A paragraph opening with a drop capital, broken beside it: by the runs after the initial (their
// text's hash here, the runs themselves checked), the initial (which the book's unhyphenated words
// are matched with), the size, the full measure, the measure beside the capital (which its face,
// size and gap make), the lines it drops and whether the lines are ragged.
struct DropCapBreakKey {
  std::size_t runs_hash = 0;
  std::string initial;
  float size = 0, measure = 0, narrow = 0;
  std::uint32_t lines_spanned = 0;
  bool ragged = false;
  auto tied() const { return std::tie(runs_hash, initial, size, measure, narrow, lines_spanned, ragged); }
  bool operator<(const DropCapBreakKey& other) const { return tied() < other.tied(); }
};

// The key a drop capital's paragraph is kept by: `runs` are the runs after its initial.
DropCapBreakKey drop_cap_break_key(const std::vector<model::TextRun>& runs, const std::string& initial,
                                   float size, float measure, float narrow, std::uint32_t lines_spanned,
                                   bool ragged);

// The runs with the paragraph's own face (bold, italic) on every one of them: what is broken.
std::vector<model::TextRun> runs_in_base_face(const std::vector<model::TextRun>& runs, std::uint8_t base_face);

// A paragraph the collecting walk met, to be broken with the others.
struct NotedBreak {
  LineBreakKey key;
  std::vector<model::TextRun> runs;    // as the paragraph holds them (what an entry is checked by)
  std::vector<model::TextRun> styled;  // with the style's face on every run
  domain::ParagraphBreakRequest request;
};

class LineBreakCache {
 public:
  LineBreakCache();
  ~LineBreakCache();
  LineBreakCache(LineBreakCache&& other) noexcept;
  LineBreakCache& operator=(LineBreakCache&& other) noexcept;

  const std::vector<domain::SpanLine>* find(const LineBreakKey& key, const std::vector<model::TextRun>& runs) const;
  const std::vector<domain::SpanLine>& keep(const LineBreakKey& key, const std::vector<model::TextRun>& runs,
                                            std::vector<domain::SpanLine> lines);

  // The lines of a drop capital's paragraph, broken in an earlier pass.
  const std::vector<domain::SpanLine>* find_drop_cap(const DropCapBreakKey& key,
                                                     const std::vector<model::TextRun>& runs) const;
  const std::vector<domain::SpanLine>& keep_drop_cap(const DropCapBreakKey& key,
                                                     const std::vector<model::TextRun>& runs,
                                                     std::vector<domain::SpanLine> lines);

  // While collecting, paragraphs are noted (once per key) and set as no lines.
  void start_collecting() { collecting_ = true; }
  bool collecting() const { return collecting_; }
  void note(NotedBreak noted);
  // From now on noted paragraphs are broken as they come, on up to `threads` - 1 threads beside
  // the walk. The layout is only read, and must outlive `break_noted` or `stop_breaking`.
  void break_while_collecting(const domain::LayoutContext& layout, unsigned threads = 4);
  // Breaks the noted paragraphs on up to `threads` threads and keeps their lines; collecting
  // ends. A paragraph whose breaking fails is left to the pass that meets it.
  void break_noted(const domain::LayoutContext& layout, unsigned threads = 4);
  // Ends the breaking threads and drops what they broke (a walk that failed).
  void stop_breaking();

  // Foresight, for a pass that breaks as it walks: the book's paragraphs in the order the walk
  // meets them. A paragraph the walk has to break has the next few broken beside it on up to
  // `threads` - 1 threads, on the guess that they are set as it is (the same size, measure,
  // indent and face); a guess is taken only for a paragraph whose own key is the one guessed,
  // and breaking is the same for the same runs and request, so the lines are the same. The
  // layout and the runs `order` points at are only read, and must outlive `stop_foreseeing`
  // unchanged. A paragraph takes longer to break than to place, so the walk keeps up with
  // breaking only when several threads share it: on a machine of eight threads or more, three
  // of them kept the walk waiting where seven do not.
  void foresee(const domain::LayoutContext& layout, std::vector<const std::vector<model::TextRun>*> order,
               unsigned threads = 8);
  // The lines foreseen for this key, waited for when they are being broken and kept as `keep`
  // keeps them (by the runs the key names, copied by the breaking thread); none when nothing
  // was foreseen for it (the caller breaks it, and the paragraphs after it are foreseen).
  const std::vector<domain::SpanLine>* keep_foreseen(const LineBreakKey& key,
                                                     const domain::ParagraphBreakRequest& request);
  // Ends the foreseeing threads and drops the guesses no paragraph took.
  void stop_foreseeing();

 private:
  struct Entry {
    std::vector<model::TextRun> runs;
    std::vector<domain::SpanLine> lines;
  };
  void note_content(const LineBreakKey& key, const std::vector<model::TextRun>& runs);
  struct Breaking;   // the noted paragraphs and the threads breaking them
  struct Foresight;  // the guessed paragraphs and the threads breaking them
  std::map<LineBreakKey, Entry> entries_;
  // Each entry's key by what it was broken from (its runs' text and the request): a pass that
  // sets a copy of the book finds the lines an earlier pass broke from the same runs elsewhere.
  std::map<std::pair<std::size_t, LineBreakKey>, LineBreakKey> by_content_;
  std::map<DropCapBreakKey, Entry> drop_caps_;
  bool collecting_ = false;
  std::unique_ptr<Breaking> breaking_;
  std::map<LineBreakKey, std::size_t> noted_keys_;
  std::unique_ptr<Foresight> foresight_;
};

}  // namespace sorvel::print
