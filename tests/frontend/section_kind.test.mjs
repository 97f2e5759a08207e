// The section's kind under node, by the keys and clicks an author uses: a kind passed by the
// arrows or a letter is only shown, a choice (Return, a click on a kind, leaving the control)
// applies it once, and Escape puts back the kind the section has.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "./fake_dom.mjs";

const doc = installDocument();
const { kindControl } = await import("../../frontend/src/room/outline/section_kind.js");

// The control for a chapter, in the page; answers it, its parts and the kinds it applied.
function control(kind = "chapter") {
  const applied = [];
  const field = kindControl({ kind }, (k) => applied.push(k));
  doc.body.replaceChildren(field);
  const button = field.querySelector("#section-kind"), list = field.querySelector("#section-kinds");
  button.focus();
  return { field, button, list, applied };
}

// Keys pressed on whatever has the focus ("Tab" leaves the control as the browser would).
function press(keys) {
  for (const key of keys.split(" ")) {
    const at = doc.activeElement;
    const event = at.dispatch("keydown", { key: key === "Space" ? " " : key });
    if (key === "Space" && !event.defaultPrevented && at.tagName === "BUTTON") at.click();  // as a button does
    if (key === "Tab") {
      doc.body.focus?.();
      at.dispatch("focusout", { relatedTarget: null });
    }
  }
}

test("keys on the closed list show a kind and apply it only when it is chosen", () => {
  for (const [keys, applied, shown] of [
    ["ArrowDown ArrowDown Enter", ["front_matter"], "Front matter"],
    ["b Enter", ["back_matter"], "Back matter"],
    ["p Escape", [], "Chapter"],
    ["End Home Enter", [], "Chapter"],
    ["ArrowDown", [], "Part (a divider page)"],
    ["f Tab", ["front_matter"], "Front matter"],
  ]) {
    const c = control();
    press(keys);
    assert.deepEqual(c.applied, applied, keys);
    assert.equal(c.button.textContent, shown, keys);
    assert.equal(c.list.hidden, true, keys);
  }
});

test("the open list: Return or Space opens it, and its keys choose, put back or leave", () => {
  for (const [keys, applied] of [
    ["Enter ArrowDown ArrowDown Enter", ["front_matter"]],
    ["Space b Space", ["back_matter"]],
    ["Enter ArrowDown Escape", []],
    ["Enter ArrowDown Tab", ["Part"]],
  ]) {
    const c = control();
    press(keys);
    assert.deepEqual(c.applied, applied, keys);
    assert.equal(c.list.hidden, true, keys);
  }
  const c = control();
  press("Enter");
  assert.equal(c.list.hidden, false);
  assert.equal(c.button.getAttribute("aria-expanded"), "true");
  assert.equal(doc.activeElement, c.list, "the open list has the keyboard");
  press("ArrowDown Enter");
  assert.equal(doc.activeElement, c.button, "a choice gives the keyboard back to the button");
});

test("a click opens the list, a click on a kind chooses it, and a click on the button closes it", () => {
  const c = control("front_matter");
  c.button.click();
  assert.equal(c.list.hidden, false);
  const options = c.list.querySelectorAll("[role=\"option\"]");
  assert.equal(options[2].getAttribute("aria-selected"), "true", "the section's own kind is marked");
  options[2].click();  // its own kind again: nothing to apply
  assert.deepEqual(c.applied, []);
  c.button.click();
  options[3].click();
  assert.deepEqual(c.applied, ["back_matter"]);
  assert.equal(c.list.hidden, true);
  c.button.click();
  c.button.click();
  assert.equal(c.list.hidden, true);
  assert.deepEqual(c.applied, ["back_matter"], "opening and closing chooses nothing");
});

test("a volume has no kind to choose", () => {
  assert.equal(kindControl({ kind: "Volume" }, () => {}), null);
});
