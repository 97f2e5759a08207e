// Letters typed right after a click into a field can reach the page before the click does: the
// web engine holds a click behind the pointer's move while it sends keys at once. Such letters
// land on whatever had the keyboard (a button, where they do nothing) and are lost. Within
// `place`, letters that reach no field and no list are kept for a moment, and the field that a
// click then gives the keyboard to takes them first.
const kKeptFor = 2000;  // ms: a busy machine can hold a click that long

const editable = (node) => node?.matches?.("input:not([type=radio]):not([type=checkbox]):not([type=button]), textarea")
  && !node.readOnly && !node.disabled;
// A list chosen in by letter takes the letters itself: they were not lost. (A button's own Space
// and Enter are no letters.)
const ownKeys = (node) => node?.matches?.("select");

export function keepEarlyKeys(place) {
  let kept = "", at = 0, pressed = false;
  place.addEventListener("keydown", (e) => {
    const letter = e.key.length === 1 && e.key !== " " && !e.ctrlKey && !e.altKey && !e.metaKey;
    if (!letter || editable(e.target) || ownKeys(e.target)) { kept = ""; return; }
    if (performance.now() - at > kKeptFor) kept = "";
    kept += e.key;
    at = performance.now();
  }, true);
  place.addEventListener("pointerdown", () => { pressed = true; }, true);
  place.addEventListener("pointerup", () => { pressed = false; }, true);
  place.addEventListener("focusin", (e) => {
    const given = kept && pressed && editable(e.target) && performance.now() - at <= kKeptFor ? kept : "";
    kept = "";
    if (!given) return;
    // At once, before the letters typed after them.
    const field = e.target;
    field.setRangeText(given, field.selectionStart ?? field.value.length, field.selectionEnd ?? field.value.length, "end");
    field.dispatchEvent(new Event("input", { bubbles: true }));
  }, true);
}
