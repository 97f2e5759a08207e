// Small helpers the writing room's panels share: elements, a status line, and a step that says
// what it is doing and shows the back end's own sentence when it is refused.
import { refusalWords } from "./refusal-words.js";

export function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (key === "class") node.className = value;
    else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else if (value === true) node.setAttribute(key, "");
    else if (value !== false && value !== undefined) node.setAttribute(key, value);
  }
  for (const child of children) if (child !== null && child !== undefined) node.append(child);
  return node;
}

export function statusLine() {
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => {
    line.textContent = text;
    line.className = `status ${kind}`;
    document.body.dataset.panelSaid = text;  // for the window's tests
  };
  // Runs `action` with `working` shown; resolves to its result, or undefined when refused.
  // `failed` says what failed and names the file, before a reason the system gave.
  const step = async (working, action, failed) => {
    say(working, "info");
    try {
      const result = await action();
      say("", "info");
      return result;
    } catch (error) {
      say(refusalWords(error, failed), "bad");
      return undefined;
    }
  };
  return { line, say, step };
}
