/*
 * Turns a social post into a framed card of XHTML and supplies the style rules for its class
 * names. The variant is settled first, because it picks the card's class, the id of the framed
 * picture and the progress strip of a story. The card is then built from top to bottom: header,
 * location, picture, caption, counts, engagement and comments, with most parts left out when they
 * have no content. Class names in the markup and in the rules must change together, and some rules
 * depend on the order of the parts.
 */
#include "src/export/epub/story_blocks/social_post_markup.hpp"

#include <algorithm>

#include "model/story/labels.hpp"
#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/pictures/epub_pictures.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {
namespace {

// White space is the Unicode set, as everywhere else in the book's text.
template <class Text>
bool has_content(const Text& text) {
  // Presence is tested first, so an absent text is never dereferenced; a text of white space alone
  // counts as no content.
  return text && !model::utf::is_blank(*text);
}

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10: "é" is two
// bytes and counts as one. A letter with a separate combining accent counts as two.
std::size_t character_count(std::string_view text) {
  return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// The first character of each of the first two white-space-separated words, upper-cased.
std::string initials(const std::optional<std::string>& name) {
  // "Mary Ann Lee" gives "MA": the loop ends once two words have begun. A missing or blank name
  // gives an empty string.
  if (!name) return "";
  std::string letters;
  int words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < name->size() && words < 2;) {
    const std::size_t at = i;
    // The call moves `i` past one whole character, so the bytes from `at` to `i` are never a part
    // of a multi-byte letter.
    const bool blank = model::utf::is_white_space(model::utf::next(*name, i));
    if (!blank && !in_word) {
      letters += name->substr(at, i - at);
      ++words;
    }
    in_word = !blank;
  }
  return domain::full_uppercase(letters);
}

// Chooses between two layouts. The compact one puts avatar, identity and time side by side and
// needs a name or handle and no text above 40 characters; otherwise the texts are stacked as
// paragraphs.
std::string header_markup(const model::SocialPostBlock& post) {
  const model::OptionalText* texts[] = {&post.display_name, &post.handle, &post.timestamp};
  // An absent text counts as short, and one of exactly 40 characters still fits the compact
  // layout.
  const bool long_text = std::any_of(std::begin(texts), std::end(texts),
                                     [](const model::OptionalText* text) { return *text && character_count(**text) > 40; });
  if (long_text || (!post.display_name && !post.handle)) {
    std::string out = "<div class=\"social-post-header\">";
    const std::pair<const model::OptionalText*, const char*> parts[] = {
        {&post.display_name, "name"}, {&post.handle, "handle"}, {&post.timestamp, "timestamp"}};
    // The stacked layout drops absent and blank texts, so the header division may come out empty.
    for (const auto& [text, key] : parts)
      if (has_content(*text)) out += "<p class=\"social-post-" + std::string(key) + "\">" + escape_xhtml(**text) + "</p>";
    return out + "</div>";
  }
  // These elements are written even when their text is empty, because the style sheet lays out
  // avatar, identity and timestamp as cells of one table row. The avatar is hidden from assistive
  // technology, as its initials only repeat the name; a post with just a handle gets an empty
  // circle.
  return "<div class=\"social-post-header social-post-header--compact\"><div class=\"social-post-avatar\" "
         "aria-hidden=\"true\"><span>" +
         escape_xhtml(initials(post.display_name)) + "</span></div><div class=\"social-post-identity\">" +
         "<p class=\"social-post-name\">" + escape_xhtml(post.display_name.value_or("")) + "</p>" +
         "<p class=\"social-post-handle\">" + escape_xhtml(post.handle.value_or("")) + "</p></div>" +
         "<p class=\"social-post-timestamp\">" + escape_xhtml(post.timestamp.value_or("")) + "</p></div>";
}

// The result points into the given vector, so it is good only while that vector lives and is not
// changed. The first asset with the id wins, and null means there is none.
const model::ImageAsset* asset_with_id(const std::vector<model::ImageAsset>& assets, const std::string& id) {
  const auto found = std::find_if(assets.begin(), assets.end(), [&](const model::ImageAsset& a) { return a.id == id; });
  return found == assets.end() ? nullptr : &*found;
}

std::string picture_markup(const model::SocialPostBlock& post, const model::Book& book,
                           const std::vector<model::ImageAsset>& social_images, const std::string& variant) {
  if (!post.image_asset_id) return "";
  // The framed copy has an id derived from the source picture and the variant, so the variant
  // passed here must be the one the copies were made for. It is looked up in `social_images`,
  // whereas the source picture is looked up in the book's assets.
  const std::string derived_id = domain::social_media_asset_id(*post.image_asset_id, variant);
  if (const model::ImageAsset* framed = asset_with_id(social_images, derived_id)) {
    // The post's own description wins when it is not blank; otherwise the framed copy's is used,
    // or an empty alt attribute, which is still written.
    const std::string alt = has_content(post.alt_text) ? *post.alt_text : framed->alt_text.value_or("");
    return "<div class=\"social-post-media\"><img src=\"images/" + percent_encode_path(asset_file_name(framed->filename)) + "\" alt=\"" +
           escape_xhtml(alt) + "\"/></div>";
  }
  // An empty id that matched no framed copy ends here, so the post's description is not printed
  // for it.
  if (post.image_asset_id->empty()) return "";
  // No framed copy: the picture in words, when there are any.
  std::optional<std::string> description;
  if (has_content(post.alt_text))
    description = post.alt_text;
  else if (const model::ImageAsset* source = asset_with_id(book.assets, *post.image_asset_id); source && source->alt_text)
    description = source->alt_text;
  if (!description) return "";
  return "<p class=\"social-post-image-description\">" + escape_xhtml(*description) + "</p>";
}

std::string comments_markup(const model::SocialPostBlock& post, const std::string& language) {
  // Comments are shown unless the post switches them off, so an absent setting means yes. An empty
  // list is caught here too, which keeps the heading from standing alone.
  if (!post.show_comments.value_or(true) || post.comments.empty()) return "";
  std::string out = "<div class=\"social-post-comments\"><p class=\"social-post-comments-heading\">" +
                    std::string(model::social_count_labels(language).comments_heading) + "</p>";
  for (const model::SocialPostComment& comment : post.comments) {
    // The author line every product shows for a comment: its name and handle that are not blank.
    const std::string author = model::comment_author_label(comment);
    out += "<div class=\"social-post-comment\">";
    if (!author.empty()) out += "<p class=\"social-post-comment-author\">" + escape_xhtml(author) + "</p>";
    if (has_content(comment.timestamp))
      out += "<p class=\"social-post-comment-time\">" + escape_xhtml(*comment.timestamp) + "</p>";
    // Unlike the author and time, the text paragraph is written even when empty.
    out += "<p class=\"social-post-comment-text\">" + escape_xhtml_lines(comment.text) + "</p></div>";
  }
  return out + "</div>";
}

}  // namespace

