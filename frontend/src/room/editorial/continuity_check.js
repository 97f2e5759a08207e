// Continuity notes: a character described two ways in the book, found in the prose itself —
// "Mara's green eyes" in one chapter and "Mara had grey eyes" in another. Each note has a key made
// from the character, the trait and the two descriptions, which a dismissal keeps.
import { blockText } from "./text_diff.js";

const kTraits = ["eyes", "hair", "beard", "skin"];
const kWords = "(?:[a-z]+-)?[a-z]+";
// "Name's green eyes", "Name had green eyes", "Name, with green eyes".
const patterns = [
  new RegExp(`\\b([A-Z][a-z]+)'s (${kWords}) (${kTraits.join("|")})\\b`, "g"),
  new RegExp(`\\b([A-Z][a-z]+) (?:had|has|with) (${kWords}) (${kTraits.join("|")})\\b`, "g"),
];
const kNotDescriptions = new Set(["the", "a", "an", "his", "her", "their", "no", "two", "both", "closed", "open"]);

function* sectionsOf(sections) {
  for (const section of sections || []) {
    yield section;
    yield* sectionsOf(section.sections);
  }
}

// [{ key, who, trait, descriptions: [{ word, sectionTitle, sentence }] }]
export function continuityNotes(book) {
  const seen = new Map();  // "who|trait" -> Map(word -> where)
  for (const section of sectionsOf(book.sections)) {
    for (const block of section.nodes || []) {
      const text = blockText(block);
      for (const pattern of patterns) {
        for (const match of text.matchAll(pattern)) {
          const [, who, word, trait] = match;
          if (kNotDescriptions.has(word)) continue;
          const id = `${who}|${trait}`;
          if (!seen.has(id)) seen.set(id, new Map());
          const words = seen.get(id);
          if (!words.has(word)) words.set(word, { word, sectionTitle: section.title || "", sentence: match[0] });
        }
      }
    }
  }
  const notes = [];
  for (const [id, words] of seen) {
    if (words.size < 2) continue;
    const [who, trait] = id.split("|");
    const descriptions = [...words.values()];
    const key = `${who}|${trait}|${descriptions.map((d) => d.word).sort().join("|")}`;
    notes.push({ key, who, trait, descriptions });
  }
  return notes;
}
