/*
 * Keeps two constant tables of localized words and looks rows up by language code. The two lookups
 * treat their input differently: the story labels want the exact code and answer null on a miss,
 * while the social counts accept a whole language tag, reduce it to its primary code and fall back
 * to English. Both hand out pointers or references into static data, so callers own nothing and
 * the rows stay valid for the whole run.
 */
#include "model/story/labels.hpp"

#include <string>

namespace sorvel::model {
namespace {

// Cells fill the row by position: code, sent, delivered, read, pinned, author, reply. All are
// string views, so two swapped cells would still compile.
constexpr StoryLabelRow kStoryLabels[] = {
    {"en", "Sent", "Delivered", "Read", "Pinned", "Author", "Replying to"},
    {"fr", "Envoyé", "Distribué", "Lu", "Épinglé", "Auteur", "En réponse à"},
    {"es", "Enviado", "Entregado", "Leído", "Fijado", "Autor", "En respuesta a"},
    {"de", "Gesendet", "Zugestellt", "Gelesen", "Angeheftet", "Autor", "Antwort auf"},
    {"pt", "Enviado", "Entregue", "Lido", "Fixado", "Autor", "Em resposta a"},
    {"nb", "Sendt", "Levert", "Lest", "Festet", "Forfatter", "Svar til"},
    {"sv", "Skickat", "Levererat", "Läst", "Fäst", "Författare", "Svar till"},
    {"da", "Sendt", "Leveret", "Læst", "Fastgjort", "Forfatter", "Svar til"},
    {"it", "Inviato", "Consegnato", "Letto", "In evidenza", "Autore", "In risposta a"},
    {"nl", "Verzonden", "Afgeleverd", "Gelezen", "Vastgezet", "Auteur", "Antwoord op"},
    {"pl", "Wysłano", "Dostarczono", "Przeczytano", "Przypięty", "Autor", "W odpowiedzi na"},
    {"nn", "Sendt", "Levert", "Lese", "Festa", "Forfattar", "Svar til"},
    {"fi", "Lähetetty", "Toimitettu", "Luettu", "Kiinnitetty", "Tekijä", "Vastaus käyttäjälle"},
    {"is", "Sent", "Afhent", "Lesið", "Fest", "Höfundur", "Svar við"},
    {"cs", "Odesláno", "Doručeno", "Přečteno", "Připnuto", "Autor", "Odpověď na"},
    {"ro", "Trimis", "Livrat", "Citit", "Fixat", "Autor", "Răspuns către"},
};

// The no-break space in UTF-8, two bytes long, so a group separator is not always a single char.
constexpr std::string_view kNbsp = "\xC2\xA0";

// English must stay first, because the fallback returns element 0. A language with fewer than
// three distinct forms repeats one, while Polish fills all three: "polubienie", "polubienia",
// "polubień". Romanian has story labels but no row here, so its counts come out in English.
constexpr SocialCountLabels kSocialLabels[] = {
    {"en", "Comments", {"like", "likes", "likes"}, {"comment", "comments", "comments"}, "", ","},
    {"nb",
     "Kommentarer",
     {"likerklikk", "likerklikk", "likerklikk"},
     {"kommentar", "kommentarer", "kommentarer"},
     "",
     kNbsp},
    {"nn",
     "Kommentarar",
     {"likerklikk", "likerklikk", "likerklikk"},
     {"kommentar", "kommentarar", "kommentarar"},
     "",
     kNbsp},
    {"sv",
     "Kommentarer",
     {"gilla-markering", "gilla-markeringar", "gilla-markeringar"},
     {"kommentar", "kommentarer", "kommentarer"},
     "",
     kNbsp},
    {"da",
     "Kommentarer",
     {"synes godt om", "synes godt om", "synes godt om"},
     {"kommentar", "kommentarer", "kommentarer"},
     "",
     "."},
    {"de",
     "Kommentare",
     {"Gefällt mir", "Gefällt mir", "Gefällt mir"},
     {"Kommentar", "Kommentare", "Kommentare"},
     "",
     "."},
    {"fr",
     "Commentaires",
     {"J\u2019aime", "J\u2019aime", "J\u2019aime"},
     {"commentaire", "commentaires", "commentaires"},
     "french",
     kNbsp},
    {"es",
     "Comentarios",
     {"Me gusta", "Me gusta", "Me gusta"},
     {"comentario", "comentarios", "comentarios"},
     "",
     "."},
    {"it", "Commenti", {"Mi piace", "Mi piace", "Mi piace"}, {"commento", "commenti", "commenti"}, "", "."},
    {"pt",
     "Comentários",
     {"gosto", "gostos", "gostos"},
     {"comentário", "comentários", "comentários"},
     "",
     "."},
    {"nl",
     "Reacties",
     {"vind-ik-leuk", "vind-ik-leuks", "vind-ik-leuks"},
     {"reactie", "reacties", "reacties"},
     "",
     "."},
    {"pl",
     "Komentarze",
     {"polubienie", "polubienia", "polubień"},
     {"komentarz", "komentarze", "komentarzy"},
     "polish",
     kNbsp},
    {"fi",
     "Kommentit",
     {"tykkäys", "tykkäystä", "tykkäystä"},
     {"kommentti", "kommenttia", "kommenttia"},
     "",
     kNbsp},
    {"cs",
     "Komentáře",
     {"To se mi líbí", "To se mi líbí", "To se mi líbí"},
     {"komentář", "komentáře", "komentářů"},
     "czech",
     kNbsp},
    {"is",
     "Athugasemdir",
     {"líkar þetta", "líkar þetta", "líkar þetta"},
     {"athugasemd", "athugasemdir", "athugasemdir"},
     "icelandic",
     "."},
};

}  // namespace

// Keys match exactly, case included; an unknown key gives nullopt, which stays distinct from an
// empty label.
std::optional<std::string_view> StoryLabelRow::find(std::string_view key) const {
  if (key == "sent") return sent;
  if (key == "delivered") return delivered;
  if (key == "read") return read;
  if (key == "pinned") return pinned;
  if (key == "author") return author;
  if (key == "reply") return reply;
  return std::nullopt;
}

// The code is compared as given, with no lowercasing or region stripping: "fr" finds a row, "FR"
// and "fr-CA" give null.
const StoryLabelRow* find_story_label_row(std::string_view code) {
  for (const auto& row : kStoryLabels) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// Copies the tag up to the first '-' or '_', lowering ASCII letters only, so "PT_br" becomes "pt".
const SocialCountLabels& social_count_labels(std::string_view language) {
  std::string code;
  for (char c : language) {
    if (c == '-' || c == '_') break;
    code += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (code.size() == 2) {
    // The table has no "no" row, so plain Norwegian takes the Bokmål one.
    if (code == "no") code = "nb";
    for (const auto& row : kSocialLabels) {
      if (row.code == code) return row;
    }
  }
  // Reached by an empty tag, a primary code of another length such as "nob", and two-letter codes
  // without a row.
  return kSocialLabels[0];
}

}  // namespace sorvel::model
