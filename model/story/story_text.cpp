/*
 * Flattens story blocks (letters, chats, social posts, timelines, news pieces and the like) into
 * an ordered list of role-tagged text runs, figures, breaks and answer lines.
 * story_block_text_parts picks the builder for the block's type, and the builder appends to a
 * PartList whose contents are then moved out. story_block_figure_images runs that same list again
 * and turns its figures into image nodes. Around this sit the rules the builders lean on:
 * redaction, comment threading, plural forms and count lines, and labels by language. There is no
 * shared mutable state; the results depend on the arguments and the label tables.
 */
#include "model/story/story_text.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <type_traits>

#include "model/story/labels.hpp"
#include "model/story/presentation.hpp"
#include "model/story/story_readers.hpp"
#include "model/story/utf.hpp"

namespace sorvel::model {

// Despite its name it returns a run, not a map entry: the run carries `text`, plus the font family
// and size overridden for the part called `name`. When the part is missing or has no overrides,
// the run keeps its default look, so callers need no check of their own.
TextRun find_by_name_in_sorted_map(const std::map<std::string, ProTypeBinding>& parts, std::string_view name,
                                   std::string text) {
  TextRun run;
  run.text = std::move(text);
  // The map compares std::string keys, so the view has to become a string for the lookup.
  auto it = parts.find(std::string(name));
  if (it != parts.end() && it->second.overrides) {
    run.font_family = it->second.overrides->font_family;
    run.size_pt = it->second.overrides->size_pt;
  }
  return run;
}

// Returns a slot in a three-form table: 0 for one, 1 for few, 2 for the rest. Rules with just two
// forms skip slot 1, so a label row must still fill slot 2. A rule name not listed here falls
// through to the plain one/other split.
std::size_t plural_form_index(std::uint64_t n, std::string_view rule) {
  // 21 gives 0, since it ends in 1, while 11 and 111 give 2.
  if (rule == "icelandic") return (n % 10 == 1 && n % 100 != 11) ? 0 : 2;
  if (rule == "french") return n <= 1 ? 0 : 2;
  if (rule == "polish") {
    if (n == 1) return 0;
    // 3 and 22 give 1; 5 gives 2, and so does 13, because 12 to 14 are taken out of the 2 to 4
    // endings.
    return (n % 10 >= 2 && n % 10 <= 4 && !(n % 100 >= 12 && n % 100 <= 14)) ? 1 : 2;
  }
  if (rule == "czech") return n == 1 ? 0 : (n >= 2 && n <= 4) ? 1 : 2;
  return n == 1 ? 0 : 2;
}

namespace {

constexpr std::string_view kSeparator = " \xC2\xB7 ";    // blank, U+00B7, blank
constexpr std::string_view kFullBlock = "\xE2\x96\x88";  // U+2588

// Text that is present but blank counts as absent, which keeps join_line from writing a separator
// with nothing beside it.
bool present_not_blank(const OptionalText& s) { return s && !utf::is_blank(*s); }

// Joins the present, non-blank texts with " · ".
std::string join_line(std::initializer_list<const OptionalText*> parts) {
  // With "Ana", a missing text and "2h", the result is "Ana · 2h"; with nothing usable it is an
  // empty string, which PartList::text then drops. The pointers themselves must not be null.
  std::string out;
  for (const auto* part : parts) {
    if (!present_not_blank(*part)) continue;
    if (!out.empty()) out += kSeparator;
    out += **part;
  }
  return out;
}

TextRun plain_run(std::string text) {
  TextRun run;
  run.text = std::move(text);
  return run;
}

// Collects the parts in the order they are added, and that order is the reading order of the
// block. text() drops blank strings, so builders can pass fields unchecked; runs() adds whatever
// it is given, even an empty list.
class PartList {
 public:
  void text(std::string role, const std::string& text, std::uint32_t depth = 0) {
    if (utf::is_blank(text)) return;
    parts_.emplace_back().value.emplace<StoryTextRunsPart>(
        StoryTextRunsPart{std::move(role), {plain_run(text)}, depth});
  }
  void text(std::string role, const OptionalText& text) {
    // The parameter hides the member of the same name, so the call needs `this->`.
    if (text) this->text(std::move(role), *text);
  }
  void runs(std::string role, std::vector<TextRun> runs) {
    parts_.emplace_back().value.emplace<StoryTextRunsPart>(
        StoryTextRunsPart{std::move(role), std::move(runs), 0});
  }
  void body(const std::vector<TextRun>& runs) {
    // An empty body adds no part, unlike a direct call to runs().
    if (!runs.empty()) this->runs("body", runs);
  }
  void figure(StoryFigure figure) { parts_.emplace_back().value.emplace<StoryFigure>(std::move(figure)); }
  void figures(const std::vector<StoryFigure>& figures) {
    for (const auto& f : figures) figure(f);
  }
  // A picture field: a figure keyed by the asset, or by "__avatar:"/"__signature:" and it.
  void asset(const OptionalText& id, const OptionalText& alt,
             const OptionalText& caption, std::string_view prefix = {}) {
    // Only an absent id is skipped here. Callers that treat an empty id as no picture test for
    // that before the call.
    if (!id) return;
    StoryFigure f;
    // Asset "a7" with prefix "avatar" becomes "__avatar:a7". story_block_portable_value reads this
    // prefix back to choose the image width, so the two must change together.
    f.id = prefix.empty() ? *id : std::string("__") + std::string(prefix) + ":" + *id;
    f.asset_id = *id;
    f.alt_text = alt;
    f.caption = caption;
    figure(std::move(f));
  }
  void brk() { parts_.emplace_back().value.emplace<StoryBreakPart>(); }
  void answer_lines(std::uint32_t n) {
    parts_.emplace_back().value.emplace<StoryAnswerLinesPart>().count = n;
  }
  // Moves the list out, so it is the last call on a PartList.
  std::vector<StoryTextPart> take() { return std::move(parts_); }

