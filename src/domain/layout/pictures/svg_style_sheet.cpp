/*
 * Works out which CSS value applies to an element of an SVG drawing, and sets aside values whose
 * selectors it cannot judge. of_document walks the tree and hands the text of each style element
 * to read, which strips comments, cuts out rules and passes them to add. A selector that can be
 * parsed becomes a Rule indexed by its last compound, and other values go to unjudged_. Later,
 * value asks matched for an element's rules, weakest first, and weighs them against its own
 * attributes. matched caches its answers and adds to steps_, the work limit shared by all
 * elements.
 */
#include "src/domain/layout/pictures/svg_style_sheet.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <set>

namespace sorvel::domain {
namespace {

// A budget for one sheet as a whole, since steps_ adds up over the elements looked up.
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

struct Declaration {
  std::string name, value;
  bool important = false;
};

// "name: value" pairs between semicolons; names are matched without regard to ASCII case.
std::vector<Declaration> declarations(std::string_view block) {
  std::vector<Declaration> out;
  std::size_t i = 0;
  while (i < block.size()) {
    std::size_t end = block.find(';', i);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view declaration = block.substr(i, end - i);
    i = end + 1;
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    Declaration d;
    for (char c : trimmed(declaration.substr(0, colon)))
      d.name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = trimmed(declaration.substr(colon + 1));
    // "red ! important" gives the value "red" and the flag; after any other word the value stays
    // whole, "!" included.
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

bool name_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// One selector of a list, or nothing for one we do not judge.
std::optional<std::vector<SvgStyleSheet::Compound>> selector(std::string_view text) {
  // "g > .a.b" gives two compounds: type g, then classes a and b with child set, since the ">"
  // stands before it.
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
    // matches recurses once for each compound, so this cap also bounds its depth.
    if (out.size() > 32) return std::nullopt;
  }
  if (out.empty() || child) return std::nullopt;
  return out;
}

// Type, id and each wanted class must all hold; an empty field sets no condition, which is how "*"
// matches any element. Names compare case-sensitively.
bool compound_matches(const SvgStyleSheet::Compound& compound, const pugi::xml_node& e) {
  if (e.type() != pugi::node_element) return false;
  if (!compound.type.empty() && local_name(e.name()) != compound.type) return false;
  if (!compound.id.empty() && compound.id != e.attribute("id").value()) return false;
  if (compound.classes.empty()) return true;
  const std::string_view list = e.attribute("class").value();
  for (const std::string& wanted : compound.classes) {
    bool found = false;
    for (std::size_t i = 0; i < list.size() && !found;) {
      while (i < list.size() && blank(list[i])) ++i;
      std::size_t end = i;
      while (end < list.size() && !blank(list[end])) ++end;
      // Trailing blanks give an empty token here, which cannot match because selector refuses
      // empty class names.
      found = list.substr(i, end - i) == wanted;
      i = end;
    }
    if (!found) return false;
  }
  return true;
}

// Right to left, each compound on the element or an ancestor. A pair that failed once fails
// again, so a long chain of descendant compounds over deep nesting is not tried again and again.
using Failed = std::set<std::pair<std::size_t, const pugi::xml_node_struct*>>;
bool matches(const std::vector<SvgStyleSheet::Compound>& compounds, std::size_t at, const pugi::xml_node& e,
             Failed& failed, std::uint64_t& steps) {
  ++steps;
  if (failed.contains({at, e.internal_object()})) return false;
  bool found = compound_matches(compounds[at], e);
  if (found && at > 0) {
    found = false;
    if (compounds[at].child) {
      found = matches(compounds, at - 1, e.parent(), failed, steps);
    } else {
      // Not just the nearest match is tried: for "svg > g rect" an inner g whose parent is not svg
      // fails, and an outer one can still succeed.
      for (pugi::xml_node up = e.parent(); !found && up.type() == pugi::node_element; up = up.parent())
        found = matches(compounds, at - 1, up, failed, steps);
    }
  }
  if (!found) failed.emplace(at, e.internal_object());
  return found;
}

}  // namespace

// An explicit stack holds the nodes still to visit, so deep nesting costs heap and not call depth.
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
  std::string text;
  for (std::size_t i = 0; i < css.size();) {
    if (css.substr(i, 2) == "/*") {
      const std::size_t end = css.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 2;
    } else {
      text += css[i++];
    }
  }
  std::size_t i = 0;
  while (i < text.size()) {
    if (blank(text[i])) {
      ++i;
      continue;
    }
    const std::size_t open = text.find('{', i);
    if (open == std::string::npos) break;
    if (text[i] == '@') {
      // A statement such as "@charset" ends at its semicolon before any brace and selects nothing,
      // so it is skipped.
      const std::size_t semicolon = text.find(';', i);
      if (semicolon != std::string::npos && semicolon < open) {
        i = semicolon + 1;
        continue;
      }
      // A block of rules (a media query and the like): whatever it selects may be selected.
      int depth = 0;
      // Braces are counted so the block ends at its own "}"; without one it runs to the end of the
      // text.
      std::size_t close = open;
      for (; close < text.size(); ++close) {
        if (text[close] == '{') ++depth;
        if (text[close] == '}' && --depth == 0) break;
      }
      const std::string_view inner = std::string_view(text).substr(open + 1, close - open - 1);
      for (std::size_t j = 0; j < inner.size();) {
        const std::size_t inner_open = inner.find('{', j);
        if (inner_open == std::string_view::npos) break;
        // find gives npos for a missing "}", and min turns that into the end of the text.
        const std::size_t inner_close = std::min(inner.find('}', inner_open), inner.size());
        add(inner.substr(j, inner_open - j), inner.substr(inner_open + 1, inner_close - inner_open - 1),
            false);
        j = inner_close + 1;
      }
      i = close + 1;
      continue;
    }
    const std::size_t close = std::min(text.find('}', open), text.size());
    add(std::string_view(text).substr(i, open - i), std::string_view(text).substr(open + 1, close - open - 1),
        true);
    i = close + 1;
  }
}

// Each selector of the list becomes a rule of its own, so one that cannot be judged does not take
// the others with it. With judged false no selector is parsed and the values are set aside under
// their properties.
void SvgStyleSheet::add(std::string_view selectors, std::string_view block, bool judged) {
  const std::vector<Declaration> found = declarations(block);
  if (found.empty()) return;
  for (std::size_t i = 0; i <= selectors.size();) {
    std::size_t comma = selectors.find(',', i);
    if (comma == std::string_view::npos) comma = selectors.size();
    const std::string_view one = selectors.substr(i, comma - i);
    i = comma + 1;
    std::optional<std::vector<Compound>> compounds;
    if (judged) compounds = selector(trimmed(one));
    if (!compounds) {
      // Only name and value are kept here: an unjudged value has no specificity, order or
      // importance to compare.
      for (const Declaration& d : found) unjudged_[d.name].push_back(d.value);
      continue;
    }
    Rule rule;
    // "#a g.b.c" scores 10'000 + 200 + 1 = 10'201. With at most 32 compounds, types alone can
    // never add up to a class.
    for (const Compound& c : *compounds)
      rule.specificity +=
          (c.id.empty() ? 0 : 10'000) + 100 * static_cast<int>(c.classes.size()) + (c.type.empty() ? 0 : 1);
    // The element itself must satisfy the last compound, so one key from it is enough: "g .a.b" is
    // filed under ".a", and an element with class b alone could not match anyway.
    const Compound& last = compounds->back();
    const std::string key = !last.id.empty()        ? "#" + last.id
                            : !last.classes.empty() ? "." + last.classes.front()
                            : !last.type.empty()    ? last.type
                                                    : "*";
    rule.compounds = std::move(*compounds);
    rule.order = rules_.size();
    for (const Declaration& d : found) {
      rule.declarations.emplace_back(d.name, d.value);
      rule.important.push_back(d.important);
    }
    by_key_[key].push_back(rules_.size());
    rules_.push_back(std::move(rule));
  }
}

// Answers are cached by node pointer, so a class, id or parent changed after the first lookup goes
// unnoticed.
const std::vector<std::size_t>& SvgStyleSheet::matched(const pugi::xml_node& element) const {
  auto cached = matched_.find(element.internal_object());
  if (cached != matched_.end()) return cached->second;
  std::vector<std::size_t> out;
  auto take = [&](const std::string& key) {
    auto found = by_key_.find(key);
    if (found == by_key_.end()) return;
    // Once the budget is spent the remaining rules are passed over, so the list may be short, and
    // overworked tells of it.
    for (std::size_t index : found->second)
      if (Failed failed; !overworked() && matches(rules_[index].compounds, rules_[index].compounds.size() - 1,
                                                  element, failed, steps_))
        out.push_back(index);
  };
  if (!rules_.empty()) {
    if (const std::string_view id = element.attribute("id").value(); !id.empty()) take("#" + std::string(id));
    const std::string_view list = element.attribute("class").value();
    for (std::size_t i = 0; i < list.size();) {
      while (i < list.size() && blank(list[i])) ++i;
      std::size_t end = i;
      while (end < list.size() && !blank(list[end])) ++end;
      if (end > i) take("." + std::string(list.substr(i, end - i)));
      i = end;
    }
    take(std::string(local_name(element.name())));
    take("*");
    // Sorting by index restores document order and lets unique drop a rule found twice, as with
    // class="a a". The stable sort then puts weaker rules first: rules 0, 2 and 5 scoring 101, 1
    // and 101 come out as 2, 0, 5.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
      return rules_[a].specificity < rules_[b].specificity;
    });
  }
  return matched_.emplace(element.internal_object(), std::move(out)).first->second;
}

