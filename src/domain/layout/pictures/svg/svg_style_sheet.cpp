#include "src/domain/layout/pictures/svg/svg_style_sheet.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <unordered_set>

#include "src/domain/layout/pictures/svg/svg_style_reach.hpp"

namespace sorvel::domain {
namespace {

constexpr std::uint64_t kMatchSteps = 4'000'000;

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view local_name(std::string_view qualified) {
  auto colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool name_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The text with each escape that stands for a name character decoded: CSS reads "fil\74 er",
// "\75 rl(" and "#\74" as the names they spell, and so does the renderer. An escape of any other
// character is text where it stands, never punctuation, and is kept as written.
std::string names_unescaped(std::string_view css) {
  if (css.find('\\') == std::string_view::npos) return std::string(css);
  std::string out;
  out.reserve(css.size());
  for (std::size_t i = 0; i < css.size();) {
    if (css[i] != '\\') {
      out += css[i++];
      continue;
    }
    const CssEscape escape = css_escape(css, i);
    if (!escape.text.empty() && name_character(escape.text.front()))
      out += escape.text;
    else
      out.append(css.substr(i, escape.end - i));
    i = escape.end;
  }
  return out;
}

// Where the unquoted "url(" at `at` closes (its ')', or the end when unclosed); npos when no
// such url starts there. CSS reads one to its ')' whatever it holds: a quote inside it opens no
// string (it makes the url a bad one), so a quote there must not hide what follows from us
// while the renderer applies it.
std::size_t bare_url_end(std::string_view text, std::size_t at) {
  if (text.size() - at < 4 || (at > 0 && name_character(text[at - 1]))) return std::string_view::npos;
  for (std::size_t k = 0; k < 3; ++k)
    if (std::tolower(static_cast<unsigned char>(text[at + k])) != "url"[k]) return std::string_view::npos;
  if (text[at + 3] != '(') return std::string_view::npos;
  std::size_t i = at + 4;
  while (i < text.size() && blank(text[i])) ++i;
  if (i < text.size() && (text[i] == '"' || text[i] == '\''))
    return std::string_view::npos;  // a string argument
  for (; i < text.size() && text[i] != ')'; ++i)
    if (text[i] == '\\') ++i;
  return std::min(i, text.size());
}

// Where the string opened by the quote at `at` ends: at its own quote, or unclosed at the end of
// its line or of the text. A backslash escapes the character after it.
std::size_t string_end(std::string_view text, std::size_t at) {
  const char quote = text[at];
  std::size_t i = at + 1;
  for (; i < text.size() && text[i] != quote && text[i] != '\n'; ++i)
    if (text[i] == '\\') ++i;
  return std::min(i, text.size());
}

// Where one of `wanted` next stands outside strings and escapes (and, with `nested`, outside
// brackets and parentheses), from `at`; npos when nowhere. CSS reads a brace or a semicolon
// inside a string as text, and so does the renderer.
std::size_t find_outside(std::string_view text, std::size_t at, std::string_view wanted, bool nested) {
  int depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '"' || c == '\'') {
      i = string_end(text, i);
    } else if (const std::size_t url = bare_url_end(text, i); url != std::string_view::npos) {
      i = url;
    } else if (depth == 0 && wanted.find(c) != std::string_view::npos) {
      return i;
    } else if (nested && (c == '(' || c == '[')) {
      ++depth;
    } else if (nested && (c == ')' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// The close of the block opened at `open`, past the blocks inside it; the end when unclosed.
std::size_t block_end(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); i = find_outside(text, i + 1, "{}", false)) {
    if (i == std::string_view::npos) break;
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i;
  }
  return text.size();
}

// The text without its comments; a "/*" inside a string is part of the string.
std::string without_comments(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  for (std::size_t i = 0; i < css.size();) {
    if (css[i] == '"' || css[i] == '\'') {
      const std::size_t end = std::min(string_end(css, i) + 1, css.size());
      out.append(css.substr(i, end - i));
      i = end;
    } else if (css[i] == '\\') {
      out.append(css.substr(i, 2));
      i += 2;
    } else if (const std::size_t url = bare_url_end(css, i); url != std::string_view::npos) {
      const std::size_t end = std::min(url + 1, css.size());
      out.append(css.substr(i, end - i));
      i = end;
    } else if (css.substr(i, 2) == "/*") {
      const std::size_t end = css.find("*/", i + 2);
      if (end == std::string_view::npos) break;  // an unclosed comment runs to the end
      i = end + 2;
    } else {
      out += css[i++];
    }
  }
  return out;
}

// "name: value" pairs between semicolons; names are matched without regard to ASCII case.
std::vector<SvgStyleSheet::Declaration> declarations(std::string_view block) {
  std::vector<SvgStyleSheet::Declaration> out;
  std::size_t i = 0;
  while (i < block.size()) {
    std::size_t end = find_outside(block, i, ";", true);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view declaration = block.substr(i, end - i);
    i = end + 1;
    const std::size_t colon = find_outside(declaration, 0, ":", false);
    if (colon == std::string_view::npos) continue;
    SvgStyleSheet::Declaration d;
    for (char c : trimmed(declaration.substr(0, colon)))
      d.name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = trimmed(declaration.substr(colon + 1));
    if (const std::size_t bang = value.rfind('!'); bang != std::string_view::npos) {
      std::string flag;
      for (char c : trimmed(value.substr(bang + 1)))
        flag += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (flag == "important") {
        d.important = true;
        value = trimmed(value.substr(0, bang));
      }
    }
    d.value = std::string(value);
    if (!d.name.empty()) out.push_back(std::move(d));
  }
  return out;
}

// Whether the selector asks for a state a drawing on paper or in a picture never has (a pointer
// over it, a focus, a visit): the renderer never matches it.
bool dynamic(std::string_view selector) {
  std::string lower;
  for (char c : selector) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view state : {":hover", ":active", ":focus", ":visited", ":target"})
    if (lower.find(state) != std::string::npos) return true;
  return false;
}

// One selector of a list, or nothing for one we do not judge.
std::optional<std::vector<SvgStyleSheet::Compound>> selector(std::string_view text) {
  std::vector<SvgStyleSheet::Compound> out;
  bool child = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (blank(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == '>') {
      if (out.empty() || child) return std::nullopt;
      child = true;
      ++i;
      continue;
    }
    SvgStyleSheet::Compound compound;
    compound.child = child;
    child = false;
    auto name = [&] {
      const std::size_t start = i;
      while (i < text.size() && name_character(text[i])) ++i;
      return std::string(text.substr(start, i - start));
    };
    if (text[i] == '*')
      ++i;
    else if (name_character(text[i]))
      compound.type = name();
    while (i < text.size() && (text[i] == '.' || text[i] == '#')) {
      const char kind = text[i++];
      std::string part = name();
      if (part.empty()) return std::nullopt;
      if (kind == '.')
        compound.classes.push_back(std::move(part));
      else if (compound.id.empty())
        compound.id = std::move(part);
      else if (compound.id != part)
        return std::nullopt;
    }
    // Anything else (attributes, pseudo-classes, siblings, namespaces, escapes) is not judged.
    if (i < text.size() && !blank(text[i]) && text[i] != '>') return std::nullopt;
    out.push_back(std::move(compound));
    if (out.size() > 32) return std::nullopt;
  }
  if (out.empty() || child) return std::nullopt;
  return out;
}

std::string lowered(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// What the renderer walks for one selector of a list, judged or not: the combinators it follows
// from an element its last compound selects, and the key that compound is looked up by ("#id",
// ".class", a type in lower case, or "*" for anything we cannot narrow).
struct Walk {
  std::string key = "*";
  SvgStyleSheet::Walks walks;
};

// The sibling walks a selector makes inside its parentheses and pseudo-classes, which the
// combinators outside them do not show: a '~' inside ":not(...)" walks every earlier sibling, and
// a pseudo-class that counts siblings (":nth-child", ":last-of-type") counts them on every element
// it is tried on, inside ":not(...)" as well as outside it. On a compound before the last one they
// are tried on ancestors, whose siblings are counted too.
void counted_sibling_walks(std::string_view text, std::size_t last, SvgStyleSheet::Walks& walks) {
  const auto add = [&](std::size_t at, std::uint64_t count) {
    walks.siblings += count;
    if (at < last) walks.ancestor_siblings += count;
  };
  int depth = 0;
  std::size_t opened = 0;
  bool negation = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '"' || c == '\'') {
      i = string_end(text, i);
    } else if (c == '(' || c == '[') {
      // Of the functions that take selectors the renderer reads ":not" alone: a '~' in another
      // (":is") walks nothing.
      if (depth++ == 0) {
        negation = i >= 4 && lowered(text.substr(i - 4, 4)) == ":not";
        opened = i;
      }
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (depth > 0 && negation && c == '~' && i + 1 < text.size() && text[i + 1] != '=') {
      add(opened, 1);
    } else if ((depth == 0 || negation) && c == ':') {
      std::size_t end = i + 1;
      while (end < text.size() && name_character(text[end])) ++end;
      const std::string pseudo = lowered(text.substr(i, end - i));
      if (pseudo == ":only-child" || pseudo == ":only-of-type")
        add(i, 2);
      else if (pseudo.starts_with(":nth-") || pseudo == ":first-of-type" || pseudo == ":last-of-type")
        add(i, 1);
      i = end - 1;
    }
  }
}

Walk walk_of(std::string_view text) {
  Walk out;
  std::size_t last = 0;
  bool gap = false, joined = false;
  char pending = 0;
  std::vector<char> combinators;  // left to right
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (depth == 0 && (blank(c) || c == '>' || c == '+' || c == '~')) {
      if (joined && !blank(c)) pending = c;
      if (joined && blank(c) && pending == 0) pending = ' ';
      gap = joined;
      continue;
    }
    if (gap) {
      combinators.push_back(pending);
      last = i;
    }
    gap = false;
    pending = 0;
    joined = true;
    if (c == '\\') {
      ++i;
    } else if (c == '"' || c == '\'') {
      i = string_end(text, i);
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    }
  }
  // Right to left, as the renderer matches: a '~' walks the earlier siblings of the element it
  // has reached, which past a '>' or a descendant step is an ancestor, not the element itself.
  int parents = 0;  // the '>' steps right of the combinator; past a descendant step, any number
  bool anywhere = false;
  for (auto c = combinators.rbegin(); c != combinators.rend(); ++c) {
    if (*c == '~') {
      ++(anywhere || parents > 1 ? out.walks.ancestor_siblings
         : parents == 1          ? out.walks.parent_siblings
                                 : out.walks.siblings);
    } else if (*c == ' ') {
      out.walks.ancestors = 1;  // the compounds of a descendant chain walk one line of ancestors between them
      anywhere = true;
    } else {
      ++out.walks.steps;
      if (*c == '>') ++parents;
    }
  }
  counted_sibling_walks(text, last, out.walks);
  const std::string_view compound = text.substr(last);
  std::size_t i = 0;
  auto name = [&] {
    const std::size_t start = i;
    while (i < compound.size() && name_character(compound[i])) ++i;
    return compound.substr(start, i - start);
  };
  std::string type;
  if (i < compound.size() && compound[i] == '*')
    ++i;
  else
    type = lowered(name());
  if (i < compound.size() && compound[i] == '|') return out;  // a namespace: any type
  std::string first_class;
  while (i < compound.size() && (compound[i] == '.' || compound[i] == '#')) {
    const char kind = compound[i++];
    const std::string_view part = name();
    if (part.empty() || (i < compound.size() && compound[i] == '\\')) break;
    if (kind == '#') {
      out.key = "#" + std::string(part);
      return out;
    }
    if (first_class.empty()) first_class = "." + std::string(part);
  }
  if (!first_class.empty())
    out.key = first_class;
  else if (!type.empty() && (i == compound.size() || compound[i] != '\\'))
    out.key = type;
  return out;
}

}  // namespace

