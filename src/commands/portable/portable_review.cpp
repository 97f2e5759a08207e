#include "src/commands/portable/portable_review.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "json/text.hpp"
#include "model/hash/sha256.hpp"
#include "model/story/exact_markdown.hpp"
#include "model/story/render.hpp"
#include "model/story/utf.hpp"
#include "src/commands/portable/edited_block.hpp"
#include "src/commands/portable/table_lines.hpp"
#include "src/export/manuscript/rtf_sections.hpp"
#include "src/export/manuscript/section_text.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/import/formats/markdown_importer.hpp"
#include "src/import/formats/markdown_inline.hpp"
#include "src/import/formats/rtf_manuscript.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::commands::portable {

namespace j = sorvel::json;
namespace p = sorvel::persistence;

SORVEL_JSON_RECORD_TABLE(PortableReview, "PortableReview", j::RecordOptions{},
                         j::field<&PortableReview::digest>("digest"),
                         j::field<&PortableReview::current>("current"),
                         j::field<&PortableReview::outside>("outside"),
                         j::field<&PortableReview::nodes>("nodes"),
                         j::field<&PortableReview::active>("active"),
                         j::field<&PortableReview::title>("title", j::defaulted, j::omit_empty),
                         j::field<&PortableReview::subtitle>("subtitle", j::defaulted, j::omit_empty));

namespace {

struct OpenEntry {
  fs::path settings_path;
  PortableSettings settings;
  fs::path file;
};

Result<OpenEntry> open_portable_entry(const fs::path& project, const std::string& key) {
  auto settings_path = portable_settings_path(project);
  if (!settings_path) return std::move(settings_path).take_error();
  auto settings = read_portable_settings(*settings_path);
  if (!settings) return std::move(settings).take_error();
  if (!*settings) return make_error("Connect the portable folder first.");
  fs::path folder = (*settings)->folder;
  if (!p::parent_of(folder) || folder == folder.root_path())
    return make_error("Reconnect the manuscript folder.");
  if (auto ok = check_portable_destination(folder); !ok) return std::move(ok).take_error();
  auto entry = (*settings)->files.find(key);
  if (entry == (*settings)->files.end())
    return make_error("This file already exists in the destination. Choose another folder to preserve it.");
  auto file = resolve_portable_file(folder, entry->second.relative);
  if (!file) return std::move(file).take_error();
  return OpenEntry{*settings_path, std::move(**settings), *file};
}

// How the RTF copy's run sizes read: as our own writer set them (a group of its own for a sized
// run, 12 pt ones too), or, in a copy a word processor saved again, against its body size (which
// it sets on every run).
importers::RtfSizes copy_sizes(std::string_view bytes, std::string_view title) {
  if (bytes.substr(0, exporting::kRtfDocumentHeader.size()) == exporting::kRtfDocumentHeader)
    return {importers::RtfSizes::Base::own_group, 24, true};
  return {importers::RtfSizes::Base::body, importers::rtf_body_size(bytes, title), true};
}

// LibreOffice writes each blank of a run of blanks as U+2006 and a blank: the author's blanks.
void undo_word_processor_spacing(std::vector<model::TextRun>& runs) {
  static constexpr std::string_view kSixPerEm = "\xE2\x80\x86 ";
  for (auto& run : runs) {
    for (std::size_t at = run.text.find(kSixPerEm); at != std::string::npos;
         at = run.text.find(kSixPerEm, at))
      run.text.erase(at, kSixPerEm.size() - 1);
  }
}
void undo_word_processor_spacing(model::Book& book) {
  auto in_nodes = [](std::vector<model::ContentNode>& nodes) {
    for (auto& node : nodes) {
      if (auto* paragraph = std::get_if<model::Paragraph>(&node))
        undo_word_processor_spacing(paragraph->runs);
      if (auto* quote = std::get_if<model::BlockQuote>(&node)) undo_word_processor_spacing(quote->runs);
      if (auto* list = std::get_if<model::ListBlock>(&node))
        for (auto& item : list->items) undo_word_processor_spacing(item.runs);
    }
  };
  for (auto& section : book.sections) {
    if (auto* chapter = std::get_if<model::Chapter>(&section)) in_nodes(chapter->nodes);
    if (auto* front = std::get_if<model::FrontMatterBlock>(&section)) in_nodes(front->nodes);
    if (auto* back = std::get_if<model::BackMatterBlock>(&section)) in_nodes(back->nodes);
  }
}

// Every section the importer found, as the book of the outside revision.
Result<model::Book> parse_outside_revision(const std::string& bytes, PortableFormat format,
                                           importers::RtfSizes sizes) {
  fs::path work = fs::temp_directory_path() / p::new_uuid_v4();
  std::error_code ec;
  if (!fs::create_directory(work, ec) || ec) return make_error(p::os_error_text(ec ? ec.value() : EEXIST));
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } remove{work};
  fs::path chapter = work / (std::string("Chapter.") + format_extension(format));
  if (auto written = write_new_file(chapter, bytes); !written) return std::move(written).take_error();
  importers::ImportProgress silent;
  model::Book book;
  std::uint32_t dropped = 0;
  if (format == PortableFormat::markdown) {
    // One chapter: a heading of the author's, of any level, stays a heading in it.
    auto imported = importers::import_markdown(chapter, chapter, work, importers::ChapterSplit::Never, silent,
                                               importers::InlineMarks::kept);
    if (!imported) return std::move(imported).take_error();
    book = std::move(imported->book);
    dropped = imported->pictures_dropped;
  } else {
    auto imported =
        importers::read_rtf_manuscript(chapter, work, silent, importers::InlineMarks::kept, sizes);
    if (!imported) return std::move(imported).take_error();
    book = std::move(imported->book);
    if (sizes.base == importers::RtfSizes::Base::body) undo_word_processor_spacing(book);
    dropped = imported->pictures_dropped;
  }
  // A picture the importer could not take in would vanish from the chapter on acceptance.
  if (!book.assets.empty() || dropped > 0)
    return make_error(
        "This outside revision includes pictures. Import it as a manuscript to keep its images.");
  return book;
}

const std::vector<model::ContentNode>* section_nodes(const model::Section& section) {
  if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) return &front->nodes;
  if (const auto* chapter = std::get_if<model::Chapter>(&section)) return &chapter->nodes;
  if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) return &back->nodes;
  return nullptr;
}

// A block's RTF as it stands in the copy: in the document's group, after its body size.
std::vector<importers::RtfBlock> rtf_in_copy(const model::ContentNode& node, importers::RtfSizes sizes) {
  return importers::read_rtf_blocks(
      "{\\rtf1\\fs" + std::to_string(sizes.body) + " " + exporting::rtf_content_node(node) + "}", sizes);
}

// A paragraph of the book as its copy in the folder reads back: what the copy cannot show
// (links, notes, small capitals, sizes) is not there.
j::Value read_back(const model::ContentNode& paragraph, PortableFormat format, const std::string& language,
                   importers::RtfSizes sizes) {
  std::vector<model::TextRun> runs;
  if (format == PortableFormat::rtf) {
    for (auto& block : rtf_in_copy(paragraph, sizes))
      runs.insert(runs.end(), block.runs.begin(), block.runs.end());
  } else {
    // Its lines joined and the whole trimmed, as the importer reads a paragraph; an empty one
    // has a line of its own.
    std::string text = model::story_block_markdown_exact(paragraph, language);
    if (importers::trimmed(text) == model::kExactEmptyParagraph) return j::to_value(runs);
    std::replace(text.begin(), text.end(), '\n', ' ');
    runs = importers::markdown_inline_runs(importers::trimmed(text));
  }
  return j::to_value(runs);
}

// A right-to-left script (and the blanks and marks after it) is another script to a word
// processor, with bold, italics, underline and size of its own: LibreOffice saves an RTF run's
// \\b, \\i, \\ul and \\fs for the Latin letters alone, so the copy it saved again holds them
// nowhere else. Runs compared without them there.
bool complex_script(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
bool script_neutral(char32_t c) {
  return (c < 0x80 && !std::isalpha(static_cast<unsigned char>(c))) || (c >= 0x2000 && c <= 0x206F);
}
std::optional<j::Value> without_complex_script_marks(const j::Value& runs) {
  auto read = j::read_value<std::vector<model::TextRun>>(runs);
  if (!read) return std::nullopt;
  std::vector<model::TextRun> out;
  bool complex = false;
  for (const auto& run : *read) {
    for (std::size_t i = 0; i < run.text.size();) {
      const std::size_t start = i;
      const char32_t c = model::utf::next(run.text, i);
      if (!script_neutral(c)) complex = complex_script(c);
      model::TextRun stretch = run;
      stretch.text = run.text.substr(start, i - start);
      if (complex) {
        stretch.bold = stretch.italic = stretch.underline = std::nullopt;
        stretch.size_pt = std::nullopt;
      }
      model::TextRun marks = stretch;
      if (!out.empty()) {
        model::TextRun last = out.back();
        last.text = marks.text = "";
        if (j::to_value(last) == j::to_value(marks)) {
          out.back().text += stretch.text;
          continue;
        }
      }
      out.push_back(std::move(stretch));
    }
  }
  return j::to_value(out);
}

// What the copy shows of a book block: a paragraph, or another block the RTF copy writes as
// paragraphs, by the runs of each paragraph it reads back as; another block of the Markdown
// copy by the text it is written as. `loose`: each paragraph's runs as a word processor keeps
// them, where they differ.
struct Shown {
  std::vector<j::Value> paragraphs;
  std::optional<std::string> markdown;
  std::size_t kind = 0;
  std::vector<std::optional<j::Value>> loose;
};

Shown shown_in_copy(const model::ContentNode& node, PortableFormat format, const std::string& language,
                    importers::RtfSizes sizes) {
  Shown shown;
  shown.kind = node.index();
  const auto* scene_break = std::get_if<model::SceneBreak>(&node);
  const bool page = scene_break != nullptr && scene_break->style_variant == "page";
  if (std::holds_alternative<model::Paragraph>(node)) {
    shown.paragraphs.push_back(read_back(node, format, language, sizes));
  } else if (format == PortableFormat::markdown || page) {  // RTF's page break is a block of its own
    shown.markdown = model::story_block_markdown_exact(node, language);
  } else {
    for (auto& block : rtf_in_copy(node, sizes)) {
      // Not read back as paragraphs alone (an empty one, the space after a heading, is one).
      if (block.heading || block.page_break || !std::holds_alternative<std::monostate>(block.picture))
        return {};
      shown.paragraphs.push_back(j::to_value(block.runs));
    }
  }
  if (format == PortableFormat::rtf && sizes.base == importers::RtfSizes::Base::body)
    for (const auto& runs : shown.paragraphs) shown.loose.push_back(without_complex_script_marks(runs));
  return shown;
}

bool written_as_nothing(const model::ContentNode& node, PortableFormat format, const std::string& language,
                        importers::RtfSizes sizes) {
  if (format == PortableFormat::rtf) return rtf_in_copy(node, sizes).empty();
  return importers::trimmed(model::story_block_markdown_exact(node, language)).empty();
}

// An outside block as `Shown` compares it: a paragraph by its runs, another block by its text.
struct Outside {
  std::optional<j::Value> runs;
  std::string markdown;
  std::size_t kind = 0;
  std::optional<j::Value> loose;
};

Outside outside_as_shown(const model::ContentNode& node, const std::string& language, bool word_processor) {
  Outside outside;
  outside.kind = node.index();
  if (const auto* paragraph = std::get_if<model::Paragraph>(&node)) {
    outside.runs = j::to_value(paragraph->runs);
    if (word_processor) outside.loose = without_complex_script_marks(*outside.runs);
  } else
    outside.markdown = model::story_block_markdown_exact(node, language);
  return outside;
}

// How many of the outside blocks from `at` on are the copy of `shown`; none when they are not.
std::size_t shown_length(const Shown& shown, const std::vector<Outside>& outside, std::size_t at) {
  if (shown.markdown)
    return outside[at].kind == shown.kind && !outside[at].runs && outside[at].markdown == *shown.markdown ? 1
                                                                                                          : 0;
  if (shown.paragraphs.empty() || outside.size() - at < shown.paragraphs.size()) return 0;
  for (std::size_t k = 0; k < shown.paragraphs.size(); ++k) {
    const auto& got = outside[at + k];
    if (!got.runs) return 0;
    if (*got.runs == shown.paragraphs[k]) continue;
    if (k >= shown.loose.size() || !shown.loose[k] || !got.loose || *got.loose != *shown.loose[k]) return 0;
  }
  return shown.paragraphs.size();
}

// Where each block of the copy is a book block untouched (the first it is) and whether each book
// block stands untouched anywhere, found by the text of its first paragraph: a chapter of any
// length is judged whole in one pass.
struct Untouched {
  std::vector<std::optional<std::size_t>> book_at;
  std::vector<bool> anywhere;
};

Untouched untouched_blocks(const std::vector<Shown>& shown, const std::vector<Outside>& outside) {
  std::unordered_map<std::string, std::vector<std::size_t>> by_text;
  auto markdown_key = [](std::size_t kind, const std::string& markdown) {
    return "m" + std::to_string(kind) + ":" + markdown;
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i].markdown) by_text[markdown_key(shown[i].kind, *shown[i].markdown)].push_back(i);
    if (shown[i].paragraphs.empty()) continue;
    const auto plain = "p" + j::write_compact(shown[i].paragraphs.front());
    by_text[plain].push_back(i);
    if (!shown[i].loose.empty() && shown[i].loose.front()) {
      const auto loose = "p" + j::write_compact(*shown[i].loose.front());
      if (loose != plain) by_text[loose].push_back(i);
    }
  }
  Untouched out{std::vector<std::optional<std::size_t>>(outside.size()), std::vector<bool>(shown.size())};
  for (std::size_t k = 0; k < outside.size(); ++k) {
    std::vector<std::string> keys;
    if (outside[k].runs) {
      keys.push_back("p" + j::write_compact(*outside[k].runs));
      if (outside[k].loose) keys.push_back("p" + j::write_compact(*outside[k].loose));
    } else {
      keys.push_back(markdown_key(outside[k].kind, outside[k].markdown));
    }
    for (const auto& key : keys) {
      const auto found = by_text.find(key);
      if (found == by_text.end()) continue;
      for (const std::size_t i : found->second) {
        if (shown_length(shown[i], outside, k) == 0) continue;
        out.anywhere[i] = true;
        if (!out.book_at[k] || i < *out.book_at[k]) out.book_at[k] = i;
      }
    }
  }
  return out;
}

