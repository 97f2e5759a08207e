// The sections and blocks of a book as HTML, with the single-file document's own element and
// class vocabulary per block kind. Pictures and maps are text placeholders here; the styled
// document puts the pictures themselves in their place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "src/export/html/html_fragments.hpp"

namespace sorvel::exporting {

// "ordered" and "numbered" lists are numbered; any other type (case counts) is bulleted.
bool is_ordered_list_type(std::string_view type);

// ` class="language-{name}"` for a code block's language, the name escaped for an attribute.
std::string html_code_language_attribute(std::string_view language);

// A social post's header: one paragraph for each of its name, handle, time and place that is set.
std::string social_post_header_html(const model::SocialPostBlock& post);

// The name a comment's author line shows: the author's display name alone.
std::string social_comment_author(const model::SocialPostComment& comment);

// One block; never fails.
std::string html_content_node(const model::ContentNode& node, std::string_view language,
                              HtmlNoteCalls& calls);

// A story document's texts (those of its text parts, a figure's caption, date and annotation) as
// plain paragraphs, each line feed a "<br/>". A document is always drawn styled, so
// html_content_node comes here only when that choice says otherwise.
std::string story_document_html(const std::vector<std::string>& texts);

// The heading a section shows: a chapter its title when not empty, a part or volume its title
// always (even empty), front and back matter their display title unless the heading is hidden,
// the section is blank or a title page, or its own title is set but blank; a role's own title is
// in the book's language.
std::optional<std::string> html_section_title(const model::Section& section,
                                              std::string_view language = "en");

// The section's heading, a chapter's subtitle, its blocks, and a volume's sections in order.
void html_section(const model::Section& section, std::string& out, std::string_view language,
                  HtmlNoteCalls& calls);

}  // namespace sorvel::exporting
