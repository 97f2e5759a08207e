/*
 * Lays a styled story block out as a list of rows and hands them over to be placed on the pages.
 * The block is first broken into parts in a queue, which is then emptied from the front; a figure
 * may put its caption back at the front, so that the caption is laid out directly after its
 * picture. A social post's header and a parallel timeline rework the queue before that loop
 * starts. Rows and the groups to be kept together gather in one shared builder, and placement
 * begins only when the queue is empty. A picture that cannot be loaded is replaced by its texts or
 * left out and does not fail the block.
 */
#include "src/export/print/blocks/cards/styled_story_block.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/export/print/blocks/cards/styled_block_drawing.hpp"
#include "src/export/print/blocks/cards/styled_text_rows.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"
#include "src/export/print/pictures/reworked_picture.hpp"
#include "src/export/print/pictures/round_avatar.hpp"
#include "src/domain/story_blocks/story_palette.hpp"
#include "src/domain/style/block_rules.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

// Working state for one block. It holds references only to the composition, context and block
// state, so these must outlive it, and the measures must be filled in before any part is laid out.
struct Builder {
  Composition& composition;
  PdfWriterContext& context;
  const StyledBlockState& state;
  std::deque<model::StoryTextPart> queue;
  StyledRowList out;
  // Number of the next gallery figure; a pair advances it by two, and other layouts leave it
  // alone.
  std::uint32_t figure_counter = 1;

  const StyledBlockMeasures& m() const { return state.measures; }
  TextRowSetting setting() const {
    TextRowSetting s;
    s.line_height_multiplier = context.line_height_multiplier();
    s.leading_scale = context.line_scale;
    // Room from the cursor to the bottom limit, less the card's padding above and below and the
    // space before the card. With the cursor at 200 mm, a 20 mm margin, no note reserve, 10 pt
    // type and 3.53 mm padding it is about 170.6 mm. Rows already gathered in out are not
    // deducted.
    s.room_left = context.cursor_y_mm - (context.margin_bottom_mm + context.note_reserve_mm) - 2 * m().padding -
                  0.6f * m().smm - 0.25f;
    return s;
  }
};

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool blank(const model::OptionalText& text) { return !text || model::utf::is_blank(*text); }

// Missing and blank fields leave no stray separator: a date "1 May", no caption and an annotation
// "torn" give "1 May · torn".
std::string joined_texts(std::initializer_list<const model::OptionalText*> fields) {
  std::string joined;
  for (const auto* field : fields) {
    if (!*field) continue;
    const auto text = model::utf::trim(**field);
    if (text.empty()) continue;
    if (!joined.empty()) joined += " \u00B7 ";
    joined += std::string(text);
  }
  return joined;
}

// A figure's number, two digits at least, in the digits the book's folios use.
std::string figure_number(std::uint32_t n, const std::optional<std::string>& script) {
  std::string digits = d::format_number_for_script(n, script);
  // The leading zero goes through the same formatter, so that both digits belong to one script: 7
  // becomes "07" and 12 stays "12", each followed by two spaces.
  if (n < 10) digits = d::format_number_for_script(0, script) + digits;
  return digits + "  ";
}

std::optional<std::string> folio_script(const Composition& composition) {
  const auto& furniture = composition.style.page_furniture;
  return furniture ? furniture->page_number_numeral_system : std::nullopt;
}

model::StoryTextPart text_item(std::string role, std::vector<model::TextRun> runs) {
  model::StoryTextPart item;
  item.value = model::StoryTextRunsPart{std::move(role), std::move(runs), 0};
  return item;
}