// property must be lower case, as declarations lowers the names. Within each of the four groups a
// later write replaces an earlier one, so the last declaration or the strongest rule is left.
std::string SvgStyleSheet::value(const pugi::xml_node& element, std::string_view property) const {
  std::optional<std::string> style, style_important, sheet, sheet_important;
  for (Declaration& d : declarations(element.attribute("style").value()))
    if (d.name == property) (d.important ? style_important : style) = std::move(d.value);
  for (std::size_t index : matched(element)) {
    const Rule& rule = rules_[index];
    for (std::size_t k = 0; k < rule.declarations.size(); ++k)
      if (rule.declarations[k].first == property)
        (rule.important[k] ? sheet_important : sheet) = rule.declarations[k].second;
  }
  // Important beats normal, and the style attribute beats the sheet within each. The test is on
  // the optional, so a value declared empty still wins over the groups after it.
  for (const std::optional<std::string>* v : {&style_important, &sheet_important, &style, &sheet})
    if (*v) return **v;
  return element.attribute(std::string(property).c_str()).value();
}

bool SvgStyleSheet::overworked() const { return steps_ > kMatchSteps; }

const std::vector<std::string>& SvgStyleSheet::unjudged(std::string_view property) const {
  static const std::vector<std::string> none;
  auto found = unjudged_.find(std::string(property));
  return found == unjudged_.end() ? none : found->second;
}

}  // namespace sorvel::domain