 private:
  std::vector<StoryTextPart> parts_;
};

// A presentation that is set but has no effect counts as plain.
bool presentation_is_styled(const std::optional<StoryBlockPresentation>& p) {
  return p && presentation_has_effect(*p);
}

// Redacts runs for a story document: positions in UTF-16 code units across runs.
std::vector<TextRun> redact_runs(const std::vector<TextRun>& runs, const std::vector<RedactedRange>& ranges) {
  if (ranges.empty()) return runs;
  // Half-open overlap test: a range that ends where the character begins does not cover it, and an
  // empty span between two characters covers neither.
  auto covered = [&](std::uint64_t from, std::uint64_t to) {
    for (const auto& r : ranges) {
      if (r.start < to && from < r.end) return true;
    }
    return false;
  };
  std::vector<TextRun> out;
  // Runs on across all the runs and is not reset for each one, because the ranges count from the
  // start of the whole text.
  std::uint64_t pos = 0;
  for (const auto& run : runs) {
    TextRun copy = run;
    std::string text;
    bool touched = false;
    std::size_t i = 0;
    while (i < run.text.size()) {
      const std::size_t start = i;
      const char32_t cp = utf::next(run.text, i);
      // Characters above U+FFFF take two UTF-16 units. With the range 1 to 3 on "A😀B", A is at 0,
      // the emoji fills 1 to 3 and B is at 3, giving "A█B". A range touching just one half of the
      // emoji still hides all of it.
      const std::uint64_t units = cp > 0xFFFF ? 2 : 1;
      if (covered(pos, pos + units)) {
        text += kFullBlock;
        touched = true;
      } else {
        // Copies the original bytes rather than encoding the character again.
        text.append(run.text, start, i - start);
      }
      pos += units;
    }
    // A link or reference on a run with hidden text would still carry its target into the output,
    // so the run loses them all, even when only one character was covered. Its other marks stay.
    if (touched) {
      copy.href.reset();
      copy.footnote_ref.reset();
      copy.internal_link_target.reset();
      copy.endnote_ref.reset();
      copy.citation_ref.reset();
      copy.index_ref.reset();
    }
    copy.text = std::move(text);
    out.push_back(std::move(copy));
  }
  return out;
}

std::string group_digits(std::uint64_t n, std::string_view separator) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Counts from the right: for 1234567 the separator goes in where 6 and 3 digits remain, giving
    // "1,234,567" with a comma. The i > 0 test stops 123 from starting with a separator.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

// Puts the grouped number before the word form that the language's plural rule selects for it.
std::string count_text(std::uint64_t n, const SocialCountLabels& labels, bool likes) {
  const auto& forms = likes ? labels.like_forms : labels.comment_forms;
  return group_digits(n, labels.group_separator) + " " +
         std::string(forms[plural_form_index(n, labels.plural_rule)]);
}

// The order of the calls is the order on the page. A dossier shows its figures ahead of the body,
// other variants after it.
void text_parts_of(const StoryDocumentBlock& b, PartList& p) {
  p.text("label", b.agency);
  p.text("meta", join_line({&b.reference, &b.classification}));
  p.text("title", b.title);
  p.text("subtitle", b.subtitle);
  for (const auto& f : b.fields) p.text("field", f.label + "  " + f.value);
  if (!b.fields.empty()) p.brk();
  const bool dossier = b.variant == "dossier";
  if (dossier) p.figures(b.figures);
  // Redaction happens before the runs enter the list, so whatever is built from the parts sees
  // blocks in place of the hidden text.
  p.body(redact_runs(b.runs, b.redacted_ranges));
  if (!dossier) p.figures(b.figures);
  for (const auto& e : b.entries) {
    // A stage direction stands alone as an annotation; other entries get a line with time and
    // speaker above their text. An absent flag counts as false.
    if (e.direction.value_or(false)) {
      p.text("annotation", e.text);
    } else {
      p.text("label", join_line({&e.timestamp, &e.speaker}));
      p.text("body", e.text);
    }
  }
  std::size_t n = 0;
  for (const auto& prompt : b.prompts) {
    // The number is added to the text itself, so a blank prompt still keeps its place in the
    // count.
    p.runs("prompt", {plain_run(std::to_string(++n) + ". " + prompt)});
  }
  // Caps the request at 12 lines: 5 stays 5, 40 becomes 12.
  if (b.answer_lines) p.answer_lines(std::min<std::uint32_t>(*b.answer_lines, 12));
}

void text_parts_of(const TextConversation& b, std::string_view language, PartList& p) {
  for (const auto& m : b.messages) {
    // The protagonist's messages use the same roles with "-right" added, such as "message-right".
    // Dates and pictures have no such variant.
    const std::string right = m.is_protagonist ? "-right" : "";
    p.text("date", m.date_label);
    if (m.avatar_asset_id && !m.avatar_asset_id->empty()) {
      p.asset(m.avatar_asset_id, m.sender, std::nullopt, "avatar");
    }
    if (!m.sender.empty()) {
      p.runs("sender" + right, {find_by_name_in_sorted_map(m.pro_type_parts, "speaker", m.sender)});
    }
    p.text("quote" + right, m.reply_to);
    if (!m.text.empty()) {
      p.runs("message" + right, {find_by_name_in_sorted_map(m.pro_type_parts, "message", m.text)});
    }
    p.asset(m.image_asset_id, m.alt_text, std::nullopt);
    OptionalText status;
    // The stored status is a label key. story_label hands back the key itself when it finds no
    // text for it, so an unknown status is still shown.
    if (m.status) status = story_label(language, *m.status);
    p.text("meta" + right, join_line({&m.timestamp, &status}));
    p.text("meta" + right, m.reactions);
    p.brk();
  }
}

// Serves both notes and diary entries. `mood` is null for a type that has no such field; a diary
// passes the address of its own optional, which may be empty and is then left out by join_line.
template <class NoteOrDiary>
void text_parts_of_note(const NoteOrDiary& b, const OptionalText* mood, PartList& p) {
  p.text("title", b.journal_title);
  if (mood) {
    p.text("meta", join_line({&b.author, &b.date, &b.location, mood}));
  } else {
    p.text("meta", join_line({&b.author, &b.date, &b.location}));
  }
  p.body(b.runs);
  p.figures(b.figures);
  for (const auto& a : b.annotations) p.text("annotation", a);
}

// The header, picture, body and counts come first, then the comments in thread order, each with
// its depth.
void text_parts_of(const SocialPostBlock& b, std::string_view language, PartList& p) {
  if (b.avatar_asset_id && !b.avatar_asset_id->empty()) {
    p.asset(b.avatar_asset_id, b.display_name, std::nullopt, "avatar");
  }
  p.text("title", b.display_name);
  p.text("meta", join_line({&b.handle, &b.timestamp, &b.location}));
  p.asset(b.image_asset_id, b.alt_text, std::nullopt);
  p.figures(b.figures);
  p.body(b.runs);
  p.text("meta", social_counts_line(b, language));
  p.text("meta", b.engagement);
  const auto thread = social_comment_thread(b);
  // Also empty when the post hides its comments, so neither the break nor the heading appears,
  // though the counts line above still does.
  if (thread.empty()) return;
  p.brk();
  p.text("label", social_comments_heading(language));
  const std::string sep(kSeparator);
  for (const auto& [c, depth] : thread) {
    if (c->avatar_asset_id && !c->avatar_asset_id->empty()) {
      p.asset(c->avatar_asset_id, c->display_name, std::nullopt, "avatar");
    }
    std::string author = comment_author_line(*c);
    // The pinned label goes in front of the author line and the author label behind it, in the
    // form "pinned · Ana @ana · 2h · author".
    if (c->pinned.value_or(false)) author = story_label(language, "pinned") + sep + author;
    if (c->is_author.value_or(false)) author += sep + story_label(language, "author");
    p.text("comment-author", author, depth);
    p.text("comment", c->text, depth);
    if (c->like_count) p.text("meta", like_count_text(*c->like_count, language), depth);
  }
}

void text_parts_of(const LetterBlock& b, PartList& p) {
  p.text("masthead", b.letterhead);
  if (b.envelope.value_or(false)) p.text("label", join_line({&b.from, &b.to}));
  p.text("meta", b.postmark);
  p.text("label", join_line({&b.from, &b.to}));
  p.text("meta", join_line({&b.date, &b.cc}));
  p.text("title", b.subject);
  if (b.salutation) {
    p.runs("salutation", {find_by_name_in_sorted_map(b.pro_type_parts, "salutation", *b.salutation)});
  }
  p.body(b.runs);
  if (b.sign_off)
    p.runs("signature", {find_by_name_in_sorted_map(b.pro_type_parts, "signature", *b.sign_off)});
  if (b.signature_asset_id && !b.signature_asset_id->empty()) {
    // The sign-off doubles as the alternative text of the signature picture.
    p.asset(b.signature_asset_id, b.sign_off, std::nullopt, "signature");
  }
  for (const auto& a : b.attachments) p.text("meta", a);
  // Earlier letters in the thread follow the main one, each after a break and with its own address
  // line.
  for (const auto& t : b.thread) {
    p.brk();
    p.text("label", join_line({&t.from, &t.to}));
    p.text("meta", t.date);
    p.text("title", t.subject);
    p.text("body", t.text);
  }
}

void text_parts_of(const TimelineBlock& b, PartList& p) {
  p.text("title", b.title);
  for (const auto& e : b.entries) {
    p.brk();
    p.text("label", e.lane);
    p.text("meta", e.date);
    p.text("subtitle", e.title);
    p.text("body", e.text);
    p.asset(e.image_asset_id, e.alt_text, e.caption);
  }
}

void text_parts_of(const NewsArticleBlock& b, PartList& p) {
  p.text("masthead", b.publication);
  p.text("meta", b.issue);
  p.brk();
  p.text("title", b.headline);
  p.text("meta", join_line({&b.byline, &b.dateline}));
  p.asset(b.image_asset_id, b.alt_text, b.image_caption);
  // Goes through runs() and not body(), so an article without text still yields an empty part
  // here.
  p.runs(b.edition_style && *b.edition_style == "broadsheet" ? "columns" : "body", b.runs);
}

template <class T>
bool any_of(const std::vector<T>& items, auto pred) {
  return std::any_of(items.begin(), items.end(), pred);
}

}  // namespace

std::vector<TextRun> redact_story_runs(const std::vector<TextRun>& runs,
                                       const std::vector<RedactedRange>& ranges) {
  return redact_runs(runs, ranges);
}

// Turns a figure of a block into a standalone image node. Caption, date and annotation are trimmed
// and joined with the separator; blank ones are left out.
ImageNode story_block_portable_value(const ContentNode& block, const StoryFigure& figure) {
  // Every type in the variant must have an `id`, or this visit does not compile.
  const std::string block_id =
      std::visit([](const auto& b) { return b.id; }, static_cast<const ContentNodeVariant&>(block));
  std::string caption;
  for (const auto* part : {&figure.caption, &figure.date, &figure.annotation}) {
    if (!*part) continue;
    const std::string t(utf::trim(**part));
    if (t.empty()) continue;
    if (!caption.empty()) caption += kSeparator;
    caption += t;
  }
  const auto starts = [&](std::string_view prefix) { return figure.id.rfind(prefix, 0) == 0; };
  // Made as the parsed object of an image and read by the image reader, so every other key of the
  // image is what that reader gives an absent key.
  json::Object object;
  // Figure "__avatar:a7" in block "b1" gets the id "b1--__avatar:a7".
  object.insert_or_assign("id", json::Value(block_id + "--" + figure.id));
  object.insert_or_assign("assetId", json::Value(figure.asset_id));
  object.insert_or_assign("altText", figure.alt_text ? json::Value(*figure.alt_text) : json::Value());
  object.insert_or_assign("caption", json::Value(std::move(caption)));
  object.insert_or_assign("widthPct", json::Value(starts("__avatar")      ? 15.0
                                                  : starts("__signature") ? 40.0
                                                                          : 100.0));
  auto image = read_image_node_from_value(json::Value(std::move(object)));
  // If the reader rejects the object, the result is a default image instead of an error.
  return image ? std::move(*image) : ImageNode{};
}

// Keeps the order of the blocks and, within each, the order of the figures in its parts. The
// pointers must not be null.
std::vector<ContentNode> story_block_figure_images(const std::vector<const ContentNode*>& blocks,
                                                   std::string_view language) {
  std::vector<ContentNode> out;
  for (const ContentNode* block : blocks) {
    for (const auto& part : story_block_text_parts(*block, language)) {
      if (const auto* f = std::get_if<StoryFigure>(&part.value)) {
        out.emplace_back(story_block_portable_value(*block, *f));
      }
    }
  }
  return out;
}

// The keys are views into the comments' ids, so the map is valid only while that vector lives
// unchanged. When an id occurs twice, the later position wins.
std::unordered_map<std::string_view, std::size_t> comment_positions_by_id(
    const std::vector<SocialPostComment>& comments) {
  std::unordered_map<std::string_view, std::size_t> out;
  out.reserve(comments.size());
  for (std::size_t i = 0; i < comments.size(); ++i) out[comments[i].id] = i;
  return out;
}

// Skips values that are not objects or lack a string `id`; for a repeated id the later value wins.
// Keys and pointers both refer into `values`, which must outlive the map.
std::unordered_map<std::string_view, const json::Value*> json_values_by_id(
    const std::vector<json::Value>& values) {
  std::unordered_map<std::string_view, const json::Value*> out;
  out.reserve(values.size());
  for (const auto& v : values) {
    const json::Value* id = v.is_object() ? v.find("id") : nullptr;
    if (id && id->is_string()) out[id->as_string()] = &v;
  }
  return out;
}

// No list means included everywhere, while an empty list means included nowhere. The broader names
// cover their targets: a list of just "epub" admits "kindle" and "kobo", and "audiobook" admits
// "audio".
bool included_in_target(const std::optional<std::vector<std::string>>& platforms, std::string_view target) {
  if (!platforms) return true;
  const auto holds = [&](std::string_view name) {
    return std::find(platforms->begin(), platforms->end(), name) != platforms->end();
  };
  if (holds(target)) return true;
  const bool ebook = target == "kindle" || target == "apple" || target == "kobo" || target == "generic";
  return (ebook && holds("epub")) || (target == "audio" && holds("audiobook"));
}

bool section_included_for_target(const Section& section, std::string_view target) {
  return std::visit(
      [&](const auto& block) -> bool {
        using T = std::decay_t<decltype(block)>;
        // Parts and volumes belong to every target; the compile-time branch means the platform
        // field is not even looked up on them.
        if constexpr (std::is_same_v<T, Part> || std::is_same_v<T, Volume>) {
          return true;
        } else {
          return included_in_target(block.included_in_platforms, target);
        }
      },
      static_cast<const Section::variant&>(section));
}

// The order of the tests decides. An explicit false or a blank layout wins first, then the roles
// that never have a heading, and only then an explicit true, which holds even without a title.
// With no setting, a non-blank title is needed.
bool section_kind_shows_title(const FrontMatterBlock& section) {
  if (section.show_heading == false || section.layout == "blank") return false;
  static constexpr std::string_view kNoHeading[] = {
      "map", "blurb", "epigraph", "copyright", "title_page", "half_title", "dedication", "full_page_image"};
  for (auto role : kNoHeading) {
    if (section.role == role) return false;
  }
  if (section.show_heading == true) return true;
  return section.title && !utf::is_blank(*section.title);
}

// Accepts tags and some language names: "en-US" and "English" give "en", "ro_MD" and "rum" give
// "ro", "fr-CA" gives "fr". Blank input, or a tag that starts with a dash, gives "en".
std::string language_primary_subtag(std::string_view language) {
  const std::string_view trimmed = utf::trim(language);
  if (trimmed.empty()) return "en";
  // Unicode's full lower-casing, so that "ROM\u00c2N\u0102" is found as "rom\u00e2n\u0103".
  std::string text;
  icu::UnicodeString::fromUTF8(icu::StringPiece(trimmed.data(), static_cast<std::int32_t>(trimmed.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(text);
  const std::string primary = text.substr(0, text.find_first_of("-_"));
  if (primary == "eng" || text == "english") return "en";
  if (primary == "ro" || primary == "ron" || primary == "rum" || text == "romana" || text == "romanian" ||
      text == "rom\u00e2n\u0103")
    return "ro";
  return primary.empty() ? std::string("en") : primary;
}

// English stands in only when the language has no row at all. A row that lacks the key returns the
// key itself, not the English text. The table must hold an "en" row, as the second lookup is used
// unchecked.
std::string story_label(std::string_view language, std::string_view key) {
  std::string code = language_primary_subtag(language);
  if (code == "no") code = "nb";
  const StoryLabelRow* row = find_story_label_row(code);
  if (!row) row = find_story_label_row("en");
  if (auto text = row->find(key)) return std::string(*text);
  return std::string(key);
}

std::string social_comments_heading(std::string_view language) {
  return std::string(social_count_labels(language).comments_heading);
}

std::string plain_text_of_runs(const std::vector<TextRun>& runs) {
  std::string out;
  for (const auto& r : runs) out += r.text;
  return out;
}

bool redacted_at(const RedactedBlock& block, std::uint64_t index) {
  // The start is included and the end is not.
  return std::any_of(block.redacted_ranges.begin(), block.redacted_ranges.end(),
                     [&](const RedactedRange& r) { return r.start <= index && index < r.end; });
}

std::string join_text_parts(const RedactedBlock& block) {
  const std::string text = plain_text_of_runs(block.runs);
  std::string out;
  std::uint64_t pos = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    utf::next(text, i);
    if (redacted_at(block, pos)) {
      out += kFullBlock;
    } else {
      out.append(text, start, i - start);
    }
    ++pos;
  }
  return out;
}

// Gives "Song (Live) — Ana", leaving out a blank version or artist together with its punctuation.
std::string playlist_track_label(const PlaylistTrack& track) {
  std::string label = track.title;
  if (track.version && !utf::is_blank(*track.version)) label += " (" + *track.version + ")";
  if (!utf::is_blank(track.artist)) label += " \u2014 " + track.artist;
  return label;
}

// One line for each text, with tracks numbered from 1 and a track's note on the line below it.
// Texts that are present but empty still take up a line.
std::string collect_block_optional_texts(const PlaylistBlock& block) {
  std::vector<std::string> lines;
  if (block.title) lines.push_back(*block.title);
  if (block.intro) lines.push_back(*block.intro);
  std::size_t n = 0;
  for (const auto& t : block.tracks) {
    lines.push_back(std::to_string(++n) + ". " + playlist_track_label(t));
    if (t.note) lines.push_back(*t.note);
  }
  std::string out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) out += '\n';
    out += lines[k];
  }
  return out;
}

// The stable partition keeps the existing order within the pinned and the unpinned group. The
// positions must be valid indexes into `comments`.
void order_comments_pinned_first(std::vector<std::size_t>& positions,
                                 const std::vector<SocialPostComment>& comments) {
  std::stable_partition(positions.begin(), positions.end(),
                        [&](std::size_t i) { return comments[i].pinned.value_or(false); });
}

// Returns the comments depth first, replies under their parent. For A, B replying to A, and a
// pinned C, the order is C at 0, A at 0, B at 1. The pointers refer into `post.comments`, so the
// post must outlive the result.
std::vector<std::pair<const SocialPostComment*, std::uint32_t>> social_comment_thread(
    const SocialPostBlock& post) {
  std::vector<std::pair<const SocialPostComment*, std::uint32_t>> out;
  if (post.show_comments == false) return out;
  const auto& cs = post.comments;
  const auto by_id = comment_positions_by_id(cs);
  std::vector<std::vector<std::size_t>> children(cs.size());
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    // A comment whose parent id matches nothing becomes a root, so it is not lost.
    auto it = cs[i].parent_id ? by_id.find(*cs[i].parent_id) : by_id.end();
    if (it != by_id.end()) {
      children[it->second].push_back(i);
    } else {
      roots.push_back(i);
    }
  }
  order_comments_pinned_first(roots, cs);
  for (auto& list : children) order_comments_pinned_first(list, cs);
  std::vector<bool> visited(cs.size(), false);
  // Explicit stack: comment chains in an author's file may be long.
  auto walk = [&](const std::vector<std::size_t>& starts) {
    std::vector<std::pair<std::size_t, std::uint32_t>> stack;
    // Pushed in reverse, because the stack hands back the last one first.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) stack.push_back({*it, 0});
    while (!stack.empty()) {
      auto [i, depth] = stack.back();
      stack.pop_back();
      // Parent ids may form a loop; without this test the walk would never end.
      if (visited[i]) continue;
      visited[i] = true;
      // Only the reported depth stops at 2. The stack keeps the real depth, so a reply five levels
      // down is still placed under its parent.
      out.push_back({&cs[i], std::min<std::uint32_t>(depth, 2)});
      for (auto it = children[i].rbegin(); it != children[i].rend(); ++it) {
        stack.push_back({*it, depth + 1});
      }
    }
  };
  walk(roots);
  // Comments in a loop, or naming themselves as parent, are not reachable from a root. They are
  // walked here in file order, starting at depth 0.
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (!visited[i]) walk({i});
  }
  return out;
}