SvgStyleSheet SvgStyleSheet::of_document(const pugi::xml_node& root) {
  SvgStyleSheet sheet;
  std::vector<pugi::xml_node> pending{root};
  while (!pending.empty()) {
    pugi::xml_node at = pending.back();
    pending.pop_back();
    if (local_name(at.name()) == "style") {
      std::string css;
      for (pugi::xml_node text : at.children())
        if (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata) css += text.value();
      sheet.read(css);
    }
    // Children pushed last first, so sheets are read in document order.
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child : at.children())
      if (child.type() == pugi::node_element) children.push_back(child);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return sheet;
}

void SvgStyleSheet::read(std::string_view css) {
  const std::string unescaped = names_unescaped(css);
  const std::string text = without_comments(unescaped);
  // The renderer reads every escape as written: the bytes decoding saved are counted too.
  text_size_ += text.size() + (std::max(css.size(), unescaped.size()) - unescaped.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (blank(text[i])) {
      ++i;
      continue;
    }
    const std::size_t open = find_outside(text, i, text[i] == '@' ? ";{" : "{", false);
    if (open == std::string::npos) break;
    if (text[open] == ';') {  // an at-rule without a block
      i = open + 1;
      continue;
    }
    const std::size_t close = block_end(text, open);
    const std::string_view inner = std::string_view(text).substr(open + 1, close - open - 1);
    if (text[i] == '@') {
      // A block of rules (a media query and the like): whatever it selects may be selected.
      for (std::size_t j = 0; j < inner.size();) {
        const std::size_t inner_open = find_outside(inner, j, "{", false);
        if (inner_open == std::string_view::npos) break;
        const std::size_t inner_close = block_end(inner, inner_open);
        add(inner.substr(j, inner_open - j), inner.substr(inner_open + 1, inner_close - inner_open - 1),
            false);
        j = inner_close + 1;
      }
    } else {
      add(std::string_view(text).substr(i, open - i), inner, true);
    }
    i = close + 1;
  }
}

