// Questions the page asks in its own dialogs, never the browser's: a question answered yes or
// no, and a question answered with a line of text. Enter takes the answer, Escape or Cancel
// leaves it; the keys go back where they were once the dialog closes.
import { el } from "./panel-kit.js";

function show(dialog, focus) {
  const before = document.activeElement;
  document.body.append(dialog);
  dialog.showModal();
  focus.focus();
  dialog.addEventListener("close", () => {
    dialog.remove();
    if (before && before.isConnected && typeof before.focus === "function") before.focus();
  });
}

// Resolves to true when the author takes the first button. A warning (something is let go or
// removed) starts on the button that keeps things as they are.
export function askYesNo({ title, message, okLabel = "OK", cancelLabel = "Cancel", kind = "" }) {
  return new Promise((resolve) => {
    const dialog = el("dialog", { class: `ask ${kind}`.trim(), role: "alertdialog", "aria-label": title || message });
    const ok = el("button", { type: "button", class: "primary", value: "ok", onclick: () => dialog.close("ok") }, okLabel);
    const cancel = el("button", { type: "button", value: "cancel", onclick: () => dialog.close("cancel") }, cancelLabel);
    if (title) dialog.append(el("h2", {}, title));
    dialog.append(el("p", {}, message), el("div", { class: "review-actions" }, ok, cancel));
    dialog.addEventListener("close", () => resolve(dialog.returnValue === "ok"));
    show(dialog, kind === "warning" ? cancel : ok);
  });
}

// Resolves to the text typed (possibly empty), or null when the author cancels.
export function askText({ title, label, value = "", okLabel = "OK", cancelLabel = "Cancel" }) {
  return new Promise((resolve) => {
    const input = el("input", { type: "text", class: "ask-answer", autocomplete: "off", "aria-label": label });
    input.value = value;
    const dialog = el("dialog", { class: "ask", "aria-label": title || label });
    const form = el("form", { method: "dialog" },
      title ? el("h2", {}, title) : null,
      el("label", {}, el("span", {}, label), input),
      el("div", { class: "review-actions" },
        el("button", { type: "submit", class: "primary", value: "ok" }, okLabel),
        el("button", { type: "button", value: "cancel", onclick: () => dialog.close("cancel") }, cancelLabel)));
    form.addEventListener("submit", () => { dialog.returnValue = "ok"; });
    dialog.append(form);
    dialog.addEventListener("close", () => resolve(dialog.returnValue === "ok" ? input.value : null));
    show(dialog, input);
    input.select();
  });
}