std::string comment_author_label(const SocialPostComment& c) {
  std::string name;
  for (const auto* part : {&c.display_name, &c.handle}) {
    if (!present_not_blank(*part)) continue;
    if (!name.empty()) name += ' ';
    name += **part;
  }
  return name;
}

// An empty name is passed on as absent, so a comment with only a timestamp gives just that, and
// one with neither gives an empty string.
std::string comment_author_line(const SocialPostComment& c) {
  const std::string name = comment_author_label(c);
  OptionalText name_opt;
  if (!name.empty()) name_opt = name;
  return join_line({&name_opt, &c.timestamp});
}

std::string like_count_text(std::uint64_t count, std::string_view language) {
  return count_text(count, social_count_labels(language), true);
}

std::string social_counts_line(const SocialPostBlock& post, std::string_view language) {
  const auto& labels = social_count_labels(language);
  std::string out;
  if (post.like_count) out = count_text(*post.like_count, labels, true);
  std::optional<std::uint64_t> comments = post.comment_count;
  // A stored count wins over the list, even when it is 0. Without one the list is counted, replies
  // included; an empty list then adds nothing.
  if (!comments && !post.comments.empty()) comments = post.comments.size();
  if (comments) {
    if (!out.empty()) out += kSeparator;
    out += count_text(*comments, labels, false);
  }
  return out;
}

