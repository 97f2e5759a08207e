/*
 * Reads comments from the XML of DOCX and ODT packages and ties them to the paragraphs they mark.
 * Both readers drive a CommentAnchorTracker, which follows paragraphs, text and range marks in
 * document order and settles an anchor only when the paragraph where its range began ends, since
 * the occurrence and a quote running to the end need the whole text. The DOCX reader joins three
 * parts by comment id and paragraph id; the ODT reader meets the annotations inline and keeps
 * their words apart from the body's. Offsets are UTF-16 units into the uncollapsed paragraph text.
 */
#include "src/import/comments/manuscript_comment_parts.hpp"

#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>

#include "model/story/utf.hpp"
#include "src/archive/xml_events.hpp"

namespace sorvel::importers {
namespace {

namespace ar = sorvel::archive;
using ar::XmlEvent;
using ar::XmlEventKind;
using ar::XmlNext;

// The UTF-16 units [from, to) of a UTF-8 text, back in UTF-8; a surrogate cut in half becomes
// U+FFFD.
std::string utf16_slice(const std::string& text, std::uint32_t from, std::uint32_t to) {
  // ICU pins both offsets to the text. In "a\U0001F600b" the range [1, 3) is the emoji and [1, 2)
  // is half of it.
  const auto units = icu::UnicodeString::fromUTF8(text);
  std::string out;
  units.tempSubStringBetween(static_cast<std::int32_t>(from), static_cast<std::int32_t>(to))
      .toUTF8String(out);
  return out;
}

std::string trimmed(std::string_view text) { return std::string(model::utf::trim(text)); }

// A missing attribute and an empty one read alike here; callers that must tell them apart ask
// attribute_by_local_name directly.
std::string attribute(const XmlEvent& event, std::string_view name) {
  return ar::attribute_by_local_name(event, name).value_or("");
}

std::string_view local(const XmlEvent& event) { return ar::local_name(event.name); }

// Text and references give text; a CDATA section is no text of the part.
bool is_text(const XmlEvent& event) {
  return (event.kind == XmlEventKind::Text && !event.cdata) || event.kind == XmlEventKind::EntityReference;
}

std::string event_text(const XmlEvent& event) { return ar::xml_text_to_string(event).value_or(""); }

// A part read as the document readers read it: a reference to an entity the part never declares
// ("&nbsp;") adds nothing and the reading goes on; real damage still ends it.
Result<void> read_part(std::string_view xml, const ar::XmlHandler& handler) {
  auto options = ar::lenient_part_options();
  options.attributes_as_written = true;  // an attribute that cannot be unescaped is kept as written
  return ar::read_xml_events(xml, handler, options);
}

std::string join_paragraphs(const std::vector<std::string>& paragraphs) {
  std::string out;
  // Empty paragraphs between others stay as blank lines; those at either end go with the trim.
  for (std::size_t i = 0; i < paragraphs.size(); ++i) out += (i > 0 ? "\n" : "") + paragraphs[i];
  return trimmed(out);
}

std::optional<std::string> unless_blank(std::string text) {
  if (model::utf::is_blank(text)) return std::nullopt;
  return text;
}

// The decimal count of an ODF `text:s`: a leading "+" allowed; missing, malformed or too large
// for 64 bits is 1.
std::uint64_t space_count(const std::optional<std::string>& written) {
  if (!written) return 1;
  std::string_view digits = *written;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // from_chars stops without an error at the first character that is no digit, so "3x" is caught
  // only by comparing `end`. A written "0" is valid and gives 0.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 1;
  return count;
}

// All the repeated spaces of one part together, as the document reader bounds them: a few bytes
// of XML must not become gigabytes of text, and within the bound the anchors' paragraphs read as
// the imported blocks do.
constexpr std::uint64_t kSpaceBudget = 16 * 1024 * 1024;

}  // namespace

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  bool gap = false;
  while (i < text.size()) {
    const std::size_t at = i;
    if (model::utf::is_white_space(model::utf::next(text, i))) {
      gap = true;
      continue;
    }
    // The space is written only once a further character follows, so white space at both ends
    // vanishes and "  a \n b " becomes "a b".
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out.append(text.substr(at, i - at));
  }
  return out;
}

std::uint32_t utf16_length(std::string_view text) {
  return static_cast<std::uint32_t>(model::utf::utf16_length(text));
}

