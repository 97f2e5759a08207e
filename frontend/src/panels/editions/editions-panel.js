// The editions of the book the author released: each export recorded with a fingerprint of the
// book as it was, listed newest first, and forgotten again. And the book's derived editions
// (large print, dyslexia-friendly, high contrast): each a design of its own made from another
// design of the book, saved together with the book.
import { bookDate } from "../../ui/book-dates.js";
import { el, statusLine } from "../../ui/panel-kit.js";

export const title = "Editions";
export const menu = "Book";
export const key = "KeyE";  // Ctrl+Alt+E

const kTargets = [["ebook", "E-book"], ["paperback", "Paperback"], ["hardcover", "Hardback"], ["large-print", "Large print"]];
const targetWords = (target) => kTargets.find(([key]) => key === target)?.[1] ?? target;

const kKinds = [["large-print", "Large print"], ["dyslexia-friendly", "Dyslexia-friendly"], ["high-contrast", "High contrast"]];
const kindWords = (kind) => kKinds.find(([key]) => key === kind)?.[1] ?? kind;

// The variant design: a copy of the base design under the edition's id and name, with type that
// suits the kind of edition. The author can adjust it afterwards on the design screen.
export function variantProfile(base, kind, name) {
  const profile = structuredClone(base);
  profile.id = `${base.id}:${kind}`;
  profile.name = name;
  delete profile.builtInKey;
  const type = profile.typography;
  if (type && kind === "large-print") {
    type.baseFontSizePt = Math.max(16, Math.round((type.baseFontSizePt || 11) * 1.45));
    type.lineHeightMultiplier = Math.max(1.4, type.lineHeightMultiplier || 0);
  }
  if (type && kind === "dyslexia-friendly") {
    type.baseFontSizePt = Math.max(12, type.baseFontSizePt || 0);
    type.lineHeightMultiplier = Math.max(1.5, type.lineHeightMultiplier || 0);
    type.paragraphSpacingEm = Math.max(0.5, type.paragraphSpacingEm || 0);
  }
  return profile;
}

// The book as it is to be saved with a derived edition: the variant design present and active,
// and for large print the edition's ISBN among the book's ISBNs.
export function bookWithEdition(book, record, base) {
  const next = structuredClone(book);
  const profiles = next.styleProfiles ?? (next.styleProfiles = []);
  const at = profiles.findIndex((p) => p.id === record.variantId);
  if (at < 0) profiles.push(variantProfile(base, record.kind, record.name));
  else profiles[at].name = record.name;
  next.activeStyleProfileId = record.variantId;
  if (record.kind === "large-print") {
    const isbns = next.metadata.editionIsbns ?? (next.metadata.editionIsbns = {});
    if (record.isbn) isbns.largePrint = record.isbn; else delete isbns.largePrint;
  }
  return next;
}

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
      el("span", { class: "edition-name" }, `${targetWords(record.target)} — ${bookDate(record.at, context.book?.metadata?.language)}`),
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

  // ---- derived editions ----
  const derivedList = el("ul", { class: "derived-list" });
  const book = () => context.book ?? {};
  const isVariant = (p) => kKinds.some(([kind]) => p.id.endsWith(`:${kind}`));
  const kind = el("select", { id: "derived-kind" }, ...kKinds.map(([key, words]) => el("option", { value: key }, words)));
  const base = el("select", { id: "derived-base" });
  const name = el("input", { id: "derived-name", type: "text", size: 24, value: "Large print" });
  const isbn = el("input", { id: "derived-isbn", type: "text", size: 20, placeholder: "optional" });
  const meets = el("input", { id: "derived-meets", type: "checkbox" });
  const isbnRow = el("p", {}, el("label", { for: "derived-isbn" }, "ISBN of this edition: "), isbn);
  const derivedForm = el("form", { class: "derived-new" },
    el("p", {}, el("label", { for: "derived-kind" }, "Kind of edition: "), kind),
    el("p", {}, el("label", { for: "derived-base" }, "Made from the design: "), base),
    el("p", {}, el("label", { for: "derived-name" }, "Name of its design: "), name),
    isbnRow,
    el("p", {}, el("label", { for: "derived-meets" }, meets, " It meets the published guidance for this kind of edition")),
    el("button", { type: "submit" }, "Save this edition with the book"));

  function fillBases() {
    const profiles = (book().styleProfiles ?? []).filter((p) => !isVariant(p));
    base.replaceChildren(...profiles.map((p) => el("option", { value: p.id }, p.name || "A design without a name")));
    const active = profiles.find((p) => book().activeStyleProfileId === p.id);
    if (active) base.value = active.id;
  }

  function drawDerived(file) {
    document.body.dataset.derivedEditions = String(file.editions.length);
    const profiles = book().styleProfiles ?? [];
    const baseName = (id) => profiles.find((p) => p.id === id)?.name || "another design";
    if (!file.editions.length) return derivedList.replaceChildren(el("li", {}, "No derived edition yet."));
    derivedList.replaceChildren(...file.editions.map((r) => el("li", { class: "derived" },
      el("span", { class: "derived-name" }, `${kindWords(r.kind)}: “${r.name}”`),
      el("span", {}, ` made from ${baseName(r.baseProfileId)}`),
      r.isbn ? el("span", {}, `, ISBN ${r.isbn}`) : null,
      el("span", {}, r.meetsStandard ? ", meets the guidance" : ""),
      book().activeStyleProfileId === r.variantId ? el("span", { class: "derived-active" }, " (the book’s design now)") : null)));
  }

  function kindChanged() {
    isbnRow.hidden = kind.value !== "large-print";
    name.value = kindWords(kind.value);
  }

  async function saveDerived(event) {
    event.preventDefault();
    const chosen = (book().styleProfiles ?? []).find((p) => p.id === base.value);
    if (!chosen) return say("Choose the design the edition is made from.", "bad");
    if (!name.value.trim()) return say("Give the edition’s design a name.", "bad");
    if (!(await context.save())) return say("The book could not be saved, so the edition was not made.", "bad");
    const expectedBook = structuredClone(context.book);
    const record = { variantId: `${chosen.id}:${kind.value}`, baseProfileId: chosen.id, kind: kind.value,
      name: name.value.trim(), isbn: kind.value === "large-print" ? isbn.value.trim() || null : null, meetsStandard: meets.checked };
    const next = bookWithEdition(expectedBook, record, chosen);
    // From the save on, nothing the room still shows is saved over the book it changed.
    const write = () => step("Saving the edition with the book…", () =>
      invoke("derived_editions_save", { projectPath, record, expectedBook, book: next }));
    const saved = await (context.readAnew ? context.readAnew(write) : write());
    if (!saved) return;
    const words = `The ${kindWords(record.kind).toLowerCase()} edition is saved; the book now uses its design.`;
    say(words, "ok");
    drawDerived(saved);
    context.status?.(words);  // the room's line, once the book is drawn with its design
  }

  kind.addEventListener("change", kindChanged);
  derivedForm.addEventListener("submit", saveDerived);
  form.addEventListener("submit", record);
  container.append(el("h3", {}, "Editions"), list, form,
    el("h3", {}, "Derived editions"),
    el("p", { class: "hint" }, "A large-print, dyslexia-friendly or high-contrast edition has a design of its own, made from one of the book’s designs."),
    derivedList, derivedForm, line);
  fillBases();
  kindChanged();
  const ledger = await step("Reading the editions…", () => invoke("editions_load", { projectPath }));
  if (ledger) draw(ledger);
  const derived = await step("Reading the derived editions…", () => invoke("derived_editions_load", { projectPath }));
  if (derived) drawDerived(derived);
  target.focus();
}
