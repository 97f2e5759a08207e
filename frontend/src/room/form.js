// A form over one record, built from its field list (blocks.js): every change hands a new
// record to `onChange`; keys the form does not touch keep their values as they were. A record
// changed from elsewhere is shown in place (`refresh`), so that the field being typed in stays.
import { fieldLabel, isTechnical, valueWords } from "./labels.js";
import { editRunsAt, isCall, runsText } from "./editor/runs.js";
import { newId } from "./ids.js";

export function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (value === undefined || value === null || value === false) continue;
    if (key === "class") node.className = value;
    else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else if (key === "value") node.value = value;
    else node.setAttribute(key, value === true ? "" : value);
  }
  for (const child of children) if (child !== null && child !== undefined && child !== "") node.append(child);
  return node;
}

let serial = 0;
const fieldId = () => `field-${++serial}`;

function newItem(fields) {
  const item = {};
  for (const field of fields) {
    if (field.type === "id") item[field.key] = newId();
    else if (["text", "long"].includes(field.type)) item[field.key] = "";
    else if (["runs", "lines", "list", "grid"].includes(field.type)) item[field.key] = [];
    else if (field.type === "flag") item[field.key] = false;
    else if (field.type === "count") item[field.key] = 0;
  }
  return item;
}

function numberValue(text, integer) {
  const trimmed = text.trim();
  if (trimmed === "") return undefined;
  const n = Number(trimmed);
  if (!Number.isFinite(n) || (integer && !Number.isInteger(n))) return null;  // not a number: not taken
  return n;
}

// Where a place `i` in `old` stands once it reads `text`, by the text around it: before a change
// it stays, after it it moves with the text, within it it goes to its end.
export function followText(old, text) {
  let head = 0;
  while (head < old.length && head < text.length && old[head] === text[head]) head++;
  let tail = 0;
  while (tail < old.length - head && tail < text.length - head && old[old.length - 1 - tail] === text[text.length - 1 - tail]) tail++;
  return (i) => (i <= head ? i : i >= old.length - tail ? i + text.length - old.length : text.length - tail);
}

// Where a key found the caret in a record it changed, by that record, with the record it made
// (`made`) and where it left the caret (`left`): the author's undo that takes back that key's
// change, with the keys typed on from where it left off, puts the caret back there too, as the
// chapter's text does its cursor (after the letter a Backspace took, before the one a Delete took).
const keyedIn = new WeakMap();
export const caretKeyedIn = (record) => keyedIn.get(record);

// Shows `text` in a text field. The field with the keyboard keeps its caret and selection by the
// text around them (followText).
function showText(input, text) {
  const old = input.value;
  if (old === text) return;
  const focused = input.ownerDocument.activeElement === input;
  const { selectionStart: start, selectionEnd: end, selectionDirection: direction } = input;
  input.value = text;
  if (!focused) return;
  const at = followText(old, text);
  input.setSelectionRange(at(start), at(end), direction);
}

// A number given from elsewhere, in place of what the field holds. A field whose number is
// unchanged is left as typed ("2.50", or a number not finished: "-"), unless its change was
// turned down: it then shows the record's number ("2.5").
function showNumber(input, value, absent) {
  showText(input, String(value ?? absent));
  input.setAttribute("aria-invalid", "false");
}

// A number field's `showTyped(text)`: the author's undo or redo puts back a record whose number
// was typed so ("1.50", "2."), which the number alone cannot tell; the field shows that text when
// it reads as the number the field holds. Answers whether it does.
function typedNumber(input, text, holds) {
  if (!holds) return false;
  input.value = text;
  input.setAttribute("aria-invalid", "false");
  return true;
}

// A control's `refresh(value, kept)`: shows a value given from elsewhere in place, or answers false
// when the control's shape would change (entries added or taken away), which a new form shows.
// `kept`: the value is the record's own after the control's change was turned down.
const shows = (node, refresh) => Object.assign(node, { refresh: (value, kept) => refresh(value, kept) !== false });

