// The declarations a drawing's <style> sheets give its elements, as the renderer applies them:
// type, class and id selectors, `*`, and descendant and child combinators are matched, and the
// cascade orders them by importance, specificity and place. A selector we do not judge (an
// attribute, a pseudo-class, a sibling, an at-rule's contents) may select anything; its
// declarations are kept apart so a price can take them as set on every element.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pugi {
class xml_node;
struct xml_node_struct;
}  // namespace pugi

namespace sorvel::domain {

class SvgStyleSheet {
 public:
  // Every <style> element of the document, in document order.
  static SvgStyleSheet of_document(const pugi::xml_node& root);

  // The value the element's own style attribute, the sheets and its presentation attribute give
  // the property, in the cascade's order; empty when none sets it.
  std::string value(const pugi::xml_node& element, std::string_view property) const;
  // The values rules with a selector we do not judge give the property, whichever elements
  // they select.
  const std::vector<std::string>& unjudged(std::string_view property) const;
  // The same, without the rules that ask for a state (a pointer over the element, a focus) no
  // drawn picture has.
  const std::vector<std::string>& unjudged_still(std::string_view property) const;
  // Whether matching has taken more steps than any drawing needs: a sheet made to be slow to
  // match is matched no further, and its drawing is to be refused rather than priced.
  bool overworked() const;
  // The selectors of every sheet (each of a list on its own), and the sheets' length: the
  // renderer's own cascade tries every selector on every element before anything is priced.
  std::size_t selectors() const;
  std::size_t text_size() const;
  // What the renderer's cascade does over the document: every selector tried on every element
  // (`pairs`), and, from each element a selector's last compound may select, each ancestor or
  // earlier sibling (its own or an ancestor's) its combinators look at (`walked`). A descendant chain over
  // deep nesting costs its depth on every element it starts from, which the pairs alone miss.
  struct Cascade {
    double pairs = 0, walked = 0;
  };
  Cascade cascade(const pugi::xml_node& root) const;

  // The combinators of the selectors that start from one key: the renderer looks at every
  // ancestor for a selector with descendant combinators (its compounds walk up one line between
  // them), every earlier sibling for each '~' (the parent's for a '~' left of one '>', each
  // ancestor's for one left of more or of a descendant step), and one element for any other.
  struct Walks {
    double ancestors = 0, siblings = 0, parent_siblings = 0, ancestor_siblings = 0, steps = 0;
  };

  struct Declaration {
    std::string name, value;
    bool important = false;
  };
  // The last value each property is given, apart for the important ones: looked up at once
  // however long the block.
  struct Declared {
    std::unordered_map<std::string, std::string> normal, important;
    explicit Declared(const std::vector<Declaration>& in = {});
  };

  struct Compound {
    std::string type;  // empty for any
    std::string id;
    std::vector<std::string> classes;
    bool child = false;  // joined to the compound on its left by '>'
  };
  struct Rule {
    std::vector<Compound> compounds;  // left to right
    int specificity = 0;
    std::size_t order = 0;
    Declared declarations;
  };

 private:
  void read(std::string_view css);
  void add(std::string_view selectors, std::string_view block, bool judged);
  const std::vector<std::size_t>& matched(const pugi::xml_node& element) const;
  // What an element says of itself, read once however often it is priced: its style attribute
  // and its classes.
  struct Own {
    Declared style;
    std::unordered_set<std::string_view> classes;
  };
  const Own& own(const pugi::xml_node& element) const;
  bool compound_matches(const Compound& compound, const pugi::xml_node& e) const;
  using Failed = std::set<std::pair<std::size_t, const pugi::xml_node_struct*>>;
  bool matches(const std::vector<Compound>& compounds, std::size_t at, const pugi::xml_node& e,
               Failed& failed) const;

  std::vector<Rule> rules_;
  // Rules by what their last compound needs: "#id", ".class", a type, or "*".
  std::unordered_map<std::string, std::vector<std::size_t>> by_key_;
  std::unordered_map<std::string, std::vector<std::string>> unjudged_, unjudged_still_;
  // The rules each element matches, by specificity and place; priced over and over, matched once.
  mutable std::unordered_map<const pugi::xml_node_struct*, std::vector<std::size_t>> matched_;
  mutable std::unordered_map<const pugi::xml_node_struct*, Own> own_;
  mutable std::uint64_t steps_ = 0;               // selector matching done so far
  std::unordered_map<std::string, Walks> walks_;  // by the key of their last compound
  std::size_t selectors_ = 0, text_size_ = 0;
};

}  // namespace sorvel::domain
