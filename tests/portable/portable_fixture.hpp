// The portable folder's tests' book: a new project made as an author makes one (chapters saved
// into it) and a folder of the author's choice, driven through the commands.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/hash/sha256.hpp"
#include "tests/app/shell_fixture.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/files.hpp"

namespace sorvel::app::testing {

namespace fs = std::filesystem;
using test_support::slurp;

inline constexpr const char* kEvent = "portable-manuscript-status";

inline model::ContentNode paragraph(const std::string& id, const std::string& text) {
  model::Paragraph p;
  p.id = id;
  p.runs.push_back(model::TextRun{});
  p.runs.back().text = text;
  return model::ContentNode{p};
}

// A paragraph of runs, each with its marks: "b" bold, "i" italic, "u" underline, "s" struck.
inline model::ContentNode marked(const std::string& id,
                                 std::vector<std::pair<std::string, std::string>> runs) {
  model::Paragraph p;
  p.id = id;
  for (const auto& [text, marks] : runs) {
    model::TextRun run;
    run.text = text;
    if (marks.find('b') != std::string::npos) run.bold = true;
    if (marks.find('i') != std::string::npos) run.italic = true;
    if (marks.find('u') != std::string::npos) run.underline = true;
    if (marks.find('s') != std::string::npos) run.strikethrough = true;
    if (marks.find('c') != std::string::npos) run.code = true;
    if (auto digit = marks.find_first_of("0123456789"); digit != std::string::npos)
      run.size_pt = std::stof(marks.substr(digit));
    p.runs.push_back(run);
  }
  return model::ContentNode{p};
}

inline model::Section chapter(const std::string& id, const std::string& title,
                              std::vector<model::ContentNode> nodes) {
  model::Chapter c;
  c.id = id;
  c.title = title;
  c.nodes = std::move(nodes);
  return model::Section{c};
}

inline void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string js(const std::string& text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

inline const std::string kStorm = R"(["draft-1","ch-1"])";

struct PortableFolder : ShellTest {
  PortableFolder() {
    root = fs::path(std::getenv("HOME")) / ("portable-" + std::to_string(counter++));
    fs::create_directories(root / "books");
    fs::create_directories(root / "sync");
    auto created =
        call("create_project", R"({"name":"My Book","parentDir":)" + js((root / "books").string()) + "}");
    EXPECT_TRUE(created) << created.error();
    project = json::read_text<json::Value>(created.value()).value()["path"].as_string();
    book = model::deserialize_book(slurp(fs::path(project) / "book.json")).value();
    book.sections = {
        chapter("ch-1", "The Storm", {paragraph("p1", "Rain fell."), paragraph("p2", "Wind rose.")}),
        chapter("ch-2", "Calm", {paragraph("p3", "Quiet.")})};
    save();
  }

  // Saves the book; when a folder is connected, waits for the background refresh's event.
  void save() {
    std::size_t before = events.count(kEvent);
    auto saved =
        call("save_book", R"({"path":)" + js(project) + R"(,"book":)" + json::write_compact(book) + "}");
    ASSERT_TRUE(saved) << saved.error();
    if (!connected) return;
    for (int i = 0; i < 6000 && events.count(kEvent) == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(events.count(kEvent), before);
  }

  Answer status() { return call("portable_status", R"({"projectPath":)" + js(project) + "}"); }
  Answer connect(const char* format, const fs::path& folder) {
    auto answer = call("portable_configure", R"({"projectPath":)" + js(project) + R"(,"format":")" + format +
                                                 R"(","folder":)" + js(folder.string()) + "}");
    connected = connected || answer.ok();
    return answer;
  }
  Answer review(const std::string& key) {
    return call("portable_review", R"({"projectPath":)" + js(project) + R"(,"key":)" + js(key) + "}");
  }
  Answer accept(const std::string& key, const std::string& expected) {
    return call("portable_accept", R"({"projectPath":)" + js(project) + R"(,"key":)" + js(key) +
                                       R"(,"expected":)" + js(expected) + "}");
  }
  json::Value value(const Answer& answer) { return json::read_text<json::Value>(answer.value()).value(); }

  fs::path book_folder() { return value(status())["folder"].as_string(); }
  fs::path file_of(const char* prefix) {
    for (const auto& entry : fs::recursive_directory_iterator(book_folder())) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path();
    }
    return {};
  }
  // The Storm's nodes as the review reads them back after an outside edit from `in_book` to
  // `in_copy`: the copy is written in `format`, into a new folder `name` under the test's root, of a
  // chapter holding `in_copy`, and read beside the book's chapter holding `in_book` again. The
  // copy's text goes to `copy`, for messages; nothing comes back when a step fails.
  std::optional<std::vector<model::ContentNode>> taken_back(const char* format, const std::string& name,
                                                            std::vector<model::ContentNode> in_copy,
                                                            std::vector<model::ContentNode> in_book,
                                                            std::string* copy = nullptr) {
    book.sections[0] = chapter("ch-1", "The Storm", std::move(in_copy));
    save();
    const auto folder = root / name;
    fs::create_directories(folder);
    if (auto connected_now = connect(format, folder); !connected_now) {
      ADD_FAILURE() << connected_now.error();
      return std::nullopt;
    }
    const auto file = file_of("001");
    const std::string written = slurp(file);
    if (copy) *copy = written;
    book.sections[0] = chapter("ch-1", "The Storm", std::move(in_book));
    save();
    write_text(file, written);
    auto reviewed = review(kStorm);
    if (!reviewed) {
      ADD_FAILURE() << reviewed.error();
      return std::nullopt;
    }
    return json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value();
  }
  // The book's chapters and the copy's, pair by pair: the copies written as RTF, saved again by
  // LibreOffice Writer as an author who opens and saves them there, and read back beside the
  // book's chapters; what each reads back as, in order (fewer when a step fails).
  using Chapters = std::pair<std::vector<model::ContentNode>, std::vector<model::ContentNode>>;
  std::vector<std::vector<model::ContentNode>> resaved_by_libreoffice(const std::vector<Chapters>& cases) {
    auto chapters = [&](bool copy) {
      book.sections.clear();
      for (std::size_t k = 0; k < cases.size(); ++k)
        book.sections.push_back(chapter("ch-" + std::to_string(k + 1), "Ch " + std::to_string(k + 1),
                                        copy ? cases[k].second : cases[k].first));
      save();
    };
    std::vector<std::vector<model::ContentNode>> read;
    chapters(true);
    if (auto connected_now = connect("rtf", root / "sync"); !connected_now) {
      ADD_FAILURE() << connected_now.error();
      return read;
    }
    const fs::path work = root / "lo";
    fs::create_directories(work);
    std::string names;
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const std::string name = "ch" + std::to_string(k + 1) + ".rtf";
      fs::copy_file(file_of(("00" + std::to_string(k + 1)).c_str()), work / name);
      names += " " + name;
    }
    test_support::run("cd '" + work.string() + "' && HOME='" + (work / "home").string() +
                      "' timeout 120 soffice --headless --convert-to rtf --outdir out" + names);
    chapters(false);
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const std::string saved = slurp(work / "out" / ("ch" + std::to_string(k + 1) + ".rtf"));
      if (saved.find("LibreOffice") == std::string::npos) {
        ADD_FAILURE() << "chapter " << k + 1 << " was not saved by LibreOffice: " << saved;
        return read;
      }
      write_text(file_of(("00" + std::to_string(k + 1)).c_str()), saved);
      auto reviewed = review(R"(["draft-1","ch-)" + std::to_string(k + 1) + R"("])");
      if (!reviewed) {
        ADD_FAILURE() << reviewed.error();
        return read;
      }
      read.push_back(json::read_value<std::vector<model::ContentNode>>(value(reviewed)["nodes"]).value());
    }
    return read;
  }
  fs::path settings_file() {
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / "sorvel" / "portable-manuscripts" /
           (model::sha256_hex(fs::canonical(project).string()) + ".json");
  }

  fs::path root;
  std::string project;
  model::Book book;
  bool connected = false;
  static inline int counter = 0;
};


}  // namespace sorvel::app::testing
