/*
 * Looks up the fixed words printed with recipe and letter blocks. A key is turned into a position
 * in kKeys, the language tag is cut down to its primary subtag, and the same position is read from
 * the matching row of kTables, or from kEnglish when no row matches. block_label_with_value builds
 * on that lookup and fills the placeholders.
 */
#include "src/export/print/blocks/block_labels.hpp"

#include <array>
#include <cstddef>

namespace sorvel::print {

namespace {

// The position of a key here is the index into every row's labels, so a key added, removed or
// moved must be matched in kEnglish and in each row of kTables.
constexpr std::array<std::string_view, 6> kKeys{"recipe.ingredients", "recipe.ingredients.print",
                                                 "recipe.steps",       "recipe.steps.print",
                                                 "letter.from",        "letter.to"};

struct LabelTable {
  std::string_view language;
  std::array<std::string_view, 6> labels;  // in the order of kKeys
};

// Kept apart from kTables as the fallback; "en" has no row there and arrives here the same way as
// an unknown language.
constexpr LabelTable kEnglish{"en", {"Ingredients", "Ingredients:", "Steps", "Steps:", "From: {}", "To: {}"}};

// Each language appears once, so the order of rows does not affect the result. The array size must
// grow with a new row, or the initializer no longer compiles.
constexpr std::array<LabelTable, 24> kTables{{
    {"ar", {"المكونات", "المكونات:", "طريقة التحضير", "طريقة التحضير:", "من: {}", "إلى: {}"}},
    {"vi", {"Nguyên liệu", "Nguyên liệu:", "Cách làm", "Cách làm:", "Người gửi: {}", "Người nhận: {}"}},
    {"ko", {"재료", "재료:", "만드는 법", "만드는 법:", "보낸 사람: {}", "받는 사람: {}"}},
    {"ru", {"Ингредиенты", "Ингредиенты:", "Приготовление", "Приготовление:", "От: {}", "Кому: {}"}},
    {"uk", {"Інгредієнти", "Інгредієнти:", "Приготування", "Приготування:", "Від: {}", "Кому: {}"}},
    {"ja", {"材料", "材料：", "作り方", "作り方：", "差出人：{}", "宛先：{}"}},
    {"zh", {"食材", "食材：", "做法", "做法：", "发件人：{}", "收件人：{}"}},
    {"fa", {"مواد لازم", "مواد لازم:", "طرز تهیه", "طرز تهیه:", "از: {}", "به: {}"}},
    {"el", {"Υλικά", "Υλικά:", "Εκτέλεση", "Εκτέλεση:", "Από: {}", "Προς: {}"}},
    {"ro", {"Ingrediente", "Ingrediente:", "Mod de preparare", "Mod de preparare:", "De la: {}", "Către: {}"}},
    {"nb", {"Ingredienser", "Ingredienser:", "Fremgangsmåte", "Fremgangsmåte:", "Fra: {}", "Til: {}"}},
    {"nn", {"Ingrediensar", "Ingrediensar:", "Framgangsmåte", "Framgangsmåte:", "Frå: {}", "Til: {}"}},
    {"sv", {"Ingredienser", "Ingredienser:", "Gör så här", "Gör så här:", "Från: {}", "Till: {}"}},
    {"da", {"Ingredienser", "Ingredienser:", "Fremgangsmåde", "Fremgangsmåde:", "Fra: {}", "Til: {}"}},
    {"fi", {"Ainekset", "Ainekset:", "Valmistus", "Valmistus:", "Lähettäjä: {}", "Vastaanottaja: {}"}},
    {"is", {"Hráefni", "Hráefni:", "Aðferð", "Aðferð:", "Frá: {}", "Til: {}"}},
    {"de", {"Zutaten", "Zutaten:", "Zubereitung", "Zubereitung:", "Von: {}", "An: {}"}},
    {"fr", {"Ingrédients", "Ingrédients :", "Préparation", "Préparation :", "De : {}", "À : {}"}},
    {"es", {"Ingredientes", "Ingredientes:", "Preparación", "Preparación:", "De: {}", "Para: {}"}},
    {"pt", {"Ingredientes", "Ingredientes:", "Preparação", "Preparação:", "De: {}", "Para: {}"}},
    {"it", {"Ingredienti", "Ingredienti:", "Preparazione", "Preparazione:", "Da: {}", "A: {}"}},
    {"nl", {"Ingrediënten", "Ingrediënten:", "Bereiding", "Bereiding:", "Van: {}", "Aan: {}"}},
    {"pl", {"Składniki", "Składniki:", "Przygotowanie", "Przygotowanie:", "Od: {}", "Do: {}"}},
    {"cs", {"Ingredience", "Ingredience:", "Postup", "Postup:", "Od: {}", "Komu: {}"}},
}};

// The lower-cased text before the first "-" or "_".
std::string primary_subtag(std::string_view language) {
  std::string subtag;
  for (char c : language) {
    if (c == '-' || c == '_') break;
    // Lower-cases ASCII letters alone and by arithmetic, so the result does not depend on the
    // locale.
    subtag += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return subtag;
}

}  // namespace

std::string block_label(std::string_view language, std::string_view key) {
  std::size_t index = kKeys.size();
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] == key) index = i;
  }
  // An unknown key is rejected before the language is looked at, so it gives "" and never an
  // English label.
  if (index == kKeys.size()) return {};
  const std::string subtag = primary_subtag(language);
  // Rows have two-letter codes, so other lengths go straight to English: "pt-BR" becomes "pt" and
  // finds its row, "deu" does not.
  if (subtag.size() == 2) {
    for (const auto& table : kTables) {
      if (table.language == subtag) return std::string(table.labels[index]);
    }
  }
  return std::string(kEnglish.labels[index]);
}

std::string block_label_with_value(std::string_view language, std::string_view key, std::string_view value) {
  std::string label = block_label(language, key);
  // The search resumes after the inserted value, so a "{}" inside the value is not expanded again.
  // With "From: {}" and "Ann" the match is at 6, the label becomes "From: Ann" and the next search
  // starts at 9, its end. A label without a placeholder comes back unchanged.
  for (std::size_t at = label.find("{}"); at != std::string::npos; at = label.find("{}", at + value.size())) {
    label.replace(at, 2, value);
  }
  return label;
}

}  // namespace sorvel::print
