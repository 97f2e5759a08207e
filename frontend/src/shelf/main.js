// The first page: shows who we are and proves the bridge both ways. Each check writes its
// result into the page; when all have settled, body[data-state] says "ready" or "failed".
import { exitRequested, shelfLinks, startShelf } from "./shelf.js";
import { installInterfaceZoom } from "./interface-zoom.js";
import { showDocumentTitle } from "../ui/window-title.js";

const sorvel = window.__SORVEL__;

function show(id, text, ok) {
  const el = document.getElementById(id);
  el.textContent = text;
  el.className = ok ? "ok" : "bad";
  return ok;
}

async function identity() {
  const [name, version] = await Promise.all([
    sorvel.invoke("plugin:app|name"),
    sorvel.invoke("plugin:app|version"),
  ]);
  document.getElementById("name").textContent = name;
  document.getElementById("version").textContent = version;
  showDocumentTitle(name);
  return true;
}

async function command() {
  try {
    // Answered by the dispatcher from the calling window: true only in the main window.
    const answer = await sorvel.invoke("interface_zoom_supported", {});
    return show("command-answer", `answered ${JSON.stringify(answer)}`, answer === true);
  } catch (error) {
    return show("command-answer", `failed: ${error}`, false);
  }
}

async function event() {
  const arrived = new Promise((resolve) => {
    sorvel.listen("front-end-hello", (e) => resolve(e.payload));
  });
  await sorvel.emit("front-end-hello", { greeting: "hello from the page", at: Date.now() });
  const payload = await Promise.race([
    arrived,
    new Promise((resolve) => setTimeout(() => resolve(null), 20000)),
  ]);
  if (payload === null) return show("event-payload", "no event within 20 s", false);
  return show("event-payload", `arrived: ${payload.greeting}`, payload.greeting === "hello from the page");
}

async function refusal() {
  try {
    await sorvel.invoke("plugin:updater|check", {});
    return show("acl-refusal", "was allowed", false);
  } catch (error) {
    const text = String(error);
    return show("acl-refusal", text, text === "Command plugin:updater|check not allowed by ACL");
  }
}

// Workers load from the application's own origin, as the author's tools need them.
function worker() {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(show("worker-state", "no answer within 20 s", false)), 20000);
    try {
      const w = new Worker("/assets/ping-worker.js", { type: "module" });
      w.onmessage = (e) => { clearTimeout(timer); w.terminate(); resolve(show("worker-state", `answered ${e.data}`, e.data === 42)); };
      w.onerror = (e) => { clearTimeout(timer); resolve(show("worker-state", `failed: ${e.message}`, false)); };
      w.postMessage(41);
    } catch (error) {
      clearTimeout(timer);
      resolve(show("worker-state", `failed: ${error}`, false));
    }
  });
}

// An inline script must not run under the page's policy.
function policy() {
  return new Promise((resolve) => {
    let violated = false;
    document.addEventListener("securitypolicyviolation", () => { violated = true; }, { once: true });
    window.__inlineRan = false;
    const script = document.createElement("script");
    script.textContent = "window.__inlineRan = true;";
    document.head.appendChild(script);
    setTimeout(() => {
      const enforced = !window.__inlineRan;
      resolve(show("csp-state", enforced ? `enforced${violated ? " (violation reported)" : ""}` : "not enforced", enforced));
    }, 50);
  });
}

installInterfaceZoom(sorvel);

// A close of the window: the open book is saved first (the shelf itself keeps nothing).
sorvel.listen("app-exit-requested", () => exitRequested());

sorvel.listen("drag-drop", (e) => {
  const el = document.getElementById("dropped");
  el.hidden = false;
  el.textContent = `Dropped ${e.payload.paths.join(", ")}`;
});

sorvel.listen("deep-link-received", (e) => {
  const el = document.getElementById("deep-links");
  el.hidden = false;
  el.textContent = `Opened with ${e.payload.join(", ")}`;
  shelfLinks(e.payload);
});

const results = await Promise.all([identity().catch(() => false), command(), event(), refusal(), policy(), worker(),
  startShelf().catch(() => false)]);
document.body.dataset.state = results.every(Boolean) ? "ready" : "failed";
