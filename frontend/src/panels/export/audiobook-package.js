// The whole audiobook at once: the package a narrator or a voice service records the book from
// (each chapter's spoken text and its SSML, the opening and closing credits, the pronunciation
// sheet and a list of the chapters with their lengths), written from the saved book into a new
// folder under the book's exports. No audio is made here: each chapter's take is mastered in
// Narration. Shown in the Export panel and in Narration.
//
// For whoever drives the window, the page's data says `audiobook` (how many files were written)
// and `audiobookFolder` (where).
import { el, statusLine } from "../../ui/panel-kit.js";
import { fileName, refusalWords } from "../../ui/refusal-words.js";

const parsed = (answer) => (typeof answer === "string" ? JSON.parse(answer) : answer);

export function listeningWords(minutes) {
  const total = Math.round(Number(minutes) || 0);
  if (total < 1) return "under a minute";
  const hours = Math.floor(total / 60), rest = total % 60;
  if (!hours) return `about ${rest} min`;
  return rest ? `about ${hours} h ${rest} min` : `about ${hours} h`;
}

// The sentence after a package: every file written, or how many could not be. The folder is
// named by its own name when it lies in the book's exports folder (`exportsFolder`).
export function packageWords(result, exportsFolder) {
  const written = result.files.filter((f) => f.ok).length, failed = result.files.length - written;
  const files = (n) => (n === 1 ? "one file" : `${n} files`);
  const inside = result.folder.startsWith(`${exportsFolder}/`);
  const where = inside ? `“${result.folder.slice(exportsFolder.length + 1)}” in the book’s exports folder` : result.folder;
  if (failed) {
    return `${written} of ${result.files.length} files written into ${where}; ${failed === 1 ? "one" : failed} could not be written (see below).`;
  }
  return `The audiobook package is written: ${files(written)} into ${where}, ${listeningWords(result.totalEstMinutes)} of listening.`;
}

// `id` names the button: the package is offered in more than one panel.
export function audiobookPackage({ invoke, projectPath, save, id }) {
  const { line, say, step } = statusLine();
  const working = el("progress", { class: "export-working", hidden: true, "aria-label": "Writing the audiobook package" });
  const files = el("ul", { class: "export-files audiobook-files", "aria-live": "polite" });
  const open = (target) => invoke("plugin:shell|open", { path: target }).catch((e) => say(refusalWords(e, `“${fileName(target)}” could not be opened`), "bad"));
  const button = el("button", { type: "button", class: "audiobook-make", id }, "Make the audiobook package");

  button.addEventListener("click", async () => {
    if (!(await save())) return say("The book could not be saved, so nothing was exported.", "bad");
    working.hidden = false;
    let result;
    try {
      result = parsed(await step("Writing the audiobook package: each chapter’s text and SSML, the credits and the pronunciation sheet…",
        () => invoke("export_audiobook", { projectPath })) ?? "null");
    } finally {
      working.hidden = true;
    }
    if (!result) return;
    say(packageWords(result, `${projectPath}/exports`), result.files.every((f) => f.ok) ? "ok" : "bad");
    files.replaceChildren(...result.files.map((f) => el("li", { class: f.ok ? "ok" : "bad" },
      f.ok ? el("code", { title: f.pathOrError }, f.file) : refusalWords(f.pathOrError, `${f.file} could not be written`))),
    el("li", {}, el("button", { type: "button", class: "audiobook-folder", title: result.folder, onclick: () => open(result.folder) }, "Show in folder")));
    files.querySelector("button")?.focus();
    document.body.dataset.audiobookFolder = result.folder;
    document.body.dataset.audiobook = String(result.files.filter((f) => f.ok).length);
  });

  return el("section", { class: "audiobook-package" },
    el("p", { class: "hint" }, "Everything a narrator or a voice service needs to record the whole book: each chapter’s text " +
      "and SSML, the opening and closing credits, a pronunciation sheet and a list of the chapters with their lengths. " +
      "Each export goes into a new folder under the book’s exports; no audio is made here."),
    button, working, line, files);
}
