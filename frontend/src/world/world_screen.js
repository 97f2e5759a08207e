// The World screen: a bar with the World's name, the saved state and the way back; the sections
// (encyclopedia, timeline, systems, page layouts, series bible, maps, boards) in a row of tabs;
// the open section below. Changes go through the session and are saved a moment after they stop,
// or at once on Ctrl+S; a refused save shows the back end's sentence and keeps the World on screen.
import { el } from "./dom.js";
import { errorText, kReplaceUnanswered } from "./session.js";
import { askYesNo } from "../ui/ask.js";
import { mountMaps } from "./maps/index.js";
import { mountBoards } from "./boards/index.js";
import { mountEncyclopedia } from "./entries/encyclopedia.js";
import { mountTimeline } from "./timeline/timeline.js";
import { mountSystems } from "./systems.js";
import { mountLayouts } from "./layouts.js";
import { mountBible } from "./bible/bible.js";
import { mountMarkdown } from "./markdown_io.js";
import { mountPortable } from "./portable_copy.js";
import { identitiesClash } from "./identity/identity_audit.js";
import { isIdentityRefusal, openIdentityRepair } from "./identity/identity_repair.js";
import { openWorldHistory } from "./world_history.js";
import { openIndependentCopy } from "./independent_copy.js";
import { openSeriesWorld } from "./series_world.js";
import { mountChecks } from "./checks.js";
import { mountReaderExport } from "./reader_export.js";
import { showDocumentTitle } from "../ui/window-title.js";

const kAutosaveMs = 1200;

export const kSections = [
  { name: "Encyclopedia", mount: mountEncyclopedia },
  { name: "Timeline", mount: mountTimeline },
  { name: "Systems", mount: mountSystems },
  { name: "Page layouts", mount: mountLayouts },
  { name: "Series bible", mount: mountBible },
  { name: "Maps", mount: mountMaps },
  { name: "Boards", mount: mountBoards },
  { name: "Checks", mount: mountChecks },
  { name: "Reader export", mount: mountReaderExport },
  { name: "Import and export", mount: mountMarkdown },
  { name: "Portable copy", mount: mountPortable },
];

export class WorldScreen {
  constructor(host, { session, title = "", scope = "book", onClose = () => {}, invoke, projectPath = "", seriesName = "", note = "",
    branchLabel = null, reopen = null, entryId = null, noteAction = null }) {
    this.host = host;
    this.session = session;
    this.onClose = onClose;
    this.invoke = invoke;
    // Shows the book's World again as the back end now finds it (after the series World is started).
    this.reopenWorld = reopen;
    // `memory`: what a section keeps while another is shown (the entry last opened).
    this.context = { session, invoke, projectPath, scope, seriesName, branchLabel, memory: {}, status: (text, kind) => this.status(text, kind),
      open: (section, target) => this.show(section, target), screen: this };
    this.lastError = "";
    this.timer = null;
    this.mounted = null;
    this.build(title, scope, seriesName, note, noteAction);
    this.unlisten = session.onChange(() => this.changed());
    // A refusal stands only while the screen holds what the file does not: a World written in this
    // one's place that answered after a save gave up on it leaves nothing unsaved, and one that
    // failed leaves the World on screen to be saved after all.
    this.unstate = session.onState?.(() => {
      if (!session.unsaved && !session.saving) this.lastError = "";
      else if (this.lastError === kReplaceUnanswered && !session.replacing) {
        this.lastError = "";
        this.changed();
      }
      this.showSaved();
    });
    this.keys = (e) => this.onKey(e);
    document.addEventListener("keydown", this.keys, true);
    this.show("Encyclopedia", entryId ?? undefined);
    this.showSaved();
    if (identitiesClash(session.world)) this.offerRepair();
    // The window's title names the World while it is shown.
    this.titleBefore = document.title;
    this.showTitle();
    document.body.dataset.world = "open";
    document.body.dataset.worldScope = scope;
    document.body.dataset.worldShown = String(Number(document.body.dataset.worldShown || 0) + 1);
  }