// Lists the comments in file order, not in thread order. The body text goes in even when empty,
// while absent header fields are skipped.
std::vector<std::string> collect_story_block_texts(const SocialPostBlock& post, std::string_view language) {
  std::vector<std::string> out;
  for (const auto* s : {&post.display_name, &post.handle, &post.timestamp, &post.location}) {
    if (*s) out.push_back(**s);
  }
  out.push_back(plain_text_of_runs(post.runs));
  if (auto counts = social_counts_line(post, language); !counts.empty()) out.push_back(counts);
  if (post.engagement) out.push_back(*post.engagement);
  if (post.show_comments != false && !post.comments.empty()) {
    out.push_back(social_comments_heading(language));
    for (const auto& c : post.comments) {
      if (auto author = comment_author_line(c); !author.empty()) out.push_back(author);
      out.push_back(c.text);
    }
  }
  return out;
}

// Tells whether a block uses more than its basic fields. Most tests ask only whether an optional
// is set, not what it holds, so `pinned` stored as false counts too. Story documents always
// qualify, and types not named here never do.
bool block_uses_styled_presentation(const ContentNode& node) {
  return std::visit(
      [](const auto& b) -> bool {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, StoryDocumentBlock>) {
          return true;
        } else if constexpr (std::is_same_v<T, TextConversation>) {
          return presentation_is_styled(b.presentation) || any_of(b.messages, [](const TextMessage& m) {
                   return m.timestamp || m.date_label || m.status || m.reply_to || m.reactions ||
                          m.image_asset_id || m.avatar_asset_id;
                 });
        } else if constexpr (std::is_same_v<T, WrittenNote>) {
          return presentation_is_styled(b.presentation) || !b.figures.empty() || b.journal_title ||
                 !b.annotations.empty() || b.date || b.location;
        } else if constexpr (std::is_same_v<T, DiaryEntryBlock>) {
          return presentation_is_styled(b.presentation) || !b.figures.empty() || b.journal_title ||
                 b.paper_style || !b.annotations.empty() || b.author || b.location;
        } else if constexpr (std::is_same_v<T, SocialPostBlock>) {
          return presentation_is_styled(b.presentation) || !b.figures.empty() || b.avatar_asset_id ||
                 any_of(b.comments, [](const SocialPostComment& c) {
                   return c.parent_id || c.like_count || c.pinned || c.is_author || c.avatar_asset_id;
                 });
        } else if constexpr (std::is_same_v<T, LetterBlock>) {
          return presentation_is_styled(b.presentation) || b.letterhead || b.postmark ||
                 b.signature_asset_id || b.envelope || b.cc || !b.attachments.empty() || !b.thread.empty();
        } else if constexpr (std::is_same_v<T, TimelineBlock>) {
          return presentation_is_styled(b.presentation) || b.layout || b.title ||
                 any_of(b.entries,
                        [](const TimelineEntry& e) { return e.title || e.lane || e.image_asset_id; });
        } else if constexpr (std::is_same_v<T, NewsArticleBlock>) {
          return presentation_is_styled(b.presentation) || b.publication || b.issue || b.edition_style ||
                 b.image_caption || b.image_asset_id;
        } else {
          return false;
        }
      },
      static_cast<const ContentNodeVariant&>(node));
}

