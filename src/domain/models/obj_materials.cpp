// The materials of an OBJ bundle: the MTL libraries the OBJ names, the materials they define,
// the textures those name, and texture coordinates on every face of a textured material.
#include <set>

#include "json/utf8/ascii_case.hpp"
#include "src/domain/models/mesh_text.hpp"
#include "src/domain/models/mesh_validation.hpp"
#include "src/domain/models/model_bundles.hpp"

namespace sorvel::domain::models {
namespace {

// 4 MiB, for each MTL file on its own.
constexpr std::size_t kMaterialFileLimit = 4'194'304;
constexpr std::string_view kSpaces = " \t\n\v\f\r";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kSpaces);
  // Text of white space alone has no first character to cut from; substr would throw on npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

// The keyword (the first word) and the rest after the first white space, trimmed.
std::pair<std::string_view, std::string_view> keyword_and_rest(std::string_view line) {
  // Trimming first puts the keyword at the start of an indented line, so the keyword is empty only
  // for a blank line.
  line = trimmed(line);
  const auto space = line.find_first_of(kSpaces);
  if (space == std::string_view::npos) return {line, {}};
  return {line.substr(0, space), trimmed(line.substr(space))};
}

// What the passes of check_obj_bundle hand on: read_libraries fills `libraries` and `used`,
// read_library fills `defined` and `textured`. As a set, `libraries` has a file named twice read
// once, so its materials do not clash with themselves.
struct Materials {
  std::set<std::string> libraries;
  std::set<std::string> used;
  std::set<std::string> defined;
  std::set<std::string> textured;
};

// for_each_line can only be told to stop, so the error of the first failing step is kept in
// `failure` and returned after the walk.
template <class F>
Result<void> each_line(std::string_view text, F&& step) {
  std::optional<Error> failure;
  for_each_line(text, [&](std::string_view line) {
    auto done = step(line);
    if (!done) failure = std::move(done).take_error();
    return done.ok();
  });
  if (failure) return std::move(*failure);
  return {};
}

Result<void> read_libraries(const ModelBundle& bundle, std::string_view obj_name, std::string_view obj,
                            Materials& m) {
  return each_line(obj, [&](std::string_view line) -> Result<void> {
    const auto [keyword, rest] = keyword_and_rest(line);
    // Only noted here, because a usemtl line may come before the mtllib line that brings its
    // material.
    if (keyword == "usemtl") m.used.emplace(rest);
    if (keyword != "mtllib") return {};
    // The rest of the line is tried as one file name first, so "my wood.mtl" is found despite its
    // space. Only when the bundle has no such file is it split into several names. An mtllib line
    // with no name fails here, as an empty path is refused.
    auto whole = resolve_bundle_path(obj_name, rest);
    if (!whole) return std::move(whole).take_error();
    if (bundle.contains(*whole)) {
      m.libraries.insert(*whole);
      return {};
    }
    for (const std::string_view word : ascii_tokens(rest)) {
      auto library = resolve_bundle_path(obj_name, word);
      if (!library) return std::move(library).take_error();
      if (json::ascii_lower(path_extension(*library)) != "mtl" || !bundle.contains(*library))
        return make_error("Missing material file: " + std::string(word) + ".");
      m.libraries.insert(*library);
    }
    return {};
  });
}

// The count must match exactly, so "Kd 0.8 0.8" fails. Zero passes and there is no upper bound.
bool numbers(std::string_view rest, std::size_t count) {
  const auto words = ascii_tokens(rest);
  if (words.size() != count) return false;
  for (const auto word : words) {
    const auto value = finite_number(word);
    if (!value || *value < 0) return false;
  }
  return true;
}

Result<void> read_library(const ModelBundle& bundle, const std::string& library, Materials& m) {
  // The lookup is not tested, so `library` must be in the bundle; read_libraries adds only names
  // it has found there.
  if (bundle.find(library)->second.size() > kMaterialFileLimit)
    return make_error("Use a smaller material description.");
  auto text = bundle_text_file(bundle, library);
  if (!text) return std::move(text).take_error();
  // Empty again for each library, so a texture line before a file's first newmtl is refused even
  // when an earlier file defined materials.
  std::string current;
  return each_line(*text, [&](std::string_view line) -> Result<void> {
    const auto [word, rest] = keyword_and_rest(line);
    const std::string keyword = json::ascii_lower(word);
    if (keyword == "newmtl") {
      // `defined` is shared by all libraries, so two files may not define the same name. Case
      // counts here: "Wood" and "wood" are two materials.
      const std::string name(rest);
      if (name == "constructor" || name == "__proto__" || name == "prototype" ||
          !m.defined.insert(name).second)
        return make_error("Use distinct material names.");
      current = name;
    } else if (keyword == "ka" || keyword == "kd" || keyword == "ks" || keyword == "ke") {
      if (!numbers(rest, 3)) return make_error("Material values must be complete, non-negative numbers.");
    } else if (keyword == "d" || keyword == "ns" || keyword == "ni" || keyword == "tr") {
      if (!numbers(rest, 1)) return make_error("Material values must be complete, non-negative numbers.");
    } else if (keyword == "map_kd" || keyword == "map_ks" || keyword == "map_ke" || keyword == "map_d" ||
               keyword == "map_bump" || keyword == "bump" || keyword == "norm") {
      if (current.empty()) return make_error("A texture must belong to a named material.");
      // Any of these maps, a bump map included, makes texture coordinates compulsory on the faces
      // of this material.
      m.textured.insert(current);
      auto file = parse_texture_statement(ascii_tokens(rest));
      if (!file) return std::move(file).take_error();
      // Relative to the MTL file, not to the OBJ: "../tex/wood.png" in "mtl/chair.mtl" is
      // "tex/wood.png".
      auto resolved = resolve_bundle_path(library, *file);
      if (!resolved) return std::move(resolved).take_error();
      const std::string extension = json::ascii_lower(path_extension(*resolved));
      const bool picture =
          extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "webp";
      if (!picture || !bundle.contains(*resolved)) return make_error("Missing texture: " + *file + ".");
    } else if (keyword.starts_with("map_") || keyword == "disp" || keyword == "refl" || keyword == "decal") {
      // The accepted map_ keywords were taken by the branch above, so this one sees the others,
      // such as map_Ka. Keywords that match no branch are ignored.
      return make_error("Unsupported material map; use GLB to retain this surface.");
    }
    return {};
  });
}

// Needs `textured` complete, so it goes over the OBJ again after all libraries are read. Faces
// before the first usemtl have no material name.
Result<void> check_texture_coordinates(std::string_view obj, const Materials& m) {
  std::string current;
  return each_line(obj, [&](std::string_view line) -> Result<void> {
    const auto [keyword, rest] = keyword_and_rest(line);
    if (keyword == "usemtl") current = std::string(rest);
    if (keyword != "f" || !m.textured.contains(current)) return {};
    const std::string_view corners = rest.substr(0, rest.find('#'));  // a comment is no corner
    for (const std::string_view corner : ascii_tokens(corners)) {
      const auto slash = corner.find('/');
      // Takes the text between the first and second slash: "3/7/2" gives "7", "3//2" gives
      // nothing. For "3/7" the second find returns npos, and substr cuts the huge length down to
      // the end, again giving "7".
      const std::string_view texture =
          slash == std::string_view::npos ? std::string_view{}
                                          : corner.substr(slash + 1, corner.find('/', slash + 1) - slash - 1);
      if (texture.empty())
        return make_error("This textured model needs UV coordinates. Export a UV-mapped OBJ or GLB.");
    }
    return {};
  });
}

}  // namespace

