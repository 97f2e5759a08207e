/*
 * Turns a book into an ordered list of narration scripts and derives word counts, durations and
 * file names for them. build_narration_scripts sets up one Context and passes it down through the
 * sections; each script gets a fresh ScriptBuilder, is filled with headings and story text, and is
 * appended to the shared list by finish. The order of these calls is therefore the order of the
 * scripts. Volumes recurse into their own sections, and box sets place the contained books between
 * the outer book's front and back sections.
 */
#include "src/domain/narration/narration_scripts.hpp"

#include <cmath>
#include <cstdio>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/narration/words_label.hpp"
#include "src/domain/routines/slug.hpp"
#include "src/domain/story_blocks/narration.hpp"
#include "src/domain/style/terminology_labels.hpp"

namespace sorvel::domain {
namespace {

struct Labels {
  std::string chapter;
  std::string part;
};

Labels labels_of(const model::Book& book) {
  TerminologyLabels labels = terminology_labels(book);
  return {std::move(labels.chapter), std::move(labels.part)};
}

// An absent text and one of nothing but white space count as the same.
bool blank(const model::OptionalText& text) { return !text || model::utf::is_blank(*text); }

bool blank_layout(const model::OptionalText& layout) { return layout && *layout == "blank"; }

// Shared by the helpers below while one list is built. `entries` and `list` are borrowed from
// build_narration_scripts and must outlive the context.
struct Context {
  Labels labels;
  const std::vector<model::PronunciationEntry>* entries;
  std::string language;
  std::vector<NarrationScript>* list;
};

void finish(Context& c, ScriptBuilder& builder, std::string title) {
  c.list->push_back(finish_narration_script(builder, std::move(title), c.language));
}

void push_heading(ScriptBuilder& builder, std::string_view heading) {
  builder.push_sentence_paragraph(spoken_heading(heading));
}

void speak_nodes(Context& c, ScriptBuilder& builder, const std::vector<model::ContentNode>& nodes) {
  for (const auto& node : nodes) story_block_narration_text(node, builder, c.language);
}

// A template because front and back matter are separate types with the same title, role and nodes.
// Without a title the role's label serves as both the spoken heading and the script's title.
template <typename Block>
void add_matter(Context& c, const Block& block) {
  ScriptBuilder builder(*c.entries);
  const std::string heading = !blank(block.title) ? *block.title : words_label(block.role);
  push_heading(builder, heading);
  speak_nodes(c, builder, block.nodes);
  finish(c, builder, heading);
}

// Appends the scripts of one section. An excluded volume returns here before its children are
// visited; an included one has each child tested again by the recursive call.
void add_section_scripts(Context& c, const model::Section& section) {
  // A section the audio edition leaves out gives no script, nor do a volume's sections.
  if (!model::section_included_for_target(section, "audio")) return;
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, model::Chapter>) {
          if (blank_layout(s.layout)) return;
          ScriptBuilder builder(*c.entries);
          const bool titled = !model::utf::is_blank(s.title);
          // With the label "Chapter", number 3 and the title "The Storm", the heading is spoken as
          // "Chapter 3. The Storm." and the script is titled "The Storm". Without a title both
          // come from "Chapter 3". With neither, no heading is spoken and the script is called
          // "Untitled".
          if (s.chapter_number) {
            const std::string n = std::to_string(*s.chapter_number);
            push_heading(builder,
                         titled ? c.labels.chapter + " " + n + ". " + s.title : c.labels.chapter + " " + n);
          } else if (titled) {
            push_heading(builder, s.title);
          }
          if (!blank(s.subtitle)) push_heading(builder, *s.subtitle);
          speak_nodes(c, builder, s.nodes);
          finish(c, builder,
                 titled             ? s.title
                 : s.chapter_number ? c.labels.chapter + " " + std::to_string(*s.chapter_number)
                                    : std::string("Untitled"));
        } else if constexpr (std::is_same_v<T, model::FrontMatterBlock>) {
          if (blank_layout(s.layout) || s.role == "copyright" || s.role == "title_page") return;
          add_matter(c, s);
        } else if constexpr (std::is_same_v<T, model::BackMatterBlock>) {
          if (blank_layout(s.layout) || s.role == "also_by") return;
          add_matter(c, s);
        } else if constexpr (std::is_same_v<T, model::Part>) {
          // A part gives a script of its headings alone; chapters are handled as sections of their
          // own.
          ScriptBuilder builder(*c.entries);
          if (s.part_number)
            push_heading(builder, c.labels.part + " " + std::to_string(*s.part_number) + ". " + s.title);
          else
            push_heading(builder, s.title);
          if (!blank(s.subtitle)) push_heading(builder, *s.subtitle);
          finish(c, builder, s.title);
        } else {
          ScriptBuilder builder(*c.entries);
          push_heading(builder, s.title);
          if (!blank(s.subtitle)) push_heading(builder, *s.subtitle);
          if (!blank(s.author_name)) builder.push_sentence_paragraph("By " + *s.author_name + ".");
          finish(c, builder, s.title);
          // The introduction is finished before this loop, so it precedes the volume's sections in
          // the list.
          for (const auto& child : s.sections) add_section_scripts(c, child);
        }
      },
      static_cast<const model::Section::variant&>(section));
}