void CommentAnchorTracker::remember(const std::string& id) {
  // order_ lists ids by first sight; the set keeps a second mark from listing one twice.
  if (ordered_.insert(id).second) order_.push_back(id);
}

std::pair<std::uint64_t, std::uint32_t> CommentAnchorTracker::position() const {
  if (paragraphs_.empty()) return {0, 0};
  return {paragraphs_.back().number, utf16_length(paragraphs_.back().text)};
}

void CommentAnchorTracker::start_paragraph() {
  // Paragraphs can nest, as with a text box inside a paragraph, so they form a stack: text and
  // positions belong to the innermost one, and the outer one resumes when it ends.
  paragraphs_.push_back({++counter_, ""});
  // Ranges begun between paragraphs had no position to record; they start at offset 0 of the
  // paragraph now opening.
  for (const auto& id : pending_) open_[id] = {counter_, 0};
  pending_.clear();
}

void CommentAnchorTracker::append_text(std::string_view text) {
  if (!paragraphs_.empty()) paragraphs_.back().text.append(text);
}

void CommentAnchorTracker::start_range(const std::string& id) {
  if (anchors_.contains(id) || open_.contains(id)) return;
  remember(id);
  if (paragraphs_.empty())
    pending_.push_back(id);
  else
    open_[id] = position();
}

void CommentAnchorTracker::end_range(const std::string& id) {
  // A range that ran past its first paragraph was already closed by end_paragraph, so its end mark
  // finds nothing here. An end met before any paragraph finds nothing either: the id stays pending
  // and the range then covers the next paragraph to its end.
  auto open = open_.find(id);
  if (open == open_.end()) return;
  const auto [paragraph, start] = open->second;
  open_.erase(open);
  const auto [here, end] = position();
  // The end offset counts only in the paragraph where the range began. When the mark lies in a
  // nested paragraph the flag is false and end_paragraph takes the full length instead.
  finished_.push_back({!paragraphs_.empty() && here == paragraph, end, id, paragraph, start});
}

void CommentAnchorTracker::mark_reference(const std::string& id) {
  if (anchors_.contains(id) || open_.contains(id)) return;
  // A DOCX reference normally follows its range's end in the same paragraph, when the range is
  // finished but not yet in anchors_. Without this check the empty point recorded below would
  // replace the quoted range.
  if (std::any_of(finished_.begin(), finished_.end(), [&](const Finished& f) { return f.id == id; })) return;
  remember(id);
  // Outside a paragraph the id keeps its place in the order but gets no anchor.
  if (paragraphs_.empty()) return;
  const auto [here, at] = position();
  finished_.push_back({true, at, id, here, at});
}

bool CommentAnchorTracker::move_range_start(const std::string& id,
                                            std::pair<std::uint64_t, std::uint32_t> start) {
  auto open = open_.find(id);
  // Only an open range has a start to move; a pending, finished or unknown id gives false.
  if (open == open_.end()) return false;
  open->second = start;
  return true;
}

void CommentAnchorTracker::end_paragraph() {
  if (paragraphs_.empty()) return;
  Paragraph paragraph = std::move(paragraphs_.back());
  paragraphs_.pop_back();
  // Every paragraph is counted, commented or not, so equal texts can be told apart: the third
  // paragraph reading "Yes." gets occurrence 2. Spacing differences do not make texts distinct,
  // and a nested paragraph counts before the one around it.
  auto& seen = text_counts_[collapse_whitespace(paragraph.text)];
  const std::uint32_t occurrence = seen++;
  // Ranges still open that began here are finished as running to the paragraph's end. Those begun
  // in an enclosing paragraph stay open, as it has not ended yet.
  for (auto open = open_.begin(); open != open_.end();) {
    if (open->second.first != paragraph.number) {
      ++open;
      continue;
    }
    finished_.push_back({false, 0, open->first, open->second.first, open->second.second});
    open = open_.erase(open);
  }
  const std::uint32_t length = utf16_length(paragraph.text);
  std::vector<Finished> kept;
  for (auto& range : finished_) {
    // A range belonging to an enclosing paragraph waits for that one to end, when its whole text
    // is known.
    if (range.start_paragraph != paragraph.number) {
      kept.push_back(std::move(range));
      continue;
    }
    // In "He left." (length 8) a range from 3 to 7 quotes "left"; one from 3 that runs on into
    // later text quotes "left.".
    const std::uint32_t end = range.same_paragraph ? std::min(range.end, length) : length;
    const std::uint32_t start = std::min(range.start, end);
    anchors_[range.id] = {paragraph.text, utf16_slice(paragraph.text, start, end), range.start, occurrence};
  }
  finished_ = std::move(kept);
}