// Types without a branch here yield an empty list. A new story type needs its own branch, or its
// text and figures are silently left out.
std::vector<StoryTextPart> story_block_text_parts(const ContentNode& node, std::string_view language) {
  PartList p;
  std::visit(
      [&](const auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, StoryDocumentBlock> || std::is_same_v<T, LetterBlock> ||
                      std::is_same_v<T, TimelineBlock> || std::is_same_v<T, NewsArticleBlock>) {
          text_parts_of(b, p);
        } else if constexpr (std::is_same_v<T, TextConversation> || std::is_same_v<T, SocialPostBlock>) {
          text_parts_of(b, language, p);
        } else if constexpr (std::is_same_v<T, WrittenNote>) {
          text_parts_of_note(b, nullptr, p);
        } else if constexpr (std::is_same_v<T, DiaryEntryBlock>) {
          text_parts_of_note(b, &b.mood, p);
        }
      },
      static_cast<const ContentNodeVariant&>(node));
  return p.take();
}

// Runs count only if their joined text equals `text` byte for byte. Absent or empty runs fail,
// even when `text` is empty too.
bool text_runs_spell_text(const std::string& text, const std::optional<std::vector<TextRun>>& runs) {
  if (!runs || runs->empty()) return false;
  std::string joined;
  for (const TextRun& run : *runs) joined += run.text;
  return joined == text;
}

// For "Hi there", the runs "Hi " and "there" are kept with their marks; "Hi" and "there" lack the
// blank, so one plain run with the full text replaces them. The result thus always spells `text`
// and has at least one run.
std::vector<TextRun> effective_text_runs(const std::string& text, const std::optional<std::vector<TextRun>>& runs) {
  if (text_runs_spell_text(text, runs)) return *runs;
  TextRun plain;
  plain.text = text;
  return {plain};
}

}  // namespace sorvel::model
