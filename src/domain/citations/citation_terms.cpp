// The language table of citation terms.
#include "src/domain/citations/citation_terms.hpp"

#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::references {
namespace {

using enum OrdinalForm;

constexpr CitationTerms kTerms[] = {
    {"en", "et al.", "\u201C", "\u201D", "ed.",
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"},
     English, false, false, true},
    {"de", "u. a.", "\u201E", "\u201C", "Aufl.",
     {"Januar", "Februar", "M\u00E4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"},
     Period, true, true, false},
    {"fr", "et al.", "\u00AB\u202F", "\u202F\u00BB", "\u00E9d.",
     {"janvier", "f\u00E9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\u00FBt", "septembre", "octobre",
      "novembre", "d\u00E9cembre"},
     French, true, false, false},
    {"es", "y otros", "\u00AB", "\u00BB", "ed.",
     {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
      "noviembre", "diciembre"},
     FeminineWithPeriod, true, false, false},
    {"it", "e altri", "\u00AB", "\u00BB", "ed.",
     {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre", "ottobre",
      "novembre", "dicembre"},
     Feminine, true, false, false},
    {"pt", "e outros", "\u201C", "\u201D", "ed.",
     {"janeiro", "fevereiro", "mar\u00E7o", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro",
      "novembro", "dezembro"},
     FeminineWithPeriod, true, false, false},
    {"nl", "e.a.", "\u2018", "\u2019", "dr.",
     {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober",
      "november", "december"},
     Period, true, false, false},
    {"sv", "m.fl.", "\u201D", "\u201D", "uppl.",
     {"januari", "februari", "mars", "april", "maj", "juni", "juli", "augusti", "september", "oktober",
      "november", "december"},
     Period, true, false, false},
    {"da", "m.fl.", "\u00BB", "\u00AB", "udg.",
     {"januar", "februar", "marts", "april", "maj", "juni", "juli", "august", "september", "oktober", "november",
      "december"},
     Period, true, true, false},
    {"nb", "mfl.", "\u00AB", "\u00BB", "utg.",
     {"januar", "februar", "mars", "april", "mai", "juni", "juli", "august", "september", "oktober", "november",
      "desember"},
     Period, true, true, false},
    {"fi", "ym.", "\u201D", "\u201D", "p.",
     {"tammikuuta", "helmikuuta", "maaliskuuta", "huhtikuuta", "toukokuuta", "kes\u00E4kuuta", "hein\u00E4kuuta",
      "elokuuta", "syyskuuta", "lokakuuta", "marraskuuta", "joulukuuta"},
     Period, true, true, false},
    {"pl", "i in.", "\u201E", "\u201D", "wyd.",
     {"stycznia", "lutego", "marca", "kwietnia", "maja", "czerwca", "lipca", "sierpnia", "wrze\u015Bnia",
      "pa\u017Adziernika", "listopada", "grudnia"},
     Period, true, true, false},
    {"cs", "a kol.", "\u201E", "\u201C", "vyd.",
     {"ledna", "\u00FAnora", "b\u0159ezna", "dubna", "kv\u011Btna", "\u010Dervna", "\u010Dervence", "srpna",
      "z\u00E1\u0159\u00ED", "\u0159\u00EDjna", "listopadu", "prosince"},
     Period, true, true, false},
    {"is", "o.fl.", "\u201E", "\u201C", "\u00FAtg.",
     {"jan\u00FAar", "febr\u00FAar", "mars", "apr\u00EDl", "ma\u00ED", "j\u00FAn\u00ED", "j\u00FAl\u00ED",
      "\u00E1g\u00FAst", "september", "okt\u00F3ber", "n\u00F3vember", "desember"},
     Period, true, true, false},
};

}  // namespace

const CitationTerms& localized_citation_terms(std::string_view language_tag) {
  const std::string tag = lowercase(trimmed(language_tag));
  std::string_view primary(tag);
  if (auto cut = primary.find_first_of("-_"); cut != std::string_view::npos) primary = primary.substr(0, cut);
  if (primary == "nn" || primary == "no") primary = "nb";
  if (primary.size() == 2) {
    for (const CitationTerms& terms : kTerms) {
      if (terms.language == primary) return terms;
    }
  }
  return kTerms[0];
}

std::string format_ordinal(OrdinalForm form, std::uint32_t n) {
  const std::string digits = std::to_string(n);
  switch (form) {
    case English: {
      if (n % 100 >= 11 && n % 100 <= 13) return digits + "th";
      switch (n % 10) {
        case 1: return digits + "st";
        case 2: return digits + "nd";
        case 3: return digits + "rd";
        default: return digits + "th";
      }
    }
    case Period: return digits + ".";
    case French: return n == 1 ? "1er" : digits + "e";
    case FeminineWithPeriod: return digits + ".\u00AA";
    case Feminine: return digits + "\u00AA";
  }
  return digits;
}

}  // namespace sorvel::domain::references
