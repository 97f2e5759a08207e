// Letters typed right after a click into a field can reach the page before the click does: the
// web engine holds a click behind the pointer's move while it sends keys at once. Such letters
// land on whatever had the keyboard (a button, where they do nothing) and are lost. Within
// `place`, letters that reach no field and no list are kept for a moment, and the field that a
// click then gives the keyboard to takes them first.
const kKeptFor = 2000;  // ms: a busy machine can hold a click that long

// Inputs that take no text: letters given to them would rename a button ("Save" to "Savex") or
// change a box's value unseen.
const kTakesNoText = new Set(["button", "submit", "reset", "image", "checkbox", "radio", "file", "color", "range", "hidden"]);
const editable = (node) => (node?.matches?.("textarea")
  || (node?.matches?.("input") && !kTakesNoText.has(String(node.type || "text").toLowerCase())))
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
    if (putIn(e.target, given)) e.target.dispatchEvent(new Event("input", { bubbles: true }));
  }, true);
}

// Puts `given` into `field` as typing would: at its cursor; a field with none (a number, an e-mail
// address, a date) refuses setRangeText, and empties itself when given
// a value it cannot hold, so it takes them at its end only when it holds them as written. False
// when the field took nothing.
function putIn(field, given) {
  if (field.selectionStart != null) {
    field.setRangeText(given, field.selectionStart, field.selectionEnd ?? field.selectionStart, "end");
    return true;
  }
  const was = field.value, wanted = was + given;
  try {
    field.value = wanted;
  } catch {
    return false;  // a file field takes no text
  }
  if (field.value === wanted) return true;
  field.value = was;
  return false;
}