// The book blocks not yet found untouched in the copy, looked up by what their copy starts with
// (the runs of their first paragraph, or their text), twins the copy shows alike kept together
// by their place: a block of the copy is compared with the few blocks it could be, not the whole
// chapter.
class UnusedBlocks {
 public:
  UnusedBlocks(const std::vector<Shown>& shown, const std::vector<bool>& used) : twins_of_(shown.size()) {
    std::unordered_map<std::string, std::size_t> twin_sets;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto keys = start_keys(shown[i]);
      if (keys.empty()) continue;
      std::string whole =
          std::to_string(shown[i].kind) + (shown[i].markdown ? "m" + *shown[i].markdown : "p");
      for (const auto& paragraph : shown[i].paragraphs) whole += "\n" + j::write_compact(paragraph);
      const auto [set, added] = twin_sets.try_emplace(std::move(whole), sets_.size());
      if (added) {
        sets_.push_back({i, {}});
        for (const auto& key : keys) by_start_[key].push_back(set->second);
      }
      twins_of_[i] = set->second;
      if (!used[i]) sets_[set->second].unused.insert(i);
    }
  }

  // The longest of the unused blocks that stand untouched at `at` and how many of the copy's
  // blocks it is; of twins, the one nearest where the blocks before leave the next (`expected`),
  // so that an edit of the first of two leaves each id with its own block. Of blocks alike in
  // length, the nearer.
  template <typename Expected>
  std::optional<std::pair<std::size_t, std::size_t>> longest_at(const std::vector<Shown>& shown,
                                                                const std::vector<Outside>& outside,
                                                                std::size_t at, Expected expected_of) {
    std::optional<std::pair<std::size_t, std::size_t>> best;
    std::optional<std::size_t> expected;
    auto distance = [&](std::size_t i) { return i > *expected ? i - *expected : *expected - i; };
    std::size_t tried = 0;
    for (const auto& key : outside_keys(outside[at])) {
      const auto found = by_start_.find(key);
      if (found == by_start_.end()) continue;
      auto& sets = found->second;
      std::erase_if(sets, [&](std::size_t set) { return sets_[set].unused.empty(); });
      for (const std::size_t set : sets) {
        if (++tried > kTwinSetsTried) return best;
        const std::size_t length = shown_length(shown[sets_[set].first], outside, at);
        if (length == 0 || (best && length < best->second)) continue;
        if (!expected) expected = expected_of();
        const auto& unused = sets_[set].unused;
        auto nearest = unused.lower_bound(*expected);
        if (nearest == unused.end() ||
            (nearest != unused.begin() && distance(*std::prev(nearest)) <= distance(*nearest)))
          nearest = std::prev(nearest);
        const std::size_t i = *nearest;
        if (!best || length > best->second || distance(i) < distance(best->first) ||
            (distance(i) == distance(best->first) && i < best->first))
          best = std::make_pair(i, length);
      }
    }
    return best;
  }

  void take(std::size_t i) {
    if (twins_of_[i]) sets_[*twins_of_[i]].unused.erase(i);
  }

 private:
  // How many sets of blocks starting alike one block of the copy is compared with, at most.
  static constexpr std::size_t kTwinSetsTried = 256;

  static std::vector<std::string> start_keys(const Shown& shown) {
    if (shown.markdown) return {"m" + std::to_string(shown.kind) + ":" + *shown.markdown};
    if (shown.paragraphs.empty()) return {};
    std::vector<std::string> keys = {"p" + j::write_compact(shown.paragraphs.front())};
    if (!shown.loose.empty() && shown.loose.front()) {
      auto loose = "p" + j::write_compact(*shown.loose.front());
      if (loose != keys.front()) keys.push_back(std::move(loose));
    }
    return keys;
  }
  static std::vector<std::string> outside_keys(const Outside& outside) {
    if (!outside.runs) return {"m" + std::to_string(outside.kind) + ":" + outside.markdown};
    std::vector<std::string> keys = {"p" + j::write_compact(*outside.runs)};
    if (outside.loose) {
      auto loose = "p" + j::write_compact(*outside.loose);
      if (loose != keys.front()) keys.push_back(std::move(loose));
    }
    return keys;
  }

  struct TwinSet {
    std::size_t first;  // the block the set's copy is read by
    std::set<std::size_t> unused;
  };
  std::vector<TwinSet> sets_;
  std::vector<std::optional<std::size_t>> twins_of_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_start_;
};

// Whether a changed paragraph at `at`, where a title or subtitle line stands, is that line
// changed rather than a book block edited where the author deleted the line: it is no block of
// the book untouched, and more of the copy stands before the next untouched block than the book
// blocks missing there show as (so that no text of the book moves into a title).
bool at_head_line(const std::vector<Shown>& shown, const Untouched& untouched, std::size_t at) {
  if (untouched.book_at[at]) return false;
  std::size_t found = at + 1;
  while (found < untouched.book_at.size() && !untouched.book_at[found]) ++found;
  const std::size_t next = found < untouched.book_at.size() ? *untouched.book_at[found] : shown.size();
  const std::size_t stands = found - at;
  std::size_t missing = 0;
  for (std::size_t i = 0; i < next && missing < stands; ++i) {
    if (shown[i].paragraphs.empty() && !shown[i].markdown) continue;  // not shown as paragraphs
    if (!untouched.anywhere[i]) missing += std::max<std::size_t>(1, shown[i].paragraphs.size());
  }
  return stands > missing;
}

// RTF says a size in half-points, as the writer rounds it.
long half_points(float points) {
  return std::lround(std::clamp(static_cast<double>(points), 1.0, 200.0) * 2);
}

using SizedRun = std::tuple<std::string, bool, bool, bool, long>;
SizedRun sized_run(const model::TextRun& run) {
  return {run.text, run.bold.value_or(false), run.italic.value_or(false), run.underline.value_or(false),
          half_points(*run.size_pt)};
}

// The sizes of the book's runs, by their text, marks and size as the copy writes it.
std::map<SizedRun, float> book_sizes(const std::vector<model::ContentNode>& nodes) {
  std::map<SizedRun, float> sizes;
  auto add = [&](const std::vector<model::TextRun>& runs) {
    for (const auto& run : runs)
      if (run.size_pt && *run.size_pt > 0) sizes.emplace(sized_run(run), *run.size_pt);
  };
  for (const auto& node : nodes) {
    if (const auto* paragraph = std::get_if<model::Paragraph>(&node)) add(paragraph->runs);
    if (const auto* quote = std::get_if<model::BlockQuote>(&node)) add(quote->runs);
    if (const auto* list = std::get_if<model::ListBlock>(&node))
      for (const auto& item : list->items) add(item.runs);
  }
  return sizes;
}

// What the copy writes before a chapter's blocks: its title and subtitle.
std::string section_head(const model::Section& section, const std::string& language,
                         exporting::SectionTextFormat format = exporting::SectionTextFormat::markdown) {
  model::Section head = section;
  std::visit(
      [](auto& s) {
        if constexpr (requires { s.nodes.clear(); }) s.nodes.clear();
      },
      static_cast<std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock, model::Part,
                               model::Volume>&>(head));
  return exporting::render_section_text(head, language, format);
}

std::string plain_text(const model::Paragraph& paragraph) {
  std::string text;
  for (const auto& run : paragraph.runs) text += run.text;
  return text;
}

std::vector<model::ContentNode> revision_nodes(model::Book&& revision) {
  std::vector<model::ContentNode> nodes;
  for (auto& section : revision.sections)
    if (const auto* in = section_nodes(section)) nodes.insert(nodes.end(), in->begin(), in->end());
  return nodes;
}

// The book block whose written text stands at `at` of the copy's body (the file's last one may
// have lost its closing blank lines), or none.
std::optional<std::size_t> written_at(std::string_view body, std::size_t at,
                                      const std::vector<std::string>& written,
                                      const std::vector<bool>& used) {
  auto without_line_ends = [](std::string_view text) {
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
  };
  const auto rest = body.substr(at);
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (used[i] || written[i].empty()) continue;
    if (rest.starts_with(written[i]) || without_line_ends(rest) == without_line_ends(written[i])) return i;
  }
  return std::nullopt;
}

// Of the unused book blocks the copy shows alike (a refrain, a table repeated), the one standing
// nearest `expected`, where the blocks before it would leave it: an edit of the first of two
// leaves the ids with their own blocks.
std::size_t nearest_twin(std::size_t found, std::size_t expected, const std::vector<bool>& used,
                         const std::function<bool(std::size_t)>& alike) {
  auto distance = [&](std::size_t i) { return i > expected ? i - expected : expected - i; };
  std::size_t best = found;
  for (std::size_t i = found + 1; i < used.size() && best < expected; ++i)
    if (!used[i] && distance(i) < distance(best) && alike(i)) best = i;
  return best;
}

// An RTF paragraph's form as our copy writes it: first line set in (1), set in on the left (2).
std::uint8_t line_form(const importers::RtfBlock& block) {
  return static_cast<std::uint8_t>((block.first_line_indented ? 1 : 0) | (block.left_indented ? 2 : 0));
}

// How long the mark the RTF copy's writer sets before a list's item is at a paragraph's start
// (the bullet, or the item's `number` with a full stop, then blanks); none when it has none.
std::optional<std::size_t> item_mark(const model::Paragraph& paragraph, std::optional<std::size_t> number) {
  if (paragraph.runs.empty()) return std::nullopt;
  const std::string_view text = paragraph.runs.front().text;
  constexpr std::string_view kBullet = "\xE2\x80\xA2";
  const std::string mark = number ? std::to_string(*number) + "." : std::string(kBullet);
  if (!text.starts_with(mark) || text.size() == mark.size() ||
      (text[mark.size()] != ' ' && text[mark.size()] != '\t'))
    return std::nullopt;
  const auto words = text.find_first_not_of(" \t", mark.size());
  return words == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(words);
}

// The kind of list mark the RTF copy's writer sets that a block opens with: 1 a bullet, 2 a
// number with its full stop, 0 none (or no paragraph).
int list_mark_kind(const model::ContentNode& node) {
  const auto* paragraph = std::get_if<model::Paragraph>(&node);
  if (paragraph == nullptr || paragraph->runs.empty()) return 0;
  if (item_mark(*paragraph, std::nullopt)) return 1;
  const auto& text = paragraph->runs.front().text;
  const auto digits = text.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string::npos || digits > 9 || text[digits] != '.') return 0;
  return item_mark(*paragraph, std::stoul(text.substr(0, digits))) ? 2 : 0;
}

// Paragraphs of the RTF copy left as its own text that open with the writer's list marks, a
// bullet each or the numbers 1., 2., ... in turn (two or more), are a list of those items: the
// mark is no word of theirs. `from` tells which of `nodes` are the book's blocks, and `authors`
// which stand for a paragraph of the book edited: the author typed that mark, and it stays.
void lists_from_marks(std::vector<model::ContentNode>& nodes, std::vector<std::optional<std::size_t>>& from,
                      std::vector<bool> authors) {
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    for (const bool numbered : {false, true}) {
      std::size_t end = k;
      while (end < nodes.size() && !from[end] && !authors[end]) {
        const auto* paragraph = std::get_if<model::Paragraph>(&nodes[end]);
        if (paragraph == nullptr ||
            !item_mark(*paragraph, numbered ? std::optional(end - k + 1) : std::nullopt))
          break;
        ++end;
      }
      if (end - k < (numbered ? 2u : 1u)) continue;
      model::ListBlock list;
      list.id = std::get<model::Paragraph>(nodes[k]).id;
      list.list_type = numbered ? "numbered" : "bulleted";
      for (std::size_t m = k; m < end; ++m) {
        auto runs = std::get<model::Paragraph>(nodes[m]).runs;
        runs.front().text.erase(0, *item_mark(std::get<model::Paragraph>(nodes[m]),
                                              numbered ? std::optional(m - k + 1) : std::nullopt));
        list.items.push_back(model::ListItem{std::move(runs), std::nullopt});
      }
      nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(k + 1),
                  nodes.begin() + static_cast<std::ptrdiff_t>(end));
      from.erase(from.begin() + static_cast<std::ptrdiff_t>(k + 1),
                 from.begin() + static_cast<std::ptrdiff_t>(end));
      authors.erase(authors.begin() + static_cast<std::ptrdiff_t>(k + 1),
                    authors.begin() + static_cast<std::ptrdiff_t>(end));
      nodes[k] = model::ContentNode{std::move(list)};
      break;
    }
  }
}

// How many readings of moved blocks a copy's review tries in all: far more than a chapter of
// blocks moved and edited among rewritten paragraphs needs, so that a copy made of such lines
// alone still reviews in a moment.
constexpr std::size_t kMovedTrials = 20000;

// A timed message added first or last stands in the copy as three paragraphs beside the
// conversation (sender, text, time), which could as well be loose text. They are that message only
// when the conversation read with them (`grown`) holds one message more than `was`, at that end, a
// whole one as the writer writes it: a sender the conversation holds and a time in the form of its
// messages' own. A message with no time (sender, text) only when its two paragraphs are all that
// stands between the conversation and the book's next block (or the chapter's end): `untimed`.
constexpr std::size_t kTimedMessageLines = 3;
constexpr std::size_t kUntimedMessageLines = 2;

bool grew_by_a_whole_message(const model::ContentNode& was, const model::ContentNode& grown, bool after,
                             bool untimed = false) {
  const auto* before = std::get_if<model::TextConversation>(&was);
  const auto* talk = std::get_if<model::TextConversation>(&grown);
  if (before == nullptr || talk == nullptr || talk->messages.size() != before->messages.size() + 1)
    return false;
  const auto& added = after ? talk->messages.back() : talk->messages.front();
  const auto& book = before->messages;
  auto held = [&](const model::TextMessage& message) { return message.sender == added.sender; };
  if (!added.timestamp) return untimed && !added.status && std::any_of(book.begin(), book.end(), held);
  // A time's form is where its numbers and words stand, not their count of digits or which words:
  // "9:53 pm", "10:05 pm" and "11:59 am" are one form.
  auto shape = [](const std::string& time) {
    std::string out;
    for (const char c : time) {
      const bool digit = c >= '0' && c <= '9';
      const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
      out += digit ? '0' : letter ? 'a' : c;
      if (digit && out.size() > 1 && out[out.size() - 2] == '0') out.pop_back();
    }
    return out;
  };
  return std::any_of(book.begin(), book.end(), held) &&
         std::any_of(book.begin(), book.end(), [&](const model::TextMessage& message) {
           return message.timestamp && shape(*message.timestamp) == shape(*added.timestamp);
         });
}

// The start of the copy's next block after the one at `at`: past the blank line that ends it.
std::size_t next_block(std::string_view text, std::size_t at) {
  auto end = text.find("\n\n", at);
  if (end == std::string_view::npos) return text.size();
  for (end += 2; end < text.size() && text[end] == '\n';) ++end;
  return end;
}

// A stretch's blocks paired in order (`pair_edited_blocks`), a block read short going on over the
// units after it that are its own exactly and not yet counted (messages pasted or added before its
// last ones, a later one then read as a new one's words) when it still reads so, as it does with
// no edited block beside it; only when every block paired without that is paired with it.
// `book_units` are a block's units as the copy writes it, `unit` the copy's unit at a place.
template <typename Key>
std::vector<PairedBlock> pair_reading_on(
    std::size_t units, std::size_t first_block, std::size_t end_block,
    const std::function<std::size_t(std::size_t)>& units_of,
    const std::function<std::optional<model::ContentNode>(std::size_t, std::size_t, std::size_t, bool)>&
        edited,
    const std::function<std::size_t(std::size_t, std::size_t, std::size_t)>& own_units,
    const std::function<std::vector<Key>(std::size_t)>& book_units,
    const std::function<Key(std::size_t)>& unit) {
  bool read_on = false;
  auto longer = [&](std::size_t i, std::size_t at,
                    std::size_t count) -> std::optional<std::pair<std::size_t, model::ContentNode>> {
    std::map<Key, std::size_t> uncounted;
    for (auto& key : book_units(i)) ++uncounted[std::move(key)];
    auto count_own = [&](std::size_t u) {
      const auto found = uncounted.find(unit(u));
      if (found == uncounted.end() || found->second == 0) return false;
      --found->second;
      return true;
    };
    for (std::size_t u = at; u < at + count; ++u) count_own(u);
    std::size_t end = 0;
    for (std::size_t u = at + count; u < units; ++u)
      if (count_own(u)) end = u + 1;
    if (end == 0 || own_units(i, at, end - at) < own_units(i, at, count)) return std::nullopt;
    // The last of them may be a message's words, its time line (which a new one took) after.
    for (std::size_t last = end; last < std::min(end + kTimedMessageLines, units + 1); ++last)
      if (auto node = edited(i, at, last - at, true)) {
        read_on = true;
        return std::pair{last - at, std::move(*node)};
      }
    return std::nullopt;
  };
  auto placed = pair_edited_blocks(units, first_block, end_block, units_of, edited, own_units, longer);
  if (!read_on) return placed;
  auto plain = pair_edited_blocks(units, first_block, end_block, units_of, edited, own_units);
  auto blocks_of = [](const std::vector<PairedBlock>& pairs) {
    std::set<std::size_t> out;
    for (const auto& pair : pairs) out.insert(pair.block);
    return out;
  };
  const auto with = blocks_of(placed), without = blocks_of(plain);
  return std::includes(with.begin(), with.end(), without.begin(), without.end()) ? placed : plain;
}

// The Markdown copy's body read block by block: a stretch whose text is exactly what a book block
// writes is that block, whatever kind a reader would take its text for (a table, a note, a
// letter read back as paragraphs or quotes); only the stretches between them are read as text.
// `book_of[k]` is the book block the k-th node is, or none for a node read from the text.
struct Written {
  std::vector<model::ContentNode> nodes;
  std::vector<std::optional<std::size_t>> book_of;
};

// A line of the Markdown copy opening a list item: with the writer's marks ("- ", "1. ") or, not
// `writers`, any the reader takes ("* ", "+ ", "1) ", a mark alone as an editor stripping
// trailing blanks leaves an empty item's).
bool copy_item_line(std::string_view line, bool writers) {
  const auto at = line.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  line.remove_prefix(at);
  if (line.starts_with("- ")) return true;
  if (line.starts_with("* ") || line.starts_with("+ ") || line == "-" || line == "*" || line == "+")
    return !writers;
  const auto digits = line.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos) return false;
  if (digits + 1 == line.size()) return !writers && (line[digits] == '.' || line[digits] == ')');
  if (line[digits + 1] != ' ') return false;
  return line[digits] == '.' || (!writers && line[digits] == ')');
}

