// Places in the book's text named by the back end (a proofing finding: section, block, run and
// UTF-16 offsets in the run): shown in the chapter editor, and changed there so that undo and
// saving treat the change like the author's own typing.
import { TextSelection } from "prosemirror-state";
import { flatten } from "../outline/outline.js";
import { numberCall } from "./schema.js";

// The editor range of [offset, offset + length) in run `runIndex` of the section's block at
// `index` (the editor's text holds the section's blocks in order, from `first` on).
function rangeIn(view, block, index, runIndex, offset, length) {
  if (index < 0 || index >= view.state.doc.childCount) return null;
  let start = 0;
  for (let i = 0; i < index; i++) start += view.state.doc.child(i).nodeSize;
  if (!view.state.doc.child(index).isTextblock) return null;
  // A call that shows its note's number is one place in the editor, however many digits it shows.
  const before = (block.runs || []).slice(0, runIndex).reduce((n, run) => n + (numberCall(run) ? 1 : (run.text || "").length), 0);
  return { from: start + 1 + before + offset, to: start + 1 + before + offset + length };
}

export const textPlaceMethods = {
  // Shows the section and selects the place; false when its block is not in the editor's text.
  goToText(sectionId, nodeId, runIndex, offset, length) {
    const entry = flatten(this.book.sections).find((e) => e.section.id === sectionId);
    if (!entry) return false;
    this.select(entry.section);
    this.flush();
    const nodes = entry.section.nodes || [];
    const at = nodes.findIndex((b) => b.id === nodeId);
    const first = this.states.get(entry.section)?.before?.length || 0;
    const range = at >= 0 && this.view && rangeIn(this.view, nodes[at], at - first, runIndex, offset, length);
    if (!range) return false;
    const { state } = this.view;
    this.view.dispatch(state.tr.setSelection(TextSelection.create(state.doc, range.from, range.to)).scrollIntoView());
    this.view.focus();
    return true;
  },

  // Replaces the place's text when it still reads `found`.
  replaceText(place, replacement) {
    if (!this.goToText(place.sectionId, place.nodeId, place.runIndex, place.charOffset, place.length)) return false;
    const { state } = this.view;
    const { from, to } = state.selection;
    if (state.doc.textBetween(from, to) !== place.found) return false;
    this.view.dispatch(state.tr.insertText(replacement, from, to));
    this.flush();
    return true;
  },
};
