#include "pdfwriter/objects/object_writer.hpp"

#include <cstdio>

namespace sorvel::pdfwriter {

std::string reference(int number) { return std::to_string(number) + " 0 R"; }

ObjectWriter::ObjectWriter(std::string_view version) {
  out_ += "%PDF-";
  out_ += version;
  // Bytes above 127 on the second line mark the file as binary for transfer programs.
  out_ += "\n%\xE2\xE3\xCF\xD3\n";
}

int ObjectWriter::reserve() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size() - 1);
}

std::string& ObjectWriter::begin_object(int number) {
  offsets_[static_cast<std::size_t>(number)] = out_.size();
  out_ += std::to_string(number);
  out_ += " 0 obj\n";
  return out_;
}

void ObjectWriter::end_object() { out_ += "\nendobj\n"; }

void ObjectWriter::write_stream(int number, std::string_view dictionary_entries, std::string_view data) {
  begin_object(number);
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
  std::size_t xref = out_.size();
  out_ += "xref\n0 ";
  out_ += std::to_string(offsets_.size());
  out_ += "\n0000000000 65535 f \n";
  char line[24];
  for (std::size_t i = 1; i < offsets_.size(); ++i) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets_[i]);
    out_ += line;
  }
  out_ += "trailer\n<</Size ";
  out_ += std::to_string(offsets_.size());
  out_ += "/Root " + reference(root) + "/Info " + reference(info);
  out_ += "/ID[<";
  out_ += file_id;
  out_ += "><";
  out_ += file_id;
  out_ += ">]>>\nstartxref\n";
  out_ += std::to_string(xref);
  out_ += "\n%%EOF\n";
  return std::move(out_);
}

}  // namespace sorvel::pdfwriter