// The pointer aims into anchors_ and lives no longer than the tracker. It is null for an id that
// was seen but never anchored, such as a reference outside any paragraph.
const CommentAnchor* CommentAnchorTracker::anchor(const std::string& id) const {
  auto found = anchors_.find(id);
  return found == anchors_.end() ? nullptr : &found->second;
}

namespace {

struct DocxComment {
  std::string id;
  std::string author;
  std::string text;
  std::optional<std::string> date;
  std::optional<std::string> para_id;
};

std::vector<DocxComment> read_comment_list(std::string_view xml) {
  std::vector<DocxComment> done;
  std::optional<DocxComment> current;
  std::vector<std::string> paragraphs;
  bool in_text = false;
  (void)read_part(xml, [&](const XmlEvent& event) {
    // An empty comment or text element begins and ends nothing; an empty paragraph still counts.
    if (event.self_closing && local(event) != "p") return XmlNext::Continue;
    if (event.kind == XmlEventKind::StartElement) {
      const auto name = local(event);
      if (name == "comment") {
        auto date = ar::attribute_by_local_name(event, "date");
        if (date && model::utf::is_blank(*date)) date.reset();
        current =
            DocxComment{attribute(event, "id"), trimmed(attribute(event, "author")), "", date, std::nullopt};
        paragraphs.clear();
      } else if (name == "p" && current) {
        paragraphs.emplace_back();
        // Each paragraph overwrites the id, so a comment ends up with that of its last paragraph
        // bearing one, which is how commentEx entries name a comment.
        if (auto para_id = ar::attribute_by_local_name(event, "paraId")) current->para_id = *para_id;
      } else if (name == "t") {
        in_text = true;
      }
    } else if (event.kind == XmlEventKind::EndElement) {
      const auto name = local(event);
      if (name == "t") in_text = false;
      if (name == "comment" && current) {
        current->text = join_paragraphs(paragraphs);
        // A comment is listed only at its end tag: if damage stops the reading, the earlier ones
        // stand and the half-read one is dropped.
        done.push_back(std::move(*current));
        current.reset();
      }
    } else if (is_text(event) && in_text && current && !paragraphs.empty()) {
      paragraphs.back() += event_text(event);
    }
    return XmlNext::Continue;
  });
  return done;
}

struct DocxCommentExtension {
  // Names a paragraph of the parent comment, not the comment itself; read_docx_comments translates
  // it.
  std::optional<std::string> para_id_parent;
  bool done = false;
};

std::map<std::string, DocxCommentExtension> read_comment_extensions(std::string_view xml) {
  std::map<std::string, DocxCommentExtension> entries;
  // Without this part there are no replies and nothing is resolved.
  if (xml.empty()) return entries;
  (void)read_part(xml, [&](const XmlEvent& event) {
    if (event.kind == XmlEventKind::StartElement && local(event) == "commentEx")
      if (auto para_id = ar::attribute_by_local_name(event, "paraId")) {
        const auto done = attribute(event, "done");
        entries[*para_id] = {ar::attribute_by_local_name(event, "paraIdParent"),
                             done == "true" || done == "1"};
      }
    return XmlNext::Continue;
  });
  return entries;
}

CommentAnchorTracker read_docx_anchors(std::string_view xml) {
  CommentAnchorTracker tracker;
  // Only text inside w:t counts: the w:delText of a tracked deletion adds nothing and shifts no
  // offset.
  bool in_text = false;
  // w:tab is a tab character in a run but a tab-stop definition inside w:tabs; only the former may
  // add text, or the offsets would drift.
  bool in_tab_stops = false;
  (void)read_part(xml, [&](const XmlEvent& event) {
    const auto name = local(event);
    // An empty text run or tab-stop list sets no state: only a real start and end tag do.
    if (event.self_closing && (name == "t" || name == "tabs")) return XmlNext::Continue;
    if (event.kind == XmlEventKind::StartElement) {
      if (name == "p")
        tracker.start_paragraph();
      else if (name == "t")
        in_text = true;
      else if (name == "tabs")
        in_tab_stops = true;
      else if (name == "tab" && event.self_closing && !in_text && !in_tab_stops)
        tracker.append_text("\t");
      else if (name == "commentRangeStart")
        tracker.start_range(attribute(event, "id"));
      else if (name == "commentRangeEnd" && event.self_closing)
        tracker.end_range(attribute(event, "id"));
      else if (name == "commentReference" && event.self_closing)
        tracker.mark_reference(attribute(event, "id"));
    } else if (event.kind == XmlEventKind::EndElement) {
      if (name == "p")
        tracker.end_paragraph();
      else if (name == "t")
        in_text = false;
      else if (name == "tabs")
        in_tab_stops = false;
    } else if (is_text(event) && in_text) {
      tracker.append_text(event_text(event));
    }
    return XmlNext::Continue;
  });
  return tracker;
}

// A comment without an anchor is still returned, with its placement fields left at their defaults.
ManuscriptComment anchored(const CommentAnchorTracker& tracker, const std::string& id) {
  ManuscriptComment comment;
  if (const auto* anchor = tracker.anchor(id)) {
    comment.paragraph_text = anchor->paragraph_text;
    comment.quote = anchor->quote;
    comment.start = anchor->start;
    comment.occurrence = anchor->occurrence;
  }
  return comment;
}

}  // namespace