  build(title, scope, seriesName, note, noteAction) {
    const world = this.session.world;
    this.nameHeading = el("h1", { id: "world-name" }, world.name || "Untitled World");
    const whose = scope === "series" || scope === "both"
      ? `The shared World of the series${seriesName ? ` “${seriesName}”` : ""}`
      : title ? `The World of “${title}”` : "";
    this.savedLine = el("span", { id: "world-saved", role: "status", "aria-live": "polite" });
    this.statusLine = el("span", { id: "world-status", class: "status info", role: "status", "aria-live": "polite" });
    this.tabs = el("div", { class: "world-tabs", role: "tablist", "aria-label": "Parts of the World" });
    this.tabButtons = kSections.map((section, i) => {
      const button = el("button", { type: "button", role: "tab", class: "world-tab", id: `world-tab-${i}`,
        "aria-selected": "false", tabindex: "-1", title: i < 9 ? `${section.name} (Alt+${i + 1})` : section.name,
        onclick: () => this.show(section.name) }, section.name);
      button.addEventListener("keydown", (e) => this.tabKey(e, i));
      this.tabs.append(button);
      return button;
    });
    this.pane = el("div", { class: "world-pane", role: "tabpanel", id: "world-pane" });
    // A section asks for another (a map's pin opens its entry in the encyclopedia).
    this.pane.addEventListener("world-open", (e) => this.show(e.detail.section, e.detail.target));
    this.host.replaceChildren(el("div", { class: "world-screen" },
      el("header", { class: "world-bar" },
        el("button", { type: "button", class: "to-shelf", id: "world-back", title: "Saves first (Escape from the tabs)",
          onclick: () => this.close() }, "← Back"),
        el("div", { class: "world-title" }, this.nameHeading, whose ? el("span", { class: "byline" }, whose) : null),
        this.tabs,
        el("button", { type: "button", id: "world-export-reader", title: "One web page of the World for readers, checked first",
          onclick: () => this.show("Reader export", { check: true }) }, "Export a reader…"),
        el("button", { type: "button", id: "world-history", title: "Earlier versions of the World",
          onclick: () => openWorldHistory(this) }, "Snapshots…"),
        el("button", { type: "button", id: "world-independent-copy", title: "Copy chosen entries into another World",
          onclick: () => openIndependentCopy(this) }, "Make an independent copy…"),
        this.context.projectPath ? el("button", { type: "button", id: "world-series-world", title: "Start the series World, or give a book its own World back",
          onclick: () => openSeriesWorld(this) }, "Series World…") : null,
        el("button", { type: "button", id: "world-save", title: "Save now (Ctrl+S)", onclick: () => this.save() }, "Save")),
      el("div", { class: "world-note-area" }, note ? el("p", { class: "world-note", role: "note" }, note,
        noteAction ? [" ", el("button", { type: "button", id: noteAction.id, onclick: noteAction.run }, noteAction.label)] : null) : null,
        this.repairNote = el("p", { class: "world-note identity-note", id: "world-identity-note", role: "alert", hidden: true },
          "Some things in this World share one identity, or have none, so it cannot be saved. ",
          el("button", { type: "button", id: "world-repair", onclick: () => this.repairIdentities() }, "Repair identities…"))),
      this.pane,
      el("footer", { class: "status-line" }, this.statusLine, this.savedLine)));
  }

  // Shows a section; `target` is handed to it (the encyclopedia opens that entry's page).
  show(name, target) {
    const index = Math.max(0, kSections.findIndex((s) => s.name === name));
    const section = kSections[index];
    this.tabButtons.forEach((b, i) => {
      b.setAttribute("aria-selected", String(i === index));
      b.tabIndex = i === index ? 0 : -1;
    });
    this.mounted?.unmount();
    this.mounted = null;
    const place = el("div", { class: "world-section", "aria-label": section.name });
    this.pane.replaceChildren(place);
    this.current = section.name;
    try {
      this.mounted = section.mount(place, section.name === "Maps" || section.name === "Boards" ? this.session : this.context, target,
        this.context) || null;
    } catch (error) {
      place.replaceChildren(el("p", { class: "status bad" }, errorText(error)));
    }
    document.body.dataset.worldSection = section.name;
  }

  tabKey(e, i) {
    const to = e.key === "ArrowRight" ? i + 1 : e.key === "ArrowLeft" ? i - 1 : e.key === "Home" ? 0 : e.key === "End" ? kSections.length - 1 : null;
    if (to === null) return;
    e.preventDefault();
    const n = (to + kSections.length) % kSections.length;
    this.show(kSections[n].name);
    this.tabButtons[n].focus();
  }