// The form of an item line of the copy: its mark ("-", "*", "+", "1.", "1)") and how its words
// open ("- **1900** — ", "- **STR:** ", "1. ", a bare "-"), so that a line typed in a block's own
// form (a timeline's entry, a stat, a recipe's step) reads as that block's and one in another
// form (another mark, as a list's "- " under a redacted "* x") as a list's.
std::string item_form(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  std::string form;
  if (line.empty() || line[0] < '0' || line[0] > '9') {
    form = line.empty() ? "-" : line.substr(0, 1);
  } else {
    const auto digits = line.find_first_not_of("0123456789");
    form = digits != std::string_view::npos && line[digits] == ')' ? "1)" : "1.";
  }
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return form;
  auto words = line.substr(space + 1);
  form += ' ';
  if (!words.starts_with("**")) return form;
  const auto close = words.find("**", 2);
  if (close == std::string_view::npos) return form + "**";
  if (words[close - 1] == ':') return form + "**:**";
  return form + (words.substr(close + 2).starts_with(" — ") ? "** — " : "**");
}

// The number of a numbered item line of the copy ("12. " is 12), 0 for a bulleted one (or "0.").
unsigned long item_number(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  unsigned long number = 0;
  for (std::size_t k = 0; k < line.size() && line[k] >= '0' && line[k] <= '9' && number < 100000000; ++k)
    number = number * 10 + static_cast<unsigned long>(line[k] - '0');
  return number;
}

// A block whose written text is entries of item lines an author can add to (a timeline's, a stat
// block's, a recipe's, a playlist's tracks), not one text.
bool holds_entries(const model::ContentNode& node) {
  return std::holds_alternative<model::TimelineBlock>(node) ||
         std::holds_alternative<model::StatBlockNode>(node) ||
         std::holds_alternative<model::RecipeBlock>(node) ||
         std::holds_alternative<model::PlaylistBlock>(node);
}

// Whether a block of one text (a redacted's, a diary's, an article's) has more than one line of its
// own, its heading (a date, a headline, a label) aside; none where the block has no such text.
std::optional<bool> text_of_lines(const model::ContentNode& node) {
  return std::visit(
      [](const auto& block) -> std::optional<bool> {
        if constexpr (requires { block.runs.front().text; }) {
          std::string text;
          for (const auto& run : block.runs) text += run.text;
          return text.substr(0, text.find_last_not_of('\n') + 1).find('\n') != std::string::npos;
        } else {
          return std::nullopt;
        }
      },
      static_cast<const model::ContentNodeVariant&>(node));
}

// The copy's body with a blank line put before each book block (other than a paragraph or a
// list) the author typed right under a list's item, with none between (a table, a note, a Sign,
// a chat): the list ends there, and both stand as the book's blocks, found by their texts. A line
// within another block's own written text (a playlist's tracks, then a note that is also a cue's
// caption) is that block's and stays where it is.
std::string glued_blocks_parted(std::string_view body, const std::vector<model::ContentNode>& book,
                                const std::vector<std::string>& written) {
  auto without_line_ends = [](std::string_view text) {
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
  };
  // A line within a book block's whole written text found in the copy (a playlist's numbered
  // tracks and the note under them, a diary's item-like line and its mood) is that block's own.
  auto inside_written = [&](std::size_t at) {
    for (const auto& text : written) {
      const auto own = without_line_ends(text);
      if (own.empty()) continue;
      const auto near = body.substr(0, std::min(body.size(), at + own.size()));
      for (auto from = at >= own.size() ? at - own.size() + 1 : 0;;) {
        const auto found = near.find(own, from);
        if (found == std::string_view::npos || found >= at) break;
        if (found == 0 || body[found - 1] == '\n') return true;
        from = found + 1;
      }
    }
    return false;
  };
  // A block's written text standing in the copy as a block of its own, blank lines around it.
  auto stands_apart = [&](std::string_view text) {
    const auto own = without_line_ends(text);
    for (auto found = body.find(own); found != std::string_view::npos; found = body.find(own, found + 1)) {
      const auto after = found + own.size();
      if ((found == 0 || body.substr(0, found).ends_with("\n\n")) &&
          (after == body.size() || body.substr(after).starts_with("\n\n") || body.substr(after) == "\n"))
        return true;
    }
    return false;
  };
  // Every line of a block's written text an item as the writer writes one, blank lines aside.
  auto items_only = [&](std::string_view text) {
    for (std::size_t from = 0; from < text.size();) {
      const auto end = std::min(text.find('\n', from), text.size());
      if (end != from && !copy_item_line(text.substr(from, end - from), true)) return false;
      from = end + 1;
    }
    return true;
  };
  std::vector<std::string_view> book_lists;
  for (std::size_t i = 0; i < book.size(); ++i)
    if (std::holds_alternative<model::ListBlock>(book[i]) && !without_line_ends(written[i]).empty())
      book_lists.push_back(written[i]);
  // The blocks that can stand glued right above an item, by the last line of their written text:
  // only a block whose text ends on the line above the item can be the one typed there.
  std::unordered_map<std::string_view, std::vector<std::size_t>> ending_on;
  for (std::size_t i = 0; i < book.size(); ++i) {
    const auto own = without_line_ends(written[i]);
    if (std::holds_alternative<model::Paragraph>(book[i]) ||
        std::holds_alternative<model::ListBlock>(book[i]) || own.empty())
      continue;
    const auto last_line = own.rfind('\n');
    ending_on[own.substr(last_line == std::string_view::npos ? 0 : last_line + 1)].push_back(i);
  }
  // And the blocks that can stand glued right under a list's line, by their written text's first
  // line (a text of one line with no line end may start anywhere in a line: looked at always).
  std::unordered_map<std::string_view, std::vector<std::size_t>> starting_on;
  std::vector<std::size_t> unbroken;
  for (std::size_t i = 0; i < book.size(); ++i) {
    if (std::holds_alternative<model::Paragraph>(book[i]) ||
        std::holds_alternative<model::ListBlock>(book[i]) || without_line_ends(written[i]).empty())
      continue;
    const std::string_view text = written[i];
    const auto first_end = text.find('\n');
    if (first_end == std::string_view::npos)
      unbroken.push_back(i);
    else
      starting_on[text.substr(0, first_end)].push_back(i);
  }
  const std::vector<std::size_t> none;
  std::vector<std::size_t> typed_under;
  std::string out;
  bool in_list = false, fence = false;
  std::string_view above;  // the line before this one
  for (std::size_t at = 0; at < body.size();) {
    const auto end = std::min(body.find('\n', at), body.size());
    const auto line = body.substr(at, end - at);
    const auto lead = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
    if (lead.starts_with("```") || lead.starts_with("~~~")) {
      fence = !fence;
      in_list = false;
    } else if (fence || line.empty()) {
      in_list = false;
    } else if (in_list || copy_item_line(line, false)) {
      const bool item = copy_item_line(line, false);
      const auto rest = body.substr(at);
      bool parted = false;
      // A book block typed right above an item, no blank line between (a Sign, a timeline): the
      // list starts there, unless that block stands apart elsewhere in the copy.
      const auto typed_above =
          item && at >= 2 && body[at - 2] != '\n' ? ending_on.find(above) : ending_on.end();
      for (const auto i : typed_above == ending_on.end() ? none : typed_above->second) {
        if (parted) break;
        const auto own = without_line_ends(written[i]);
        if (own.size() + 1 > at) continue;
        const auto from = at - 1 - own.size();
        // A bare mark ("-", "1.") opening it may be the list's own empty first item instead, but
        // not where a book list's whole written text starts at the item: that list is whole
        // without it.
        const auto first = own.substr(0, own.find('\n'));
        const auto first_words = first.substr(std::min(first.find_first_not_of(' '), first.size()));
        const bool book_list_under = std::ranges::any_of(book_lists, [&](std::string_view list) {
          return rest.starts_with(list) || without_line_ends(rest) == without_line_ends(list);
        });
        if (body.substr(from, own.size()) != own || (from > 0 && !body.substr(0, from).ends_with("\n\n")) ||
            (copy_item_line(first, false) && first_words.find(' ') == std::string_view::npos &&
             !book_list_under))
          continue;
        if (inside_written(at) || stands_apart(written[i])) break;
        // An item in the block's own form (an entry added to a timeline, a step to a recipe) is
        // the block's, unless a book list's written text starts there or, in a block of entries,
        // its number starts again (a list's "1." under a playlist's "2."; a text's "2. y" and
        // "1. z" are one list as Markdown reads them). A block of one text takes such a line only where
        // its own text, its heading aside, has more than one line ("Rain.\n- x" or "Rain.\n\n- x"
        // goes on with "- z"): a text of one item-like line (a redacted or diary "- x") takes none,
        // the items typed under it are a list's.
        const auto last_at = own.rfind('\n');
        const auto last = own.substr(last_at == std::string_view::npos ? 0 : last_at + 1);
        const bool goes_on = text_of_lines(book[i]).value_or(last_at != std::string_view::npos && last_at > 0 &&
                                                             own[last_at - 1] != '\n');
        if ((holds_entries(book[i]) || goes_on) && copy_item_line(last, false) &&
            item_form(last) == item_form(line) &&
            (!holds_entries(book[i]) || item_number(line) == 0 || item_number(line) > item_number(last)) &&
            !std::ranges::any_of(book_lists, [&](std::string_view list) {
              return rest.starts_with(list) || without_line_ends(rest) == without_line_ends(list);
            }))
          break;
        out += '\n';
        parted = true;
      }
      typed_under.clear();
      if (in_list && !parted) {
        const auto found = starting_on.find(line);
        if (found != starting_on.end()) typed_under = found->second;
        typed_under.insert(typed_under.end(), unbroken.begin(), unbroken.end());
        std::ranges::sort(typed_under);
      }
      for (const auto i : typed_under) {
        if (parted) break;
        if (rest.starts_with(written[i]) || without_line_ends(rest) == without_line_ends(written[i])) {
          // A line that reads as an item (a timeline's entries, a redacted "-") is the list's own
          // where the block it writes stands apart elsewhere in the copy, and where the item above
          // is in that block's form and the block's lines are all items: an entry typed above a
          // timeline's first, a line the same as a deleted dateless diary's added to the list.
          if (inside_written(at) || (item && stands_apart(written[i]))) break;
          if (item && copy_item_line(above, false) && item_form(above) == item_form(line) &&
              items_only(written[i]))
            break;
          out += '\n';
          parted = true;
        }
      }
      in_list = item || (in_list && !parted);
    }
    out += body.substr(at, std::min(end + 1, body.size()) - at);
    above = line;
    at = end + 1;
  }
  return out;
}

// Changed stretches of the copy with each list written in another form than the writer's (an
// item wrapped onto lines of its own, "+ ", "* " or "1) " marks) as the writer writes what it
// reads as, so it is weighed against the book's lists as they are written; every other block
// as it stands, and so is a block opening with one of `own_lines`, a line another book block
// writes as its text (a diary's "-"). A stretch holding a fence stays whole: a block of it may be
// code. The blocks so written are read in one reading, a page break between each two (one reading
// each when a block holds a page break of its own), as a reading of its own per block costs a
// chapter of many retyped lists seconds.
Result<std::vector<std::string>> lists_as_written(const std::vector<std::string_view>& texts,
                                                  const std::vector<std::string_view>& own_lines,
                                                  const std::vector<std::string_view>& own_forms,
                                                  const std::string& language, importers::RtfSizes sizes) {
  // A unit of the copy in the form of one of `own_forms` (a diary's "- buy milk" with a line
  // "*Mood: …*" under it): its lines as many, the first an item opening as the block's does (its
  // words may be edited), each after it opening with the same words up to a colon.
  auto in_own_form = [&](std::string_view unit) {
    auto lines = [](std::string_view text) {
      std::vector<std::string_view> out;
      for (std::size_t from = 0; from < text.size();) {
        const auto end = std::min(text.find('\n', from), text.size());
        out.push_back(text.substr(from, end - from));
        from = end + 1;
      }
      return out;
    };
    const auto copy = lines(unit);
    return std::ranges::any_of(own_forms, [&](std::string_view own) {
      const auto its = lines(own.substr(0, own.find_last_not_of('\n') + 1));
      if (its.size() != copy.size() || its.empty() || !copy_item_line(copy[0], false) ||
          item_form(its[0]) != item_form(copy[0]))
        return false;
      for (std::size_t k = 1; k < its.size(); ++k) {
        const auto colon = its[k].find(':');
        if (colon == std::string_view::npos || !copy[k].starts_with(its[k].substr(0, colon + 1)))
          return false;
      }
      return true;
    });
  };
  struct Unit {
    std::size_t text, at, end;  // `end` before the unit's line ends
    std::optional<std::string> written;
  };
  std::vector<Unit> units;
  // The units to read: blocks opening with an item whose lines are not all the writer's items.
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const auto text = texts[t];
    const std::size_t first = units.size();
    bool fence = false;
    for (std::size_t at = 0; at < text.size() && !fence;) {
      const auto end = next_block(text, at);
      std::string_view unit = text.substr(at, end - at);
      while (!unit.empty() && unit.back() == '\n') unit.remove_suffix(1);
      bool other_form = false;
      for (std::size_t line_at = 0; line_at < unit.size();) {
        const auto line_end = std::min(unit.find('\n', line_at), unit.size());
        const auto line = unit.substr(line_at, line_end - line_at);
        const auto trimmed_line = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
        if (trimmed_line.starts_with("```") || trimmed_line.starts_with("~~~")) fence = true;
        other_form = other_form || !copy_item_line(line, true);
        line_at = line_end + 1;
      }
      const auto first_line = unit.substr(0, unit.find('\n'));
      if (other_form && copy_item_line(first_line, false) &&
          std::find(own_lines.begin(), own_lines.end(), first_line) == own_lines.end() && !in_own_form(unit))
        units.push_back({t, at, at + unit.size(), std::nullopt});
      at = end;
    }
    if (fence) units.resize(first);
  }
  auto unit_text = [&](const Unit& unit) { return texts[unit.text].substr(unit.at, unit.end - unit.at); };
  auto take = [&](Unit& unit, std::vector<model::ContentNode>& nodes) {
    if (nodes.size() != 1 || !std::holds_alternative<model::ListBlock>(nodes[0])) return;
    std::string written = model::story_block_markdown_exact(nodes[0], language);
    while (!written.empty() && written.back() == '\n') written.pop_back();
    unit.written = std::move(written);
  };
  if (!units.empty()) {
    std::string joined;
    for (const auto& unit : units)
      joined += (joined.empty() ? "" : "\n\n\f\n\n") + std::string(unit_text(unit));
    auto parsed = parse_outside_revision(joined, PortableFormat::markdown, sizes);
    if (!parsed) return std::move(parsed).take_error();
    std::vector<std::vector<model::ContentNode>> groups(1);
    for (auto& node : revision_nodes(std::move(*parsed))) {
      if (const auto* page = std::get_if<model::SceneBreak>(&node); page && page->style_variant == "page")
        groups.emplace_back();
      else
        groups.back().push_back(std::move(node));
    }
    for (std::size_t u = 0; u < units.size(); ++u) {
      if (groups.size() == units.size()) {
        take(units[u], groups[u]);
        continue;
      }
      auto alone = parse_outside_revision(std::string(unit_text(units[u])), PortableFormat::markdown, sizes);
      if (!alone) return std::move(alone).take_error();
      auto nodes = revision_nodes(std::move(*alone));
      take(units[u], nodes);
    }
  }
  std::vector<std::string> out(texts.begin(), texts.end());
  for (std::size_t u = units.size(); u-- > 0;)
    if (units[u].written)
      out[units[u].text].replace(units[u].at, units[u].end - units[u].at, *units[u].written);
  return out;
}

