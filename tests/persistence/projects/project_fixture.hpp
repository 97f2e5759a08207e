// A project made the way the program makes one, and small books written as JSON text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/book/book.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {

// The smallest complete print and EPUB settings of a book, as JSON members.
inline const std::string kExportSettings =
    R"("exportSettings":{"epub":{"includeTableOfContents":true},"print":{"pageSettings":{"trimWidthIn":5.5,)"
    R"("trimHeightIn":8.5,"marginTopIn":0.875,"marginBottomIn":0.875,"marginInsideIn":0.875,"marginOutsideIn":0.625},)"
    R"("includePageNumbers":true,"pageNumberPosition":"bottom_center","includeRunningHeaders":false}})";

// A book whose first chapter holds `nodes` (JSON text of blocks) and whose metadata adds
// `metadata_extra` (JSON members, each followed by a comma).
inline std::string book_text(const std::string& nodes = "", const std::string& metadata_extra = "",
                             const std::string& book_extra = "") {
  return R"({"id":"book-1","metadata":{)" + metadata_extra +
         R"("title":"T","authorName":"","language":"en-GB"},"sections":[{"kind":"chapter","id":"c1","title":"One","labels":[],"nodes":[)" +
         nodes +
         R"(]}],"activeStyleProfileId":"","styleProfiles":[],)" + kExportSettings + R"(,"assets":[],)" +
         book_extra + R"("createdAt":"","updatedAt":""})";
}

inline model::Book book_from(const std::string& text) {
  auto book = model::deserialize_book(text);
  EXPECT_TRUE(book.ok()) << (book.ok() ? "" : book.error());
  return book.ok() ? *book : model::Book{};
}

inline std::string playlist(int revision) {
  return R"({"kind":"Playlist","id":"pl","schemaRevision":)" + std::to_string(revision) +
         R"(,"layout":"liner_notes","tracks":[],"groups":[],"destinations":[],)"
         R"("print":{"visible":true,"showNotes":true,"showArtwork":false,"qrDestinationIds":[]},)"
         R"("ebook":{"visible":true,"showNotes":true,"showArtwork":false,"qrDestinationIds":[]}})";
}

class ProjectTest : public TempFolderTest {
 protected:
  std::filesystem::path make_project(const std::string& name = "My Book",
                                     const std::string& text = book_text()) {
    auto created = create_project_folder(root() / "shelf", name, book_from(text), false);
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error_text());
    return created.ok() ? created->folder : std::filesystem::path();
  }
};

}  // namespace sorvel::persistence::testing
