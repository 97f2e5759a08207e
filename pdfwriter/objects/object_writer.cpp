#include "pdfwriter/objects/object_writer.hpp"

#include <algorithm>
#include <cstdio>

#include "pdfwriter/objects/flate.hpp"

namespace sorvel::pdfwriter {

namespace {

// As many objects as a pack holds at most: packs that large compress well, and a reader that
// wants one object unpacks no more than a hundred.
constexpr std::uint32_t objects_per_pack = 100;

// The value written big-endian in `width` bytes, as a cross-reference stream's fields are.
void append_field(std::string& row, std::size_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) row += static_cast<char>((value >> shift) & 0xff);
}

int bytes_for(std::size_t value) {
  int width = 1;
  while (width < 8 && (value >> (width * 8)) != 0) ++width;
  return width;
}

std::string file_identifier(std::string_view file_id) {
  std::string id = "/ID[<";
  id += file_id;
  id += "><";
  id += file_id;
  id += ">]";
  return id;
}

}  // namespace

std::string reference(int number) { return std::to_string(number) + " 0 R"; }

ObjectWriter::ObjectWriter(std::string_view version, CrossReferences form) : form_(form) {
  out_ += "%PDF-";
  out_ += version;
  // Bytes above 127 on the second line mark the file as binary for transfer programs.
  out_ += "\n%\xE2\xE3\xCF\xD3\n";
}

int ObjectWriter::reserve() {
  places_.emplace_back();
  return static_cast<int>(places_.size() - 1);
}

std::string& ObjectWriter::begin_in_file(int number) {
  places_[static_cast<std::size_t>(number)] = Place{out_.size(), 0, 0, false};
  out_ += std::to_string(number);
  out_ += " 0 obj\n";
  target_ = &out_;
  return out_;
}

std::string& ObjectWriter::begin_object(int number) {
  if (form_ == CrossReferences::table) return begin_in_file(number);
  if (packs_.empty() || packs_.back().count == objects_per_pack) packs_.emplace_back();
  Pack& pack = packs_.back();
  places_[static_cast<std::size_t>(number)] = Place{0, packs_.size() - 1, pack.count++, true};
  pack.header += std::to_string(number);
  pack.header += ' ';
  pack.header += std::to_string(pack.bodies.size());
  pack.header += ' ';
  target_ = &pack.bodies;
  return pack.bodies;
}

void ObjectWriter::end_object() {
  if (target_ != &out_) {
    *target_ += '\n';
    target_ = &out_;
    return;
  }
  out_ += "\nendobj\n";
}

void ObjectWriter::write_stream(int number, std::string_view dictionary_entries, std::string_view data) {
  begin_in_file(number);
  out_ += "<<";
  out_ += dictionary_entries;
  out_ += "/Length ";
  out_ += std::to_string(data.size());
  out_ += ">>\nstream\n";
  out_ += data;
  out_ += "\nendstream";
  end_object();
}

std::string ObjectWriter::finish(int root, int info, std::string_view file_id) {
  return form_ == CrossReferences::table ? finish_with_table(root, info, file_id)
                                         : finish_with_stream(root, info, file_id);
}

std::string ObjectWriter::finish_with_table(int root, int info, std::string_view file_id) {
  std::size_t xref = out_.size();
  out_ += "xref\n0 ";
  out_ += std::to_string(places_.size());
  out_ += "\n0000000000 65535 f \n";
  char line[24];
  for (std::size_t i = 1; i < places_.size(); ++i) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", places_[i].offset);
    out_ += line;
  }
  out_ += "trailer\n<</Size ";
  out_ += std::to_string(places_.size());
  out_ += "/Root " + reference(root) + "/Info " + reference(info);
  out_ += file_identifier(file_id);
  out_ += ">>\nstartxref\n";
  out_ += std::to_string(xref);
  out_ += "\n%%EOF\n";
  return std::move(out_);
}

std::string ObjectWriter::finish_with_stream(int root, int info, std::string_view file_id) {
  std::vector<int> pack_numbers;
  pack_numbers.reserve(packs_.size());
  for (Pack& pack : packs_) {
    const int number = reserve();
    pack_numbers.push_back(number);
    const std::string entries = "/Type/ObjStm/N " + std::to_string(pack.count) + "/First " +
                                std::to_string(pack.header.size()) + "/Filter/FlateDecode";
    pack.header += pack.bodies;
    write_stream(number, entries, flate_compress(pack.header));
    pack = Pack{};
  }

  // The cross-reference stream lists itself too: its place is where it now begins.
  const int xref_number = reserve();
  const std::size_t xref = out_.size();
  places_.back() = Place{xref, 0, 0, false};
  std::size_t largest = xref;
  for (int number : pack_numbers) largest = std::max(largest, static_cast<std::size_t>(number));
  const int width = bytes_for(largest);
  std::string rows;
  rows.reserve(places_.size() * static_cast<std::size_t>(1 + width + 2));
  for (std::size_t i = 0; i < places_.size(); ++i) {
    const Place& place = places_[i];
    if (i == 0) {
      rows += '\0';  // the head of the free list, as in a table
      append_field(rows, 0, width);
      append_field(rows, 65535, 2);
    } else if (place.packed) {
      rows += '\2';
      append_field(rows, static_cast<std::size_t>(pack_numbers[place.pack]), width);
      append_field(rows, place.index, 2);
    } else {
      rows += '\1';
      append_field(rows, place.offset, width);
      append_field(rows, 0, 2);
    }
  }
  const std::string entries = "/Type/XRef/Size " + std::to_string(places_.size()) + "/W[1 " +
                              std::to_string(width) + " 2]/Root " + reference(root) + "/Info " +
                              reference(info) + file_identifier(file_id) + "/Filter/FlateDecode";
  write_stream(xref_number, entries, flate_compress(rows));
  out_ += "startxref\n";
  out_ += std::to_string(xref);
  out_ += "\n%%EOF\n";
  return std::move(out_);
}

}  // namespace sorvel::pdfwriter