// One control for one field; `set(value)` stores the field (undefined removes the key) and
// answers false when the record did not take it, the control then showing the kept value.
function control(field, value, set, context) {
  const id = fieldId();
  const label = (text = fieldLabel(field)) => el("label", { for: id }, text);
  const row = (...children) => el("div", { class: `field field-${field.type}`, "data-key": field.key }, ...children);
  switch (field.type) {
    case "text": case "opt": {
      const input = el("input", { id, value: value ?? "", oninput: (e) =>
        set(field.type === "opt" && e.target.value === "" ? undefined : e.target.value) });
      return shows(row(label(), input), (next) => showText(input, next ?? ""));
    }
    case "picture": {
      // The picture as the author knows it: a thumbnail and its file's name, never the
      // identifier the book keeps it under.
      const preview = el("img", { class: "picture-preview", alt: "", hidden: true });
      const name = el("span", { class: "picture-name" });
      const show = (assetId) => {
        const url = context?.pictureUrl?.(assetId);
        preview.hidden = !url;
        if (url) preview.src = url;
        else preview.removeAttribute("src");
        const file = context?.pictureName?.(assetId);
        name.textContent = file ?? (assetId ? "A picture this book does not hold" : "No picture yet");
      };
      preview.addEventListener("error", () => { preview.hidden = true; });
      show(value);
      const choose = context?.choosePicture ? el("button", { type: "button", id, title: "Choose a picture file for this block",
        onclick: async () => {
          const assetId = await context.choosePicture();
          if (assetId && set(assetId) !== false) show(assetId);
        } }, "Choose a picture…") : "";
      return shows(row(el(choose ? "label" : "span", choose ? { for: id } : { class: "label" }, fieldLabel(field)),
        el("div", { class: "picture-field" }, preview, name, choose)), show);
    }
    case "long": case "optlong": {
      const area = el("textarea", { id, rows: 3, class: field.mono ? "mono" : null, value: value ?? "",
        oninput: (e) => set(field.type === "optlong" && e.target.value === "" ? undefined : e.target.value) });
      return shows(row(label(), area), (next) => showText(area, next ?? ""));
    }
    case "runs": case "optruns": {
      let runs = value;
      // The selection a key found (beforeinput comes before its change), for that key alone: not
      // for the browser's own undo or redo, whose change is not where the caret stood.
      let found = null;
      // The runs the field has held, by their text: the browser's own undo or redo puts a text back,
      // and the looks of the runs it stood for come back with it, where they hold the calls the
      // field holds now (a call taken went with its note's card, which the field cannot give back).
      // Its caret, left after what it put back, does not tell where that was, so a text the field
      // never held is read by the text alone. Another's change shown in the field starts it afresh.
      let held = new Map();
      const hold = (r) => {
        const text = runsText(r);
        held.delete(text);
        held.set(text, r);
        if (held.size > 100) held.delete(held.keys().next().value);
      };
      hold(runs);
      const area = el("textarea", { id, rows: 3, value: runsText(runs), oninput: (e) => {
        const history = /^history/.test(e.inputType ?? "");
        const key = found?.value === runsText(runs) && found.type === e.inputType && !history ? found : null;
        found = null;
        if (field.type === "optruns" && runs === undefined && e.target.value === "") return;
        const was = runs, typed = area.value;
        const caret = area.selectionStart === area.selectionEnd && !history ? area.selectionStart : null;
        const calls = (r) => JSON.stringify((r || []).filter(isCall).map((run) => [run.footnoteRef, run.endnoteRef]));
        const back = history && held.has(typed) && calls(held.get(typed)) === calls(runs) ? held.get(typed) : null;
        const edit = back ? { runs: back === runs ? runs : back.map((run) => ({ ...run })), at: [caret, caret] }
          : editRunsAt(runs, typed, caret, key ? [key.start, key.end] : null);
        runs = edit.runs;
        hold(runs);
        // A call kept whole under a key over some of its digits is shown whole again, the caret after
        // what the key put in. A key that took nothing but a call's digits changes nothing: a
        // Backspace or Delete steps over the call, for the next key to go on with the words; a
        // selection is left as the key found it.
        showText(area, runsText(runs));
        if (runs !== was) {
          if (area.value !== typed || (edit.moved && caret !== null)) area.setSelectionRange(edit.at[0], edit.at[0]);
          set(runs);
        } else if (key && key.start !== key.end) area.setSelectionRange(key.start, key.end, key.direction);
        else if (key || /(Backward|Forward)$/.test(e.inputType ?? "")) {
          // Which way the key went: by where it found the caret, or else by its kind of input.
          const back = key ? caret !== null && caret < key.start : e.inputType.endsWith("Backward");
          const at = back ? edit.at[0] : edit.at[1];
          area.setSelectionRange(at, at);
        }
      } });
      area.addEventListener("beforeinput", (e) => {
        const key = found = { value: area.value, start: area.selectionStart, end: area.selectionEnd, direction: area.selectionDirection, type: e.inputType };
        setTimeout(() => { if (found === key) found = null; }, 0);
      });
      return shows(row(label(), area), (next) => {
        runs = next;
        held = new Map();
        hold(runs);
        showText(area, runsText(runs));
      });
    }
    case "lines": {
      const area = el("textarea", { id, rows: Math.max(2, Math.min(8, (value || []).length + 1)),
        value: (value || []).join("\n"), title: "One a line",
        oninput: (e) => set(e.target.value === "" ? [] : e.target.value.split("\n")) });
      return shows(row(label(), area), (next) => showText(area, (next || []).join("\n")));
    }
    case "num": case "int": {
      let held = value;
      const input = el("input", { id, inputmode: field.type === "int" ? "numeric" : "decimal", value: value ?? "",
        oninput: (e) => {
          const n = numberValue(e.target.value, field.type === "int");
          e.target.setAttribute("aria-invalid", n === null ? "true" : "false");
          if (n !== null) set((held = n));
        } });
      input.showTyped = (text) => typedNumber(input, text, numberValue(text, field.type === "int") === held);
      return shows(row(label(), input), (next, kept) => {
        if (kept || next !== held) showNumber(input, (held = next), "");
      });
    }
    case "count": {
      let held = value;
      const input = el("input", { id, inputmode: "numeric", value: value ?? 0,
        oninput: (e) => {
          const n = numberValue(e.target.value, true);
          const ok = n !== null && n !== undefined && n >= 0;
          e.target.setAttribute("aria-invalid", ok ? "false" : "true");
          if (ok) set((held = n));
        } });
      input.showTyped = (text) => typedNumber(input, text, (numberValue(text, true) ?? 0) === held);
      return shows(row(label(), input), (next, kept) => {
        if (kept || next !== held) showNumber(input, (held = next), 0);
      });
    }
    case "bool": {
      const select = el("select", { id, onchange: (e) => set(e.target.value === "" ? undefined : e.target.value === "yes") },
        el("option", { value: "" }, "—"), el("option", { value: "yes" }, "Yes"), el("option", { value: "no" }, "No"));
      const showBool = (v) => { select.value = v === true ? "yes" : v === false ? "no" : ""; };
      showBool(value);
      return shows(row(label(), select), showBool);
    }
    case "flag": {
      const box = el("input", { id, type: "checkbox", checked: value === true, onchange: (e) => set(e.target.checked) });
      return shows(row(el("label", { for: id }, box, " ", fieldLabel(field))), (next) => { box.checked = next === true; });
    }
    case "choice": {
      const options = [...(field.required ? [] : [""]), ...field.words];
      if (value !== undefined && !options.includes(value)) options.push(value);
      const select = el("select", { id, onchange: (e) => set(e.target.value === "" ? undefined : e.target.value) },
        ...options.map((w) => el("option", { value: w }, w === "" ? "—" : field.labels?.[w] ?? valueWords(w))));
      select.value = value ?? "";
      // No value shows as drawn: "—", or no choice at all where one is required. A word not
      // among the options needs one of its own, which a new form gives it.
      return shows(row(label(), select), (next) => {
        if (next !== undefined && !options.includes(next)) return false;
        select.value = next ?? "";
      });
    }
    case "list": return listControl(field, value || [], set, context);
    case "grid": return gridControl(field, value || [], set);
    case "plans": case "map": return mapControl(field, value, set, context);
    case "record": {
      const form = buildForm(field.fields, value ?? field.init ?? {}, (next) =>
        set(field.optional && Object.keys(next).length === 0 ? undefined : next), context);
      return shows(el("fieldset", { class: "field field-record", "data-key": field.key }, el("legend", {}, fieldLabel(field)), form),
        (next) => form.refresh(next ?? field.init ?? {}));
    }
    case "kept": {
      if (value === undefined) return null;
      const code = el("code", { class: "kept", title: "Kept as it is" }, JSON.stringify(value));
      return shows(row(el("span", { class: "label" }, fieldLabel(field)), code), (next) => {
        if (next === undefined) return false;
        code.textContent = JSON.stringify(next);
      });
    }
    default: return null;  // identifiers are shown by the inspector
  }
}

