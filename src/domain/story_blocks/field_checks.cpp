/*
 * Judges a parsed JSON block with small predicates that each take one value and answer yes or no.
 * The leaf rules for texts, ids, flags and numbers are passed into opt, req, list_of and
 * unique_id_list, which decide whether a key may be missing and walk the lists.
 * check_story_block_fields runs the shared rules first and then picks one function by the block's
 * kind. The only result is a bool, and rules after the first failure are not run. Some steps read
 * a value without testing its type, so they must stay behind the rule that proves it.
 */
#include "src/domain/story_blocks/field_checks.hpp"

#include <cmath>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/story/presentation.hpp"
#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"

namespace sorvel::domain {

namespace utf = model::utf;

namespace {

using json::Value;
using Words = std::initializer_list<std::string_view>;

constexpr double kMaxSafeInteger = 9007199254740991.0;

// A text never has more UTF-16 units than UTF-8 bytes, so most texts need no counting.
bool within_text_limit(std::string_view s) {
  // The limit counts UTF-16 units, so 30000 bytes of three-byte characters are only 10000 units
  // and pass.
  return s.size() <= kStoryBlockTextLimit || utf::utf16_length(s) <= kStoryBlockTextLimit;
}
bool bounded_text(const Value& v) { return v.is_string() && within_text_limit(v.as_string()); }
bool bounded_list(const Value& v) { return v.is_array() && v.as_array().size() <= kStoryBlockListLimit; }

bool reference_id(const Value& v) {
  if (!v.is_string()) return false;
  const std::string& s = v.as_string();
  // Read as unsigned so that the bytes of non-ASCII characters, 0x80 and up, cannot turn negative
  // and be refused along with the control characters.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  // An id of 300 bytes made of two-byte letters has 150 units and passes.
  return !s.empty() && (s.size() <= 256 || utf::utf16_length(s) <= 256);
}
// The empty text passes here, unlike in reference_id; any other text must have the shape of a
// reference id.
bool asset_reference(const Value& v) { return (v.is_string() && v.as_string().empty()) || reference_id(v); }
bool flag(const Value& v) { return v.is_bool(); }

// Accepts 3 and 3.0 but not 3.5, -1 or a number written as text. The default maximum is 2^53 - 1;
// up to there a double holds every whole number exactly, so comparing as double loses nothing.
bool whole_number(const Value& v, double max = kMaxSafeInteger) {
  if (v.kind() == json::Kind::UInt)
    return static_cast<double>(v.as_uint()) <= max && v.as_uint() <= 9007199254740991ull;
  if (v.kind() == json::Kind::Int) return false;  // negative
  if (v.kind() != json::Kind::Float) return false;
  const double d = v.as_double();
  return std::isfinite(d) && d >= 0.0 && d <= max && std::floor(d) == d;
}

// The match is exact, case included: "Serif" does not match "serif".
bool one_of(const Value& v, Words words) {
  if (!v.is_string()) return false;
  for (auto w : words) {
    if (v.as_string() == w) return true;
  }
  return false;
}

// An absent key passes; a present one (null included) must satisfy the rule.
template <class Rule>
bool opt(const Value& obj, std::string_view key, Rule rule) {
  const Value* v = obj.find(key);
  return !v || rule(*v);
}
// Unlike opt, an absent key fails, so a value that is not an object fails too, as it finds no key.
template <class Rule>
bool req(const Value& obj, std::string_view key, Rule rule) {
  const Value* v = obj.find(key);
  return v && rule(*v);
}
bool texts(const Value& obj, Words keys) {
  for (auto k : keys) {
    if (!opt(obj, k, bounded_text)) return false;
  }
  return true;
}
template <class Rule>
bool list_of(const Value& v, Rule rule) {
  // The size is tested before any element is looked at; an empty list passes.
  if (!bounded_list(v)) return false;
  for (const auto& e : v.as_array()) {
    if (!rule(e)) return false;
  }
  return true;
}
bool text_list(const Value& v) { return list_of(v, bounded_text); }

// Elements with a required reference id unique within the list, and their own rule.
template <class Rule>
bool unique_id_list(const Value& v, Rule rule) {
  if (!bounded_list(v)) return false;
  // The set holds views into the parsed texts, so the value must stay alive and unchanged during
  // the loop.
  std::unordered_set<std::string_view> seen;
  for (const auto& e : v.as_array()) {
    const Value* id = e.find("id");
    // The shape test must come before the insert, which reads the id as a text. The insert gives
    // false for an id already seen, so a second "a" in the list fails.
    if (!id || !reference_id(*id) || !seen.insert(id->as_string()).second) return false;
    if (!rule(e)) return false;
  }
  return true;
}

bool presentation(const Value& v) {
  // Every key below is optional, so without this test a bare number would pass as a presentation.
  if (!v.is_object()) return false;
  auto colour = [](const Value& c) { return c.is_string() && model::is_story_block_colour(c.as_string()); };
  return opt(v, "ink", colour) && opt(v, "paper", colour) && opt(v, "accent", colour) &&
         opt(v, "typeface",
             [](const Value& t) {
               return one_of(t, {"serif", "sans", "mono"});
             }) &&
         opt(v, "collection", [](const Value& c) {
           return one_of(c, {"editorial", "modern", "archive", "botanical"});
         });
}

// A figure must name its asset: the empty text that asset_reference lets through is refused here.
bool figure(const Value& f) {
  return req(f, "assetId", reference_id) && texts(f, {"altText", "caption", "date", "annotation"});
}

bool letter(const Value& b) {
  return texts(b, {"letterhead", "postmark", "cc"}) && opt(b, "signatureAssetId", asset_reference) &&
         opt(b, "envelope", flag) && opt(b, "attachments", text_list) && opt(b, "thread", [](const Value& t) {
           return unique_id_list(t, [](const Value& e) {
             return req(e, "text", bounded_text) && texts(e, {"from", "to", "date", "subject"});
           });
         });
}

bool timeline(const Value& b) {
  return texts(b, {"title"}) &&
         opt(b, "layout",
             [](const Value& l) {
               return one_of(l, {"chronological", "parallel"});
             }) &&
         req(b, "entries", [](const Value& entries) {
           return list_of(entries, [](const Value& e) {
             // No key of an entry is required, so only the object test stops a bare number.
             return e.is_object() && texts(e, {"title", "lane", "altText", "caption"}) &&
                    opt(e, "imageAssetId", asset_reference);
           });
         });
}

// likeCount goes through a lambda because the default maximum of whole_number is lost when the
// function itself is passed as a rule. parentId is checked for its shape only; whether it names a
// comment is settled by comment_thread_sound.
bool comment_fields(const Value& c) {
  return req(c, "text", bounded_text) && texts(c, {"displayName", "handle", "timestamp"}) &&
         opt(c, "parentId", reference_id) &&
         opt(c, "likeCount", [](const Value& n) { return whole_number(n); }) && opt(c, "pinned", flag) &&
         opt(c, "isAuthor", flag) && opt(c, "avatarAssetId", asset_reference);
}

// Every reply chain must reach a root comment of the same block, without a cycle. Comments on
// a chain already proven are not walked again, so the whole check stays linear.
bool comment_thread_sound(const json::Array& comments) {
  const auto by_id = model::json_values_by_id(comments);
  // A finished walk leaves all its comments proven, so on_walk marks the current walk only, and
  // meeting it again means a loop.
  enum : std::uint8_t { unknown, on_walk, proven };
  std::vector<std::uint8_t> state(comments.size(), unknown);
  std::vector<std::size_t> walk;
  for (std::size_t start = 0; start < comments.size(); ++start) {
    walk.clear();
    std::size_t at = start;
    // With comment 0 replying to 1, 1 to 2, and 2 a root, the first walk takes 0, 1, 2 and proves
    // all three; the starts at 1 and 2 then stop at once.
    while (state[at] != proven) {
      if (state[at] == on_walk) return false;  // a cycle, a comment that is its own parent included
      state[at] = on_walk;
      walk.push_back(at);
      const Value* parent = comments[at].find("parentId");
      // A comment without a parent is a root, and leaving the loop here lets the whole walk be
      // marked proven.
      if (!parent) break;
      auto it = by_id.find(parent->as_string());
      if (it == by_id.end()) return false;
      // The map's pointers lead into this same array, so the distance from its start is the
      // parent's index. A map built over a copy of the comments would break this.
      at = static_cast<std::size_t>(it->second - comments.data());
    }
    for (std::size_t i : walk) state[i] = proven;
  }
  return true;
}

bool social_post(const Value& b) {
  if (!opt(b, "avatarAssetId", asset_reference)) return false;
  const Value* comments = b.find("comments");
  if (!comments) return true;
  // The order matters: the thread check reads ids and parent ids as texts without testing them,
  // which holds only after unique_id_list and comment_fields have passed.
  return unique_id_list(*comments, comment_fields) && comment_thread_sound(comments->as_array());
}

bool note(const Value& b) {
  return texts(b, {"author", "date", "location", "journalTitle"}) && opt(b, "annotations", text_list) &&
         opt(b, "paperStyle", [](const Value& p) {
           return one_of(p, {"plain", "lined", "grid"});
         });
}

bool news_article(const Value& b) {
  return texts(b, {"publication", "issue", "imageCaption", "altText"}) &&
         opt(b, "imageAssetId", asset_reference) && opt(b, "editionStyle", [](const Value& e) {
           return one_of(e, {"broadsheet", "tabloid", "archive"});
         });
}

// Length of all runs together in UTF-16 units: "ab" followed by one character outside the basic
// plane gives 2 + 2 = 4. Runs or texts of the wrong type count as zero instead of failing, which
// can only narrow the ranges accepted.
std::uint64_t runs_length(const Value& b) {
  const Value* runs = b.find("runs");
  if (!runs || !runs->is_array()) return 0;
  std::uint64_t n = 0;
  for (const auto& r : runs->as_array()) {
    const Value* t = r.find("text");
    if (t && t->is_string()) n += utf::utf16_length(t->as_string());
  }
  return n;
}

bool story_document(const Value& b) {
  const std::uint64_t length = runs_length(b);
  auto ranges = [length](const Value& list) {
    return list_of(list, [length](const Value& r) {
      const Value* start = r.find("start");
      const Value* end = r.find("end");
      // Both ends must be known to be whole numbers before they are read as doubles below.
      if (!start || !end || !whole_number(*start) || !whole_number(*end)) return false;
      const double s = start->as_double();
      const double e = end->as_double();
      // The end may equal the length, and an empty range passes. With a length of 4, 1 to 4 passes
      // and 1 to 5 fails; with no runs only 0 to 0 is left.
      return s <= e && e <= static_cast<double>(length);
    });
  };
  // Only variant must be present at this level. answerLines takes 0 to 12, so 13 fails.
  return req(b, "variant",
             [](const Value& v) {
               return one_of(v, {"dossier", "gallery", "callout", "artifact", "transcript"});
             }) &&
         texts(b, {"title", "subtitle", "agency", "reference", "classification"}) &&
         opt(b, "artifactType",
             [](const Value& v) {
               return one_of(v, {"ticket", "receipt", "invitation", "boarding_pass"});
             }) &&
         opt(b, "calloutType",
             [](const Value& v) {
               return one_of(v, {"idea", "example", "reflection", "exercise"});
             }) &&
         opt(b, "fields",
             [](const Value& f) {
               return list_of(f, [](const Value& e) {
                 return req(e, "label", bounded_text) && req(e, "value", bounded_text);
               });
             }) &&
         opt(b, "entries",
             [](const Value& f) {
               return unique_id_list(f, [](const Value& e) {
                 return req(e, "text", bounded_text) && texts(e, {"speaker", "timestamp"}) &&
                        opt(e, "direction", flag);
               });
             }) &&
         opt(b, "prompts", text_list) &&
         opt(b, "answerLines", [](const Value& n) { return whole_number(n, 12); }) &&
         opt(b, "redactedRanges", ranges);
}

bool text_conversation(const Value& b) {
  return req(b, "messages", [](const Value& messages) {
    return list_of(messages, [](const Value& m) {
      return m.is_object() && texts(m, {"timestamp", "dateLabel", "replyTo", "reactions", "altText"}) &&
             opt(m, "identityId", reference_id) && opt(m, "imageAssetId", asset_reference) &&
             opt(m, "avatarAssetId", asset_reference) && opt(m, "status", [](const Value& s) {
               return one_of(s, {"sent", "delivered", "read"});
             });
    });
  });
}

}  // namespace

// A value that is not an object finds no key, so it passes; the node reader then refuses it.
bool check_story_block_fields(const json::Value& block) {
  // These keys are checked whatever the kind, even when it is missing or unknown.
  if (!opt(block, "presentation", presentation) || !opt(block, "identityId", reference_id) ||
      !opt(block, "figures", [](const Value& f) { return unique_id_list(f, figure); })) {
    return false;
  }
  const Value* kind = block.find("kind");
  // Without a text kind no further rules can be chosen, so the shared ones decide alone. A kind
  // not named below ends the same way.
  if (!kind || !kind->is_string()) return true;
  const std::string& k = kind->as_string();
  if (k == "Letter") return letter(block);
  if (k == "Timeline") return timeline(block);
  if (k == "SocialPost") return social_post(block);
  if (k == "DiaryEntry" || k == "WrittenNote") return note(block);
  if (k == "NewsArticle") return news_article(block);
  if (k == "StoryDocument") return story_document(block);
  if (k == "TextConversation") return text_conversation(block);
  return true;
}

}  // namespace sorvel::domain
