// The editions of the book the author released: each export recorded with a fingerprint of the
// book as it was, listed newest first, and forgotten again.
import { el, statusLine } from "./panel-kit.js";

export const title = "Editions";
export const menu = "Book";
export const key = "KeyE";  // Ctrl+Alt+E

const kTargets = [["ebook", "E-book"], ["paperback", "Paperback"], ["hardcover", "Hardback"], ["large-print", "Large print"]];
const targetWords = (target) => kTargets.find(([key]) => key === target)?.[1] ?? target;

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const list = el("ul", { class: "edition-list" });
  const target = el("select", { id: "edition-target", "aria-label": "Which edition" },
    ...kTargets.map(([key, words]) => el("option", { value: key }, words)));
  const form = el("form", { class: "edition-new" }, target, el("button", { type: "submit" }, "Record this state as released"));

  function draw(ledger) {
    document.body.dataset.editions = String(ledger.history.length);
    if (!ledger.history.length) return list.replaceChildren(el("li", {}, "No edition is recorded yet."));
    list.replaceChildren(...ledger.history.map((record) => el("li", { class: "edition" },
      el("span", { class: "edition-name" }, `${targetWords(record.target)} — ${new Date(record.at).toLocaleDateString()}`),
      el("span", { class: "edition-meta" }, ` ${record.styleProfileName || "no style"}, ${record.sections.length} sections `),
      el("button", { type: "button", onclick: () => forget(record) }, "Forget"))));
  }

  async function record(event) {
    event.preventDefault();
    if (!(await context.save())) return say("The book could not be saved, so no edition was recorded.", "bad");
    const book = context.book ?? {};
    const profile = (book.styleProfiles ?? []).find((p) => p.id === book.activeStyleProfileId) ?? {};
    const at = new Date().toISOString();
    const entry = { exportId: `${target.value}-${at}`, at, styleProfileId: profile.id ?? "", styleProfileName: profile.name ?? "",
      target: target.value, engineVersion: "Sorvel" };
    const ledger = await step("Recording the edition…", () => invoke("editions_record", { projectPath, entry }));
    if (ledger) { draw(ledger); say("The edition is recorded.", "ok"); }
  }

  async function forget(record) {
    const ledger = await step("Forgetting the edition…", () => invoke("editions_forget", { projectPath, exportId: record.exportId }));
    if (ledger) draw(ledger);
  }

  form.addEventListener("submit", record);
  container.append(el("h3", {}, "Editions"), list, form, line);
  const ledger = await step("Reading the editions…", () => invoke("editions_load", { projectPath }));
  if (ledger) draw(ledger);
  target.focus();
}