function listControl(field, items, set, context) {
  const box = el("fieldset", { class: "field field-list", "data-key": field.key }, el("legend", {}, fieldLabel(field)));
  const forms = items.map((item, index) => {
    const replace = (next) => {
      const kept = items;
      items = items.map((x, i) => (i === index ? next : x));
      if (set(items) !== false) return true;
      items = kept;
      return false;
    };
    return buildForm(field.fields, item, replace, context);
  });
  items.forEach((item, index) => {
    const entry = el("div", { class: "list-item" }, forms[index],
      el("div", { class: "item-actions" },
        el("button", { type: "button", title: "Move this entry up", disabled: index === 0,
          onclick: () => { const next = [...items]; [next[index - 1], next[index]] = [next[index], next[index - 1]]; set(next, true); } }, "↑"),
        el("button", { type: "button", title: "Remove this entry",
          onclick: () => set(items.filter((_, i) => i !== index), true) }, "Remove")));
    box.append(entry);
  });
  box.append(el("button", { type: "button", class: "add", onclick: () => set([...items, newItem(field.fields)], true) },
    `Add to ${fieldLabel(field).toLowerCase()}`));
  return shows(box, (next = []) => {
    if (next.length !== forms.length || !next.every((item, i) => forms[i].refresh(item))) return false;
    items = next;
  });
}