// An absent variant equals none of the three names, so the dereference happens only after a match.
// Anything unknown becomes "post", which limits the card's class to four fixed values.
std::string social_post_variant(const model::SocialPostBlock& post) {
  if (post.variant == "postcard" || post.variant == "story" || post.variant == "quote") return *post.variant;
  return "post";
}

// `caption_markup` and `style` go into the output as given, so the caller must pass finished
// markup and a value fit for a double-quoted attribute. The other texts of the post are escaped
// here.
std::string social_post_xhtml(const model::SocialPostBlock& post, const model::Book& book,
                              const std::vector<model::ImageAsset>& social_images, const std::string& style,
                              std::string caption_markup) {
  const std::string variant = social_post_variant(post);
  const std::string& language = book.metadata.language;
  std::string body;
  // The three spans are written without white space between them: at 30 percent width and 3
  // percent margin they take up 99 percent of the line, and spaces would push them past the edge.
  if (variant == "story")
    body += "<div class=\"social-post-progress\" aria-hidden=\"true\"><span></span><span></span><span></span></div>";
  body += header_markup(post);
  if (has_content(post.location))
    body += "<p class=\"social-post-location\">" + escape_xhtml(*post.location) + "</p>";
  body += picture_markup(post, book, social_images, variant);
  body += "<p class=\"social-post-caption\">" + caption_markup + "</p>";
  // The counts must come directly before the engagement line: an adjacent-sibling rule in the
  // style sheet removes the second border and narrows the gap when both are present.
  if (const std::string counts = model::social_counts_line(post, language); !counts.empty())
    body += "<p class=\"social-post-counts\">" + escape_xhtml(counts) + "</p>";
  if (has_content(post.engagement))
    body += "<p class=\"social-post-engagement\">" + escape_xhtml(*post.engagement) + "</p>";
  body += comments_markup(post, language);
  const std::string style_attribute = style.empty() ? "" : " style=\"" + style + "\"";
  return "<div class=\"social-post-block\"" + style_attribute + "><div class=\"social-post social-post--" + variant +
         "\">" + body + "</div></div>";
}

