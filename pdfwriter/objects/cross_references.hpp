// How a saved file finds its objects.
#pragma once

namespace sorvel::pdfwriter {

// A table leaves every object as plain text in the file; a stream packs the objects that are
// not streams into compressed object streams and lists them all in a compressed cross-reference
// stream (PDF 1.5), which is how a finished book is kept.
enum class CrossReferences { table, stream };

}  // namespace sorvel::pdfwriter