void SvgStyleSheet::add(std::string_view selectors, std::string_view block, bool judged) {
  const std::vector<Declaration> found = declarations(block);
  if (found.empty()) return;
  for (std::size_t i = 0; i <= selectors.size();) {
    std::size_t comma = find_outside(selectors, i, ",", true);
    if (comma == std::string_view::npos) comma = selectors.size();
    const std::string_view one = selectors.substr(i, comma - i);
    i = comma + 1;
    ++selectors_;
    const Walk walk = walk_of(trimmed(one));
    Walks& walks = walks_[walk.key];
    walks.ancestors += walk.walks.ancestors;
    walks.siblings += walk.walks.siblings;
    walks.parent_siblings += walk.walks.parent_siblings;
    walks.ancestor_siblings += walk.walks.ancestor_siblings;
    walks.steps += walk.walks.steps;
    std::optional<std::vector<Compound>> compounds;
    if (judged) compounds = selector(trimmed(one));
    if (!compounds) {
      const bool still = !dynamic(one);
      for (const Declaration& d : found) {
        unjudged_[d.name].push_back(d.value);
        if (still) unjudged_still_[d.name].push_back(d.value);
      }
      continue;
    }
    Rule rule;
    for (const Compound& c : *compounds)
      rule.specificity +=
          (c.id.empty() ? 0 : 10'000) + 100 * static_cast<int>(c.classes.size()) + (c.type.empty() ? 0 : 1);
    const Compound& last = compounds->back();
    const std::string key = !last.id.empty()        ? "#" + last.id
                            : !last.classes.empty() ? "." + last.classes.front()
                            : !last.type.empty()    ? last.type
                                                    : "*";
    rule.compounds = std::move(*compounds);
    rule.order = rules_.size();
    rule.declarations = Declared(found);
    by_key_[key].push_back(rules_.size());
    rules_.push_back(std::move(rule));
  }
}

const SvgStyleSheet::Own& SvgStyleSheet::own(const pugi::xml_node& element) const {
  auto cached = own_.find(element.internal_object());
  if (cached != own_.end()) return cached->second;
  Own own;
  const std::string_view style = element.attribute("style").value();
  const std::string_view list = element.attribute("class").value();
  // Read once, a style attribute costs its length, which the document's own size bounds; a class
  // list is counted, as every class in it is looked up.
  own.style = Declared(declarations(names_unescaped(style)));
  for (std::size_t i = 0; i < list.size();) {
    while (i < list.size() && blank(list[i])) ++i;
    std::size_t end = i;
    while (end < list.size() && !blank(list[end])) ++end;
    if (end > i) own.classes.insert(list.substr(i, end - i));
    ++steps_;
    i = end;
  }
  return own_.emplace(element.internal_object(), std::move(own)).first->second;
}

bool SvgStyleSheet::compound_matches(const Compound& compound, const pugi::xml_node& e) const {
  if (e.type() != pugi::node_element) return false;
  if (!compound.type.empty() && local_name(e.name()) != compound.type) return false;
  if (!compound.id.empty() && compound.id != e.attribute("id").value()) return false;
  if (compound.classes.empty()) return true;
  const Own& facts = own(e);
  steps_ += compound.classes.size();
  return std::all_of(compound.classes.begin(), compound.classes.end(),
                     [&](const std::string& wanted) { return facts.classes.contains(wanted); });
}

// Right to left, each compound on the element or an ancestor. A pair that failed once fails
// again, so a long chain of descendant compounds over deep nesting is not tried again and again.
bool SvgStyleSheet::matches(const std::vector<Compound>& compounds, std::size_t at, const pugi::xml_node& e,
                            Failed& failed) const {
  ++steps_;
  if (failed.contains({at, e.internal_object()})) return false;
  bool found = compound_matches(compounds[at], e);
  if (found && at > 0) {
    found = false;
    if (compounds[at].child) {
      found = matches(compounds, at - 1, e.parent(), failed);
    } else {
      for (pugi::xml_node up = e.parent(); !found && up.type() == pugi::node_element; up = up.parent())
        found = matches(compounds, at - 1, up, failed);
    }
  }
  if (!found) failed.emplace(at, e.internal_object());
  return found;
}

const std::vector<std::size_t>& SvgStyleSheet::matched(const pugi::xml_node& element) const {
  auto cached = matched_.find(element.internal_object());
  if (cached != matched_.end()) return cached->second;
  std::vector<std::size_t> out;
  auto take = [&](const std::string& key) {
    auto found = by_key_.find(key);
    if (found == by_key_.end()) return;
    for (std::size_t index : found->second)
      if (Failed failed; !overworked() && matches(rules_[index].compounds, rules_[index].compounds.size() - 1,
                                                  element, failed))
        out.push_back(index);
  };
  if (!rules_.empty()) {
    if (const std::string_view id = element.attribute("id").value(); !id.empty()) take("#" + std::string(id));
    // Each class once, however often the list names it.
    for (std::string_view name : own(element).classes) take("." + std::string(name));
    take(std::string(local_name(element.name())));
    take("*");
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
      return rules_[a].specificity < rules_[b].specificity;
    });
  }
  return matched_.emplace(element.internal_object(), std::move(out)).first->second;
}

