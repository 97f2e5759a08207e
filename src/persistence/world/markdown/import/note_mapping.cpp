/*
 * Turns one Markdown note into changes to a JSON entry: it picks the entry's name and kind, writes
 * front matter and body into the entry, and gathers the local pictures the note refers to. The
 * name and kind functions each try several sources in a fixed order and take the first that
 * serves. The entry writer sends the body, then the front-matter picture, through the same image
 * import, which rewrites destinations and fills the shared media map. Problems found on the way go
 * into the caller's issue list, and the work carries on with the next property or picture.
 */
#include "src/persistence/world/markdown/import/note_mapping.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "json/utf8/ascii_case.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/projects/unicode_text.hpp"
#include "src/persistence/world/markdown/markdown_scan.hpp"

namespace sorvel::persistence {
namespace {

// Property names that raise no "Unmapped property" issue. Being listed does not mean being
// written: apply_note_to_entry copies nothing for id, name, kind, parent, parentId, connections,
// createdAt or updatedAt. The match is by exact spelling, so "Tags" is reported while "tags" is
// accepted.
const std::set<std::string, std::less<>> kAcceptedKeys = {
    "id",      "kind",     "name",        "summary",   "image",        "bornDay", "diedDay",
    "aliases", "tags",     "fields",      "age",       "whatTheyWant", "wants",   "pinned",
    "parent",  "parentId", "connections", "createdAt", "updatedAt"};

// Works on code points rather than bytes, so white space beyond ASCII is trimmed too and
// moveIndex32 never stops inside a surrogate pair. Text that is all white space comes back empty.
std::string unicode_trim(std::string_view text) {
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t start = 0, end = u.length();
  while (start < end && u_isUWhiteSpace(u.char32At(start))) start = u.moveIndex32(start, 1);
  while (end > start) {
    // Looks at the code point before end, because end itself is one past the last character kept.
    const int32_t previous = u.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(u.char32At(previous))) break;
    end = previous;
  }
  std::string out;
  u.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

// True for code points 0 to 0x1F and 0x7F to 0x9F, which includes tab and line breaks. Decoding
// first matters: in UTF-8 the bytes 0x80 to 0x9F also occur inside ordinary letters.
bool has_control(std::string_view text) {
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    const UChar32 c = u.char32At(i);
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

// Fills the first "{}" only, so a key that itself contains "{}" is put in as it stands.
std::string replace_key(std::string_view pattern, std::string_view key) {
  std::string out(pattern);
  const std::size_t at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, key);
  return out;
}

// Accepts an optional sign followed by ASCII digits and nothing else: "+12" gives 12 and "-3"
// gives -3, while "", "-", " 12" and "1.5" give nothing.
std::optional<std::int64_t> whole_number(const std::string& text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // from_chars reads a minus but refuses a plus, so the sign is taken off above and only a minus
  // is put back.
  const std::string signed_text = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  const auto [end, error] =
      std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  // Digits that do not fit in 64 bits end here as an out-of-range error and give no number.
  if (error != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

// An empty list passes, so an empty aliases or tags list in the note replaces the entry's list.
bool all_texts(const json::Array& list) {
  return std::all_of(list.begin(), list.end(), [](const json::Value& v) { return v.is_string(); });
}

}  // namespace

// Matches the whole text against the table after unicode_lower, without trimming; callers with
// loose text go through normalize_entry_kind.
std::optional<std::string> standard_entry_kind(std::string_view text) {
  static const std::map<std::string, std::string, std::less<>> kSynonyms = {
      {"person", "person"},   {"people", "person"},    {"characters", "person"}, {"place", "place"},
      {"places", "place"},    {"thing", "thing"},      {"things", "thing"},      {"item", "thing"},
      {"items", "thing"},     {"event", "event"},      {"events", "event"},      {"lore", "lore"},
      {"faction", "faction"}, {"factions", "faction"}, {"ecology", "ecology"}};
  const auto found = kSynonyms.find(unicode_lower(text));
  if (found == kSynonyms.end()) return std::nullopt;
  return found->second;
}

// A known word becomes its standard kind, so " people " gives "person". Other text is kept as a
// kind of its own, trimmed but with its spelling unchanged, provided it is 1 to 512 bytes long and
// free of control characters.
std::optional<std::string> normalize_entry_kind(std::string_view text) {
  const std::string trimmed = unicode_trim(text);
  if (auto standard = standard_entry_kind(trimmed)) return standard;
  if (trimmed.empty() || trimmed.size() > 512 || has_control(trimmed)) return std::nullopt;
  return trimmed;
}

// Tries the name property, then the first body line starting with "# ", then the existing entry's
// name, then the file name. A name property of white space alone is passed over, but one that is
// used comes back untrimmed.
std::string note_entry_name(const json::Object& properties, std::string_view body,
                            const json::Value* existing, std::string_view note_path) {
  if (const json::Value* name = properties.find("name");
      name && name->is_string() && !unicode_trim(name->as_string()).empty())
    return name->as_string();
  for (std::size_t at = 0; at <= body.size();) {
    const std::size_t feed = body.find('\n', at);
    std::string_view line =
        body.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at);
    // Only a line closed by a feed can carry the "\r" of a CRLF ending; on a last line without a
    // feed it stays part of the text.
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("# ")) return std::string(line.substr(2));
    if (feed == std::string_view::npos) break;
    at = feed + 1;
  }
  if (existing && existing->is_object()) {
    if (const json::Value* name = existing->find("name"); name && name->is_string()) return name->as_string();
  }
  // With no slash the whole path is the file name. The ending is stripped repeatedly, so
  // "places/Harbor.md.md" gives "Harbor".
  std::string file(
      note_path.substr(note_path.rfind('/') == std::string_view::npos ? 0 : note_path.rfind('/') + 1));
  while (file.ends_with(".md")) file.resize(file.size() - 3);
  return file;
}

// A chosen kind or kind property that normalize_entry_kind refuses does not stop the search; the
// next source is tried. The folders come before the existing entry's kind, so a note in a folder
// with a standard name takes that kind over the stored one.
std::string note_entry_kind(const std::optional<std::string>& chosen, const json::Object& properties,
                            std::string_view note_path, const json::Value* existing, Issues& issues) {
  if (chosen) {
    if (auto kind = normalize_entry_kind(*chosen)) return *kind;
  }
  if (const json::Value* kind = properties.find("kind"); kind && kind->is_string()) {
    if (auto normal = normalize_entry_kind(kind->as_string())) return *normal;
  }
  // Only parts followed by a slash are collected, which leaves the file name out:
  // "World/Places/Harbor.md" gives "World" and "Places".
  std::vector<std::string_view> folders;
  for (std::size_t at = 0;;) {
    const std::size_t slash = note_path.find('/', at);
    if (slash == std::string_view::npos) break;
    folders.push_back(note_path.substr(at, slash - at));
    at = slash + 1;
  }
  // The nearest folder wins, so "lore/people/Ada.md" is a person. Only the standard words count
  // here; otherwise an arbitrary folder name would turn into a kind.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (auto kind = standard_entry_kind(*it)) return *kind;
  }
  std::string answer;
  if (existing && existing->is_object()) {
    if (const json::Value* kind = existing->find("kind"); kind && kind->is_string())
      answer = kind->as_string();
  }
  // An empty answer is returned together with this issue, so the caller must be ready for an entry
  // without a kind.
  if (answer.empty()) issues.emplace_back("Choose an entry kind.");
  return answer;
}

