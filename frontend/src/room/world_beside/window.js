// The book's World in a second window beside the main one, to read entries while writing. The
// program keeps at most one such window, restores its size and place, and tells this page when it
// has gone; the page asks the program which one is open rather than trusting its own handle.
import { drawWorldBeside } from "./page.js";

const sorvel = window.__SORVEL__;

export class WorldBeside {
  constructor(room) {
    this.room = room;
    this.child = null;
    this.shownId = null;
    this.unlisten = null;
  }

  async open() {
    const room = this.room;
    const found = room.view ? room.worldNames?.at(room.view.state) : null;
    const lookup = await sorvel.invoke("world_for_book", { projectPath: room.path }).catch(() => null);
    if (!lookup?.world) return room.status("This book has no World yet: make it from Book › The World… first.");
    const label = await this.identify();
    if (label && this.child && !this.child.closed) {
      this.draw(lookup.world, found?.entry.id ?? this.shownId);
      await sorvel.invoke("world_reference_window", { action: "focus", label }).catch(() => null);
      return room.status("The World beside the text is in front.");
    }
    await this.listen();
    const child = window.open("about:blank", "", "width=560,height=760");
    if (!child) return room.status("The World could not be opened beside the text.");
    this.child = child;
    this.draw(lookup.world, found?.entry.id ?? null);
    // The blank page may be loaded again after it was given; it is drawn again then.
    child.addEventListener("load", () => this.draw(lookup.world, found?.entry.id ?? null));
    document.body.dataset.worldBeside = "open";
    room.status(found ? `The World is open beside the text, on “${found.entry.name}”.`
      : "The World is open beside the text.");
  }

  async close() {
    const label = await this.identify();
    if (!label) {
      delete document.body.dataset.worldBeside;
      return this.room.status("The World is not open beside the text.");
    }
    try {
      await sorvel.invoke("world_reference_window", { action: "close", label });
    } catch (error) {
      this.room.status(`The World beside the text could not be closed: ${error?.message ?? error}`);
    }
  }

  // The book closes: its World goes with it.
  async leave() {
    const label = await this.identify();
    if (label) await sorvel.invoke("world_reference_window", { action: "close", label }).catch(() => null);
    this.unlisten?.();
    this.unlisten = null;
  }

  // Back from the World screen: the window beside shows the World as it is now, on the same entry.
  async refresh() {
    if (!this.child || this.child.closed) return;
    const lookup = await sorvel.invoke("world_for_book", { projectPath: this.room.path }).catch(() => null);
    if (lookup?.world) this.draw(lookup.world, this.shownId ?? null);
  }

  identify() {
    return sorvel.invoke("world_reference_window", { action: "identify" }).catch(() => null);
  }

  // Drawn whole each time, so that it shows the World as it is now.
  draw(world, chosenId) {
    const doc = this.child?.document;
    if (!doc?.body) return;
    drawWorldBeside(doc, world, chosenId, (entry, count) => {
      this.shownId = entry.id;
      document.body.dataset.worldBesideEntry = entry.name ?? "";
      document.body.dataset.worldBesideEntries = String(count);
    });
  }

  async listen() {
    if (this.unlisten) return;
    this.unlisten = await sorvel.listen("world-reference-closed", () => {
      this.child = null;
      this.shownId = null;
      document.body.dataset.worldBeside = "closed";
      delete document.body.dataset.worldBesideEntry;
      delete document.body.dataset.worldBesideEntries;
      if (document.body.dataset.room === "open") this.room.status("The World beside the text is closed.");
    });
  }
}