// Options must come before the file name. From "-s 1 1 1 -bm 0.5 my wood.png", -s takes three
// numbers and -bm one, which leaves "my wood.png".
Result<std::string> parse_texture_statement(const std::vector<std::string_view>& words) {
  std::size_t at = 0;
  while (at < words.size() && words[at].starts_with('-')) {
    const std::string_view option = words[at++];
    std::size_t takes = option == "-s" || option == "-o" ? 3 : option == "-bm" ? 1 : 0;
    if (takes == 0) return make_error("Unsupported material texture option.");
    for (; takes > 0; --takes, ++at)
      if (at >= words.size() || !finite_number(words[at]))
        return make_error("Invalid material texture transform.");
  }
  if (at >= words.size()) return make_error("Missing material texture filename.");
  std::string name(words[at++]);
  // Words are joined by single spaces, so a name with a run of spaces comes out with one.
  for (; at < words.size(); ++at) name += " " + std::string(words[at]);
  return name;
}

// The geometry is judged before any material is looked at. After that the order is fixed: the
// libraries must be known before they are read, and read before names and faces can be compared
// with them.
Result<void> check_obj_bundle(const ModelBundle& bundle, std::string_view obj_name) {
  const auto found = bundle.find(obj_name);
  if (found == bundle.end()) return make_error("Choose exactly one OBJ or glTF with its resource files.");
  if (auto mesh = validate_mesh_file(found->second, "obj"); !mesh) return mesh;
  auto obj = bundle_text_file(bundle, obj_name);
  if (!obj) return std::move(obj).take_error();
  Materials materials;
  if (auto ok = read_libraries(bundle, obj_name, *obj, materials); !ok) return ok;
  for (const std::string& library : materials.libraries)
    if (auto ok = read_library(bundle, library, materials); !ok) return ok;
  // An OBJ that names no library may still carry usemtl lines. Its material names are not checked,
  // and with nothing textured the last pass finds no fault in its faces.
  if (!materials.libraries.empty()) {
    for (const std::string& name : materials.used)
      if (!materials.defined.contains(name))
        return make_error("A named OBJ material is missing from the MTL files.");
  }
  return check_texture_coordinates(*obj, materials);
}

}  // namespace sorvel::domain::models
