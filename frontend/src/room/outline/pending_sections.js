// A large book opens by its outline: the back end answers the first chapter's blocks and leaves
// the others' out (`unloaded`: their places in reading order; `held`: the key of the book it
// keeps as read). A section's blocks are fetched when the author goes to it, and all of them a
// batch after each painted frame, so that saving, the panels and the library index soon have
// the whole book. A long outline comes in two: the first answer holds the top-level sections the
// binder shows first (`restFrom`: how many), and the rest follow after the first painted frame.
// When the back end no longer holds the book, the book file is read again.
import { flatten } from "./outline.js";

// Sections fetched in one request: most are a few kilobytes; the page parses a batch between
// two frames.
const kBatch = 24;

export class PendingSections {
  constructor(invoke, path, book, opened) {
    this.invoke = invoke;
    this.path = path;
    this.held = opened.held;
    this.places = new Map();   // section -> its place in reading order when the book was read
    this.loading = new Map();  // section -> the request bringing its blocks
    this.unread = new Set();   // the sections whose last request failed
    this.why = new Map();      // section -> why its last request failed
    this.onRead = new Set();   // told each time sections' blocks arrive
    this.error = "";
    this.book = book;
    // The outline's later top-level sections, still to come: their entries' places follow the first ones'.
    this.restFrom = Number.isInteger(opened.restFrom) ? opened.restFrom : null;
    const entries = flatten(book.sections);
    this.firstEntries = entries.length;
    this.unloaded = new Set(Array.isArray(opened.unloaded) ? opened.unloaded : []);
    for (const place of this.unloaded) if (entries[place]) this.places.set(entries[place].section, place);
  }

  has(section) { return this.places.has(section); }
  // What is still to come: sections without their blocks, and the outline's rest as one.
  get size() { return this.places.size + (this.restFrom === null ? 0 : 1); }

  // The outline's later sections, appended to the book's; answers them (none when they came).
  async loadRest() {
    if (this.restFrom === null) return [];
    let rest, fromFile = false;
    try {
      rest = await this.invoke("open_project", { path: this.path, held: this.held, rest: true });
    } catch {
      rest = (await this.readWhole()).book.sections.slice(this.restFrom);
      fromFile = true;  // with their blocks
    }
    if (this.restFrom === null) return [];
    this.restFrom = null;
    for (const section of rest) this.book.sections.push(section);
    if (!fromFile) {
      flatten(rest).forEach((entry, i) => {
        const place = this.firstEntries + i;
        if (this.unloaded.has(place)) this.places.set(entry.section, place);
      });
    }
    return rest;
  }

  // Resolves once these sections hold their blocks; rejects with the reason they could not be read.
  load(sections) {
    const wanted = sections.filter((s) => this.places.has(s) && !this.loading.has(s));
    if (wanted.length) {
      const request = this.fetch(wanted).finally(() => wanted.forEach((s) => this.loading.delete(s)));
      wanted.forEach((s) => this.loading.set(s, request));
      request.catch((error) => wanted.forEach((s) => this.places.has(s) && this.unread.add(s) && this.why.set(s, error)));
    }
    return Promise.all(sections.map((s) => this.loading.get(s))).then(() => {});
  }

  async fetch(sections) {
    const places = sections.map((s) => this.places.get(s));
    let lists;
    try {
      lists = await this.invoke("open_project", { path: this.path, held: this.held, sections: places });
    } catch {
      lists = await this.readAgain(places);
    }
    sections.forEach((section, i) => {
      if (!this.places.has(section)) return;
      section.nodes = lists[i];
      this.places.delete(section);
      this.unread.delete(section);
      this.why.delete(section);
    });
    for (const told of [...this.onRead]) told();
  }

  // The book file read whole once more; its sections answer by their places.
  async readAgain(places) {
    const entries = flatten((await this.readWhole()).book.sections);
    return places.map((place) => {
      const nodes = entries[place]?.section.nodes;
      if (!Array.isArray(nodes)) throw new Error("The book file changed since it was opened; open the book again.");
      return nodes;
    });
  }

  readWhole() {
    this.again ??= this.invoke("open_project", { path: this.path });
    return this.again;
  }

  // Every section, a batch after each painted frame; `onRest` is given the outline's later
  // sections when they are appended. Resolves true once the book is whole.
  async loadAll(afterPaint, onRest = () => {}) {
    try {
      if (this.restFrom !== null) {
        await new Promise((resolve) => afterPaint(resolve));
        const rest = await this.loadRest();
        if (rest.length) onRest(rest);
      }
      while (this.places.size) {
        await new Promise((resolve) => afterPaint(resolve));
        await this.load([...this.places.keys()].slice(0, kBatch));
      }
      return true;
    } catch (error) {
      this.error = `The rest of the book could not be read: ${error?.message ?? error}`;
      return false;
    }
  }
}
