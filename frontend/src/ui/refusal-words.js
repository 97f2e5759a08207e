// The back end's refusals as an author reads them. A refusal that carries the operating system's
// reason ends in "(os error N)", which says nothing to an author; the reasons a writer meets
// (a folder they may not write in, a full or read-only disk, a folder gone) get a sentence that
// says what to do. Every other refusal is the back end's own sentence, unchanged.
const kReasons = [
  [/^(Operation not permitted|Permission denied)$/, "this folder does not let Sorvel write there. Choose another folder, such as one in your Documents."],
  [/^No space left on device$/, "the disk is full. Make room on it, or choose a folder on another disk."],
  [/^Read-only file system$/, "that disk can only be read. Choose a folder on another disk."],
  [/^No such file or directory$/, "the folder is not there (any longer). Choose another folder."],
];

const kWhat = [
  [/^Cannot create PDF: /, "The PDF could not be written: "],
];

export function refusalWords(error) {
  const text = String(error?.message ?? error ?? "").replace(/^Error: /, "");
  const system = text.match(/^(.*: )?([^:]+) \(os error \d+\)\.?$/s);
  if (!system) return text;
  const [, before = "", reason] = system;
  const known = kReasons.find(([pattern]) => pattern.test(reason.trim()));
  if (!known) return `${before}${reason.trim()}.`;
  const what = kWhat.find(([pattern]) => pattern.test(before));
  const lead = what ? before.replace(what[0], what[1]) : before || "That could not be done: ";
  return `${lead}${known[1]}`;
}
