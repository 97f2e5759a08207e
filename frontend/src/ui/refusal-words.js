// The back end's refusals as an author reads them. A refusal that carries the operating system's
// reason ends in "(os error N)", or is that bare reason ("Connection refused"), which says nothing
// to an author; the reasons a writer meets (a folder they may not write in, a full or read-only
// disk, a folder gone, a name too long, nothing answering) get a sentence that says what to do,
// as do the few sentences of the back end's own that name what is missing in its own terms.
// Every other refusal is the back end's own sentence, unchanged.
const kReasons = [
  [/^(Operation not permitted|Permission denied)$/, "this folder does not let Sorvel write there. Choose another folder, such as one in your Documents."],
  [/^No space left on device$/, "the disk is full. Make room on it, or choose a folder on another disk."],
  [/^Read-only file system$/, "that disk can only be read. Choose a folder on another disk."],
  [/^No such file or directory$/, "the folder is not there (any longer). Choose another folder."],
  [/^File name too long$/, "its name is too long for the disk. Give it a shorter name (or the book a shorter title), or choose a folder nearer the top of the disk."],
  [/^Connection refused$/, "nothing answered when Sorvel reached for it. Check that it is switched on and running (for a microphone, the computer's sound system), then try again."],
];

const kWhat = [
  [/^Cannot create PDF: /, "The PDF could not be written: "],
];

// Sentences of the back end's own that say what is missing but not where an author puts it right.
const kSentences = new Map([
  ["No style profiles defined in this book", "This book has no design yet, and its pages are set in one. Choose a design on the Design screen (in the Design menu), then try again."],
]);

// A system reason without its number, as some refusals end: "Connection refused".
const kBareReasons = /^(.*: )?(Permission denied|Operation not permitted|No space left on device|Read-only file system|No such file or directory|File name too long|Connection refused)\.?$/s;

// `lead`, when given, says what failed and names the file ("“Book.pdf” could not be written"):
// it replaces the generic opening of a bare system reason.
export function refusalWords(error, lead) {
  const text = String(error?.message ?? error ?? "").replace(/^Error: /, "");
  const sentence = kSentences.get(text.trim());
  if (sentence) return lead ? `${lead}: ${sentence[0].toLowerCase()}${sentence.slice(1)}` : sentence;
  const system = text.match(/^(.*: )?([^:]+) \(os error \d+\)\.?$/s) ?? text.match(kBareReasons);
  if (!system) return lead && text ? `${lead}: ${text}` : text;
  const [, before = "", reason] = system;
  const known = kReasons.find(([pattern]) => pattern.test(reason.trim()));
  const opening = before || (lead ? `${lead}: ` : "");
  if (!known) return `${opening}${reason.trim()}.`;
  const what = kWhat.find(([pattern]) => pattern.test(before));
  const start = what ? before.replace(what[0], what[1]) : opening || "That could not be done: ";
  return `${start}${known[1]}`;
}

// The place a file went, without the path of the book's folder: an export that landed in the
// book's exports folder is named by its file name there; any other place keeps its path.
export function placeWords(path) {
  const text = String(path ?? "");
  const at = text.search(/\.bookproj\/exports(\/|$)/);
  if (at < 0) return text;
  const inside = text.slice(at + ".bookproj/exports".length).replace(/^\//, "");
  return inside ? `“${inside}” in the book's exports folder` : "the book's exports folder";
}

// The last part of a path: the name an author gave the file.
export function fileName(path) {
  return String(path ?? "").replace(/\/+$/, "").split("/").pop();
}

// The words for a book whose storage was busy, or did not answer in time, when it was read: the
// book is there, only slow for the moment (the shelf and the writing room say the same); null for
// any other refusal.
export function slowStorageWords(reason) {
  const text = String(reason?.message ?? reason ?? "");
  return /PROJECT_IO_BUSY|PROJECT_UNAVAILABLE|did not respond in time/.test(text)
    ? "its folder did not answer in time: it may be on a slow or sleeping drive."
    : null;
}