bool is_back_matter(const model::Section& section) {
  return std::holds_alternative<model::BackMatterBlock>(section);
}

}  // namespace

// The number is padded to two digits, so 7 becomes "07" while 123 keeps its three. The "chapter-"
// prefix is used for every kind of script.
std::string narration_file_stem(std::uint64_t number, std::string_view title) {
  std::string slug = slugify(title);
  if (slug.empty()) slug = "untitled";
  char digits[32];
  std::snprintf(digits, sizeof digits, "%02llu", static_cast<unsigned long long>(number));
  return "chapter-" + std::string(digits) + "-" + slug;
}

std::string spoken_heading(std::string_view text) {
  // Trailing white space in the Unicode sense goes (a heading ending in a no-break space too).
  const std::string_view kept = model::utf::trim(text);
  // Returning here keeps out.back() below from being called on an empty string. Callers can pass
  // the empty result on, since the builder skips blank text.
  if (kept.empty()) return {};
  // `kept` is a view into `text`, so its offset plus its length is where the trailing space
  // begins. Leading space stays: two spaces, "Dawn" and a space are cut at 2 + 4 = 6.
  std::string out(text.substr(0, static_cast<std::size_t>(kept.data() - text.data()) + kept.size()));
  const char last = out.back();
  if (last == '.' || last == '!' || last == '?' || last == ':') return out;
  return out + ".";
}

// Counts the steps from white space into a word, so repeated spaces add nothing. A dash standing
// alone counts too: "— Ann Lee" gives 3.
std::uint64_t spoken_word_count(std::string_view text) {
  std::uint64_t words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const bool space = model::utf::is_white_space(model::utf::next(text, i));
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

double estimated_minutes(std::uint64_t words) {
  // Scaling by 100 before rounding keeps two decimals: 100 words give 64.516, rounded to 65, and
  // so 0.65 minutes.
  return std::round(static_cast<double>(words) / 155.0 * 100.0) / 100.0;
}

std::vector<NarrationScript> build_narration_scripts(const model::Book& book,
                                                     const std::vector<model::PronunciationEntry>& entries) {
  std::vector<NarrationScript> list;
  Context c{labels_of(book), &entries, book.metadata.language, &list};
  // An empty list of contained books is treated like an ordinary book, whose sections keep their
  // own order.
  if (book.box_set_books && !book.box_set_books->empty()) {
    for (const auto& section : book.sections)
      if (!is_back_matter(section)) add_section_scripts(c, section);
    // Each contained book opens with a script of its title and author, followed by its sections,
    // back matter included.
    for (const auto& contained : *book.box_set_books) {
      ScriptBuilder builder(entries);
      builder.push_sentence_paragraph(spoken_heading(contained.title));
      if (contained.author_name && !model::utf::is_blank(*contained.author_name))
        builder.push_sentence_paragraph("By " + *contained.author_name + ".");
      finish(c, builder, contained.title);
      for (const auto& section : contained.sections) add_section_scripts(c, section);
    }
    // The second pass picks up the outer back matter that the first one left out, so it comes
    // after the contained books.
    for (const auto& section : book.sections)
      if (is_back_matter(section)) add_section_scripts(c, section);
  } else {
    for (const auto& section : book.sections) add_section_scripts(c, section);
  }
  return list;
}

std::vector<model::NarrationScriptSummary> summarize_narration_scripts(
    const std::vector<NarrationScript>& scripts) {
  std::vector<model::NarrationScriptSummary> out;
  out.reserve(scripts.size());
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const std::uint64_t words = spoken_word_count(scripts[i].text);
    // The index counts from 0, whereas narration_file_stem expects a number counted from 1.
    out.push_back({i, scripts[i].title, words, estimated_minutes(words)});
  }
  return out;
}

}  // namespace sorvel::domain
