/*
 * Answers questions about a single heading text by comparing it with fixed word lists in several
 * languages. A typical test trims Unicode white space, lower-cases under the root locale, then
 * looks the result up, whole or as a prefix, in a table of lower-case entries. The chapter and
 * part rules share the digit, Roman and number-word tests for what follows a division word. The
 * tests are independent and can overlap: "Afterword" passes both classify_heading_text and
 * is_back_matter_heading, and "Dedication" is an unnumbered title as well as a front-matter
 * heading. No state is kept between calls.
 */
#include "src/import/assembly/heading_classify.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "json/utf8/ascii_case.hpp"

namespace sorvel::importers {
namespace {

// Matched against the whole lowered heading, byte for byte, so an entry with a capital could never
// be found. "Prologue" matches, while "Prologue: Dawn" does not.
constexpr std::string_view kNamedDivisions[] = {
    "prologue",   "epilogue",    "interlude",  "afterword",  "intermezzo",  "prolog",      "epilog",
    "mellomspill", "etterord",   "mellanspel", "efterord",   "mellemspil",  "efterskrift", "zwischenspiel",
    "nachwort",   "épilogue",    "intermède",  "entracte",   "postface",    "prólogo",     "prologo",
    "epílogo",    "epilogo",     "interludio", "entreacto",  "intermedio",  "interlúdio",  "intermédio",
    "entreato",   "posfácio",    "prologo",     "epilogo",     "postfazione", "proloog",   "epiloog",     "tussenspel",  "nawoord",
    "prologi",    "epilogi",     "välisoitto", "jälkinäytös", "jälkisanat"};

// Matched as prefixes by classify_heading_text, which then wants a number or nothing behind them.
// Every word is tried, so the order of the list does not change the answer.
constexpr std::string_view kDivisionWords[] = {
    "chapter", "part", "act", "section", "book", "kapittel", "kapitel", "chapitre", "capítulo", "capitulo",
    "capitolo", "hoofdstuk", "luku"};

// Number words of the languages whose division words are known, in the importer's own order.
constexpr std::string_view kNumberWords[] = {
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve", "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "thirty", "forty", "fifty",
    "en", "ett", "to", "tre", "fire", "fem", "seks", "sju", "syv", "åtte", "ni", "ti", "elleve", "tolv", "tretten",
    "fjorten", "femten", "seksten", "sytten", "atten", "nitten", "tjue", "tretti", "førti", "femti", "två", "fyra",
    "sex", "åtta", "nio", "tio", "elva", "tolv", "tretton", "fjorton", "femton", "sexton", "sjutton", "arton",
    "nitton", "tjugo", "trettio", "fyrtio", "femtio", "une", "deux", "trois", "quatre", "cinq", "sept", "huit",
    "neuf", "dix", "onze", "douze", "treize", "quatorze", "quinze", "seize", "vingt", "trente", "quarante",
    "cinquante", "premier", "première", "uno", "una", "um", "uma", "dos", "duas", "tres", "três", "cuatro", "cinco",
    "seis", "siete", "sete", "ocho", "oito", "nueve", "nove", "diez", "dez", "once", "doce", "trece", "treze",
    "catorce", "catorze", "quince", "quinze", "veinte", "vinte", "treinta", "trinta", "cuarenta", "quarenta",
    "cincuenta", "cinquenta", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun", "zehn",
    "elf", "zwölf", "dreizehn", "vierzehn", "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn", "zwanzig",
    "dreißig", "dreissig", "vierzig", "fünfzig", "due", "quattro", "cinque", "sei", "otto", "dieci", "undici",
    "dodici", "tredici", "quattordici", "quindici", "sedici", "venti", "quaranta", "een", "één", "twee", "vier",
    "vijf", "zes", "zeven", "negen", "tien", "twaalf", "dertien", "veertien", "vijftien", "zestien", "zeventien",
    "achttien", "negentien", "twintig", "dertig", "veertig", "vijftig", "otte", "tyve", "tredive", "fyrre",
    "halvtreds", "yksi", "kaksi", "kolme", "neljä", "viisi", "kuusi", "seitsemän", "kahdeksan", "yhdeksän",
    "kymmenen"};

// Words that open a part heading ("Part Two", "Livre III", "Osa 4").
constexpr std::string_view kPartWords[] = {
    "part", "book", "act", "del", "bok", "bog", "akt", "avsnitt", "afsnit", "avdelning", "bind", "partie", "livre",
    "acte", "tome", "chant", "parte", "libro", "acto", "ato", "sección", "seccion", "seção", "secção", "volumen",
    "volume", "teil", "buch", "aufzug", "abschnitt", "band", "atto", "sezione", "canto", "deel", "boek", "afdeling",
    "sectie", "osa", "kirja", "näytös", "nide"};

// Chapters printed without a number.
constexpr std::string_view kUnnumberedTitles[] = {
    "fin", "slut", "ende", "slutt", "o fim", "einde", "loppu", "prolog", "forord", "slutet", "la fin", "el fin",
    "vooraf", "preface", "the end", "slutten", "förord", "vorwort", "prologo", "la fine", "proloog", "prologi",
    "esipuhe", "prologue", "foreword", "slutning", "préface", "prólogo", "prefacio", "das ende", "premessa",
    "johdanto", "interlude", "inledning", "prefácio", "voorwoord", "inleiding", "het einde", "alkusanat",
    "dedication", "innledning", "mellanspel", "preámbulo", "geleitwort", "einleitung", "prefazione", "avvertenza",
    "saatteeksi", "mellomspill", "einführung", "ten geleide", "introductie", "introduction", "introduksjon",
    "introduktion", "avant-propos", "introduccion", "vorbemerkung", "introdução", "nota prévia", "introduzione",
    "avertissement", "introducción", "apresentação", "nota preliminar", "nota introduttiva"};


// The byte length of a White_Space character at the start (or end) of `text`, or 0.
std::size_t leading_space(std::string_view text) {
  // Zero is what ends the loops in trim, so an empty view has to give it.
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
  for (std::string_view space : {"\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
                                 "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029",
                                 "\u202F", "\u205F", "\u3000"})
    if (text.substr(0, space.size()) == space) return space.size();
  return 0;
}

// UTF-8 cannot be read backwards directly, so the last one, two and three bytes are each tried as
// a space of exactly that length. For "a" plus a no-break space (C2 A0), the one-byte try fails
// and the two-byte try gives 2. Three bytes is the longest entry in leading_space; a longer one
// would need a higher limit here.
std::size_t trailing_space(std::string_view text) {
  for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n)
    if (leading_space(text.substr(text.size() - n)) == n) return n;
  return 0;
}

// The result is a view into the caller's bytes and must not outlive them. Text of white space
// alone comes back empty.
std::string_view trim(std::string_view text) {
  while (std::size_t n = leading_space(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_space(text)) text.remove_suffix(n);
  return text;
}

// The root locale, as for lower-casing: a Turkish default upper-cases "i" to a dotted "İ".
std::string upper_unicode(std::string_view text) {
  // The callers pass UTF-8; ICU works on UTF-16, hence the conversion there and back.
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// ASCII digits only, and at least one of them: an empty text would otherwise pass, since
// std::all_of is true for an empty range.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An exact search with no case folding, so the callers lower-case the word first. An empty word is
// never found, which is what makes is_number_word refuse empty pieces.
template <std::size_t N>
bool contains(const std::string_view (&list)[N], std::string_view word) {
  return !word.empty() && std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// What may follow a division word: "12", "iv" or "twenty-one". The Roman test upper-cases its
// input, so text that has already been lowered still passes.
bool is_number(std::string_view rest) {
  return all_digits(rest) || is_roman_numeral(rest) || is_number_word(rest);
}

// Headings that open back matter, in the languages the importers know; a heading equal to one,
// or starting with one and a space ("Notes on Sources"), opens back matter.
constexpr std::string_view kBackMatterPhrases[] = {
    "about the author", "also by", "acknowledgments", "acknowledgements", "bibliography", "notes", "appendix",
    "glossary", "index", "afterword", "author's note", "author note", "om forfatteren", "om forfattaren",
    "andre bøker av", "også av", "takk", "takk til", "etterord", "bibliografi", "litteraturliste", "kilder", "noter",
    "vedlegg", "tillegg", "ordliste", "ordforklaringer", "register", "stikkordregister", "forfatterens merknad",
    "om författaren", "andra böcker av", "också av", "tack", "tack till", "efterord", "litteraturlista",
    "källförteckning", "källor", "bilaga", "ordlista", "ordförklaringar", "sakregister", "författarens anmärkning",
    "tak til", "tusind tak", "efterskrift", "bilag", "stikordsregister", "forfatterens note", "à propos de l'auteur",
    "au sujet de l'auteur", "du même auteur", "de la même autrice", "remerciements", "bibliographie", "annexe",
    "annexes", "glossaire", "postface", "note de l'auteur", "notes de l'auteur", "sobre el autor", "sobre la autora",
    "acerca del autor", "del mismo autor", "otros libros de", "agradecimientos", "bibliografía", "apéndice", "anexo",
    "glosario", "índice analítico", "índice alfabético", "posfacio", "nota del autor", "nota de la autora",
    "über den autor", "über die autorin", "zum autor", "weitere bücher von", "auch von", "danksagung",
    "danksagungen", "dank an", "literaturverzeichnis", "quellenverzeichnis", "anmerkungen", "anhang", "glossar",
    "stichwortverzeichnis", "personenregister", "nachwort", "anmerkung des autors", "sobre o autor", "sobre a autora",
    "acerca do autor", "do mesmo autor", "outros livros de", "agradecimentos", "apêndice", "glossário",
    "índice remissivo", "índice onomástico", "posfácio", "nota do autor", "sull'autore", "dello stesso autore",
    "della stessa autrice", "altri libri di", "ringraziamenti", "note dell'autore", "nota dell'autore", "appendice",
    "glossario", "indice analitico", "indice dei nomi", "postfazione", "over de auteur", "over de schrijver",
    "over de schrijfster", "ook van", "andere boeken van", "dankwoord", "dankbetuiging", "met dank aan",
    "aantekeningen", "bijlage", "bijlagen", "woordenlijst", "nawoord", "verantwoording", "tietoja kirjailijasta",
    "tietoa kirjailijasta", "kiitokset", "kiitos", "lähdeluettelo", "lähteet", "viitteet", "liite", "liitteet",
    "sanasto", "hakemisto", "jälkisanat"};

// One row of the front-matter table: a lower-case heading and the role identifier returned for it.
// Both are views of string literals, so they stay valid for the whole run.
struct FrontMatterHeading {
  std::string_view heading;
  std::string_view role;
};

constexpr FrontMatterHeading kFrontMatterHeadings[] = {
    {"copyright", "copyright"}, {"uncopyright", "copyright"}, {"kopirett", "copyright"}, {"colophon", "copyright"}, {"kolofon", "copyright"},
    {"colofon", "copyright"}, {"ophavsret", "copyright"}, {"créditos", "copyright"}, {"impressum", "copyright"},
    {"opphavsrett", "copyright"}, {"upphovsrätt", "copyright"}, {"urheberrecht", "copyright"},
    {"auteursrecht", "copyright"}, {"copyright page", "copyright"}, {"ficha técnica", "copyright"},
    {"tekijänoikeus", "copyright"}, {"droits d'auteur", "copyright"}, {"copyright notice", "copyright"},
    {"diritti d'autore", "copyright"}, {"tekijänoikeudet", "copyright"}, {"mentions légales", "copyright"},
    {"derechos de autor", "copyright"}, {"direitos de autor", "copyright"}, {"direitos autorais", "copyright"},
    {"opphavsrettigheter", "copyright"}, {"upphovsrättigheter", "copyright"},
    {"dedica", "dedication"}, {"widmung", "dedication"}, {"opdracht", "dedication"}, {"tilegning", "dedication"},
    {"dédicace", "dedication"}, {"dedication", "dedication"}, {"dedikasjon", "dedication"},
    {"tilegnelse", "dedication"}, {"dedikation", "dedication"}, {"tillägnan", "dedication"},
    {"dedicatoria", "dedication"}, {"dedicatória", "dedication"}, {"omistuskirjoitus", "dedication"},
    {"motto", "epigraph"}, {"esergo", "epigraph"}, {"exergue", "epigraph"}, {"epigraf", "epigraph"},
    {"epigraph", "epigraph"}, {"epigrafe", "epigraph"}, {"epigraaf", "epigraph"}, {"epígrafe", "epigraph"},
    {"épigraphe", "epigraph"}, {"mietelause", "epigraph"},
    {"vortitel", "half_title"}, {"occhiello", "half_title"}, {"occhietto", "half_title"}, {"esinimiö", "half_title"},
    {"half title", "half_title"}, {"smutstitel", "half_title"}, {"smudstitel", "half_title"},
    {"faux-titre", "half_title"}, {"portadilla", "half_title"}, {"anterrosto", "half_title"},
    {"likanimiö", "half_title"}, {"smusstittel", "half_title"}, {"anteportada", "half_title"},
    {"schmutztitel", "half_title"}, {"franse titel", "half_title"}, {"half title page", "half_title"},
    {"falsa folha de rosto", "half_title"},
    {"titelsida", "title_page"}, {"titelblad", "title_page"}, {"titelside", "title_page"},
    {"title page", "title_page"}, {"tittelside", "title_page"}, {"titelseite", "title_page"},
    {"titelblatt", "title_page"}, {"nimiösivu", "title_page"}, {"titelpagina", "title_page"},
    {"nimiölehti", "title_page"}, {"frontespizio", "title_page"}, {"page de titre", "title_page"},
    {"folha de rosto", "title_page"}, {"página de rosto", "title_page"}, {"página de título", "title_page"}};

// The text is copied in stretches between the matches, and inserted text is not searched again.
// `from` must not be empty: an empty match would leave `start` where it was and the loop would not
// end.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  // The stretch after the last match, or the whole text when there was none.
  out.append(text.substr(start));
  return out;
}

}  // namespace

// An owning copy, for callers that cannot keep the source text alive as the view from trim
// requires.
std::string trimmed(std::string_view text) { return std::string(trim(text)); }

// The whole title must equal an entry, so "The End" passes but "The End of Summer" does not.
bool is_unnumbered_chapter_title(std::string_view title) {
  return contains(kUnnumberedTitles, lower_unicode(trim(title)));
}

// Needs a part word, white space and a number, with nothing after the number. "Part Two" is
// lowered to "part two", leaves " two" after the word and passes on "two". "Part" alone fails
// here, although classify_heading_text accepts it, and so does "Part Two: Home", because "two:
// home" is not a number.
bool is_part_heading(std::string_view title) {
  const std::string t = lower_unicode(trim(title));
  for (std::string_view word : kPartWords) {
    // A title no longer than the word has no room for a number. The size test also keeps the
    // prefix comparison within the text.
    if (t.size() <= word.size() || t.compare(0, word.size(), word) != 0) continue;
    const std::string_view after = std::string_view(t).substr(word.size());
    // The white space shows that the whole word was matched. "Partie 2" also begins with "part",
    // but "ie 2" does not start with a space, so the loop goes on until it reaches "partie".
    if (leading_space(after) == 0) continue;
    const std::string_view rest = trim(after);
    if (rest.empty()) continue;
    if (all_digits(rest) || is_roman_numeral(rest) || is_number_word(rest)) return true;
  }
  return false;
}

// Upper-casing first makes "iv" and "IV" equal, which the lowered texts of the callers depend on.
bool is_roman_numeral(std::string_view text) {
  const std::string u = upper_unicode(trim(text));
  if (u.empty()) return false;
  // Tests the letters only, not their order or value, so "IIII" counts as well as "IV".
  return std::all_of(u.begin(), u.end(), [](char c) {
    return c == 'C' || c == 'D' || c == 'I' || c == 'L' || c == 'M' || c == 'V' || c == 'X';
  });
}

// The single marks are compared whole, before the length rule below, which one "#" would not meet.
bool is_scene_break_text(std::string_view text) {
  const std::string_view t = trim(text);
  if (t == "#" || t == "\u00A7") return true;
  // The length is in bytes and counts inner spaces: "* *" has three and passes, "**" has two and
  // does not. Only the plain ASCII space is accepted between the marks.
  return t.size() >= 3 && std::all_of(t.begin(), t.end(), [](char c) { return c == ' ' || c == '#' || c == '*' || c == '-'; });
}

// The tests run from certain to doubtful: empty text and scene breaks are refused, known division
// headings accepted, and only what remains is judged by its punctuation. Length is not tested
// here, so a caller that wants short lines has to check that itself.
bool looks_like_chapter_title(std::string_view text) {
  const std::string_view t = trim(text);
  if (t.empty() || is_scene_break_text(t)) return false;
  // Has to come before the punctuation tests, or "Chapter 1." and "XII." would be refused for
  // their full stop.
  if (classify_heading_text(t)) return true;
  for (std::string_view opening : {"\u00AB", "\u00BB", "\u2013", "\u2014", "\u2018", "\u2019", "'", "\"", "\u201C",
                                   "\u201D", "\u201E"})
    if (t.substr(0, opening.size()) == opening) return false;
  // Compared as byte strings because the ellipsis takes three bytes in UTF-8; a test of the last
  // char alone would miss it.
  for (std::string_view closing : {".", "!", "?", "\u2026"})
    if (t.size() >= closing.size() && t.substr(t.size() - closing.size()) == closing) return false;
  return true;
}

// For "twenty-one" the pieces are bytes 0 to 6, "twenty", and 7 to 10, "one"; start then becomes
// 11, past the size of 10, and the loop ends with true.
bool is_number_word(std::string_view text) {
  const std::string lower = lower_unicode(trim(text));
  std::size_t start = 0;
  // The comparison includes the size itself so that an empty last piece is still looked at.
  // "twenty-" reaches start 7 with size 7, finds an empty piece and is refused; empty text is
  // refused the same way on the first pass.
  while (start <= lower.size()) {
    const std::size_t end = std::min(lower.find('-', start), lower.size());
    if (!contains(kNumberWords, std::string_view(lower).substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// Tries the rules in turn: a named division, a division word with a number or alone, a division
// word with a number and a subtitle, and last a bare number. The first rule that fits gives true.
bool classify_heading_text(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return false;
  const std::string lower = lower_unicode(trimmed);
  if (contains(kNamedDivisions, lower)) return true;
  // No space is required after the word, so "Chapter12" passes like "Chapter 12". A word that
  // merely begins the same way usually falls through: "Action" leaves "ion" after "act", which is
  // no number.
  for (auto word : kDivisionWords) {
    if (lower.rfind(word, 0) != 0) continue;
    const std::string_view rest = trim(std::string_view(lower).substr(word.size()));
    if (rest.empty() || is_number(rest)) return true;  // "Chapter" alone heads a chapter too
  }
  // Second pass, for a number followed by a title. It cuts the rest at the earliest mark and tests
  // what stands before it: "Chapter 3: The Storm" gives "3: the storm", cut at 1, and "3" is a
  // number.
  for (auto word : kDivisionWords) {
    if (lower.rfind(word, 0) != 0) continue;
    std::string_view rest = std::string_view(lower).substr(word.size());
    rest = trim(rest);
    // With no mark present, find gives npos, and the minimum keeps the full length.
    std::size_t cut = rest.size();
    // The hyphen also cuts inside compound numbers. "Chapter Twenty-One: Home" is cut after
    // "twenty", which is a number word by itself, so the heading still passes.
    for (std::string_view mark : {":", ".", "-", "\u2013", "\u2014"}) cut = std::min(cut, rest.find(mark));
    const std::string_view part = trim(rest.substr(0, cut));
    // "Chapter: Dawn" has nothing before its mark and is not accepted by this rule.
    if (part.empty()) continue;
    if (is_number(part)) return true;
  }
  // Takes the text in its original case, not the lowered copy, because the Roman test below
  // depends on capitals. Full stops and white space are removed in whatever order they come, so
  // "XII ." becomes "XII".
  std::string_view bare = trimmed;
  while (!bare.empty()) {
    if (std::size_t n = trailing_space(bare)) {
      bare.remove_suffix(n);
    } else if (bare.back() == '.') {
      bare.remove_suffix(1);
    } else {
      break;
    }
  }
  // Text of full stops alone ends up empty here, and std::all_of would accept it as a numeral.
  if (bare.empty()) return false;
  // Does not call is_roman_numeral, which ignores case: with no division word in front, a
  // lower-case "mix" would then count as a number.
  const bool capitals = std::all_of(bare.begin(), bare.end(), [](char c) {
    return c == 'C' || c == 'D' || c == 'I' || c == 'L' || c == 'M' || c == 'V' || c == 'X';
  });
  // At most ten letters, so "LXXXVIII" with eight passes.
  if (capitals && bare.size() < 11) return true;
  // At most four digits: "1984" passes, "12345" does not.
  return all_digits(bare) && bare.size() < 5;
}

// A phrase must be the whole heading or be followed by a plain space. "Notes on Sources" passes
// through "notes", while "Notebook" fails because it does not begin with the full phrase.
bool is_back_matter_heading(std::string_view text) {
  // The phrases are written with the straight apostrophe, so the typographic one is replaced
  // before comparing; "Author’s Note" then equals "author's note".
  const std::string t = replace_all(lower_unicode(trim(text)), "\u2019", "'");
  for (std::string_view phrase : kBackMatterPhrases)
    if (t == phrase || (t.size() > phrase.size() && t.compare(0, phrase.size(), phrase) == 0 && t[phrase.size()] == ' '))
      return true;
  return false;
}

// Only a whole heading counts: "Dedication" gives a role, "Dedication to the Crew" gives nullopt.
std::optional<std::string> front_matter_role_from_heading(std::string_view text) {
  const std::string t = lower_unicode(trim(text));
  for (const auto& entry : kFrontMatterHeadings)
    if (t == entry.heading) return std::string(entry.role);
  return std::nullopt;
}

// Builds the role from any text without looking in a table, so it does not tell whether the
// heading is back matter; is_back_matter_heading does that. Text without a letter or digit gives
// an empty role.
std::string back_matter_role_from_heading(std::string_view text) {
  const std::string lower = lower_unicode(trim(text));
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(lower.data(), static_cast<int32_t>(lower.size())));
  std::string out;
  bool pending_separator = false;
  // Steps by code point, not by UTF-16 unit, so a character outside the basic plane is classified
  // and copied whole.
  for (int32_t at = 0; at < unicode.length(); at = unicode.moveIndex32(at, 1)) {
    const UChar32 c = unicode.char32At(at);
    const auto type = u_charType(c);
    const bool word = u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER ||
                      type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    if (!word) {
      // The separator is only noted here and written when the next word character arrives. A run
      // of several marks thus gives one "_", and neither the start nor the end of the role gets
      // one.
      pending_separator = !out.empty();
      continue;
    }
    // In "author’s note" the apostrophe sets the flag and "s" writes "_s"; the space sets it again
    // and "n" writes "_n", giving "author_s_note".
    if (pending_separator) out += '_';
    pending_separator = false;
    icu::UnicodeString(c).toUTF8String(out);
  }
  return out;
}

// The root locale, not the process's: under a Turkish or Azeri default "I" would become a
// dotless "ı" and "PART I" would no longer read as a part heading.
std::string lower_unicode(std::string_view text) {
  // Lower-casing can change the byte length, so offsets found in the result must not be applied to
  // the original text.
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace sorvel::importers
