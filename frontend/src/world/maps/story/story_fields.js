// The fields the story's constraints, anchors and plates share: a choice kept in a draft that
// outlives the side's redrawing, and a status line of the panel's own.
import { html, labelled } from "../../draw.js";

// A select over `options` ([value, words]) bound to `draft[key]`; `then` runs after a choice.
export function choice(id, label, options, draft, key, then = () => {}) {
  const select = html("select", { id, "aria-label": label, onchange: (e) => { draft[key] = e.target.value; then(e.target.value); } },
    ...optionNodes(options, draft[key]));
  return labelled(label, select);
}

export function optionNodes(options, chosen) {
  return options.map(([value, words]) => {
    const o = html("option", { value }, words);
    if (value === chosen) o.selected = true;
    return o;
  });
}

// Shows `node` only while `when()` holds, kept in step by `follow()`.
export function shownWhile(node, when) {
  const follow = () => { node.hidden = !when(); };
  follow();
  return follow;
}

// A text field bound to `draft[key]`; Enter runs `enter`.
export function typed(id, label, draft, key, enter, extra = {}) {
  const input = html("input", { type: "text", id, "aria-label": label, ...extra,
    oninput: (e) => { draft[key] = e.target.value; },
    onkeydown: (e) => { if (e.key === "Enter") { e.preventDefault(); enter(); } } });
  // The text goes in as the field's value, never into the page's markup.
  input.value = draft[key] ?? "";
  return labelled(label, input);
}

// A status line that says a refusal in words, kept on the body for the window's tests too.
export function statusLine(id) {
  const line = html("p", { class: "status", role: "status", id });
  const tell = (text, bad = true) => {
    line.textContent = text;
    line.className = bad ? "status bad" : "status ok";
    document.body.dataset.storyRecordSaid = text;
  };
  return { line, tell };
}

// The map's features as choices, by their words, "" first for none.
export function featureOptions(features, words, none) {
  return [["", none], ...[...features].map((f) => [f.id, words(f)]).sort((a, b) => a[1].localeCompare(b[1]))];
}

// The keyboard given to the first of `ids` the side holds once drawn again (a removed item's
// button is gone, and focus would fall back to the page's start).
export function focusFirst(...ids) {
  for (const id of ids) {
    const node = document.getElementById(id);
    if (node && !node.closest("[hidden]")) { node.focus(); return; }
  }
}