Result<Written> read_by_written_text(std::string_view body, const std::vector<model::ContentNode>& book,
                                     const std::string& language, importers::RtfSizes sizes) {
  std::vector<std::string> written;
  for (const auto& node : book) written.push_back(model::story_block_markdown_exact(node, language));
  const std::string parted = glued_blocks_parted(body, book, written);
  body = parted;
  // The lines opening a block of a book block other than a list that the reader would take for
  // an item and the writer writes as text (a diary's "-", an article's "*", a diary's "- buy
  // milk" with its mood on the line under it): that block's own. Such a line that is also a book
  // list's first line is the block's only in a unit in the block's form (its mood under it), and
  // the list's elsewhere. A unit of such a block's lines kept in `own_forms` is the block's too
  // with its item-like text edited ("- get milk" over its mood).
  std::vector<std::string_view> list_firsts;
  for (std::size_t i = 0; i < book.size(); ++i)
    if (std::holds_alternative<model::ListBlock>(book[i]))
      list_firsts.push_back(std::string_view(written[i]).substr(0, written[i].find('\n')));
  std::vector<std::string_view> own_lines, own_forms;
  for (std::size_t i = 0; i < book.size(); ++i) {
    if (std::holds_alternative<model::ListBlock>(book[i])) continue;
    const std::string_view text = written[i];
    for (std::size_t at = 0; at < text.size(); at = next_block(text, at)) {
      const auto unit = text.substr(at, next_block(text, at) - at);
      const auto line = unit.substr(0, std::min(unit.find('\n'), unit.size()));
      bool items_only = true;  // every line of the unit an item as the writer writes one
      for (std::size_t from = 0; from < unit.size() && items_only;) {
        const auto end = std::min(unit.find('\n', from), unit.size());
        items_only = end == from || copy_item_line(unit.substr(from, end - from), true);
        from = end + 1;
      }
      if (!copy_item_line(line, false) || (copy_item_line(line, true) && items_only)) continue;
      if (!items_only && unit.substr(0, unit.find_last_not_of('\n') + 1).find('\n') != std::string_view::npos)
        own_forms.push_back(unit);
      if (!copy_item_line(line, true) || std::ranges::find(list_firsts, line) == list_firsts.end())
        own_lines.push_back(line);
    }
  }
  // Text to read with such a line standing alone as its block kept the words it is (an edited
  // flashback's "-"), not an empty item.
  auto own_marks_kept = [&](std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
      const auto end = next_block(text, at);
      auto block = text.substr(at, end - at);
      const auto words = block.substr(0, block.find_last_not_of('\n') + 1);
      const auto bare = words.substr(std::min(words.find_first_not_of(' '), words.size()));
      if (!bare.empty() && bare.find(' ') == std::string_view::npos &&
          std::find(own_lines.begin(), own_lines.end(), words) != own_lines.end()) {
        out += block.substr(0, words.size() - 1);
        out += '\\';
        block.remove_prefix(words.size() - 1);
      }
      out += block;
      at = end;
    }
    return out;
  };
  std::vector<bool> used(book.size(), false);
  std::vector<BlockReadingLeft> reading_left(book.size());
  Written out;
  auto read_between = [&](std::size_t from, std::size_t to) -> Result<void> {
    if (importers::trimmed(std::string(body.substr(from, to - from))).empty()) return {};
    auto read =
        parse_outside_revision(own_marks_kept(body.substr(from, to - from)), PortableFormat::markdown, sizes);
    if (!read) return std::move(read).take_error();
    for (auto& node : revision_nodes(std::move(*read))) {
      out.nodes.push_back(std::move(node));
      out.book_of.push_back(std::nullopt);
    }
    return {};
  };
  struct Stretch {
    std::size_t first, count;
    std::string_view text;
  };
  std::vector<Stretch> stretches;
  // Where the next book block stands: after the last one found, one on for each block read since.
  auto expected = [&] {
    std::size_t k = out.book_of.size();
    while (k > 0 && !out.book_of[k - 1]) --k;
    return (k == 0 ? 0 : *out.book_of[k - 1] + 1) + (out.book_of.size() - k);
  };
  std::size_t at = 0;
  while (at < body.size()) {
    if (auto i = written_at(body, at, written, used)) {
      *i = nearest_twin(*i, expected(), used, [&](std::size_t j) { return written[j] == written[*i]; });
      used[*i] = true;
      out.nodes.push_back(book[*i]);
      out.book_of.push_back(*i);
      at = std::min(body.size(), at + written[*i].size());
      continue;
    }
    // Changed text runs to the next block start (after a blank line) where a book block stands.
    std::size_t end = at;
    for (;;) {
      end = body.find("\n\n", end);
      if (end == std::string_view::npos) {
        end = body.size();
        break;
      }
      end += 2;
      while (end < body.size() && body[end] == '\n') ++end;
      if (end >= body.size() || written_at(body, end, written, used)) break;
    }
    const std::size_t first = out.nodes.size();
    if (auto read = read_between(at, end); !read) return std::move(read).take_error();
    stretches.push_back({first, out.nodes.size() - first, body.substr(at, end - at)});
    at = end;
  }
  // Its lists weighed as the writer writes them (the stretch read as it stands all the same).
  std::vector<std::string_view> stretch_texts;
  for (const auto& s : stretches) stretch_texts.push_back(s.text);
  auto as_written = lists_as_written(stretch_texts, own_lines, own_forms, language, sizes);
  if (!as_written) return std::move(as_written).take_error();
  for (std::size_t n = 0; n < stretches.size(); ++n) stretches[n].text = (*as_written)[n];
  // A changed stretch where exactly one book block lay, between the blocks around it, is that
  // block edited when its change lies in one of the block's texts.
  auto without_line_ends = [](std::string_view text) {
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
  };
  // Where several lay, the stretch's blocks are paired in order with the book blocks each still
  // reads as; the rest of it is read as text.
  auto read_text = [&](std::string_view text) -> Result<std::vector<model::ContentNode>> {
    if (importers::trimmed(std::string(text)).empty()) return std::vector<model::ContentNode>{};
    auto read = parse_outside_revision(own_marks_kept(text), PortableFormat::markdown, sizes);
    if (!read) return std::move(read).take_error();
    return revision_nodes(std::move(*read));
  };
  // Then a block edited and moved: a stretch still left, of any length, is paired with a block of
  // the book found nowhere else that it reads as, most of its text kept (no more readings tried in
  // all than `kMovedTrials`).
  std::vector<bool> paired(stretches.size(), false);
  std::size_t moved_trials = 0;
  for (const bool moved : {false, true}) {
    for (std::size_t n = stretches.size(); n-- > 0;) {
      auto* s = &stretches[n];
      if (s->count == 0 || paired[n]) continue;
      const std::size_t next = s->first + s->count;
      std::size_t lay = 0;
      std::size_t after = book.size();
      if (!moved) {
        if (s->first > 0 && !out.book_of[s->first - 1]) continue;
        if (next < out.nodes.size() && !out.book_of[next]) continue;
        lay = s->first == 0 ? 0 : *out.book_of[s->first - 1] + 1;
        after = next < out.nodes.size() ? *out.book_of[next] : book.size();
        if (after <= lay) continue;
      }
      auto writes = [&](std::string_view copy) {
        return [&, copy](const model::ContentNode& node) {
          return without_line_ends(model::story_block_markdown_exact(node, language)) == copy;
        };
      };
      auto write = [&](const model::ContentNode& node) {
        return std::string(without_line_ends(model::story_block_markdown_exact(node, language)));
      };
      // A table a Markdown editor reformatted is read by its rows and cells: untouched, it is
      // the book's table.
      auto read_as = [&](std::size_t i, std::string_view copy) {
        std::optional<std::string> table;
        if (const auto* book_table = std::get_if<model::TableBlock>(&book[i])) {
          // The lines the writer gives a table: its header (blank without headers), then its rows.
          std::vector<std::vector<std::string>> cells = {book_table->headers};
          if (cells.front().empty() && !book_table->rows.empty())
            cells.front().assign(book_table->rows.front().size(), std::string());
          cells.insert(cells.end(), book_table->rows.begin(), book_table->rows.end());
          table = as_written_table(copy, without_line_ends(written[i]), cells);
        }
        return table ? *table : std::string(copy);
      };
      auto edited_block = [&](std::size_t i, std::string_view copy,
                              bool reply_beside_edit = false) -> std::optional<model::ContentNode> {
        const auto book_text = without_line_ends(written[i]);
        const auto read = read_as(i, copy);
        // Read exactly as the block writes (a list the author retyped in other marks): the block.
        if (read == book_text) return book[i];
        auto node = edited_book_block(book[i], book_text, read, writes(read), write, true, true,
                                      &reading_left[i], reply_beside_edit);
        if (node) with_cell_bars(*node);
        return node;
      };
      std::vector<model::ContentNode> nodes;
      std::vector<std::optional<std::size_t>> of;
      if (!moved && after == lay + 1 && !used[lay] && !std::holds_alternative<model::Paragraph>(book[lay])) {
        if (auto edited = edited_block(lay, without_line_ends(s->text))) {
          // A paragraph typed right before a conversation may read as its first message's sender, the
          // book's first sender as that message's text and every line after one place late: when the
          // stretch after that paragraph reads as the conversation from the book's own sender, it is
          // the paragraph and the conversation.
          const auto* talk = std::get_if<model::TextConversation>(&book[lay]);
          const auto* read = std::get_if<model::TextConversation>(&*edited);
          auto book_sender = [&](const std::string& name) {
            return std::any_of(talk->messages.begin(), talk->messages.end(),
                               [&](const model::TextMessage& m) { return m.sender == name; });
          };
          if (talk && read && !talk->messages.empty() && !read->messages.empty() &&
              read->messages.front().text == talk->messages.front().sender &&
              !book_sender(read->messages.front().sender)) {
            const auto cut = next_block(s->text, 0);
            if (cut < s->text.size()) {
              // Its first message may have been given a reply and its text edited at once: weighed below.
              auto rest = edited_block(lay, without_line_ends(s->text.substr(cut)), true);
              const auto* rest_talk = rest ? std::get_if<model::TextConversation>(&*rest) : nullptr;
              // How many of the book's messages a reading keeps, in order, with their sender, time,
              // status and reactions: the paragraph is taken only when the conversation after it
              // keeps more than the reading of the whole stretch. On a tie the whole stretch stands:
              // a new first message whose text is the first sender's name reads there as typed.
              auto kept = [&](const model::TextConversation& reading) {
                const auto& was = talk->messages;
                const auto& now = reading.messages;
                std::vector<std::size_t> row(now.size() + 1, 0), next(now.size() + 1, 0);
                for (std::size_t i = 0; i < was.size(); ++i) {
                  for (std::size_t j = 0; j < now.size(); ++j)
                    next[j + 1] = was[i].sender == now[j].sender && was[i].timestamp == now[j].timestamp &&
                                          was[i].status == now[j].status &&
                                          was[i].reactions == now[j].reactions
                                      ? row[j] + 1
                                      : std::max(row[j + 1], next[j]);
                  std::swap(row, next);
                }
                return row.back();
              };
              // A new first message typed whole, its text the first sender's name: the line read as
              // its time (without a time, its text) is read after the paragraph as the text of a
              // message from that sender, a text no message of the book has.
              const auto time_as_text = [&] {
                const auto& time = read->messages.front().timestamp;
                const auto& text = rest_talk->messages.front().text;
                return text == (time && !time->empty() ? *time : read->messages.front().text) &&
                       std::none_of(talk->messages.begin(), talk->messages.end(),
                                    [&](const model::TextMessage& m) { return m.text == text; });
              };
              if (rest_talk && !rest_talk->messages.empty() &&
                  book_sender(rest_talk->messages.front().sender) && kept(*rest_talk) > kept(*read) &&
                  !time_as_text()) {
                auto typed = read_text(s->text.substr(0, cut));
                if (!typed) return std::move(typed).take_error();
                for (auto& node : *typed) {
                  nodes.push_back(std::move(node));
                  of.push_back(std::nullopt);
                }
                edited = std::move(rest);
              }
            }
          }
          nodes.push_back(std::move(*edited));
          of.push_back(lay);
        }
      }
      if (nodes.empty()) {
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < s->text.size(); at = next_block(s->text, at)) starts.push_back(at);
        auto text_of = [&](std::size_t at, std::size_t count) {
          const auto end = at + count < starts.size() ? starts[at + count] : s->text.size();
          return s->text.substr(starts[at], end - starts[at]);
        };
        auto units_of = [&](std::size_t i) -> std::size_t {
          if (used[i] || std::holds_alternative<model::Paragraph>(book[i])) return 0;
          const auto text = without_line_ends(written[i]);
          std::size_t count = 0;
          for (std::size_t at = 0; at < text.size(); at = next_block(text, at)) ++count;
          return count;
        };
        // The line's words after its item mark ("- ", "* ", "+ ", "1. ", "1) ").
        auto line_words = [](std::string_view line) {
          std::size_t at = line.find_first_not_of(' ');
          if (at == std::string_view::npos) return std::string_view();
          if (line.compare(at, 2, "- ") == 0 || line.compare(at, 2, "* ") == 0 ||
              line.compare(at, 2, "+ ") == 0)
            return line.substr(at + 2);
          const auto digits = line.find_first_not_of("0123456789", at);
          if (digits != at && digits != std::string_view::npos && digits + 1 < line.size() &&
              (line[digits] == '.' || line[digits] == ')') && line[digits + 1] == ' ')
            return line.substr(digits + 2);
          return line.substr(at);
        };
        // A paragraph's words without the bullet or number the author typed before them (the
        // exact copy writes "3\. "): typed as an item, the item's mark stands for it.
        auto typed_words = [](std::string_view words) {
          if (words.starts_with("\xE2\x80\xA2 ")) return words.substr(4);
          const auto digits = words.find_first_not_of("0123456789");
          if (digits == 0 || digits == std::string_view::npos) return words;
          const auto rest = words.substr(digits);
          if (rest.starts_with(". ")) return rest.substr(2);
          if (rest.starts_with("\\. ")) return rest.substr(3);
          return words;
        };
        // A text's words (as they are weighed for most of them kept), in sorted order.
        auto sorted_words = [](std::string_view text) {
          std::vector<std::string_view> words;
          for (std::size_t at = text.find_first_not_of(" \n"); at != std::string_view::npos;) {
            const auto end = std::min(text.find_first_of(" \n", at), text.size());
            words.push_back(text.substr(at, end - at));
            at = text.find_first_not_of(" \n", end);
          }
          std::sort(words.begin(), words.end());
          return words;
        };
        // For each line of the copy, the book paragraphs where the stretch lies whose edited words
        // it keeps most of, in order: weighed once a line, as the pairing tries each list at many
        // places and counts.
        std::vector<std::vector<std::string_view>> paragraph_words;
        std::unordered_map<std::string, std::vector<std::size_t>> paragraphs_kept;
        auto paragraphs_kept_by = [&](std::string_view line) -> const std::vector<std::size_t>& {
          const std::string key(line);
          if (const auto found = paragraphs_kept.find(key); found != paragraphs_kept.end())
            return found->second;
          if (paragraph_words.empty()) {
            paragraph_words.resize(after - lay);
            for (std::size_t p = lay; p < after; ++p)
              if (std::holds_alternative<model::Paragraph>(book[p]))
                paragraph_words[p - lay] = sorted_words(typed_words(without_line_ends(written[p])));
          }
          std::vector<std::size_t> kept;
          const auto copy_text = line_words(line);
          const auto copy_words = sorted_words(copy_text);
          // Only an item's line: the words were typed as one of the list's items.
          const bool item = line.find_first_not_of(' ') != std::string_view::npos &&
                            copy_text.size() < line.size() - line.find_first_not_of(' ');
          for (std::size_t p = lay; item && p < after; ++p) {
            if (!std::holds_alternative<model::Paragraph>(book[p])) continue;
            const auto text = typed_words(without_line_ends(written[p]));
            const auto& words = paragraph_words[p - lay];
            // Most is kept around the change, or of the words: no more of them in order than
            // stand in both.
            const std::size_t most = std::max(text.size(), copy_text.size());
            if (2 * kept_length(text, copy_text) < most) {
              std::size_t common = 0;
              for (std::size_t a = 0, b = 0; a < words.size() && b < copy_words.size();) {
                if (words[a] < copy_words[b]) ++a;
                else if (copy_words[b] < words[a]) ++b;
                else ++common, ++a, ++b;
              }
              if (common == 0 || 2 * common < std::max(words.size(), copy_words.size())) continue;
            }
            if (keeps_most_of(text, copy_text)) kept.push_back(p);
          }
          return paragraphs_kept.emplace(key, std::move(kept)).first->second;
        };
        // Whether `copy` keeps most of the book block `i` once the words of the book paragraphs
        // unread where the stretch lies are taken out of it: a list gaining a deleted paragraph's
        // words as an item is still the book's list. Words edited first are taken out as the first
        // item's line that keeps most of them (half their words or more), a line the book's block
        // does not have as it stands.
        auto keeps_most_besides_unread_paragraphs = [&](std::size_t i, std::string copy) {
          if (moved) return false;
          const auto own = without_line_ends(written[i]);
          auto own_line = [&](std::string_view line) {
            for (std::size_t at = 0; at <= own.size();) {
              const auto end = std::min(own.find('\n', at), own.size());
              if (own.substr(at, end - at) == line) return true;
              at = end + 1;
            }
            return false;
          };
          // The copy's lines (where each starts and ends) with the paragraphs each keeps most of.
          struct Line {
            std::size_t at, end;
            const std::vector<std::size_t>* kept;
          };
          std::vector<Line> lines;
          auto split = [&] {
            lines.clear();
            for (std::size_t at = 0; at < copy.size();) {
              const auto end = std::min(copy.find('\n', at), copy.size());
              lines.push_back({at, end, &paragraphs_kept_by(std::string_view(copy).substr(at, end - at))});
              at = end + 1;
            }
          };
          split();
          bool taken = false;
          for (std::size_t p = lay; p < after; ++p) {
            if (used[p] || !std::holds_alternative<model::Paragraph>(book[p])) continue;
            const auto words = without_line_ends(written[p]);
            if (words.empty()) continue;
            if (const auto found = copy.find(words); found != std::string::npos) {
              copy.erase(found, words.size());
              taken = true;
              split();
              continue;
            }
            for (const auto& line : lines) {
              if (std::binary_search(line.kept->begin(), line.kept->end(), p) &&
                  !own_line(std::string_view(copy).substr(line.at, line.end - line.at))) {
                copy.erase(line.at, std::min(line.end + 1, copy.size()) - line.at);
                taken = true;
                split();
                break;
              }
            }
          }
          return taken && keeps_most_of(own, copy);
        };
        auto edited = [&](std::size_t i, std::size_t at, std::size_t count, bool in_place) {
          if (reading_left[i].spent()) return std::optional<model::ContentNode>{};
          const auto copy = without_line_ends(text_of(at, count));
          if (!in_place && !keeps_most_of(without_line_ends(written[i]), read_as(i, copy)) &&
              !keeps_most_besides_unread_paragraphs(i, std::string(read_as(i, copy))))
            return std::optional<model::ContentNode>{};
          return edited_block(i, copy);
        };
        std::vector<PairedBlock> placed;
        if (!moved) {
          // A unit is the block's own when it stands as one of the block's not yet counted (new
          // messages repeat a sender's name and a time, which are no more of the block's), or when
          // it keeps most of the block's unit at its place.
          auto own_units = [&](std::size_t i, std::size_t at, std::size_t count) {
            const auto text = without_line_ends(written[i]);
            std::vector<std::string_view> book_units;
            for (std::size_t w = 0; w < text.size(); w = next_block(text, w))
              book_units.push_back(without_line_ends(text.substr(w, next_block(text, w) - w)));
            std::vector<bool> counted(book_units.size(), false);
            std::size_t own = 0;
            for (std::size_t u = at; u < at + count; ++u) {
              const auto unit = without_line_ends(text_of(u, 1));
              std::size_t b = 0;
              while (b < book_units.size() && (counted[b] || book_units[b] != unit)) ++b;
              if (b < book_units.size()) {
                counted[b] = true;
                ++own;
              } else if (u - at < book_units.size() && keeps_most_of(book_units[u - at], unit)) {
                ++own;
              }
            }
            return own;
          };
          placed = pair_reading_on<std::string_view>(
              starts.size(), lay, after, units_of, edited, own_units,
              [&](std::size_t i) {
                const auto text = without_line_ends(written[i]);
                std::vector<std::string_view> book_units;
                for (std::size_t w = 0; w < text.size(); w = next_block(text, w))
                  book_units.push_back(without_line_ends(text.substr(w, next_block(text, w) - w)));
                return book_units;
              },
              [&](std::size_t u) { return without_line_ends(text_of(u, 1)); });
        } else {
          for (std::size_t i = 0; i < book.size() && moved_trials < kMovedTrials; ++i) {
            const auto count = units_of(i);
            if (count == 0) continue;
            const std::size_t from = placed.empty() ? 0 : placed.back().at + placed.back().count;
            for (std::size_t at = from; at + count <= starts.size() && moved_trials < kMovedTrials; ++at) {
              ++moved_trials;
              if (auto node = edited(i, at, count, false)) {
                placed.push_back({at, count, i, std::move(*node)});
                break;
              }
            }
          }
          std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
        }
        if (placed.empty()) continue;
        std::size_t from = 0;
        auto read_up_to = [&](std::size_t to) -> Result<void> {
          if (to == from) return {};
          auto read = read_text(text_of(from, to - from));
          if (!read) return std::move(read).take_error();
          for (auto& node : *read) {
            nodes.push_back(std::move(node));
            of.push_back(std::nullopt);
          }
          return {};
        };
        for (auto& paired : placed) {
          if (auto read = read_up_to(paired.at); !read) return std::move(read).take_error();
          nodes.push_back(std::move(paired.node));
          of.push_back(paired.block);
          from = paired.at + paired.count;
        }
        if (auto read = read_up_to(starts.size()); !read) return std::move(read).take_error();
      }
      if (nodes.empty()) continue;
      for (const auto& i : of)
        if (i) used[*i] = true;
      const auto at = static_cast<std::ptrdiff_t>(s->first);
      out.nodes.erase(out.nodes.begin() + at, out.nodes.begin() + at + static_cast<std::ptrdiff_t>(s->count));
      out.nodes.insert(out.nodes.begin() + at, std::make_move_iterator(nodes.begin()),
                       std::make_move_iterator(nodes.end()));
      out.book_of.erase(out.book_of.begin() + at,
                        out.book_of.begin() + at + static_cast<std::ptrdiff_t>(s->count));
      out.book_of.insert(out.book_of.begin() + at, of.begin(), of.end());
      // The stretches after it stand as many blocks further on.
      for (std::size_t m = n + 1; m < stretches.size(); ++m) stretches[m].first += nodes.size() - s->count;
      s->count = nodes.size();
      paired[n] = true;
    }
  }
  // A stretch left as text that begins right after a conversation, or ends right before one, with
  // whole timed messages: each joins the conversation, nearest first; the rest stays text.
  for (std::size_t n = stretches.size(); n-- > 0;) {
    auto& s = stretches[n];
    if (paired[n]) continue;
    for (const bool after : {true, false}) {
      for (bool grew = true; grew && s.count > 0;) {
        grew = false;
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < s.text.size(); at = next_block(s.text, at)) starts.push_back(at);
        if (starts.size() < kUntimedMessageLines) break;
        const std::size_t talk_at = after ? s.first - 1 : s.first + s.count;
        if ((after && s.first == 0) || talk_at >= out.nodes.size() || !out.book_of[talk_at] ||
            !std::holds_alternative<model::TextConversation>(out.nodes[talk_at]))
          break;
        // Its twin was taken for it, the lines before read as text: the first of the two untouched
        // twins is the one that grew.
        for (std::size_t m = talk_at + 1; !after && m < out.nodes.size(); ++m)
          if (out.book_of[m] && *out.book_of[m] < *out.book_of[talk_at] &&
              written[*out.book_of[m]] == written[*out.book_of[talk_at]] &&
              out.nodes[talk_at] == book[*out.book_of[talk_at]] && out.nodes[m] == book[*out.book_of[m]]) {
            std::swap(out.nodes[talk_at], out.nodes[m]);
            std::swap(out.book_of[talk_at], out.book_of[m]);
          }
        const auto& talk = out.nodes[talk_at];
        const std::string talk_text(without_line_ends(model::story_block_markdown_exact(talk, language)));
        for (const std::size_t count : {kTimedMessageLines, kUntimedMessageLines}) {
          const bool untimed = count == kUntimedMessageLines;
          if (starts.size() < count || (untimed && starts.size() != count)) continue;
          const std::size_t cut =
              after ? (count < starts.size() ? starts[count] : s.text.size()) : starts[starts.size() - count];
          const auto lines = without_line_ends(after ? s.text.substr(0, cut) : s.text.substr(cut));
          const std::string copy =
              after ? talk_text + "\n\n" + std::string(lines) : std::string(lines) + "\n\n" + talk_text;
          auto grown = edited_book_block(
              talk, talk_text, copy,
              [&](const model::ContentNode& node) {
                return without_line_ends(model::story_block_markdown_exact(node, language)) == copy;
              },
              [&](const model::ContentNode& node) {
                return std::string(without_line_ends(model::story_block_markdown_exact(node, language)));
              },
              true, true, &reading_left[*out.book_of[talk_at]]);
          if (!grown || !grew_by_a_whole_message(talk, *grown, after, untimed)) continue;
          const auto left = after ? s.text.substr(cut) : s.text.substr(0, cut);
          auto rest = read_text(left);
          if (!rest) return std::move(rest).take_error();
          out.nodes[talk_at] = std::move(*grown);
          const auto at = static_cast<std::ptrdiff_t>(s.first);
          out.nodes.erase(out.nodes.begin() + at,
                          out.nodes.begin() + at + static_cast<std::ptrdiff_t>(s.count));
          out.nodes.insert(out.nodes.begin() + at, std::make_move_iterator(rest->begin()),
                           std::make_move_iterator(rest->end()));
          out.book_of.erase(out.book_of.begin() + at,
                            out.book_of.begin() + at + static_cast<std::ptrdiff_t>(s.count));
          out.book_of.insert(out.book_of.begin() + at, rest->size(), std::nullopt);
          for (std::size_t m = n + 1; m < stretches.size(); ++m) stretches[m].first += rest->size() - s.count;
          s.count = rest->size();
          s.text = left;
          grew = true;
          break;
        }
      }
    }
  }
  return out;
}

