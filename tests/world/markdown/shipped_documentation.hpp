// Sources from other tools built from documentation that Debian packages ship (READMEs of git,
// ccache, libwebp and GTK): an Obsidian vault with front matter, wiki links, aliases, embedded
// pictures and nested folders, and a Notion "Markdown & CSV" export with page ids in its names,
// folders of sub-pages and a CSV database whose cells are the READMEs' opening lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {

inline const std::string kShippedPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 24);

inline std::string shipped_readme(const std::string& package) {
  const std::string text = read_text("/usr/share/doc/" + package + "/README.md");
  EXPECT_FALSE(text.empty()) << package;
  return text;
}

// Four notes in nested folders, two pictures and a hidden settings folder.
inline void write_shipped_vault(const std::filesystem::path& vault) {
  fs::create_directories(vault / "Tools" / "Build");
  fs::create_directories(vault / "Libraries" / "Images");
  fs::create_directories(vault / "attachments");
  fs::create_directories(vault / ".obsidian");
  write_text(vault / ".obsidian" / "app.json", "{}");
  write_text(vault / "attachments" / "webp-logo.png", kShippedPng);
  write_text(vault / "Libraries" / "Images" / "cache diagram.png", kShippedPng);
  write_text(vault / "Tools" / "Git.md",
             "---\nkind: thing\naliases: [Stupid Content Tracker]\ntags: [tool]\n---\n" +
                 shipped_readme("git") +
                 "\nBuilt faster with [[Compiler Cache|the cache]]; see [[WebP#Building]] and [[Nowhere]].\n"
                 "`[[not a link]]`\n");
  write_text(vault / "Tools" / "Build" / "ccache.md",
             "---\naliases:\n  - Compiler Cache\n---\n" + shipped_readme("ccache") +
                 "\n![[cache diagram.png]]\nUsed by [[Stupid Content Tracker]].\n");
  write_text(vault / "Libraries" / "WebP.md", "---\ntags: [image]\n---\n" + shipped_readme("libwebp-dev") +
                                                  "\n![[webp-logo.png|200]]\nPart of [[GTK]].\n");
  write_text(vault / "Libraries" / "GTK.md", shipped_readme("libgtk-3-dev"));
}

inline const std::string kToolsId = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
inline const std::string kGitId = "1a1b2c3d4e5f60718293a4b5c6d7e8f9";
inline const std::string kCacheId = "2a1b2c3d4e5f60718293a4b5c6d7e8f9";
inline const std::string kLibrariesId = "3a1b2c3d4e5f60718293a4b5c6d7e8f9";
inline const std::string kWebpId = "4a1b2c3d4e5f60718293a4b5c6d7e8f9";

// Notion's shape: "Tools <id>.md" with its sub-pages in "Tools <id>/", a database
// "Libraries <id>.csv" with a page of one row in "Libraries <id>/", links by relative paths with
// blanks as "%20", a picture beside the page that shows it, and an HTML file it only keeps.
inline void write_shipped_notion_export(const std::filesystem::path& notion) {
  const std::string tools = "Tools " + kToolsId, libraries = "Libraries " + kLibrariesId;
  fs::create_directories(notion / tools);
  fs::create_directories(notion / libraries);
  const auto first_line = [](const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 2))
      line.insert(at, "\"");
    return "\"" + line + "\"";
  };
  write_text(notion / (tools + ".md"), "# Tools\n\n- [Git](Tools%20" + kToolsId + "/Git%20" + kGitId +
                                           ".md)\n- [ccache](Tools%20" + kToolsId + "/ccache%20" + kCacheId +
                                           ".md)\n- [Libraries](Libraries%20" + kLibrariesId + ".csv)\n");
  write_text(notion / tools / ("Git " + kGitId + ".md"),
             "# Git\n\n" + shipped_readme("git") + "\nBuilt faster with [ccache](ccache%20" + kCacheId +
                 ".md); see [[WebP]] and [gone](Nowhere.md).\n");
  write_text(notion / tools / ("ccache " + kCacheId + ".md"),
             shipped_readme("ccache") +
                 "\n![How the cache works](cache%20diagram.png)\nUsed by [Git](Git%20" + kGitId + ".md).\n");
  write_text(notion / tools / "cache diagram.png", kShippedPng);
  write_text(notion / (libraries + ".csv"),
             "Name,Package,Opening line\nWebP,libwebp-dev," + first_line(shipped_readme("libwebp-dev")) +
                 "\nGTK,libgtk-3-dev," + first_line(shipped_readme("libgtk-3-dev")) + "\n");
  write_text(notion / libraries / ("WebP " + kWebpId + ".md"),
             "# WebP\n\n" + shipped_readme("libwebp-dev") + "\nListed in [Libraries](../Libraries%20" +
                 kLibrariesId + ".csv), beside [Tools](../Tools%20" + kToolsId + ".md).\n");
  write_text(notion / "index.html", "<html><body>Export index</body></html>");
}

}  // namespace sorvel::commands::testing