// A picture of the block reworked for the card's paper (`kind` names the rework in the cache);
// nothing when the book has no such asset or its picture cannot be loaded.
template <class Rework>
std::optional<RowPicture> reworked_row_picture(Composition& composition, const std::string& asset_id,
                                               const pw::RgbColor& paper, std::string_view kind, Rework rework) {
  const PaperColour bytes = paper_bytes(paper);
  // The paper colour is part of the key because it is worked into the pixels: the same asset on
  // another paper is a different picture. The kind keeps a round avatar apart from a flattened
  // figure of the same asset.
  const std::string key = std::string(kind) + ":" + asset_id + ":" + std::to_string(bytes[0]) + "," +
                          std::to_string(bytes[1]) + "," + std::to_string(bytes[2]);
  auto made = reworked(composition, key, asset_id, [&]() -> Result<std::optional<pw::RgbImage>> {
    const std::filesystem::path& project = composition.project ? *composition.project : std::filesystem::path{};
    auto pixels = load_cover_asset(composition.book, project, asset_id);
    if (!pixels) return std::optional<pw::RgbImage>{};
    return std::optional<pw::RgbImage>(rework(*pixels, bytes));
  });
  // A failed rework and a missing picture are treated alike, so callers have only one case to
  // handle.
  if (!made || !made.value()) return std::nullopt;
  return RowPicture{std::move(*made.value()), asset_id};
}

// A figure's picture flattened onto the card's paper.
std::optional<RowPicture> figure_picture(Composition& composition, const std::string& asset_id,
                                         const pw::RgbColor& paper) {
  return reworked_row_picture(composition, asset_id, paper, "styled",
                              [](const auto& pixels, const PaperColour& bytes) { return flatten_image_onto_color(pixels, bytes); });
}

std::optional<RowPicture> load_avatar(Composition& composition, const std::string& asset_id,
                                      const pw::RgbColor& paper) {
  return reworked_row_picture(composition, asset_id, paper, "avatar",
                              [](const auto& pixels, const PaperColour& bytes) { return round_avatar(pixels, bytes); });
}

// Height over width. Both sides count as at least one pixel, so the ratio is never zero and
// add_figure can divide by it.
float ratio_of(const PlacedPicture& picture) {
  return static_cast<float>(std::max(picture.height, 1u)) / static_cast<float>(std::max(picture.width, 1u));
}

// The name, handle and timestamp in one row beside the avatar, when they fit there.
void add_social_header(Builder& b, const model::SocialPostBlock& post) {
  const std::string name = post.display_name.value_or(""), handle = post.handle.value_or(""),
                    stamp = post.timestamp.value_or("");
  if (name.empty() && handle.empty()) return;
  const auto& m = b.m();
  const float s = m.size_pt;
  const float column = stamp.empty() ? 0 : 0.3f * m.inner_width;
  // What is left for name and handle after the avatar, the gap beside it and the timestamp's
  // column. At 10 pt on a 103.7 mm card that is about 58.6 mm with a timestamp and 87.6 mm
  // without. If any of the three texts is too wide, the function returns before touching the
  // queue, and the post's parts are laid out as ordinary rows.
  const float room = m.inner_width - 1.92f * m.smm - 0.65f * m.padding - column;
  if (measure_text_width(b.context, b.state.slot, name, d::face_bold, 0.85f * s) > room ||
      measure_text_width(b.context, b.state.slot, handle, d::face_regular, 0.7f * s) > room ||
      measure_text_width(b.context, b.state.slot, stamp, d::face_regular, 0.64f * s) > column)
    return;
  auto& q = b.queue;
  // The parts that the header row replaces are taken off the queue, or they would appear twice.
  // The order matters, since each test looks only at the front: avatar first, then title.
  if (!q.empty()) {
    if (const auto* figure = std::get_if<model::StoryFigure>(&q.front().value); figure && starts_with(figure->id, "__avatar"))
      q.pop_front();
  }
  if (!q.empty()) {
    if (const auto* text = std::get_if<model::StoryTextRunsPart>(&q.front().value);
        text && text->role == "title")
      q.pop_front();
  }
  // This pop checks no role; it relies on the line with handle, time and place coming next
  // whenever one of them is filled.
  if ((!blank(post.handle) || !blank(post.timestamp) || !blank(post.location)) && !q.empty()) q.pop_front();

  StyledBlockRow row;
  row.kind = StyledRowKind::header;
  if (post.avatar_asset_id && !post.avatar_asset_id->empty()) {
    if (auto avatar = load_avatar(b.composition, *post.avatar_asset_id, b.state.paper))
      row.pictures.push_back(std::move(*avatar));
  }
  row.name = name;
  row.handle = handle;
  row.timestamp = stamp;
  // The taller of the avatar and the two text lines. At 10 pt the avatar takes 6.8 mm; the lines
  // take 6.6 mm at a line height of 1.2 and 7.7 mm at 1.4, with a leading scale of 1.
  row.height = std::max(1.92f * m.smm, b.context.line_scale * b.context.line_height_multiplier() *
                                           (0.85f * s + 0.7f * s) * mm_per_pt);
  b.out.rows.push_back(std::move(row));
  b.out.rows.push_back(StyledBlockRow::space_row(0.8f * m.padding));
  // The header row carries no location, so it goes back to the front of the queue as a line of its
  // own directly below.
  if (!blank(post.location)) {
    model::TextRun run;
    run.text = *post.location;
    q.push_front(text_item("meta", {run}));
  }
  return;
}