// The copy as the reader reads its line ends: where an editor ended every line with a carriage
// return, those are line ends (a block's own carriage return is written as a reference, or raw in
// code, which then keeps it).
std::string with_read_line_ends(std::string copy) {
  std::size_t line_feeds = 0;
  std::size_t returned = 0;
  for (std::size_t at = copy.find('\n'); at != std::string::npos; at = copy.find('\n', at + 1)) {
    ++line_feeds;
    if (at > 0 && copy[at - 1] == '\r') ++returned;
  }
  if (line_feeds == 0 || returned < line_feeds) return copy;
  std::string out;
  out.reserve(copy.size());
  for (std::size_t i = 0; i < copy.size(); ++i)
    if (!(copy[i] == '\r' && i + 1 < copy.size() && copy[i + 1] == '\n')) out += copy[i];
  return out;
}

// A title or subtitle line pasted from elsewhere may end in a carriage return in a copy whose
// other lines do not: those lines and the blank line after each are read with plain line feeds
// (no code stands there, so no carriage return of the book's is lost).
std::string with_head_line_ends(std::string copy, bool subtitled) {
  if (!copy.starts_with("# ")) return copy;
  std::size_t at = 0;
  for (int line = 0; line < (subtitled ? 4 : 2); ++line) {
    if (line == 2 && (copy.compare(at, 3, "```") == 0 || copy.compare(at, 3, "~~~") == 0 ||
                      copy.compare(at, 4, "    ") == 0 || copy.compare(at, 1, "\t") == 0))
      break;
    const auto end = copy.find('\n', at);
    if (end == std::string::npos) break;
    if (end > at && copy[end - 1] == '\r') {
      copy.erase(end - 1, 1);
      at = end;
    } else {
      at = end + 1;
    }
  }
  return copy;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How many blocks a Markdown copy may hold for a book block's text to be looked for anywhere in
// it, not only where its blocks start.
constexpr std::size_t kShortCopy = 64;

// The Markdown copy's counterpart of `at_head_line`: a changed line at the start of `body`
// is the head's when it is no block of the book and more blocks of the copy stand before the
// next untouched one than the book blocks missing there write.
bool at_markdown_head_line(std::string_view body, const std::vector<std::string>& written) {
  auto without_line_ends = [](std::string_view text) {
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
  };
  auto first_line = [](std::string_view text) { return text.substr(0, text.find('\n')); };
  // The book blocks by their first line (those of one line without its end are tried everywhere),
  // so that each block of the copy is compared with the few it could be.
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_line;
  std::vector<std::size_t> anywhere;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i].empty()) continue;
    if (written[i].find('\n') == std::string::npos)
      anywhere.push_back(i);
    else
      by_line[first_line(written[i])].push_back(i);
  }
  std::vector<bool> there(written.size(), false);  // standing at the start of one of the copy's blocks
  std::vector<std::optional<std::size_t>> book_at;
  std::size_t blocks = 0;
  for (std::size_t at = 0; at < body.size(); at = next_block(body, at), ++blocks) {
    const auto rest = body.substr(at);
    std::optional<std::size_t> first;
    auto try_block = [&](std::size_t i) {
      if (rest.starts_with(without_line_ends(written[i]))) there[i] = true;
      if (rest.starts_with(written[i]) || without_line_ends(rest) == without_line_ends(written[i]))
        first = first ? std::min(*first, i) : i;
    };
    if (const auto found = by_line.find(first_line(rest)); found != by_line.end())
      for (const std::size_t i : found->second) try_block(i);
    for (const std::size_t i : anywhere) try_block(i);
    book_at.push_back(first);
  }
  if (!book_at.empty() && book_at.front()) return false;
  std::size_t stands = 0;
  std::size_t next = written.size();
  for (std::size_t b = 0; b < book_at.size(); ++b, ++stands) {
    if (b > 0 && book_at[b]) {
      next = *book_at[b];
      break;
    }
  }
  // A book block's text inside one the author joined to another is found in a short copy too.
  const bool short_copy = blocks <= kShortCopy;
  std::size_t missing = 0;
  for (std::size_t i = 0; i < next && missing < stands; ++i) {
    const auto text = without_line_ends(written[i]);
    if (importers::trimmed(text).empty() || there[i] ||
        (short_copy && body.find(text) != std::string_view::npos))
      continue;
    for (std::size_t at = 0; at < text.size(); at = next_block(text, at)) ++missing;
  }
  return stands > missing;
}

// The Markdown copy's title and subtitle lines as the author left them: a changed one is the
// chapter's new title or subtitle; a deleted one leaves it as it is, the blocks then starting
// where it stood.
struct MarkdownHead {
  std::size_t body = 0;  // where the copy's blocks start
  std::optional<std::string> title, subtitle;
};

Result<MarkdownHead> read_markdown_head(std::string_view copy, std::string_view head,
                                        std::string_view subtitle_line,
                                        const std::vector<model::ContentNode>& book,
                                        const std::string& language, importers::RtfSizes sizes) {
  std::vector<std::string> written;
  for (const auto& node : book) written.push_back(model::story_block_markdown_exact(node, language));
  MarkdownHead out;
  auto line_at = [&](std::size_t at) {
    const auto end = copy.find("\n\n", at);
    return copy.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  };
  // The copy's line read as the importer reads it, when it is one block of `kind`.
  auto read_line = [&](std::string_view line) -> Result<std::optional<model::ContentNode>> {
    auto read = parse_outside_revision(std::string(line), PortableFormat::markdown, sizes);
    if (!read) return std::move(read).take_error();
    auto nodes = revision_nodes(std::move(*read));
    if (nodes.size() != 1) return std::optional<model::ContentNode>{};
    return std::optional<model::ContentNode>{std::move(nodes.front())};
  };
  if (head.starts_with("# ")) {
    const auto title_line =
        head.substr(0, head.size() - 2 - (subtitle_line.empty() ? 0 : subtitle_line.size() + 2));
    const auto line = line_at(0);
    if (line == title_line) {
      out.body = next_block(copy, 0);
    } else if (line.starts_with("# ") && at_markdown_head_line(copy, written)) {
      auto read = read_line(line);
      if (!read) return std::move(read).take_error();
      const auto* heading = *read ? std::get_if<model::Heading>(&**read) : nullptr;
      if (heading != nullptr && heading->level == 1) {
        if ("# " + model::exact_markdown_text(heading->text) != title_line) out.title = heading->text;
        out.body = next_block(copy, 0);
      }
    }
  }
  if (!subtitle_line.empty() && out.body < copy.size()) {
    const auto line = line_at(out.body);
    // The book's subtitle still standing as a block of its own further on: a paragraph added
    // before it, not a new subtitle.
    const auto after = out.body + line.size();
    const bool moved =
        copy.find("\n\n" + std::string(subtitle_line) + "\n\n", after) != std::string_view::npos;
    if (line == subtitle_line) {
      out.body = next_block(copy, out.body);
    } else if (!moved && at_markdown_head_line(copy.substr(out.body), written)) {
      auto read = read_line(line);
      if (!read) return std::move(read).take_error();
      const auto* paragraph = *read ? std::get_if<model::Paragraph>(&**read) : nullptr;
      if (paragraph != nullptr) {
        out.subtitle = importers::trimmed(plain_text(*paragraph));
        out.body = next_block(copy, out.body);
      }
    }
  }
  return out;
}

}  // namespace