std::string social_post_style_rules() {
  // Order matters in these rules. The story, postcard and quote colours have the same specificity
  // as the base card and win only by coming later. The margins marked !important need it because
  // ".social-post p" is more specific than a single class and would otherwise reset them.
  return R"css(
.social-post-block { margin: 1em 0; }
.social-post { max-width: 31em; margin: 0 auto; padding: 1em; border: 1px solid #d9d9d3; border-radius: .55em; background-color: #ffffff; color: #20272b; box-decoration-break: clone; -webkit-box-decoration-break: clone; }
.social-post p { margin: 0 0 .45em; text-indent: 0; text-align: left; overflow-wrap: anywhere; word-wrap: break-word; }
.social-post-header { margin-bottom: .8em; break-inside: avoid; page-break-inside: avoid; }
.social-post-header--compact { display: table; table-layout: fixed; width: 100%; }
.social-post-header--compact .social-post-avatar { display: table-cell; width: 2.8em; vertical-align: top; padding-top: .1em; font: bold .8em/1 sans-serif; }
.social-post-avatar span { display: inline-block; box-sizing: border-box; width: 2.6em; height: 2.6em; line-height: 2.6em; border: 1px solid currentColor; border-radius: 50%; text-align: center; }
.social-post-identity { display: table-cell; vertical-align: middle; padding-left: .7em; }
.social-post-header--compact .social-post-timestamp { display: table-cell; vertical-align: middle; width: 28%; text-align: right; padding-left: .5em; }
@media (max-width: 360px) {
  .social-post-header--compact { display: block; }
  .social-post-header--compact .social-post-avatar { display: inline-block; vertical-align: top; }
  .social-post-header--compact .social-post-identity { display: inline-block; box-sizing: border-box; width: calc(100% - 3.5em); vertical-align: top; padding-left: .5em; }
  .social-post-header--compact .social-post-timestamp { display: block; width: auto; margin-top: .4em; padding-left: 3.7em; text-align: left; }
}
.social-post--quote .social-post-avatar { color: #dcb86c; }
.social-post--postcard .social-post-avatar { color: #a95036; }
.social-post-name { font-weight: bold; font-size: .9em; }
.social-post-handle, .social-post-timestamp, .social-post-location, .social-post-engagement { font-size: .75em; }
.social-post-media { margin: .7em 0; text-align: center; break-inside: avoid; page-break-inside: avoid; }
.social-post-media img { display: block; width: auto; height: auto; max-width: 100%; max-height: none; margin: 0 auto; }
.social-post-caption { white-space: pre-wrap; line-height: 1.5; orphans: 2; widows: 2; }
.social-post-engagement { border-top: 1px solid #d9d9d3; padding-top: .7em; margin-top: .8em !important; }
.social-post-counts { font-size: .8em; font-weight: bold; border-top: 1px solid currentColor; padding-top: .7em; margin-top: .8em !important; }
.social-post-counts + .social-post-engagement { border-top: 0; padding-top: 0; margin-top: .5em !important; }
.social-post-comments { border-top: 1px solid currentColor; margin-top: 1em; padding-top: .8em; }
.social-post-comments-heading { font-size: .85em; font-weight: bold; break-after: avoid; page-break-after: avoid; }
.social-post-comment { margin-top: .85em; }
.social-post-comment-author { font-size: .8em; font-weight: bold; break-after: avoid; page-break-after: avoid; }
.social-post-comment-time { font-size: .7em; break-after: avoid; page-break-after: avoid; }
.social-post-comment-text { font-size: .9em; line-height: 1.5; white-space: pre-wrap; orphans: 2; widows: 2; }
.social-post--story { max-width: 21em; background-color: #172638; color: #f7f4eb; border-color: #172638; }
.social-post--story .social-post-media img { max-height: none; }
.social-post-progress { margin: 0 0 1em; white-space: nowrap; }
.social-post-progress span { display: inline-block; width: 30%; height: 2px; margin-right: 3%; background-color: #f7f4eb; }
.social-post--postcard { background-color: #f7f2e8; border-color: #d5cab8; color: #20272b; padding: 1.25em; }
.social-post--postcard .social-post-location { color: #a95036; }
.social-post--postcard .social-post-caption { font-family: Georgia, serif; }
.social-post--quote { background-color: #392b3b; color: #fff8ed; border-color: #392b3b; }
.social-post--quote .social-post-caption { font-size: 1.5em; line-height: 1.35; border-top: 2px solid #dcb86c; padding-top: .6em; }
.social-post--quote .social-post-engagement { border-color: #dcb86c; }
)css";
}

}  // namespace sorvel::exporting
