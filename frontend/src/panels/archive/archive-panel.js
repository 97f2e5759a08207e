// "Save a book archive": one file that holds the whole book, readable in twenty years without
// Sorvel. The author picks the folder; the archive never replaces a file already there.
import { el, statusLine } from "../../ui/panel-kit.js";

export const title = "Save a book archive";
export const menu = "Export";

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const folder = el("input", { id: "archive-folder", "aria-label": "Folder for the archive", autocomplete: "off" });
  folder.value = `${projectPath}/exports`;
  const result = el("div", { class: "archive-result" });

  async function choose() {
    const picked = await invoke("plugin:dialog|open", { options: { title: "Save the book archive in", directory: true } }).catch(() => null);
    if (picked) folder.value = picked;
  }

  async function save() {
    if (!(await context.save())) return say("The book could not be saved, so no archive was made.", "bad");
    const written = await step("Writing the book archive…", () => invoke("archive_write", { projectPath, outputDir: folder.value.trim() }));
    if (!written) return;
    result.replaceChildren(el("p", {}, `Saved ${written.path} (${written.entryCount} files, ${(written.bytes / 1e6).toFixed(1)} MB).`),
      written.gaps.length ? el("details", {}, el("summary", {}, "What the archive says it does not hold"),
        el("ul", {}, ...written.gaps.map((gap) => el("li", {}, gap.what)))) : "");
    say("The archive is saved. It opens as an ordinary ZIP file anywhere.", "ok");
  }

  container.append(el("h2", {}, "Save a book archive"),
    el("p", { class: "hint" }, "The manuscript as Markdown, the whole project folder, and a description of the format, in one ZIP file."),
    el("div", { class: "backup-settings" }, el("label", { for: "archive-folder" }, "Folder"), folder,
      el("button", { type: "button", onclick: choose }, "Choose…")),
    el("div", { class: "review-actions" }, el("button", { type: "button", class: "primary", id: "archive-save", onclick: save }, "Save the archive")),
    result, line);
  folder.focus();
}