SvgStyleSheet::Declared::Declared(const std::vector<Declaration>& in) {
  for (const Declaration& d : in) (d.important ? important : normal)[d.name] = d.value;
}

std::string SvgStyleSheet::value(const pugi::xml_node& element, std::string_view property) const {
  const std::string key(property);
  const std::string* sheet = nullptr;
  const std::string* sheet_important = nullptr;
  auto find = [&](const std::unordered_map<std::string, std::string>& in) -> const std::string* {
    auto found = in.find(key);
    return found == in.end() ? nullptr : &found->second;
  };
  for (std::size_t index : matched(element)) {
    const Declared& declared = rules_[index].declarations;
    if (const std::string* v = find(declared.normal)) sheet = v;
    if (const std::string* v = find(declared.important)) sheet_important = v;
  }
  const Declared& style = own(element).style;
  for (const std::string* v : {find(style.important), sheet_important, find(style.normal), sheet})
    if (v) return *v;
  return names_unescaped(element.attribute(key.c_str()).value());
}

SvgStyleSheet::Cascade SvgStyleSheet::cascade(const pugi::xml_node& root) const {
  Cascade steps;
  struct At {
    pugi::xml_node element;
    // Element ancestors, element siblings before it, before its parent, and before each of its
    // ancestors.
    double ancestors, earlier, before_parent, before_ancestors;
  };
  std::vector<At> pending{{root, 0, 0, 0, 0}};
  while (!pending.empty()) {
    const At at = pending.back();
    pending.pop_back();
    steps.pairs += static_cast<double>(selectors_);
    auto walk = [&](const std::string& key) {
      auto found = walks_.find(key);
      if (found == walks_.end()) return;
      const Walks& w = found->second;
      steps.walked += w.ancestors * at.ancestors + w.siblings * at.earlier +
                      w.parent_siblings * at.before_parent + w.ancestor_siblings * at.before_ancestors +
                      w.steps;
    };
    if (!walks_.empty()) {
      if (const std::string_view id = at.element.attribute("id").value(); !id.empty())
        walk("#" + std::string(id));
      for (std::string_view name : own(at.element).classes) walk("." + std::string(name));
      walk(lowered(local_name(at.element.name())));
      walk("*");
    }
    double earlier = 0;
    for (pugi::xml_node child : at.element.children())
      if (child.type() == pugi::node_element)
        pending.push_back({child, at.ancestors + 1, earlier++, at.earlier, at.before_ancestors + at.earlier});
  }
  return steps;
}

bool SvgStyleSheet::overworked() const { return steps_ > kMatchSteps; }

std::size_t SvgStyleSheet::selectors() const { return selectors_; }

std::size_t SvgStyleSheet::text_size() const { return text_size_; }

const std::vector<std::string>& SvgStyleSheet::unjudged(std::string_view property) const {
  static const std::vector<std::string> none;
  auto found = unjudged_.find(std::string(property));
  return found == unjudged_.end() ? none : found->second;
}

const std::vector<std::string>& SvgStyleSheet::unjudged_still(std::string_view property) const {
  static const std::vector<std::string> none;
  auto found = unjudged_still_.find(std::string(property));
  return found == unjudged_still_.end() ? none : found->second;
}

}  // namespace sorvel::domain
