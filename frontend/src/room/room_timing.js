// Measuring the room (the benchmark's link asks for it): open-to-editable and the time of each key.
import { TextSelection } from "prosemirror-state";
import { flatten, hasText } from "./outline/outline.js";

// Runs `fn` once the next frame has been painted.
const afterPaint = (fn) => requestAnimationFrame(() => setTimeout(fn, 0));

export const timingMethods = {

  // Open-to-editable: from the open command to the first chapter painted with the cursor in it.
  // Then the cursor goes to the end of the largest chapter, and every key is timed from its
  // event to the painted frame after it. The figures go into the window's title.
  measure({ started, received }) {
    afterPaint(async () => {
      const open = performance.now() - started;
      await this.whole;  // the largest chapter may be among the last to arrive
      const largest = flatten(this.book.sections).filter((e) => hasText(e.section))
        .reduce((a, b) => (b.section.nodes.length > (a?.section.nodes.length ?? -1) ? b : a), null);
      if (largest) this.select(largest.section);
      this.scroller?.showAround(this.scroller.total - 1);  // typed at its very end
      this.timing = { started, open, read: received - started, keys: [], scripts: [], ...this.startPhases };
      if (this.view) {
        let end = null;
        this.view.state.doc.descendants((node, pos) => { if (node.isTextblock) end = pos + node.nodeSize - 1; });
        if (end !== null) this.view.dispatch(this.view.state.tr.setSelection(TextSelection.create(this.view.state.doc, end)).scrollIntoView());
        this.view.focus();
      }
      this.showSaved();
      document.addEventListener("keydown", (e) => {
        if (e.ctrlKey || e.altKey || e.metaKey || ["Control", "Alt", "Shift", "Meta"].includes(e.key)) return;  // typed keys only
        const at = Math.min(e.timeStamp, performance.now());  // an event stamped by the system clock may read ahead
        const view = this.view;
        if (view) view.dispatchMs = 0;
        // The title is written every 20 keys: a new title is work for the window too.
        afterPaint(() => {
          this.timing.scripts.push(view?.dispatchMs || 0);
          if (this.timing.keys.push(performance.now() - at) % 20 === 0) this.showSaved();
        });
      }, true);
    });
  },

  timingText() {
    if (!this.timing) return "";
    const sorted = (list) => [...list].sort((a, b) => a - b);
    const keys = sorted(this.timing.keys), scripts = sorted(this.timing.scripts);
    const at = (q, list = keys) => (list.length ? list[Math.min(list.length - 1, Math.floor(q * list.length))].toFixed(1) : "-");
    const t = this.timing;
    // With the page beside the text: how often it was typeset again among the keys.
    const drawn = document.body.dataset.typesetDrawn ? ` · page beside the text drawn ${document.body.dataset.typesetDrawn} times` : "";
    return ` · open ${Math.round(t.open)} ms (book read and passed to the page in ${Math.round(t.read)} ms, room ${Math.round(t.room)} ms, chapter ${Math.round(t.chapter)} ms, painted after ${Math.round(t.open - (t.began - t.started) - t.room - t.chapter)} ms) · keys ${keys.length} median ${at(0.5)} ms p95 ${at(0.95)} ms worst ${at(1)} ms (the editor's script ${at(0.5, scripts)} ms)${drawn}`;
  },
};
