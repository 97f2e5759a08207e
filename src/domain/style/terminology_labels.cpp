/*
 * Picks the word for a book division, such as chapter or foreword. A key is first turned into a
 * position, and that position is read from the row of the book's language or, failing that, from
 * the English row. The book's own terminology takes precedence over the tables where it is not
 * blank. A separate step joins a label and a number by the custom of the language.
 */
#include "src/domain/style/terminology_labels.hpp"

#include <array>
#include <map>

#include "model/story/utf.hpp"

namespace sorvel::domain {

namespace {

using Labels = std::array<const char*, 8>;

// The position of a key here is its column in `kEnglish` and in each row of `label_tables`, so
// adding or moving a key means changing all of them alike.
constexpr std::array<const char*, 8> kKeys{"chapterLabel",  "partLabel",     "volumeLabel",    "prologueLabel",
                                           "epilogueLabel", "forewordLabel", "afterwordLabel", "contentsLabel"};
constexpr Labels kEnglish{"Chapter", "Part", "Volume", "Prologue", "Epilogue", "Foreword", "Afterword", "Contents"};

// Built on the first call and shared by later ones. Two keys can have the same word: Spanish and
// Greek use one for both prologue and foreword, so a label cannot be turned back into its key.
const std::map<std::string, Labels, std::less<>>& label_tables() {
  static const std::map<std::string, Labels, std::less<>> tables{
    {"ar", {"الفصل", "الجزء", "المجلد", "استهلال", "خاتمة", "تقديم", "كلمة ختامية", "المحتويات"}},
    {"vi", {"Chương", "Phần", "Tập", "Mở đầu", "Hồi kết", "Lời giới thiệu", "Lời bạt", "Mục lục"}},
    {"ko", {"장", "부", "권", "프롤로그", "에필로그", "추천사", "맺음말", "목차"}},
    {"fa", {"فصل", "بخش", "جلد", "پیش\u200cدرآمد", "فرجام", "پیشگفتار", "پسگفتار", "فهرست"}},
    {"ru", {"Глава", "Часть", "Том", "Пролог", "Эпилог", "Предисловие", "Послесловие", "Оглавление"}},
    {"uk", {"Розділ", "Частина", "Том", "Пролог", "Епілог", "Передмова", "Післямова", "Зміст"}},
    {"el", {"Κεφάλαιο", "Μέρος", "Τόμος", "Πρόλογος", "Επίλογος", "Πρόλογος", "Επίμετρο", "Περιεχόμενα"}},
    {"zh", {"章", "部", "卷", "序章", "终章", "序言", "后记", "目录"}},
    {"ja", {"章", "部", "巻", "序章", "終章", "序文", "あとがき", "目次"}},
    {"ro", {"Capitolul", "Partea", "Volumul", "Prolog", "Epilog", "Cuvânt înainte", "Postfață", "Cuprins"}},
    {"nb", {"Kapittel", "Del", "Bind", "Prolog", "Epilog", "Forord", "Etterord", "Innhold"}},
    {"nn", {"Kapittel", "Del", "Band", "Prolog", "Epilog", "Føreord", "Etterord", "Innhald"}},
    {"sv", {"Kapitel", "Del", "Band", "Prolog", "Epilog", "Förord", "Efterord", "Innehåll"}},
    {"da", {"Kapitel", "Del", "Bind", "Prolog", "Epilog", "Forord", "Efterskrift", "Indhold"}},
    {"fi", {"Luku", "Osa", "Nide", "Prologi", "Epilogi", "Esipuhe", "Jälkisanat", "Sisällys"}},
    {"de", {"Kapitel", "Teil", "Band", "Prolog", "Epilog", "Geleitwort", "Nachwort", "Inhalt"}},
    {"fr", {"Chapitre", "Partie", "Tome", "Prologue", "Épilogue", "Préface", "Postface", "Table des matières"}},
    {"es", {"Capítulo", "Parte", "Volumen", "Prólogo", "Epílogo", "Prólogo", "Posfacio", "Índice"}},
    {"pt", {"Capítulo", "Parte", "Volume", "Prólogo", "Epílogo", "Prefácio", "Posfácio", "Índice"}},
    {"it", {"Capitolo", "Parte", "Volume", "Prologo", "Epilogo", "Prefazione", "Postfazione", "Indice"}},
    {"nl", {"Hoofdstuk", "Deel", "Boek", "Proloog", "Epiloog", "Voorwoord", "Nawoord", "Inhoud"}},
    {"pl", {"Rozdział", "Część", "Tom", "Prolog", "Epilog", "Przedmowa", "Posłowie", "Spis treści"}},
    {"cs", {"Kapitola", "Část", "Svazek", "Prolog", "Epilog", "Předmluva", "Doslov", "Obsah"}},
  };
  return tables;
}

}  // namespace


std::string terminology_label(std::string_view language, std::string_view key) {
  std::size_t index = 0;
  while (index < kKeys.size() && key != kKeys[index]) ++index;
  // An unknown key has to leave here, since index 8 would lie outside the rows.
  if (index == kKeys.size()) return {};
  const auto& tables = label_tables();
  const auto found = tables.find(language_primary_subtag(language));
  // For example "de" with "partLabel" reads column 1 of the German row, "Teil"; a language without
  // a row reads "Part".
  return found == tables.end() ? kEnglish[index] : found->second[index];
}

namespace {

// `field` and `key` must name the same division: the first selects the book's own word, the second
// the default.
std::string label_of(const model::Book& book, std::string model::TerminologySettings::*field, std::string_view key) {
  if (book.terminology) {
    const std::string_view own = model::utf::trim((*book.terminology).*field);
    if (!own.empty()) return std::string(own);
  }
  return terminology_label(book.metadata.language, key);
}

}  // namespace

std::string chapter_label(const model::Book& book) {
  return label_of(book, &model::TerminologySettings::chapter_label, "chapterLabel");
}

TerminologyLabels terminology_labels(const model::Book& book) {
  using T = model::TerminologySettings;
  // Aggregate initialisation goes by position, so these calls must keep the order of the struct's
  // fields. "contentsLabel" has no place here; `terminology_label` gives it.
  return {label_of(book, &T::chapter_label, "chapterLabel"),   label_of(book, &T::part_label, "partLabel"),
          label_of(book, &T::volume_label, "volumeLabel"),     label_of(book, &T::prologue_label, "prologueLabel"),
          label_of(book, &T::epilogue_label, "epilogueLabel"), label_of(book, &T::foreword_label, "forewordLabel"),
          label_of(book, &T::afterword_label, "afterwordLabel")};
}

std::string numbered_division_label(std::string_view language, std::string_view label, std::string_view number) {
  const std::string subtag = language_primary_subtag(language);
  // The joined forms need both the exact label and the language. Another label keeps the plain
  // form: "部" with 2 gives "部 2" even in Chinese.
  if (label == "\u7ae0" && (subtag == "zh" || subtag == "ja")) return "\u7b2c" + std::string(number) + "\u7ae0";
  if (label == "\uc7a5" && subtag == "ko") return "\uc81c" + std::string(number) + "\uc7a5";
  return std::string(label) + " " + std::string(number);
}

}  // namespace sorvel::domain