std::vector<ManuscriptComment> read_docx_comments(std::string_view document, std::string_view comments,
                                                  std::string_view extended) {
  // The comments part gives the words, the extended part the threading and resolved state, the
  // document the place and order. The pointers collected below aim into `list`, which must stay
  // unchanged until the end.
  const auto list = read_comment_list(comments);
  const auto extensions = read_comment_extensions(extended);
  const auto tracker = read_docx_anchors(document);

  std::map<std::string, std::string> id_of_paragraph;
  for (const auto& comment : list)
    if (comment.para_id) id_of_paragraph[*comment.para_id] = comment.id;
  std::map<std::string, std::vector<const DocxComment*>> replies;
  std::vector<const DocxComment*> top_level;
  for (const auto& comment : list) {
    const DocxCommentExtension* extension = nullptr;
    if (comment.para_id)
      if (auto found = extensions.find(*comment.para_id); found != extensions.end())
        extension = &found->second;
    std::optional<std::string> parent;
    if (extension && extension->para_id_parent)
      if (auto found = id_of_paragraph.find(*extension->para_id_parent); found != id_of_paragraph.end())
        parent = found->second;
    // A comment naming itself as parent is kept at top level; filed as its own reply, it would
    // never be reached by the output loop. One whose parent is not found is top level too.
    if (parent && *parent != comment.id)
      replies[*parent].push_back(&comment);
    else
      top_level.push_back(&comment);
  }
  std::map<std::string, std::size_t> place;
  for (std::size_t i = 0; i < tracker.order().size(); ++i) place.emplace(tracker.order()[i], i);
  // Comments the document never mentions all rank last, and the stable sort keeps them in list
  // order: with c0, c1, c2 listed and c2, c0 seen in the document, the result is c2, c0, c1.
  std::stable_sort(top_level.begin(), top_level.end(), [&](const DocxComment* a, const DocxComment* b) {
    auto at = place.find(a->id), bt = place.find(b->id);
    const auto pa = at == place.end() ? place.size() : at->second;
    const auto pb = bt == place.end() ? place.size() : bt->second;
    return pa < pb;
  });

  std::vector<ManuscriptComment> out;
  for (const auto* comment : top_level) {
    auto read = anchored(tracker, comment->id);
    read.messages.push_back({comment->author, comment->text, comment->date});
    for (const auto* reply : replies[comment->id])
      read.messages.push_back({reply->author, reply->text, reply->date});
    // The thread's state comes from its first comment alone; a reply's own done flag is not
    // consulted.
    if (comment->para_id)
      if (auto found = extensions.find(*comment->para_id); found != extensions.end())
        read.resolved = found->second.done;
    out.push_back(std::move(read));
  }
  return out;
}

namespace {

// One annotation while it is read. With a name it opens a range that an annotation-end of that
// name closes; without one it marks a point. `start` is empty when it stands outside a paragraph.
struct OdtAnnotation {
  std::optional<std::pair<std::uint64_t, std::uint32_t>> start;
  std::string author;
  std::vector<std::string> paragraphs;
  std::optional<std::string> name;
  std::string date;
  bool resolved = false;
};

}  // namespace