// Parallel parts bypass the role frame, because their runs are lanes set side by side rather than
// one running text.
void add_text_part(Builder& b, const model::StoryTextRunsPart& text) {
  if (text.role == "parallel") {
    layout_parallel_lanes(b.out, b.composition.layout->measurer, text.runs, b.state.slot, b.m(), b.setting());
    return;
  }
  const StyledPartFrame frame = styled_part_frame(text.role, text.depth, b.state.words, b.state.slot, b.m());
  emit_text_part_rows(b.out, b.composition.layout->measurer, text.role, text.runs, frame, b.m(), b.setting());
}

void add_figure(Builder& b, const model::StoryFigure& figure) {
  const auto& m = b.m();
  const std::string& layout = b.state.words.layout;
  // Two figures in succession share a row in a two-column gallery. Both pictures must load;
  // otherwise this figure goes on alone below and the next one stays queued for its own turn.
  if (layout == "gallery" && m.two_columns && !b.queue.empty()) {
    if (const auto* second = std::get_if<model::StoryFigure>(&b.queue.front().value)) {
      auto first_picture = figure_picture(b.composition, figure.asset_id, b.state.paper);
      auto second_picture = figure_picture(b.composition, second->asset_id, b.state.paper);
      if (first_picture && second_picture) {
        model::TextRun left, right;
        const auto script = folio_script(b.composition);
        left.text = figure_number(b.figure_counter, script) +
                    joined_texts({&figure.date, &figure.caption, &figure.annotation});
        right.text = figure_number(b.figure_counter + 1, script) +
                     joined_texts({&second->date, &second->caption, &second->annotation});
        b.figure_counter += 2;
        // Only now may the second figure leave the queue: `second` points into the front element,
        // and its texts had to be read first.
        b.queue.pop_front();
        StyledBlockRow pair;
        pair.kind = StyledRowKind::pair;
        pair.height = m.gallery_row_height;
        pair.pictures = {std::move(*first_picture), std::move(*second_picture)};
        b.out.rows.push_back(std::move(pair));
        b.out.rows.push_back(StyledBlockRow::space_row(0.4f * m.padding));
        // The group reaches beyond the rows made so far, to take in the start of the captions,
        // which are laid out next. With five rows before it, the pair is row 5, the space row 6,
        // and the group is {5, 8}.
        b.out.groups.push_back({b.out.rows.size() - 2, b.out.rows.size() + 1});
        b.queue.push_front(text_item("parallel", {left, right}));
        return;
      }
    }
  }
  auto picture = figure_picture(b.composition, figure.asset_id, b.state.paper);
  // Without a picture the alternative text leads the caption, and a gallery spends no number on
  // the figure.
  if (!picture) {
    const std::string texts = joined_texts({&figure.alt_text, &figure.caption, &figure.date, &figure.annotation});
    if (!texts.empty()) b.queue.push_front(text_item("caption", {plain_run(texts)}));
    return;
  }
  const float r = ratio_of(picture->picture);
  float width_limit = layout == "dossier" ? 0.7f * m.inner_width : m.inner_width;
  // These two overrule the layout's limit, so a signature in a dossier still gets 40 % of the
  // inner width, not 70 %.
  if (starts_with(figure.id, "__signature")) width_limit = 0.4f * m.inner_width;
  if (starts_with(figure.id, "__avatar")) width_limit = 2.5f * m.smm;
  const bool social = std::holds_alternative<model::SocialPostBlock>(*b.state.block) && layout == "social";
  const float height_limit = social ? m.social_picture_limit : (layout == "news" ? 0.2f : 0.42f) * m.page_room;
  StyledBlockRow row;
  row.kind = StyledRowKind::picture;
  // The tighter limit decides and the proportions are kept. With 200 mm of page room and the 0.42
  // limit, an 800 × 1200 picture has a ratio of 1.5 and a height limit of 84 mm, so it becomes 56
  // × 84 mm if the width limit allows. Pixel counts matter only through the ratio.
  row.width = std::min(width_limit, height_limit / r);
  row.height = r * row.width;
  row.pictures.push_back(std::move(*picture));
  b.out.rows.push_back(std::move(row));
  b.out.rows.push_back(StyledBlockRow::space_row(0.4f * m.padding));
  std::string caption = joined_texts({&figure.date, &figure.caption, &figure.annotation});
  // In a gallery the number alone makes the caption non-empty, so a picture without texts is still
  // numbered.
  if (layout == "gallery") caption = figure_number(b.figure_counter++, folio_script(b.composition)) + caption;
  if (!caption.empty()) {
    b.queue.push_front(text_item("caption", {plain_run(caption)}));
    b.out.groups.push_back({b.out.rows.size() - 2, b.out.rows.size() + 1});
  } else {
    b.out.rows.push_back(StyledBlockRow::space_row(0.5f * m.padding));
  }
  return;
}

}  // namespace

