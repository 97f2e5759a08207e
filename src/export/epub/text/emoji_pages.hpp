// The emoji of an EPUB's pages as pictures of the colour emoji font's glyphs, made once for the
// whole package.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/export/epub/chapters/chapter_documents.hpp"
#include "src/fonts/shaping/emoji_xhtml.hpp"

namespace sorvel::exporting {

using EmojiPageRewriter =
    std::function<Result<std::string>(std::string_view document, bool mono, fonts::EmojiImageMap& images)>;

// Each page rewritten in turn into the one image map of the export, so that a picture one page
// made is not made again for another; the first page that fails ends it, the pages before it
// rewritten.
Result<void> emojify_documents(std::vector<ChapterDocument>& documents, bool mono,
                               fonts::EmojiImageMap& images,
                               const EmojiPageRewriter& rewrite = fonts::emojify_xhtml);

}  // namespace sorvel::exporting