std::vector<ManuscriptComment> read_odt_comments(std::string_view content) {
  CommentAnchorTracker tracker;
  std::map<std::string, OdtAnnotation> stored;
  // While this is set, paragraphs and text go to the annotation and the tracker stands still, so a
  // comment's own words never shift offsets in the paragraph around it.
  std::optional<OdtAnnotation> current;
  enum class Field { None, Author, Date } field = Field::None;
  std::uint32_t skipping = 0;  // depth inside a note citation or the tracked-changes record
  std::uint64_t counter = 0;
  std::uint64_t space_budget = kSpaceBudget;

  auto put = [&](const std::string& text) {
    if (!current) {
      tracker.append_text(text);
    } else if (field == Field::Author) {
      current->author += text;
    } else if (field == Field::Date) {
      current->date = trimmed(text);
    } else if (!current->paragraphs.empty()) {
      current->paragraphs.back() += text;
    }
  };

  (void)read_part(content, [&](const XmlEvent& event) {
    const auto name = local(event);
    if (skipping > 0) {
      if (event.kind == XmlEventKind::StartElement) ++skipping;
      if (event.kind == XmlEventKind::EndElement) --skipping;
      return XmlNext::Continue;
    }
    // An empty annotation, creator or date begins and ends nothing: it takes no number and
    // directs no text.
    if (event.self_closing && (name == "annotation" || name == "creator" || name == "date"))
      return XmlNext::Continue;
    if (event.kind == XmlEventKind::StartElement) {
      // The tracked-changes record holds deleted text that is no longer in the body; read as
      // paragraphs it would raise the occurrence counts. A citation's number would likewise shift
      // the offsets after it.
      if (name == "note-citation" || name == "tracked-changes") {
        skipping = 1;
      } else if (name == "annotation") {
        current = OdtAnnotation{};
        current->name = ar::attribute_by_local_name(event, "name");
        current->resolved = attribute(event, "resolved") == "true";
        // With no paragraph open, a named annotation's range waits as pending for the next
        // paragraph.
        if (tracker.in_paragraph()) current->start = tracker.position();
        field = Field::None;
      } else if (name == "p" || name == "h") {
        if (!current)
          tracker.start_paragraph();
        else if (!event.self_closing)
          current->paragraphs.emplace_back();
      } else if (current && name == "creator") {
        field = Field::Author;
      } else if (current && name == "date") {
        field = Field::Date;
      } else if (event.self_closing && name == "s") {
        // A count of 5 takes 5 from the budget, which body and annotations share; once it is spent
        // the minimum is 0 and nothing more is added.
        const auto spaces = std::min(space_count(ar::attribute_by_local_name(event, "c")), space_budget);
        space_budget -= spaces;
        if (spaces > 0) put(std::string(spaces, ' '));
      } else if (event.self_closing && name == "tab") {
        put("\t");
      } else if (event.self_closing && name == "line-break") {
        put("\n");
      } else if (event.self_closing && name == "annotation-end") {
        if (auto end = ar::attribute_by_local_name(event, "name")) tracker.end_range(*end);
      }
    } else if (event.kind == XmlEventKind::EndElement) {
      if ((name == "p" || name == "h") && !current) {
        tracker.end_paragraph();
      } else if (current && (name == "creator" || name == "date")) {
        field = Field::None;
      } else if (current && name == "annotation") {
        // Named annotations are counted too: an unnamed one that comes third is "odf-3" even when
        // the first two have names.
        ++counter;
        std::string key;
        if (current->name) {
          key = *current->name;
          tracker.start_range(key);
          if (current->start) tracker.move_range_start(key, *current->start);
        } else {
          key = "odf-" + std::to_string(counter);
          // The tracker has not moved since the annotation began, so the point lands where the
          // annotation stands in the text.
          tracker.mark_reference(key);
        }
        stored[key] = std::move(*current);
        current.reset();
        field = Field::None;
      }
    } else if (is_text(event)) {
      put(event_text(event));
    }
    return XmlNext::Continue;
  });

  std::vector<ManuscriptComment> out;
  // Tracker order is the order in which the annotations were met, whereas `stored` is sorted by
  // key.
  for (const auto& id : tracker.order()) {
    auto found = stored.find(id);
    if (found == stored.end()) continue;
    const auto& annotation = found->second;
    auto read = anchored(tracker, id);
    // The date is kept as a plain string, so a blank one means none was written and is passed on
    // as no date.
    read.messages.push_back(
        {trimmed(annotation.author), join_paragraphs(annotation.paragraphs), unless_blank(annotation.date)});
    read.resolved = annotation.resolved;
    out.push_back(std::move(read));
  }
  return out;
}

}  // namespace sorvel::importers