Result<PortableReview> review_portable_file(const fs::path& project, const std::string& key) {
  auto entry = open_portable_entry(project, key);
  if (!entry) return std::move(entry).take_error();
  auto bytes = read_outside_file(entry->file);
  if (!bytes) return std::move(bytes).take_error();
  if (!*bytes) return make_error("The chapter file is unavailable. Reconnect it or choose a new folder.");

  PortableReview review;
  review.digest = model::sha256_hex(**bytes);
  auto ids = j::read_text<std::vector<std::string>>(key);
  if (!ids || ids->size() != 2) return make_error("Invalid chapter identity.");
  const std::string& draft_id = (*ids)[0];
  const std::string& section_id = (*ids)[1];

  auto index = current_drafts_index(project);
  review.active = draft_id == index.active_draft_id;
  model::Book book;
  if (review.active) {
    auto loaded = p::load_project(project);
    if (!loaded) return make_error(loaded.error_text());
    book = std::move(loaded->book);
  } else {
    auto saved = read_saved_draft_book(project, draft_id);
    if (!saved) return std::move(saved).take_error();
    book = std::move(*saved);
  }
  const PortableChapter* chapter = nullptr;
  auto chapters = collect_portable_chapters(book);
  for (const auto& candidate : chapters) {
    if (candidate.id == section_id) {
      chapter = &candidate;
      break;
    }
  }
  if (chapter == nullptr) return make_error("This chapter has moved.");
  const auto& language = book.metadata.language;
  review.current =
      exporting::render_section_text(*chapter->section, language, exporting::SectionTextFormat::markdown);

  const auto sizes = copy_sizes(**bytes, chapter->title);
  const bool word_processor =
      entry->settings.format == PortableFormat::rtf && sizes.base == importers::RtfSizes::Base::body;
  auto revision = parse_outside_revision(**bytes, entry->settings.format, sizes);
  if (!revision) return std::move(revision).take_error();
  for (const auto& section : revision->sections) {
    review.outside +=
        exporting::render_section_text(section, language, exporting::SectionTextFormat::markdown);
    if (const auto* nodes = section_nodes(section))
      review.nodes.insert(review.nodes.end(), nodes->begin(), nodes->end());
  }

  // The headings the folder wrote come back as leading paragraphs: they are not content.
  const auto* stored = std::get_if<model::Chapter>(chapter->section);
  const bool subtitled = stored && stored->subtitle && !importers::trimmed(*stored->subtitle).empty();
  // A title or subtitle line is judged by its visible words: a word processor may leave the blank
  // after them without the line's bold or italic.
  auto all_marked = [](const model::Paragraph& paragraph, std::optional<bool> model::TextRun::*mark) {
    bool any = false;
    for (const auto& run : paragraph.runs) {
      if (importers::trimmed(run.text).empty()) continue;
      if (!(run.*mark).value_or(false)) return false;
      any = true;
    }
    return any;
  };
  const auto* book_nodes = section_nodes(*chapter->section);
  if (entry->settings.format == PortableFormat::rtf) {
    // The paragraphs the title and subtitle are written as (the space after the title too), as
    // long as they read as written, blanks at their ends aside (a word processor keeps the blank
    // before the first paragraph as its text). A line the author deleted leaves its title or
    // subtitle as it is: the paragraph there is then the book's, or one of its blocks edited.
    std::vector<Shown> shown;
    if (book_nodes != nullptr)
      for (const auto& node : *book_nodes)
        shown.push_back(shown_in_copy(node, PortableFormat::rtf, language, sizes));
    std::vector<Outside> outside;
    for (const auto& node : review.nodes) outside.push_back(outside_as_shown(node, language, word_processor));
    const auto untouched = untouched_blocks(shown, outside);
    std::size_t at = 0;
    bool first = true;
    bool titled = false;
    for (const auto& block : importers::read_rtf_blocks(
             section_head(*chapter->section, language, exporting::SectionTextFormat::rtf), sizes)) {
      if (block.page_break) continue;
      const bool title_line = std::exchange(first, false) && !importers::trimmed(chapter->title).empty();
      const auto* paragraph =
          at < review.nodes.size() ? std::get_if<model::Paragraph>(&review.nodes[at]) : nullptr;
      if (paragraph == nullptr) break;
      const auto text = importers::trimmed(plain_text(*paragraph));
      const auto written = importers::trimmed(block.text);
      if (written.empty()) {  // the space after the title, there only with it
        if (titled && text.empty()) ++at;
        continue;
      }
      if (text == written) {
        titled = titled || title_line;
        ++at;
        continue;
      }
      // The title's paragraph, in bold as the copy writes it, or the subtitle's, in italics,
      // with other words: the new title or subtitle.
      const bool changed = !text.empty() && at_head_line(shown, untouched, at);
      if (title_line && changed && written == importers::trimmed(chapter->title) &&
          all_marked(*paragraph, &model::TextRun::bold)) {
        review.title = text;
        titled = true;
        ++at;
      } else if (!title_line && changed && subtitled && written == importers::trimmed(*stored->subtitle) &&
                 all_marked(*paragraph, &model::TextRun::italic)) {
        review.subtitle = text;
        ++at;
      }
    }
    review.nodes.erase(review.nodes.begin(), review.nodes.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // Unchanged blocks keep the book's own block (its id and every field), pairing in order.
  // Unchanged is as the copy shows it: a block the author did not touch keeps the marks and
  // links its copy cannot show.
  const auto format = entry->settings.format;
  // A part or volume holds no blocks, but its title line is read as a chapter's is.
  static const std::vector<model::ContentNode> kNoBlocks;
  const auto* nodes = book_nodes != nullptr ? book_nodes : &kNoBlocks;
  {
    std::vector<bool> used(nodes->size(), false);
    std::vector<BlockReadingLeft> reading_left(nodes->size());
    std::vector<std::optional<std::size_t>> book_of(review.nodes.size());
    if (format == PortableFormat::markdown) {
      // A byte-order mark and blank lines an editor put before the title are no part of the copy.
      std::string copy = with_read_line_ends(**bytes);
      std::size_t start = copy.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
      for (auto end = copy.find('\n', start);
           end != std::string::npos && copy.find_first_not_of(" \t", start) == end;
           end = copy.find('\n', start))
        start = end + 1;
      copy = with_head_line_ends(copy.substr(start), subtitled);
      auto head = read_markdown_head(copy, section_head(*chapter->section, language),
                                     subtitled ? model::exact_markdown_text(*stored->subtitle) : "", *nodes,
                                     language, sizes);
      if (!head) return std::move(head).take_error();
      review.title = std::move(head->title);
      review.subtitle = std::move(head->subtitle);
      auto written = read_by_written_text(std::string_view(copy).substr(head->body), *nodes, language, sizes);
      if (!written) return std::move(written).take_error();
      review.nodes = std::move(written->nodes);
      book_of = std::move(written->book_of);
      for (const auto& i : book_of)
        if (i) used[*i] = true;
    }
    std::vector<Shown> shown;
    for (const auto& node : *nodes) shown.push_back(shown_in_copy(node, format, language, sizes));
    std::vector<Outside> outside;
    for (const auto& node : review.nodes) outside.push_back(outside_as_shown(node, language, word_processor));
    std::vector<model::ContentNode> kept;
    std::vector<std::optional<std::size_t>> kept_from;  // the book block each kept one is
    std::vector<std::size_t> fresh;                     // the blocks of the copy's own
    UnusedBlocks unused(shown, used);
    // A line of the RTF copy written as a book paragraph that opens with a list's mark, standing
    // between two lines of the copy's own with that kind of mark while a list of that kind is
    // unread, and the paragraph's own line still standing further on: an item the author added
    // with those words, not the paragraph, which would cut the list in two and leave the
    // paragraph, at its own place, an item.
    std::optional<std::set<std::string>> book_paragraph_runs;
    auto among_list_lines = [&](std::size_t at, std::size_t i) {
      const int kind = list_mark_kind((*nodes)[i]);
      if (kind == 0 || at == 0 || at + 1 >= review.nodes.size() || kept_from.empty() || kept_from.back() ||
          book_of[at + 1] || list_mark_kind(kept.back()) != kind ||
          list_mark_kind(review.nodes[at + 1]) != kind)
        return false;
      if (!book_paragraph_runs) {
        book_paragraph_runs.emplace();
        for (std::size_t b = 0; b < nodes->size(); ++b)
          if (std::holds_alternative<model::Paragraph>((*nodes)[b]) && !shown[b].paragraphs.empty())
            book_paragraph_runs->insert(j::write_compact(shown[b].paragraphs.front()));
      }
      if (!outside[at + 1].runs || book_paragraph_runs->count(j::write_compact(*outside[at + 1].runs)) > 0)
        return false;
      bool stands_further = false;
      for (std::size_t k = at + 2; k < outside.size() && !stands_further; ++k)
        stands_further = !book_of[k] && shown_length(shown[i], outside, k) > 0;
      if (!stands_further) return false;
      for (std::size_t b = 0; b < nodes->size(); ++b) {
        const auto* list = std::get_if<model::ListBlock>(&(*nodes)[b]);
        if (list != nullptr && !used[b] &&
            (list->list_type == "numbered" || list->list_type == "ordered") == (kind == 2))
          return true;
      }
      return false;
    };
    for (std::size_t at = 0; at < review.nodes.size();) {
      if (book_of[at]) {
        kept_from.push_back(book_of[at]);
        kept.push_back(std::move(review.nodes[at++]));
        continue;
      }
      std::size_t length = 0;
      auto found = unused.longest_at(shown, outside, at, [&] {
        std::size_t k = kept_from.size();
        while (k > 0 && !kept_from[k - 1]) --k;
        return (k == 0 ? 0 : *kept_from[k - 1] + 1) + (kept_from.size() - k);
      });
      if (found && format == PortableFormat::rtf && among_list_lines(at, found->first)) found.reset();
      if (found) {
        length = found->second;
        used[found->first] = true;
        unused.take(found->first);
        kept_from.push_back(found->first);
        kept.push_back((*nodes)[found->first]);
      }
      if (length == 0) {
        fresh.push_back(kept.size());
        kept_from.push_back(std::nullopt);
        kept.push_back(std::move(review.nodes[at]));
        length = 1;
      }
      at += length;
    }
    // Paragraphs of the RTF copy where exactly one book block lay, between the blocks around it,
    // are that block edited when the change lies in one of its texts; where several lay, they are
    // paired in order with the book blocks each still reads as.
    if (format == PortableFormat::rtf) {
      // A block's paragraphs in the copy, as text a line each. The readings of an edited block
      // write the same trial blocks many times over (a chat of fifteen messages some thirty
      // thousand times, of about a thousand blocks), each a whole RTF written and read back: each
      // is written once, the texts kept while a few thousand and a few tens of megabytes (a chat of
      // long messages is a long key and a long text).
      constexpr std::size_t kShownTextsKept = 4096, kShownBytesKept = std::size_t{32} << 20;
      std::unordered_map<std::string, std::string> shown_texts;
      std::size_t shown_bytes = 0;
      auto shown_text = [&](const model::ContentNode& node) {
        auto key = j::write_compact(j::to_value(node));
        if (const auto found = shown_texts.find(key); found != shown_texts.end()) return found->second;
        std::string text;
        bool first = true;
        for (const auto& block : rtf_in_copy(node, sizes)) {
          if (!std::exchange(first, false)) text += '\n';
          for (const auto& run : block.runs) text += run.text;
        }
        if (shown_texts.size() >= kShownTextsKept || shown_bytes + key.size() + text.size() > kShownBytesKept) {
          shown_texts.clear();
          shown_bytes = 0;
        }
        shown_bytes += key.size() + text.size();
        shown_texts.emplace(std::move(key), text);
        return text;
      };
      // Each of the copy's paragraphs' form, by its runs: its first line set in (a paragraph, an
      // item), or the whole set in on the left (a verse's line), or neither (a message, a letter's
      // line). None when runs alike stand in two forms. Read once, when first asked.
      std::optional<std::map<std::string, std::uint8_t>> copy_forms;
      auto form_of = [&](const std::vector<model::TextRun>& runs) -> std::optional<std::uint8_t> {
        if (!copy_forms) {
          copy_forms.emplace();
          for (const auto& block : importers::read_rtf_blocks(**bytes, sizes))
            (*copy_forms)[j::write_compact(j::to_value(block.runs))] |= 1u << line_form(block);
        }
        const auto found = copy_forms->find(j::write_compact(j::to_value(runs)));
        if (found == copy_forms->end() || !std::has_single_bit(found->second)) return std::nullopt;
        return static_cast<std::uint8_t>(std::countr_zero(found->second));
      };
      // A paragraph of the copy's own that opens with a list's mark and stands for an unread book
      // paragraph with that mark: the author typed the mark, and it is never read into a list. It
      // stands for one lying between the book blocks around it (a list moved past it aside), or,
      // its bullet typed, moved past a block, that it keeps most of, unless it reads as an item of
      // `list`, the list being tried (any unread one when none is), as a list's own item may read
      // like a marked paragraph the author changed.
      auto mark_of = [](const model::Paragraph& paragraph) -> std::optional<std::string> {
        if (item_mark(paragraph, std::nullopt)) return std::string("\xE2\x80\xA2");
        if (paragraph.runs.empty()) return std::nullopt;
        const auto& text = paragraph.runs.front().text;
        const auto digits = text.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string::npos || digits > 9 || text[digits] != '.')
          return std::nullopt;
        if (!item_mark(paragraph, std::stoul(text.substr(0, digits)))) return std::nullopt;
        return text.substr(0, digits + 1);
      };
      auto unmarked = [](const model::Paragraph& paragraph, const std::string& mark) {
        const auto text = plain_text(paragraph);
        const auto words = text.find_first_not_of(" \t", mark.size());
        return words == std::string::npos ? std::string() : text.substr(words);
      };
      std::optional<std::vector<std::pair<std::string, std::size_t>>> book_marked;
      const std::string kBullet = "\xE2\x80\xA2";
      // Whether the copy writes a paragraph with a bullet as a list's item ("\\bullet") or as a
      // bullet typed in it: none when another writer saved it and does not show both forms in the
      // copy (it may write both alike, with "\\bullet" or without), or runs alike stand in both
      // forms. Read once, when first asked.
      std::optional<std::map<std::string, std::uint8_t>> copy_bullets;
      auto written_as_item = [&](const model::Paragraph& paragraph) -> std::optional<bool> {
        if (!copy_bullets) {
          copy_bullets.emplace();
          bool as_word = false, as_text = false;
          for (const auto& block : importers::read_rtf_blocks(**bytes, sizes)) {
            (*copy_bullets)[j::write_compact(j::to_value(block.runs))] |= block.bullet_word ? 1 : 2;
            as_word = as_word || block.bullet_word;
            as_text = as_text || (!block.bullet_word && !block.runs.empty() &&
                                  block.runs.front().text.starts_with(kBullet));
          }
          const std::string_view copy = **bytes;
          if (!copy.starts_with(exporting::kRtfDocumentHeader) && !(as_word && as_text))
            copy_bullets->clear();
        }
        const auto found = copy_bullets->find(j::write_compact(j::to_value(paragraph.runs)));
        if (found == copy_bullets->end() || found->second == 3) return std::nullopt;
        return found->second == 1;
      };
      auto authors_mark = [&](std::size_t k, const model::ListBlock* list) {
        const auto* paragraph = std::get_if<model::Paragraph>(&kept[k]);
        const auto mark = paragraph && !kept_from[k] ? mark_of(*paragraph) : std::nullopt;
        if (!mark) return false;
        // The line's own form, where the copy gives it: a line written as a list's item is one, a
        // bullet written as typed text is the author's; a number the next or last line's number
        // follows in turn, that line a list's item, is the writer's numbering.
        bool typed = false, in_turn = false, continues = false;
        if (const auto as_item = *mark == kBullet ? written_as_item(*paragraph) : std::nullopt) {
          if (*as_item) return false;
          typed = true;
        }
        if (*mark != kBullet) {
          const auto number = std::stoul(*mark);
          auto numbered_item = [&](std::size_t c, std::size_t of) {
            const auto* line = kept_from[c] ? nullptr : std::get_if<model::Paragraph>(&kept[c]);
            if (line == nullptr || !item_mark(*line, of)) return false;
            const auto words = unmarked(*line, std::to_string(of) + ".");
            auto holds = [&](const model::ListBlock& tried) {
              return std::any_of(tried.items.begin(), tried.items.end(), [&](const auto& item) {
                std::string item_text;
                for (const auto& run : item.runs) item_text += run.text;
                return item_text == words;
              });
            };
            if (list != nullptr) return holds(*list);
            for (std::size_t i = 0; i < nodes->size(); ++i)
              if (const auto* other = std::get_if<model::ListBlock>(&(*nodes)[i]);
                  other && !used[i] && holds(*other))
                return true;
            return false;
          };
          if (k + 1 < kept.size() && numbered_item(k + 1, number + 1)) return false;
          const auto* before = k > 0 ? std::get_if<model::ListBlock>(&kept[k - 1]) : nullptr;
          in_turn = k > 0 && number > 1 && numbered_item(k - 1, number - 1);
          const auto* next = k + 1 < kept.size() && !kept_from[k + 1]
                                 ? std::get_if<model::Paragraph>(&kept[k + 1])
                                 : nullptr;
          continues = (next == nullptr || !item_mark(*next, number + 1)) &&
                      (in_turn || (before != nullptr && number > 1 && before->items.size() == number - 1 &&
                                   (before->list_type == "numbered" || before->list_type == "ordered")));
        }
        if (!book_marked) {
          book_marked.emplace();
          for (std::size_t b = 0; b < nodes->size(); ++b)
            if (const auto* book = std::get_if<model::Paragraph>(&(*nodes)[b]))
              if (auto of = mark_of(*book)) book_marked->emplace_back(std::move(*of), b);
        }
        // Whether the copy's block at `c` is a list of the paragraph's kind or a line of one (one of
        // the copy's own marked as such a list's item).
        auto beside_list = [&](std::size_t c) {
          if (c >= kept.size()) return false;
          if (const auto* list = std::get_if<model::ListBlock>(&kept[c]))
            return (list->list_type == "numbered" || list->list_type == "ordered") == (*mark != kBullet);
          const auto* line = std::get_if<model::Paragraph>(&kept[c]);
          const auto other = line != nullptr && !kept_from[c] ? mark_of(*line) : std::nullopt;
          return other && (*other == kBullet) == (*mark == kBullet);
        };
        // Whether the copy's line at `c` is the book's unread paragraph `b` with the same mark: a
        // marked paragraph moved beside its neighbour in the book, both moved together, is no
        // list's line beside the other.
        auto moved_with = [&](std::size_t c, std::size_t b) {
          if (c >= kept.size() || kept_from[c] || b >= nodes->size() || used[b]) return false;
          const auto* line = std::get_if<model::Paragraph>(&kept[c]);
          const auto* book = std::get_if<model::Paragraph>(&(*nodes)[b]);
          if (line == nullptr || book == nullptr) return false;
          const auto line_mark = mark_of(*line), book_mark = mark_of(*book);
          return line_mark == mark && book_mark == mark &&
                 keeps_most_of(plain_text(*book), plain_text(*line));
        };
        auto unread_bulleted_list = [&] {
          for (std::size_t i = 0; i < nodes->size(); ++i)
            if (const auto* other = std::get_if<model::ListBlock>(&(*nodes)[i]);
                other && !used[i] && other->list_type != "numbered" && other->list_type != "ordered")
              return true;
          return false;
        };
        auto paired_beside = [&](std::size_t at, bool after) -> std::optional<std::size_t> {
          for (std::size_t c = at; after ? c + 1 < kept.size() : c > 0;) {
            c = after ? c + 1 : c - 1;
            if (kept_from[c] && !std::holds_alternative<model::ListBlock>(kept[c])) return kept_from[c];
          }
          return std::nullopt;
        };
        std::optional<std::pair<std::size_t, std::size_t>> lies;  // the book's blocks it lies among
        const auto text = plain_text(*paragraph), words = unmarked(*paragraph, *mark);
        for (const auto& [book_mark, b] : *book_marked) {
          const auto& book = std::get<model::Paragraph>((*nodes)[b]);
          if (used[b] || book_mark != *mark || !keeps_most_of(plain_text(book), text)) continue;
          if (!lies) {
            const auto before = paired_beside(k, false), after = paired_beside(k, true);
            const std::size_t lay = before ? *before + 1 : 0, last = after ? *after : nodes->size();
            lies.emplace(std::min(lay, last), std::max(lay, last));
          }
          // Found away from its place (moved past a block), it is the author's only when the copy
          // writes its bullet as typed text. A number is written alike for a list's item and a
          // typed one, and a list's item the author rewrote reads as no item of the book's (a
          // one-item list's has no number after it); nor is a bullet the copy does not tell from a
          // list's own (saved again), as a new item typed last in a list reads the same as a
          // paragraph moved after it.
          //
          // A number following the last line's in turn, that line a list's item, is the writer's
          // numbering, unless a paragraph with that very number, moved there, stands for it: a
          // paragraph moved after a list reads as the list's next item otherwise. A bullet the copy
          // does not tell is the author's when no line of a list stands beside it (but the book's
          // marked paragraphs beside it moved with it) and no bulleted list of the book's is unread
          // (its one item rewritten so): it can be no list's item.
          const bool away = b < lies->first || b >= lies->second;
          if (in_turn && !away) continue;
          if (away && !typed && !continues &&
              (*mark != kBullet || (k > 0 && beside_list(k - 1) && !(b > 0 && moved_with(k - 1, b - 1))) ||
               (beside_list(k + 1) && !moved_with(k + 1, b + 1)) || unread_bulleted_list()))
            continue;
          // An item at least as like it reads as the list's own, when the paragraph stands among
          // the list's lines in the copy (else the tie goes to the author's paragraph).
          const auto book_kept = kept_length(unmarked(book, *mark), words);
          auto reads_as_item = [&](const model::ListBlock& tried, bool among) {
            return std::any_of(tried.items.begin(), tried.items.end(), [&](const auto& item) {
              std::string item_text;
              for (const auto& run : item.runs) item_text += run.text;
              const auto item_kept = kept_length(item_text, words);
              return item_text == words || item_kept > book_kept || (among && item_kept == book_kept);
            });
          };
          auto line_of_list = [&](std::size_t c) {
            if (std::holds_alternative<model::ListBlock>(kept[c])) return true;
            const auto* line = std::get_if<model::Paragraph>(&kept[c]);
            const auto other = line != nullptr && !kept_from[c] ? mark_of(*line) : std::nullopt;
            return other && (*other == kBullet) == (*mark == kBullet);
          };
          const bool among = k > 0 && k + 1 < kept.size() && line_of_list(k - 1) && line_of_list(k + 1);
          // A line after a list already read is tried against that list's items as the book has
          // them too: a list read short of its last item leaves that item a line of its own,
          // numbered on after the others, and it is still the list's.
          const auto* read_before = k > 0 && kept_from[k - 1]
                                        ? std::get_if<model::ListBlock>(&(*nodes)[*kept_from[k - 1]])
                                        : nullptr;
          bool item = (list != nullptr && reads_as_item(*list, among)) ||
                      (read_before != nullptr && reads_as_item(*read_before, among));
          for (std::size_t i = 0; list == nullptr && !item && i < nodes->size(); ++i)
            if (const auto* other = std::get_if<model::ListBlock>(&(*nodes)[i]); other && !used[i])
              item = reads_as_item(*other, false);
          if (!item || typed) return true;
        }
        return false;
      };
      auto edited_from = [&](std::size_t i, std::size_t begin, std::size_t end,
                             bool among_others = false) -> std::optional<model::ContentNode> {
        if (reading_left[i].spent()) return std::nullopt;  // its readings spent: the copy reads as text
        if (const auto* list = std::get_if<model::ListBlock>(&(*nodes)[i]))
          for (std::size_t k = begin; k < end; ++k)
            if (authors_mark(k, list)) return std::nullopt;
        std::vector<j::Value> copy_runs;
        std::vector<std::uint8_t> copy_forms_of;
        bool forms_known = true;
        std::string copy_text;
        for (std::size_t k = begin; k < end; ++k) {
          const auto* paragraph = std::get_if<model::Paragraph>(&kept[k]);
          if (paragraph == nullptr) return std::nullopt;
          copy_runs.push_back(j::to_value(paragraph->runs));
          const auto form = form_of(paragraph->runs);
          forms_known = forms_known && form;
          copy_forms_of.push_back(form.value_or(0));
          copy_text += (k == begin ? "" : "\n") + plain_text(*paragraph);
        }
        std::string written;
        for (std::size_t k = 0; k < shown[i].paragraphs.size(); ++k) {
          model::Paragraph shown_paragraph;
          shown_paragraph.runs = j::read_value<std::vector<model::TextRun>>(shown[i].paragraphs[k]).value();
          written += (k == 0 ? "" : "\n") + plain_text(shown_paragraph);
        }
        if (among_others && !keeps_most_of(written, copy_text)) return std::nullopt;
        // Where the copy tells each line's form, a block is read as it only when its lines have
        // that form too; an element may then be added at either end, a paragraph beside the block
        // being written otherwise.
        auto same_forms = [&](const model::ContentNode& node) {
          if (!forms_known) return true;
          std::vector<std::uint8_t> forms;
          for (const auto& block : rtf_in_copy(node, sizes)) forms.push_back(line_form(block));
          return forms == copy_forms_of;
        };
        return edited_book_block(
            (*nodes)[i], written, copy_text,
            [&](const model::ContentNode& node) {
              return shown_in_copy(node, format, language, sizes).paragraphs == copy_runs && same_forms(node);
            },
            shown_text, forms_known || std::holds_alternative<model::TableBlock>((*nodes)[i]), false,
            &reading_left[i]);
      };
      auto pairs = [&](std::size_t i) {
        return !used[i] && !std::holds_alternative<model::Paragraph>((*nodes)[i]) &&
               !shown[i].paragraphs.empty();
      };
      // How many of the copy's paragraphs from `at` are the block's own: standing as one of its,
      // or keeping most of the block's one at its place.
      auto own_paragraphs = [&](std::size_t i, std::size_t at, std::size_t count) {
        std::size_t own = 0;
        const auto& book_paragraphs = shown[i].paragraphs;
        // Each of the book's paragraphs counted once: new messages repeat a sender and a time.
        std::vector<bool> counted(book_paragraphs.size(), false);
        for (std::size_t k = at; k < at + count; ++k) {
          const auto* paragraph = std::get_if<model::Paragraph>(&kept[k]);
          if (paragraph == nullptr) continue;
          const auto runs = j::to_value(paragraph->runs);
          std::size_t b = 0;
          while (b < book_paragraphs.size() && (counted[b] || book_paragraphs[b] != runs)) ++b;
          if (b < book_paragraphs.size()) {
            counted[b] = true;
            ++own;
          } else if (k - at < book_paragraphs.size()) {
            model::Paragraph book_paragraph;
            book_paragraph.runs = j::read_value<std::vector<model::TextRun>>(book_paragraphs[k - at]).value();
            own += keeps_most_of(plain_text(book_paragraph), plain_text(*paragraph)) ? 1 : 0;
          }
        }
        return own;
      };
      for (std::size_t end = kept.size(); end > 0;) {
        if (kept_from[end - 1]) {
          --end;
          continue;
        }
        std::size_t start = end;
        while (start > 0 && !kept_from[start - 1]) --start;
        const std::size_t lay = start == 0 ? 0 : *kept_from[start - 1] + 1;
        const std::size_t after = end < kept.size() ? *kept_from[end] : nodes->size();
        std::vector<model::ContentNode> now;
        std::vector<std::optional<std::size_t>> now_from;
        if (after == lay + 1 && pairs(lay)) {
          if (auto edited = edited_from(lay, start, end)) {
            now.push_back(std::move(*edited));
            now_from.push_back(lay);
          }
        }
        if (now.empty() && after > lay) {
          auto placed = pair_reading_on<std::string>(
              end - start, lay, after,
              [&](std::size_t i) -> std::size_t { return pairs(i) ? shown[i].paragraphs.size() : 0; },
              [&](std::size_t i, std::size_t at, std::size_t count, bool in_place) {
                return edited_from(i, start + at, start + at + count, !in_place);
              },
              [&](std::size_t i, std::size_t at, std::size_t count) {
                return own_paragraphs(i, start + at, count);
              },
              [&](std::size_t i) {
                std::vector<std::string> book_units;
                for (const auto& runs : shown[i].paragraphs) book_units.push_back(j::write_compact(runs));
                return book_units;
              },
              [&](std::size_t u) {
                const auto* paragraph = std::get_if<model::Paragraph>(&kept[start + u]);
                return paragraph ? j::write_compact(j::to_value(paragraph->runs)) : std::string();
              });
          std::size_t from = 0;
          auto keep_up_to = [&](std::size_t to) {
            for (; from < to; ++from) {
              now.push_back(std::move(kept[start + from]));
              now_from.push_back(std::nullopt);
            }
          };
          for (auto& paired : placed) {
            keep_up_to(paired.at);
            now.push_back(std::move(paired.node));
            now_from.push_back(paired.block);
            from = paired.at + paired.count;
          }
          if (!placed.empty()) keep_up_to(end - start);
        }
        if (!now.empty()) {
          for (const auto& i : now_from)
            if (i) used[*i] = true;
          const auto at = static_cast<std::ptrdiff_t>(start);
          const auto count = static_cast<std::ptrdiff_t>(end - start);
          kept.erase(kept.begin() + at, kept.begin() + at + count);
          kept.insert(kept.begin() + at, std::make_move_iterator(now.begin()),
                      std::make_move_iterator(now.end()));
          kept_from.erase(kept_from.begin() + at, kept_from.begin() + at + count);
          kept_from.insert(kept_from.begin() + at, now_from.begin(), now_from.end());
        }
        end = start;
      }
      // Then a block edited and moved: a stretch of paragraphs still unread, of any length, is
      // paired with a block of the book found nowhere else that it reads as, most of its text
      // kept. A block is read only where the copy's lines have the form its own lines have (a
      // letter's are not set in, as the paragraphs of a rewritten stretch are), and no more
      // readings are tried in all than `kMovedTrials`.
      std::size_t trials = 0;
      std::vector<std::optional<std::optional<std::uint8_t>>> block_forms(nodes->size());
      auto block_form = [&](std::size_t i) {  // none when its lines have several forms
        if (!block_forms[i]) {
          std::optional<std::uint8_t> form;
          bool mixed = false;
          for (const auto& block : rtf_in_copy((*nodes)[i], sizes)) {
            mixed = mixed || (form && *form != line_form(block));
            form = line_form(block);
          }
          block_forms[i] = mixed ? std::nullopt : form;
        }
        return *block_forms[i];
      };
      std::vector<std::size_t> candidates;
      for (std::size_t i = 0; i < nodes->size(); ++i)
        if (pairs(i)) candidates.push_back(i);
      for (std::size_t end = kept.size(); end > 0 && trials < kMovedTrials;) {
        if (kept_from[end - 1]) {
          --end;
          continue;
        }
        std::size_t start = end;
        while (start > 0 && !kept_from[start - 1]) --start;
        const std::size_t stretch_end = end;
        end = start;
        std::erase_if(candidates, [&](std::size_t i) { return !pairs(i); });
        if (candidates.empty()) break;
        // Each paragraph's form (kUnknown when runs alike stand in two forms, kNoParagraph for
        // another block), counted from the stretch's start, and where the next of each form or of
        // an unknown one stands.
        constexpr std::uint8_t kForms = 4, kUnknown = kForms, kNoParagraph = kForms + 1;
        const std::size_t length = stretch_end - start;
        std::vector<std::array<std::uint32_t, kForms + 2>> counted(length + 1);
        std::vector<std::array<std::uint32_t, kForms>> next_of(length + 1);
        for (std::size_t k = 0; k < length; ++k) {
          const auto* paragraph = std::get_if<model::Paragraph>(&kept[start + k]);
          const auto form = paragraph == nullptr ? std::optional<std::uint8_t>(kNoParagraph)
                                                 : form_of(paragraph->runs).value_or(kUnknown);
          counted[k + 1] = counted[k];
          ++counted[k + 1][*form];
        }
        next_of[length].fill(static_cast<std::uint32_t>(length));
        for (std::size_t k = length; k-- > 0;) {
          next_of[k] = next_of[k + 1];
          const auto in = [&](std::uint8_t form) { return counted[k + 1][form] > counted[k][form]; };
          for (std::uint8_t f = 0; f < kForms; ++f)
            if (in(f) || in(kUnknown)) next_of[k][f] = static_cast<std::uint32_t>(k);
        }
        auto many = [&](std::uint8_t form, std::size_t from, std::size_t to) {
          return counted[to - start][form] - counted[from - start][form];
        };
        // Where each of the stretch's paragraphs stands, by its runs: a block that lost or gained
        // more elements than a reading by count tries is found by its own paragraphs in order. Read
        // once, when first asked.
        // A numbered list's items are found without their numbers: the writer numbers a list cut at
        // its front from 1 again.
        std::array<std::optional<std::unordered_map<std::string, std::vector<std::size_t>>>, 2> standing;
        auto standing_of = [&](const j::Value& runs, bool numbered) -> const std::vector<std::size_t>* {
          auto key = [&](std::vector<model::TextRun> of) {
            if (numbered && !of.empty()) {
              auto& text = of.front().text;
              const auto digits = text.find_first_not_of("0123456789");
              if (digits > 0 && digits != std::string::npos && text[digits] == '.')
                text.erase(0, std::min(text.size(), text.find_first_not_of(" \t", digits + 1)));
            }
            return j::write_compact(j::to_value(of));
          };
          auto& map = standing[numbered ? 1 : 0];
          if (!map) {
            map.emplace();
            for (std::size_t k = start; k < stretch_end; ++k)
              if (const auto* paragraph = std::get_if<model::Paragraph>(&kept[k]))
                (*map)[key(paragraph->runs)].push_back(k);
          }
          const auto read = j::read_value<std::vector<model::TextRun>>(runs);
          if (!read) return nullptr;
          const auto found = map->find(key(*read));
          return found == map->end() ? nullptr : &found->second;
        };
        for (const std::size_t i : candidates) {
          if (trials >= kMovedTrials) break;
          const auto form = block_form(i);
          const auto* list = std::get_if<model::ListBlock>(&(*nodes)[i]);
          const bool numbered =
              list != nullptr && (list->list_type == "numbered" || list->list_type == "ordered");
          auto next_at = [&](std::size_t at) {
            if (!form || at >= stretch_end) return at;
            return start + next_of[at - start][*form];
          };
          // Of its readings (a row or message added or taken away besides), the one holding most
          // of its own paragraphs unchanged.
          const std::size_t count = shown[i].paragraphs.size();
          std::optional<model::ContentNode> best;
          std::size_t best_at = 0, best_count = 0, best_own = 0;
          for (std::size_t at = next_at(start); at < stretch_end && trials < kMovedTrials;
               at = next_at(at + 1))
            for (const std::ptrdiff_t change : {0, 1, -1, 2, -2}) {
              if (change < 0 && count <= static_cast<std::size_t>(-change)) continue;
              const std::size_t shows = count + static_cast<std::size_t>(change);
              if (at + shows > stretch_end || many(kNoParagraph, at, at + shows) > 0) continue;
              // Lines all of known forms read as the block only when each has its form.
              if (form && many(kUnknown, at, at + shows) == 0 && many(*form, at, at + shows) != shows)
                continue;
              if (++trials > kMovedTrials) break;
              auto node = edited_from(i, at, at + shows, true);
              if (!node) continue;
              const std::size_t own = own_paragraphs(i, at, shows);
              if (!best || own > best_own) {
                best = std::move(node);
                best_at = at;
                best_count = shows;
                best_own = own;
              }
            }
          // Its paragraphs found in order among the stretch's, each the first after the one before:
          // it stands from the first found to the last, with up to as many paragraphs before and
          // after as it has unfound there (edited, or taken away), the fewest that read.
          if (!best && count > 2) {
            std::optional<std::size_t> first;
            std::size_t last = start, lead = 0, trail = 0;
            for (std::size_t p = 0; p < count; ++p) {
              if (const auto* at = standing_of(shown[i].paragraphs[p], numbered)) {
                const auto next = std::lower_bound(at->begin(), at->end(), first ? last + 1 : start);
                if (next != at->end()) {
                  if (!first) first = *next;
                  last = *next;
                  trail = 0;
                  continue;
                }
              }
              ++(first ? trail : lead);
            }
            for (std::size_t more = 0; first && !best && more <= lead + trail; ++more)
              for (std::size_t before = std::min(more, lead); !best && before + trail >= more; --before) {
                const std::size_t from = *first - std::min(before, *first - start);
                const std::size_t to = std::min(stretch_end, last + 1 + (more - before));
                if (many(kNoParagraph, from, to) == 0 && trials++ < kMovedTrials)
                  if (auto node = edited_from(i, from, to, true)) {
                    best = std::move(node);
                    best_at = from;
                    best_count = to - from;
                  }
                if (before == 0) break;
              }
            // None found, every item edited: the list stands where a run of paragraphs carries its
            // kind's marks as its writer sets them.
            for (std::size_t k = start; !first && list != nullptr && !best && k < stretch_end;) {
              std::size_t e = k;
              for (; e < stretch_end && !authors_mark(e, list); ++e) {
                const auto* paragraph = std::get_if<model::Paragraph>(&kept[e]);
                if (paragraph == nullptr ||
                    !item_mark(*paragraph, numbered ? std::optional(e - k + 1) : std::nullopt))
                  break;
              }
              if (e - k >= 2 && trials++ < kMovedTrials)
                if (auto node = edited_from(i, k, e, true)) {
                  best = std::move(node);
                  best_at = k;
                  best_count = e - k;
                }
              k = std::max(e, k + 1);
            }
          }
          if (!best) continue;
          used[i] = true;
          const auto from = static_cast<std::ptrdiff_t>(best_at);
          const auto to = from + static_cast<std::ptrdiff_t>(best_count);
          kept.erase(kept.begin() + from + 1, kept.begin() + to);
          kept[best_at] = std::move(*best);
          kept_from.erase(kept_from.begin() + from + 1, kept_from.begin() + to);
          kept_from[best_at] = i;
          end = stretch_end - (best_count - 1);  // the paragraphs after it and before it may hold another
          break;
        }
      }
      // A row added at a table's end stands in the copy as a paragraph after it; one written as
      // the table writes its rows is that row (another block's last line could be a paragraph). A
      // message, item or line added after the last or before the first of another block is taken
      // only when the copy writes it in that block's form, not as a paragraph.
      auto grown = [&](std::size_t k, std::size_t beside, bool after,
                       std::size_t count = 1) -> std::optional<model::ContentNode> {
        std::vector<const model::Paragraph*> paragraphs;
        for (std::size_t b = beside; b < beside + count; ++b) {
          const auto* paragraph =
              b < kept.size() && !kept_from[b] ? std::get_if<model::Paragraph>(&kept[b]) : nullptr;
          if (const auto* list = std::get_if<model::ListBlock>(&kept[k]);
              paragraph == nullptr || (list != nullptr && authors_mark(b, list)))
            return std::nullopt;
          paragraphs.push_back(paragraph);
        }
        const bool table = std::holds_alternative<model::TableBlock>(kept[k]);
        std::vector<std::uint8_t> copy_forms_of, new_forms;
        if (!table) {
          for (const auto* paragraph : paragraphs) {
            const auto form = form_of(paragraph->runs);
            if (!form) return std::nullopt;
            new_forms.push_back(*form);
          }
          for (const auto& block : rtf_in_copy(kept[k], sizes)) copy_forms_of.push_back(line_form(block));
          copy_forms_of.insert(after ? copy_forms_of.end() : copy_forms_of.begin(), new_forms.begin(),
                               new_forms.end());
        }
        auto copy_runs = shown_in_copy(kept[k], format, language, sizes).paragraphs;
        if (copy_runs.empty()) return std::nullopt;
        std::vector<j::Value> new_runs;
        std::string added;
        for (const auto* paragraph : paragraphs) {
          new_runs.push_back(j::to_value(paragraph->runs));
          added += (added.empty() ? "" : "\n") + plain_text(*paragraph);
        }
        copy_runs.insert(after ? copy_runs.end() : copy_runs.begin(), new_runs.begin(), new_runs.end());
        const auto written = shown_text(kept[k]);
        auto writes = [&](const model::ContentNode& node) {
          if (shown_in_copy(node, format, language, sizes).paragraphs != copy_runs) return false;
          if (table) return true;
          std::vector<std::uint8_t> forms;
          for (const auto& block : rtf_in_copy(node, sizes)) forms.push_back(line_form(block));
          return forms == copy_forms_of;
        };
        auto node = edited_book_block(
            kept[k], written, after ? written + "\n" + added : added + "\n" + written, writes, shown_text,
            true, false, kept_from[k] ? &reading_left[*kept_from[k]] : nullptr);
        // The block kept may have lost the book's element the new one is like (a message taken
        // away, another added at the end): its fields come from the book's block.
        if (node && kept_from[k])
          return with_book_fields((*nodes)[*kept_from[k]], std::move(*node), shown_text, writes);
        return node;
      };
      // Gives the message and how many paragraphs it took.
      auto grown_message = [&](std::size_t k,
                               bool after) -> std::optional<std::pair<model::ContentNode, std::size_t>> {
        if (!std::holds_alternative<model::TextConversation>(kept[k])) return std::nullopt;
        for (const std::size_t count : {kTimedMessageLines, kUntimedMessageLines}) {
          if (after ? k + count >= kept.size() : k < count) continue;
          // An untimed message's paragraphs are all the new ones on that side.
          const bool untimed = count == kUntimedMessageLines;
          if (untimed && (after ? k + count + 1 < kept.size() && !kept_from[k + count + 1]
                                : k > count && !kept_from[k - count - 1]))
            continue;
          auto node = grown(k, after ? k + 1 : k - count, after, count);
          if (node && grew_by_a_whole_message(kept[k], *node, after, untimed))
            return std::pair{std::move(*node), count};
        }
        return std::nullopt;
      };
      auto drop = [&](std::size_t k) {
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(k));
        kept_from.erase(kept_from.begin() + static_cast<std::ptrdiff_t>(k));
      };
      for (std::size_t k = 0; k < kept.size(); ++k) {
        if (!kept_from[k] || std::holds_alternative<model::Paragraph>(kept[k])) continue;
        const bool table = std::holds_alternative<model::TableBlock>(kept[k]);
        while (k + 1 < kept.size() && !kept_from[k + 1]) {  // another may follow
          if (auto node = grown(k, k + 1, true)) {
            kept[k] = std::move(*node);
            drop(k + 1);
            continue;
          }
          auto node = grown_message(k, true);
          if (!node) break;
          kept[k] = std::move(node->first);
          for (std::size_t line = 0; line < node->second; ++line) drop(k + 1);
        }
        while (!table && k > 0 && !kept_from[k - 1]) {
          // Its twin was taken for it, the line before counted as a block of its own: the first of
          // the two untouched twins is the one that grew.
          for (std::size_t m = k + 1; m < kept.size(); ++m) {
            if (!kept_from[m] || *kept_from[m] >= *kept_from[k]) continue;
            const auto& a = shown[*kept_from[k]];
            const auto& b = shown[*kept_from[m]];
            if (a.kind != b.kind || a.paragraphs != b.paragraphs || a.markdown != b.markdown) continue;
            std::swap(kept[k], kept[m]);
            std::swap(kept_from[k], kept_from[m]);
          }
          if (auto node = grown(k, k - 1, false)) {
            kept[k] = std::move(*node);
            drop(k - 1);
            --k;
            continue;
          }
          auto node = grown_message(k, false);
          if (!node) break;
          kept[k] = std::move(node->first);
          for (std::size_t line = 0; line < node->second; ++line) {
            drop(k - 1);
            --k;
          }
        }
      }
      // A paragraph of the copy's own that keeps most of a book paragraph left unread between
      // the same neighbours, opening with the same kind of mark or none, is that paragraph edited:
      // one with no mark the author retyped as a bulleted line is an item of the new list. The
      // number itself is not compared: hand-numbered paragraphs the author renumbered stay theirs.
      auto mark_kind = [&](const model::Paragraph& paragraph) {
        const auto mark = mark_of(paragraph);
        return !mark ? 0 : *mark == "\xE2\x80\xA2" ? 1 : 2;
      };
      std::vector<bool> edited_paragraph(kept.size(), false);
      for (std::size_t k = 0; k < kept.size(); ++k) {
        const auto* paragraph = std::get_if<model::Paragraph>(&kept[k]);
        if (kept_from[k] || paragraph == nullptr) continue;
        std::size_t before = k;
        while (before > 0 && !kept_from[before - 1]) --before;
        std::size_t after = k + 1;
        while (after < kept.size() && !kept_from[after]) ++after;
        const std::size_t lay = before == 0 ? 0 : *kept_from[before - 1] + 1;
        const std::size_t last = after < kept.size() ? *kept_from[after] : nodes->size();
        const auto copy_text = plain_text(*paragraph);
        for (std::size_t i = std::min(lay, last); i < std::max(lay, last) && !edited_paragraph[k]; ++i) {
          const auto* book = std::get_if<model::Paragraph>(&(*nodes)[i]);
          edited_paragraph[k] = !used[i] && book != nullptr && mark_kind(*book) == mark_kind(*paragraph) &&
                                keeps_most_of(plain_text(*book), copy_text);
        }
        // So is one keeping most of such a paragraph with its mark elsewhere, a block moved past it.
        edited_paragraph[k] = edited_paragraph[k] || authors_mark(k, nullptr);
      }
      lists_from_marks(kept, kept_from, std::move(edited_paragraph));
      fresh.clear();
      for (std::size_t k = 0; k < kept.size(); ++k)
        if (!kept_from[k]) fresh.push_back(k);
    }
    // A block the copy writes as nothing (an empty code block) cannot have been removed there: it
    // stays after the book block it follows.
    for (std::size_t i = 0; i < nodes->size(); ++i) {
      if (used[i] || !written_as_nothing((*nodes)[i], format, language, sizes)) continue;
      std::size_t place = 0;
      for (std::size_t k = 0; k < kept_from.size(); ++k)
        if (kept_from[k] && *kept_from[k] < i) place = k + 1;
      for (auto& f : fresh)
        if (f >= place) ++f;
      kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(place), (*nodes)[i]);
      kept_from.insert(kept_from.begin() + static_cast<std::ptrdiff_t>(place), i);
      used[i] = true;
    }
    // An edited list keeps the word the book has for its kind ("ordered" is written as numbers).
    auto numbered = [](const std::string& type) { return type == "numbered" || type == "ordered"; };
    for (const std::size_t k : fresh) {
      auto* list = std::get_if<model::ListBlock>(&kept[k]);
      for (std::size_t i = 0; list != nullptr && i < nodes->size(); ++i) {
        const auto* book_list = std::get_if<model::ListBlock>(&(*nodes)[i]);
        if (used[i] || book_list == nullptr || numbered(book_list->list_type) != numbered(list->list_type))
          continue;
        list->list_type = book_list->list_type;
        used[i] = true;
        break;
      }
    }
    review.nodes = std::move(kept);
    // A run of an edited paragraph that is the book's run unchanged keeps the book's exact size
    // (7.25 pt is written as 7.5, RTF having half-points only).
    if (format == PortableFormat::rtf) {
      const auto exact = book_sizes(*nodes);
      for (const std::size_t i : fresh) {
        auto* paragraph = std::get_if<model::Paragraph>(&review.nodes[i]);
        if (paragraph == nullptr) continue;
        for (auto& run : paragraph->runs) {
          if (!run.size_pt) continue;
          if (auto found = exact.find(sized_run(run)); found != exact.end()) run.size_pt = found->second;
        }
      }
    }
  }
  return review;
}

Result<PortableStatus> accept_portable_file(const fs::path& project, const std::string& key,
                                            const std::string& expected) {
  auto entry = open_portable_entry(project, key);
  if (!entry) return std::move(entry).take_error();
  auto bytes = read_outside_file(entry->file);
  if (!bytes) return std::move(bytes).take_error();
  if (!*bytes) return make_error("The outside file is unavailable.");
  if (model::sha256_hex(**bytes) != expected)
    return make_error("The outside file changed again. Review the latest version.");

  auto reviewed = entry->settings_path.parent_path() / "reviewed";
  if (auto made = p::make_folders(reviewed); !made) return std::move(made).take_error();
  auto copy = reviewed / (expected + "." + format_extension(entry->settings.format));
  auto there = p::link_metadata(copy);
  if (!there) return std::move(there).take_error();
  if (!*there) {
    if (auto written = write_new_file(copy, **bytes); !written) return std::move(written).take_error();
  }
  entry->settings.files[key].hash = expected;
  if (auto saved = write_portable_settings(entry->settings_path, entry->settings); !saved)
    return std::move(saved).take_error();
  return refresh_portable_folder(entry->settings_path, project, std::move(entry->settings));
}

}  // namespace sorvel::commands::portable