// Finds the counts line by its text, since it arrives as an ordinary "meta" part, and sets it off
// with a divider above. Only the first match is changed.
void mark_social_counts(std::deque<model::StoryTextPart>& queue, const std::string& counts) {
  if (counts.empty()) return;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    auto* text = std::get_if<model::StoryTextRunsPart>(&it->value);
    if (!text || text->role != "meta" || model::plain_text_of_runs(text->runs) != counts) continue;
    text->role = "social-counts";
    // Inserting into a deque invalidates its iterators and may invalidate `text`, so the role is
    // changed beforehand and the loop ends here.
    queue.insert(it, model::StoryTextPart{model::StoryBreakPart{}});
    return;
  }
}

// Builds the queue for a timeline with lanes side by side: the title, then for each two lanes one
// "parallel" part followed by the pictures of their entries. Three lanes A, B and C give a part
// with A and B and a part with C alone.
std::deque<model::StoryTextPart> parallel_timeline_items(const model::TimelineBlock& timeline) {
  std::deque<model::StoryTextPart> items;
  if (timeline.title) {
    model::TextRun run;
    run.text = *timeline.title;
    items.push_back(text_item("title", {run}));
  }
  // A list rather than a map, so that lanes keep the order in which they first appear. Entries
  // without a lane share the one with the empty name.
  std::vector<std::pair<std::string, std::vector<const model::TimelineEntry*>>> lanes;
  for (const auto& entry : timeline.entries) {
    const std::string lane = entry.lane.value_or("");
    auto found = std::find_if(lanes.begin(), lanes.end(), [&](const auto& l) { return l.first == lane; });
    if (found == lanes.end()) found = lanes.insert(lanes.end(), {lane, {}});
    found->second.push_back(&entry);
  }
  for (std::size_t i = 0; i < lanes.size(); i += 2) {
    std::vector<model::TextRun> runs;
    const std::size_t end = std::min(i + 2, lanes.size());
    for (std::size_t l = i; l < end; ++l) {
      // A lane's text is its name, then each entry after a blank line with date, title and text on
      // lines of their own: "Anna", a blank line, "1901", "Born". Empty fields take no line.
      std::string text = lanes[l].first;
      for (const auto* entry : lanes[l].second) {
        std::string joined;
        for (const std::string* field : {&entry->date, entry->title ? &*entry->title : nullptr, &entry->text}) {
          if (!field || field->empty()) continue;
          if (!joined.empty()) joined += "\n";
          joined += *field;
        }
        text += "\n\n" + joined;
      }
      model::TextRun run;
      run.text = std::move(text);
      runs.push_back(std::move(run));
    }
    items.push_back(text_item("parallel", std::move(runs)));
    for (std::size_t l = i; l < end; ++l) {
      for (const auto* entry : lanes[l].second) {
        if (!entry->image_asset_id) continue;
        model::StoryFigure figure;
        figure.id = figure.asset_id = *entry->image_asset_id;
        figure.alt_text = entry->alt_text;
        figure.caption = entry->caption;
        model::StoryTextPart item;
        item.value = std::move(figure);
        items.push_back(std::move(item));
      }
    }
  }
  return items;
}