// Named records, each entry's name and its form: a chapter's scene plans (`plans`, each new one
// named for itself) or the type styles of a block's parts (`map`, a new entry takes the name
// typed beside "Add"; absent once empty).
function mapControl(field, value, set, context) {
  let map = value ?? {};
  const box = el("fieldset", { class: "field field-list", "data-key": field.key }, el("legend", {}, fieldLabel(field)));
  const forms = new Map();
  const refresh = (next = {}) => {
    const names = Object.keys(next);
    if (names.join("\0") !== [...forms.keys()].join("\0") || !names.every((n) => forms.get(n).refresh(next[n]))) return false;
    map = next;
  };
  for (const name of Object.keys(map)) {
    forms.set(name, buildForm(field.fields, map[name], (next) => {
      const kept = map;
      map = { ...map, [name]: next };
      if (set(map) !== false) return true;
      map = kept;
      return false;
    }, context));
    box.append(el("div", { class: "list-item" }, el("strong", {}, name), forms.get(name),
      el("div", { class: "item-actions" }, el("button", { type: "button", title: `Remove “${name}”`, onclick: () => {
        const { [name]: _gone, ...rest } = map;
        set(field.type === "map" && !Object.keys(rest).length ? undefined : rest, true);
      } }, "Remove"))));
  }
  if (field.type === "plans") {
    box.append(el("button", { type: "button", class: "add", onclick: () => set({ ...map, [newId().slice(0, 8)]: {} }, true) },
      `Add to ${fieldLabel(field).toLowerCase()}`));
    return shows(box, refresh);
  }
  const listId = fieldId();
  const name = el("input", { "aria-label": `Name of the new entry of ${fieldLabel(field).toLowerCase()}`, list: listId,
    placeholder: field.names?.join(", ") || "Name" });
  const note = el("span", { class: "hint", role: "status" });
  const add = () => {
    const key = name.value.trim();
    if (!key) return (note.textContent = "Type a name first.");
    if (key in map) return (note.textContent = `“${key}” is already there.`);
    set({ ...map, [key]: {} }, true);
  };
  box.append(el("div", { class: "item-actions" }, name,
    el("datalist", { id: listId }, ...(field.names || []).map((n) => el("option", { value: n }))),
    el("button", { type: "button", class: "add", onclick: add }, "Add"), note));
  return shows(box, refresh);
}

function gridControl(field, rows, set) {
  const width = Math.max(1, ...rows.map((r) => r.length));
  const table = el("table", { class: "grid" });
  const inputs = [];
  rows.forEach((cells, r) => {
    const tr = el("tr");
    inputs.push([]);
    for (let c = 0; c < width; c++) {
      const input = el("input", { "aria-label": `Row ${r + 1}, cell ${c + 1}`, value: cells[c] ?? "",
        oninput: (e) => {
          const next = rows.map((x) => [...x]);
          while (next[r].length <= c) next[r].push("");
          next[r][c] = e.target.value;
          const kept = rows;
          rows = next;
          if (set(next) === false) rows = kept;
        } });
      inputs[r].push(input);
      tr.append(el("td", {}, input));
    }
    tr.append(el("td", {}, el("button", { type: "button", title: "Remove this row",
      onclick: () => set(rows.filter((_, i) => i !== r), true) }, "Remove")));
    table.append(tr);
  });
  return shows(el("fieldset", { class: "field field-grid", "data-key": field.key }, el("legend", {}, fieldLabel(field)), table,
    el("button", { type: "button", onclick: () => set([...rows, Array(width).fill("")], true) }, "Add a row"),
    el("button", { type: "button", onclick: () => set(rows.map((r) => [...r, ""]), true) }, "Add a column")), (next = []) => {
    if (next.length !== rows.length || Math.max(1, ...next.map((r) => r.length)) !== width) return false;
    next.forEach((cells, r) => inputs[r].forEach((input, c) => showText(input, cells[c] ?? "")));
    rows = next;
  });
}

