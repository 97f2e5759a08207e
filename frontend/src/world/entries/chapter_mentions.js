// The chapters of the book whose text names an entry by its name or another name: the deletion
// review lists them, since their words stay and would then name an entry that is gone.
import { wordCount } from "./wiki_links.js";

// Every text a chapter shows, run by run.
function chapterText(section) {
  const texts = [];
  const walk = (value) => {
    if (Array.isArray(value)) value.forEach(walk);
    else if (value && typeof value === "object")
      for (const [key, item] of Object.entries(value)) {
        if (key === "text" && typeof item === "string") texts.push(item);
        else if (typeof item === "object") walk(item);
      }
  };
  walk(section.nodes ?? []);
  return texts.join("\n");
}

function chaptersOf(sections, out = []) {
  for (const section of sections ?? []) {
    if (Array.isArray(section.sections)) chaptersOf(section.sections, out);
    if (Array.isArray(section.nodes)) out.push(section);
  }
  return out;
}

const chapterTitle = (section, i) => section.title?.trim()
  || (section.chapterNumber ? `Chapter ${section.chapterNumber}` : `Section ${i + 1}`);

// [{ title, names: [[name, count]] }] for each chapter of `book` naming `entry`, in book order.
export function chaptersNaming(book, entry) {
  const names = [...new Set([entry.name, ...(entry.aliases ?? [])].map((n) => String(n ?? "").trim()).filter(Boolean))];
  return chaptersOf(book?.sections).map((section, i) => {
    const text = chapterText(section);
    return { title: chapterTitle(section, i), names: names.map((n) => [n, wordCount(text, n)]).filter(([, n]) => n > 0) };
  }).filter((c) => c.names.length);
}

const times = (n) => (n === 1 ? "once" : n === 2 ? "twice" : `${n} times`);

// One line of the review for a chapter.
export const chapterMentionWords = (chapter) =>
  `“${chapter.title}”: ${chapter.names.map(([name, n]) => `“${name}” ${times(n)}`).join(", ")}`;