// The words must be known before the card's width, and the width before the measures. An error can
// come only from the final placement.
Result<void> draw_styled_story_block(Composition& composition, const model::ContentNode& block) {
  auto& context = *composition.context;
  const model::StoryBlockPalette colours = d::story_block_palette(block, composition.style.story_blocks);
  StyledBlockState state;
  state.block = &block;
  state.ink = parse_palette_colour(colours.ink);
  state.paper = parse_palette_colour(colours.paper);
  state.accent = parse_palette_colour(colours.accent);
  state.slot = styled_block_slot(block, colours.typeface);
  state.words = styled_block_words(block);
  const float s = context.base_size_pt();
  state.measures = styled_block_measures(s, styled_card_width(state.words, context.content_width_mm()),
                                         context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm);

  const std::string& language = composition.book.metadata.language;
  Builder b{composition, context, state, {}, {}, 1};
  for (auto& part : model::story_block_text_parts(block, language)) b.queue.push_back(std::move(part));
  if (const auto* post = std::get_if<model::SocialPostBlock>(&block)) {
    add_social_header(b, *post);
    mark_social_counts(b.queue, model::social_counts_line(*post, language));
  }
  // Replaces the whole queue, but only where two columns fit; on a narrow card or with large type
  // the timeline keeps its ordinary parts, one below the other.
  if (const auto* timeline = std::get_if<model::TimelineBlock>(&block);
      timeline && timeline->layout == std::optional<std::string>("parallel") && state.measures.two_columns)
    b.queue = parallel_timeline_items(*timeline);

  while (!b.queue.empty()) {
    // The part is moved out before it is handled, because add_figure may pop or push at the front
    // while still reading its figure. The loop ends because text parts add nothing to the queue
    // and a figure puts back at most one text part.
    model::StoryTextPart item = std::move(b.queue.front());
    b.queue.pop_front();
    if (const auto* text = std::get_if<model::StoryTextRunsPart>(&item.value)) {
      add_text_part(b, *text);
    } else if (const auto* figure = std::get_if<model::StoryFigure>(&item.value)) {
      add_figure(b, *figure);
    } else if (std::holds_alternative<model::StoryBreakPart>(item.value)) {
      b.out.rows.push_back(StyledBlockRow::divider_row(0.7f * state.measures.padding));
    } else if (const auto* lines = std::get_if<model::StoryAnswerLinesPart>(&item.value)) {
      // Distance between answer lines: about 7.6 mm at 10 pt with a line height of 1.2 and a
      // leading scale of 1. A count of zero adds no rows.
      const float space = 1.8f * context.line_height_multiplier() * state.measures.smm * context.line_scale;
      for (std::uint32_t i = 0; i < lines->count; ++i) b.out.rows.push_back(StyledBlockRow::divider_row(space));
    }
  }
  return place_styled_block_rows(context, std::move(b.out.rows), std::move(b.out.groups), state);
}

}  // namespace sorvel::print