// The form of one record. Fields that are absent and may stay absent wait under "More fields".
// `onChange(record, redraw)`: redraw is true when the form's own shape changed (an entry added);
// an answer of false turns the change down, and the control shows the kept value again in place
// (its `refresh`), the field with the keyboard keeping it and its caret.
// `extraTechnical`: nodes shown with the technical fields (an identifier, say).
export function buildForm(fields, record, onChange, context, extraTechnical = []) {
  const form = el("div", { class: "record-form" });
  const more = el("details", { class: "more" }, el("summary", {}, "More fields"));
  const technical = el("details", { class: "more technical" }, el("summary", {}, "Show technical details"));
  let current = record;
  const controls = [];
  // The field a key is about to change, with its text and selection (beforeinput comes before the
  // key's change): a change turned down puts the selection back where the key found it, which the
  // kept text alone cannot tell (a Backspace taken back from "Gran" to "Grain" stood after the i).
  // It holds for that key alone: a key that changes nothing (Backspace at the start) has no input
  // after it, and a later change made without a beforeinput must not take its selection.
  let keyed = null;
  form.addEventListener("beforeinput", ({ target }) => {
    const key = typeof target.selectionStart === "number" ? { field: target, value: target.value,
      start: target.selectionStart, end: target.selectionEnd, direction: target.selectionDirection } : null;
    keyed = key;
    if (key) setTimeout(() => { if (keyed === key) keyed = null; }, 0);
  });
  form.addEventListener("input", () => { keyed = null; });
  for (const field of fields) {
    let node = null;
    const set = (value, redraw = false) => {
      const key = keyed;
      keyed = null;
      const next = { ...current };
      if (value === undefined) delete next[field.key];
      else next[field.key] = value;
      // Taken before the change runs: a record shown in place while it runs is kept.
      const kept = current;
      current = next;
      const done = onChange(next, redraw);
      if (done !== false) {
        if (key) {
          const entry = { ...key, made: next, left: key.field.selectionStart };
          keyedIn.set(kept, entry);
          // The record the chapter held in its place, when the form was not shown it (equal to this one).
          if (done?.replaced && done.replaced !== kept) keyedIn.set(done.replaced, entry);
        }
        return true;
      }
      current = kept;
      node?.refresh?.(current[field.key], true);
      if (key && key.field.value === key.value && key.field.ownerDocument.activeElement === key.field) {
        key.field.setSelectionRange(key.start, key.end, key.direction);
      }
      return false;
    };
    node = control(field, record[field.key], set, context);
    controls.push([field, node]);
    if (!node) continue;
    const optional = ["opt", "optlong", "optruns", "num", "int", "bool", "kept", "choice", "record", "plans", "map"].includes(field.type) && !field.required;
    (isTechnical(field) ? technical : optional && record[field.key] === undefined ? more : form).append(node);
  }
  if (more.children.length > 1) form.append(more);
  technical.append(...extraTechnical);
  if (technical.children.length > 1) form.append(technical);
  // A record from elsewhere shown in place: each control shows its field's value; false when a
  // control would change its shape or a field without one would now need it. A field waiting
  // under "More fields" that now has a value is shown among the others: by a new form when the
  // author is not in this one, else moved there, the field being typed in kept where it is (a
  // browser moving it drops the keyboard). A field that loses its value keeps its place, where
  // the author may be typing.
  form.refresh = (next) => {
    const gained = controls.filter(([field, node]) => node?.parentNode === more && next[field.key] !== undefined
      && !node.contains(form.ownerDocument.activeElement));
    let top = form;
    while (top.parentElement?.closest(".record-form")) top = top.parentElement.closest(".record-form");
    if (gained.length && !top.contains(form.ownerDocument.activeElement)) return false;
    const fits = controls.every(([field, node]) => (node ? node.refresh?.(next[field.key]) ?? true
      : field.type !== "kept" || next[field.key] === undefined));
    if (!fits) return false;
    current = next;
    for (const [, node] of gained) {
      const after = controls.slice(controls.findIndex(([, n]) => n === node) + 1).find(([, n]) => n?.parentNode === form)?.[1];
      form.insertBefore(node, after ?? (more.parentNode === form ? more : technical.parentNode === form ? technical : null));
    }
    if (gained.length && more.children.length === 1) more.remove();
    return true;
  };
  return form;
}