// Resolves the link from the note's folder: "../img/a.png" in "notes/people/Ada.md" gives
// "notes/img/a.png". Links that start with a slash or contain "#", ":", "?" or a backslash are
// refused.
std::optional<std::string> resolve_relative_note_path(std::string_view note_path, std::string_view link) {
  if (link.starts_with("/") || link.find_first_of("#:?\\") != std::string_view::npos) return std::nullopt;
  std::vector<std::string> segments;
  for (std::size_t at = 0;;) {
    const std::size_t slash = note_path.find('/', at);
    segments.emplace_back(
        note_path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  // Drops the note's file name. The loop above adds at least one segment before it ends, even for
  // an empty path, so there is one to remove.
  segments.pop_back();
  for (std::size_t at = 0;;) {
    const std::size_t slash = link.find('/', at);
    const std::string_view segment =
        link.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (segment == "..") {
      // A link that climbs above the top folder has no path, rather than being held at the top.
      if (segments.empty()) return std::nullopt;
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.emplace_back(segment);
    }
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) out += (i ? "/" : "") + segments[i];
  return out;
}

std::string import_note_images(std::string_view note_path, std::string_view text,
                               const domain::MarkdownSourceFiles& sources, NoteMedia& media, Issues& issues,
                               const SamePicture& kept) {
  const MarkdownScan scan = scan_markdown(text, false);
  struct Replacement {
    std::size_t start, length;
    std::string name;
  };
  std::vector<Replacement> replacements;
  std::map<std::size_t, std::size_t> taken;  // start to end of the text replaced so far
  // Every picture, one inside another's description too, in document order.
  std::vector<ScannedImage> images = scan.images;
  // Nested pictures arrive in a separate list; joining and sorting by start puts an outer picture
  // before the ones in its description.
  images.insert(images.end(), scan.nested_images.begin(), scan.nested_images.end());
  std::sort(images.begin(), images.end(),
            [](const ScannedImage& a, const ScannedImage& b) { return a.span.start < b.span.start; });
  for (const auto& image : images) {
    const std::string& destination = image.destination;
    if (destination.starts_with("https://") || destination.starts_with("http://")) continue;
    // Points at the key stored in sources.files, so the file's own path, not the note's wording,
    // decides the extension. The path relative to the note is tried first, then the destination
    // exactly as written.
    const std::string* key = nullptr;
    if (auto resolved = resolve_relative_note_path(note_path, destination);
        resolved && sources.files.contains(*resolved))
      key = &sources.files.find(*resolved)->first;
    else if (sources.files.contains(destination))
      key = &sources.files.find(destination)->first;
    if (!key) {
      issues.push_back("Missing local image: " + destination);
      continue;
    }
    const std::size_t dot = key->rfind('.');
    // A key without a dot is tested whole. Lower-casing lets "Map.PNG" pass and gives its media
    // name the ending ".png".
    const std::string extension = json::ascii_lower(dot == std::string::npos ? *key : key->substr(dot + 1));
    static const std::set<std::string, std::less<>> kPictures = {"png", "jpg", "jpeg", "gif", "webp", "svg"};
    if (!kPictures.contains(extension)) {
      issues.push_back("Unsupported image: " + destination);
      continue;
    }
    const std::string& bytes = sources.files.at(*key);
    // kept may be an empty function, and calling one would throw, hence the test before the call.
    // A kept picture adds no media and its destination stays as written.
    if (kept && kept(destination, bytes)) continue;
    // The name comes from the bytes, so a picture shown several times with one extension fills a
    // single media entry.
    const std::string name = "markdown-" + content_hash_hex(bytes) + "." + extension;
    media[name] = bytes;
    if (destination.empty()) continue;
    // The destination is looked for after the description only, so a description that repeats
    // the file name (![map.png](map.png)) keeps its text and the picture its file; a reference
    // picture, whose destination stands in its definition, is left as written.
    const std::size_t opening = image.text.end + 1;
    if (opening >= image.span.end || text[opening] != '(') continue;
    const std::string_view source = text.substr(opening, image.span.end - opening);
    const std::size_t found = source.find(destination);
    // The picture is already in media by now; a destination that does not appear literally in the
    // source only goes without its rewrite.
    if (found == std::string_view::npos) continue;
    // Text already replaced is not replaced again.
    const std::size_t at = opening + found, end = at + destination.size();
    // The ranges taken do not overlap, so checking the two neighbours is enough. With 10 to 20
    // taken, a find at 15 is refused because the range before it ends past 15, while one at 20 is
    // accepted.
    const auto next = taken.lower_bound(at);
    if ((next != taken.end() && next->first < end) || (next != taken.begin() && std::prev(next)->second > at))
      continue;
    taken.emplace(at, end);
    replacements.push_back({at, destination.size(), name});
  }
  // Pictures were visited by their start, yet an outer picture's destination stands after those
  // nested in its description, so the replacements need a sort of their own. They are then applied
  // from last to first, because each offset counts in the original text and an earlier change of
  // length would shift the later ones.
  std::sort(replacements.begin(), replacements.end(),
            [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
  std::string out(text);
  for (auto it = replacements.rbegin(); it != replacements.rend(); ++it)
    out.replace(it->start, it->length, it->name);
  return out;
}

// Changes the entry in place. The body is always written; a property the note lacks leaves the
// entry's value alone, and one of the wrong type adds an issue instead of overwriting it.
void apply_note_to_entry(json::Object& entry, std::string_view note_path, const json::Object& properties,
                         std::string_view body, const domain::MarkdownSourceFiles& sources, Issues& issues,
                         NoteMedia& media, const SamePicture& kept_in_body) {
  entry.insert_or_assign(
      "body", json::Value(import_note_images(note_path, body, sources, media, issues, kept_in_body)));
  for (const char* key : {"summary", "image"}) {
    const json::Value* value = properties.find(key);
    if (!value) continue;
    if (value->is_string())
      entry.insert_or_assign(key, *value);
    else
      issues.push_back(replace_key("{} must be text.", key));
  }
  for (const char* key : {"bornDay", "diedDay"}) {
    const json::Value* value = properties.find(key);
    if (!value) continue;
    // Days are expected as text, so a value of any other JSON type is reported just like text that
    // is not a number.
    std::optional<std::int64_t> day = value->is_string() ? whole_number(value->as_string()) : std::nullopt;
    if (day)
      entry.insert_or_assign(key, json::Value::from_int(*day));
    else
      issues.push_back(replace_key("{} must be a whole day number.", key));
  }
  if (const json::Value* image = properties.find("image");
      image && image->is_string() && !image->as_string().empty()) {
    // A name with a space ("ada portrait.png", as the window keeps a chosen file's name) is no
    // bare link destination; in angle brackets it is one, so its picture comes along too.
    const std::string& name = image->as_string();
    const bool bracketed =
        name.find_first_of(" \t") != std::string::npos && name.find_first_of("<>\r\n") == std::string::npos;
    const std::string open = bracketed ? "![](<" : "![](";
    const std::string close = bracketed ? ">)" : ")";
    // Wrapping the name as a Markdown picture reuses the lookup, checks and naming of the body's
    // pictures. No kept test is passed, so this picture goes into media even if the body's copy
    // was kept.
    const std::string answer = import_note_images(note_path, open + name + close, sources, media, issues);
    // Takes the wrapper off again: "![](a.png)" is 10 characters, less 4 and 1, leaving "a.png".
    // If the picture could not be brought in, this writes back the name the note gave.
    if (answer.starts_with(open) && answer.ends_with(close) &&
        answer.size() >= open.size() + close.size() + 1)
      entry.insert_or_assign(
          "image", json::Value(answer.substr(open.size(), answer.size() - open.size() - close.size())));
  }
  for (const char* key : {"aliases", "tags"}) {
    const json::Value* value = properties.find(key);
    if (!value) continue;
    if (value->is_string())
      entry.insert_or_assign(key, json::Value(json::Array{*value}));
    else if (value->is_array() && all_texts(value->as_array()))
      entry.insert_or_assign(key, *value);
    else
      issues.push_back(replace_key("{} must be a list of text values.", key));
  }
  if (const json::Value* fields = properties.find("fields")) {
    if (fields->is_object()) {
      // Starts from the entry's present fields, so those the note does not mention survive, and a
      // field refused for not being text keeps its earlier value.
      json::Object result;
      if (const json::Value* current = entry.find("fields"); current && current->is_object())
        result = current->as_object();
      for (const auto& [name, value] : fields->as_object()) {
        if (value.is_string())
          result.insert_or_assign(name, value);
        else
          issues.push_back(replace_key("Field {} must contain text.", name));
      }
      entry.insert_or_assign("fields", json::Value(std::move(result)));
    } else {
      issues.emplace_back("Fields must be a map of names to text.");
    }
  }
  // These run after the fields map, so a shorthand overrides a field of the same name there. The
  // order counts within the list too: with both given as text, "wants" replaces what
  // "whatTheyWant" wrote.
  const std::pair<const char*, const char*> shorthands[] = {
      {"age", "age"}, {"whatTheyWant", "wants"}, {"wants", "wants"}};
  for (const auto& [key, field] : shorthands) {
    const json::Value* value = properties.find(key);
    if (!value) continue;
    if (!value->is_string()) {
      issues.push_back(replace_key("{} must contain text.", key));
      continue;
    }
    // Looked up again for each shorthand, since an earlier round may have created the map;
    // anything there that is not an object is replaced by an empty one.
    json::Value* current = entry.find("fields");
    if (!current || !current->is_object())
      current = &entry.insert_or_assign("fields", json::Value(json::Object{}));
    current->as_object().insert_or_assign(field, *value);
  }
  // Only the exact texts "true" and "false" count; "True" or a JSON boolean is reported and the
  // entry keeps its present value.
  if (const json::Value* pinned = properties.find("pinned")) {
    if (pinned->is_string() && pinned->as_string() == "true")
      entry.insert_or_assign("pinned", json::Value(true));
    else if (pinned->is_string() && pinned->as_string() == "false")
      entry.insert_or_assign("pinned", json::Value(false));
    else
      issues.emplace_back("Pinned must be true or false.");
  }
  for (const auto& [key, value] : properties) {
    if (!kAcceptedKeys.contains(key))
      issues.push_back(replace_key("Unmapped property: {}. Move it under fields.", key));
  }
}

}  // namespace sorvel::persistence