  onKey(e) {
    if (!this.host.isConnected || this.host.hidden) return;
    const mod = e.ctrlKey || e.metaKey;
    if (mod && e.key.toLowerCase() === "s") { e.preventDefault(); this.save(); }
    else if (e.altKey && !mod && /^Digit[1-9]$/.test(e.code) && kSections[e.code.slice(5) - 1]) {
      e.preventDefault();
      const n = e.code.slice(5) - 1;
      this.show(kSections[n].name);
      this.tabButtons[n].focus();
    } else if (e.key === "Escape" && e.target.closest?.(".world-tabs")) { e.preventDefault(); this.close(); }
  }

  status(text, kind = "info") {
    this.statusLine.textContent = text;
    this.statusLine.className = `status ${kind}`;
  }

  showTitle() {
    const title = `${this.session.world.name || "Untitled World"} — Sorvel`;
    if (document.title !== title) showDocumentTitle(title);
  }

  changed() {
    this.nameHeading.textContent = this.session.world.name || "Untitled World";
    this.showTitle();
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.save(), kAutosaveMs);
    this.showSaved();
  }

  showSaved() {
    const s = this.session;
    this.savedLine.textContent = s.saving ? "Saving…" : this.lastError ? `Not saved: ${this.lastError}`
      : s.unsaved ? "Changed" : "Saved";
    this.savedLine.className = this.lastError && !s.saving ? "bad" : "";
  }

  // Saves now; true when the file holds what is on screen.
  async save() {
    clearTimeout(this.timer);
    this.timer = null;
    if (!this.session.unsaved && !this.lastError) return true;
    try {
      await this.session.save();
      this.lastError = "";
      document.body.dataset.worldSaved = "saved";
      delete document.body.dataset.worldRefusal;
      document.body.dataset.worldSaves = String(Number(document.body.dataset.worldSaves || 0) + 1);
      this.showSaved();
      return !this.session.unsaved || this.save();
    } catch (error) {
      this.lastError = errorText(error);
      if (isIdentityRefusal(this.lastError)) this.offerRepair();
      document.body.dataset.worldSaved = "refused";
      document.body.dataset.worldRefusal = this.lastError;
      this.showSaved();
      return false;
    }
  }

  // The World's identities clash: the note above the sections offers the repair.
  offerRepair() {
    this.repairNote.hidden = false;
    document.body.dataset.worldIdentities = "clash";
  }

  repairIdentities() {
    clearTimeout(this.timer);
    this.timer = null;
    this.repairDialog = openIdentityRepair({ session: this.session, invoke: this.invoke,
      reason: this.lastError && isIdentityRefusal(this.lastError) ? `Saving was refused: ${this.lastError}` : "",
      onRepaired: (world) => {
        this.session.adopt(world);
        clearTimeout(this.timer);
        this.timer = null;
        this.lastError = "";
        this.repairNote.hidden = true;
        document.body.dataset.worldIdentities = "repaired";
        this.show(this.current);
        this.showSaved();
        this.status("The identities are repaired; the World as it was is kept among its snapshots.", "ok");
        document.getElementById("world-back")?.focus();
      } });
  }

  // Back to where the World was opened from; saves first, and asks before leaving changes that
  // could not be saved.
  async close() {
    if (!(await this.save())) {
      const why = this.lastError.replace(/\.$/, "");
      const leave = await this.invoke("plugin:dialog|message", { title: "Unsaved changes",
        message: `The World could not be saved (${why}). Leave it anyway and lose the changes?`,
        kind: "warning", okLabel: "Leave", cancelLabel: "Stay" }).catch(() => askYesNo({ title: "Unsaved changes",
        message: `The World could not be saved (${why}). Leave it anyway and lose the changes?`,
        kind: "warning", okLabel: "Leave", cancelLabel: "Stay" }));
      if (!leave) return;
    }
    this.destroy();
    this.onClose();
  }

  // The book's World is now another file (the series' shared World): the screen shows that one.
  async reopen() {
    if (!this.reopenWorld) return;
    clearTimeout(this.timer);
    this.timer = null;
    await this.reopenWorld();
  }

  // A restored World replaces the one on screen; it is what the file now holds.
  restored(world) {
    this.session.world = world;
    this.nameHeading.textContent = world.name || "Untitled World";
    this.showTitle();
    this.show(this.current);
  }

  // The window is closing: the World is saved first. Resolves false when that was refused.
  exitRequested() { return this.save(); }

  destroy() {
    clearTimeout(this.timer);
    this.mounted?.unmount();
    this.unlisten?.();
    this.unstate?.();
    document.removeEventListener("keydown", this.keys, true);
    if (this.titleBefore !== undefined) showDocumentTitle(this.titleBefore);
    delete document.body.dataset.world;
    delete document.body.dataset.worldSection;
  }
}
