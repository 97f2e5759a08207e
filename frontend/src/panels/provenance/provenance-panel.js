// The book's writing record: whether it is kept, what it holds, the check of every chain
// ("Verify"), the authorship certificate with its QR code, a copy of the whole record, and
// joining the record of another copy of the book.
import { bookDateTime } from "../../ui/book-dates.js";
import { el, statusLine } from "../../ui/panel-kit.js";

export const title = "Writing record";
export const menu = "Book";
export const key = "KeyW";  // Ctrl+Alt+W

// The maker's certificate service, unless the author named another; its answers are taken only
// from that address, and the verification address it gives must be one of its own.
export const kCertificateService = "https://certify.sorvel.app/v1/certificates";

// The address the author chose is the window's own (the back end never contacts the service):
// one for every book, kept by the window beside its other choices.
const kServiceKey = "sorvel.certificateService";
export function chosenCertificateService() {
  return localStorage.getItem(kServiceKey) ?? "";
}

// Nothing is sent anywhere but to an https address.
export function httpsAddress(text) {
  try {
    const url = new URL(text);
    return url.protocol === "https:" && !url.username && !url.password ? url.href : null;
  } catch { return null; }
}

const count = (n, one, many) => `${Number(n).toLocaleString()} ${n === 1 ? one : many}`;
let language;  // the open book's, for its dates
const when = (ts) => (ts ? bookDateTime(ts, language, { dateStyle: "long", timeStyle: "short" }, "—") : "—");

export function acceptedCertificate(answer, service = kCertificateService) {
  const fields = ["id", "token", "issuedAt", "verifyUrl"];
  if (!answer || typeof answer !== "object" || fields.some((k) => typeof answer[k] !== "string")) return null;
  let url;
  try { url = new URL(answer.verifyUrl); } catch { return null; }
  const home = new URL(service);
  const ours = url.hostname === home.hostname || url.hostname.endsWith(".sorvel.app") || url.hostname === "sorvel.app";
  return url.protocol === "https:" && ours ? answer : null;
}

export async function mount(container, context) {
  language = context.book?.metadata?.language;
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const summary = el("div", { class: "ledger-summary" });
  const recording = el("input", { type: "checkbox", id: "ledger-recording" });
  const marking = el("input", { type: "checkbox", id: "ledger-mark" });
  const certificate = el("div", { class: "ledger-certificate" });
  const verifyButton = el("button", { type: "button", id: "ledger-verify", onclick: () => verify() }, "Verify");

  function draw(status) {
    recording.checked = status.enabled;
    marking.checked = status.markInExports;
    const devices = status.devices.map((d) => el("li", {},
      `${d.deviceName || "A computer without a name"}${d.thisDevice ? " (this computer)" : ""}: `,
      `${count(d.eventCount, "entry", "entries")}, last ${when(d.lastTs)}`, d.intact ? "" : " — changed since it was written"));
    const sessions = status.sessions.slice(0, 6).map((s) => el("li", {},
      `${when(s.startTs)}: ${count(s.wordsAdded, "word", "words")} written, ${count(s.wordsRemoved, "word", "words")} taken out`));
    summary.replaceChildren(...[
      el("p", {}, status.eventCount
        ? `${count(status.eventCount, "entry", "entries")} over ${count(status.activeDays, "day", "days")} of writing, `
          + `${count(status.sessionCount, "session", "sessions")}, ${count(status.wordsAdded, "word", "words")} written, `
          + `${count(status.pasteCount, "paste", "pastes")}.`
        : "Nothing is recorded yet: the record grows as you write."),
      devices.length ? el("h4", {}, "Written on") : null, devices.length ? el("ul", {}, ...devices) : null,
      sessions.length ? el("h4", {}, "Recent sessions") : null, sessions.length ? el("ul", {}, ...sessions) : null,
      status.setAside.length ? el("p", { class: "status bad" },
        `${count(status.setAside.length, "damaged or conflicting file is", "damaged or conflicting files are")} kept aside.`) : null,
    ].filter(Boolean));
    drawCertificate(status.certificate);
  }

  function drawCertificate(cert) {
    if (!cert) {
      certificate.replaceChildren(el("p", {}, "This book has no certificate yet."),
        el("button", { type: "button", id: "ledger-certify", onclick: () => certify() }, "Ask for a certificate"));
      return;
    }
    certificate.replaceChildren(
      el("p", {}, cert.revoked ? "The certificate was withdrawn." : `Certified on ${when(cert.issuedAt)}.`),
      el("p", {}, "Readers verify it at ", el("span", { class: "ledger-url" }, cert.verifyUrl)),
      ...(cert.revoked ? [] : [el("button", { type: "button", id: "ledger-qr", onclick: () => saveQr() }, "Save the QR code…")]),
      el("button", { type: "button", onclick: () => clear() }, "Remove the certificate"));
  }

  async function refresh() {
    const status = await step("Reading the writing record…", () => invoke("provenance_status", { projectPath }));
    if (status) draw(status);
  }

  async function verify() {
    const check = await step("Checking every entry…", () => invoke("provenance_verify_chain", { projectPath }));
    if (!check) return;
    document.body.dataset.ledgerVerified = String(check.intact);
    if (check.intact) say(`Every entry checks out (${count(check.chains.length, "chain", "chains")}).`, "ok");
    else if (check.brokenAtSeq === null) say("Part of the record can no longer be read, so it cannot be shown to be whole: its damaged file is kept aside.", "bad");
    else say(`The record was changed after it was written: the check fails at entry ${check.brokenAtSeq}.`, "bad");
  }

  async function setFlags() {
    const status = await step("Saving the choice…", () =>
      invoke("provenance_set_flags", { projectPath, enabled: recording.checked, markInExports: marking.checked }));
    if (status) draw(status);
  }

  async function certify() {
    const book = context.book?.metadata ?? {};
    const request = await step("Preparing the request…", () =>
      invoke("provenance_certificate_request", { projectPath, title: book.title ?? "", author: book.authorName ?? "" }));
    if (!request) return;
    // The author's address, else the maker's own; nothing goes out but over https.
    const service = httpsAddress(chosenCertificateService() || kCertificateService);
    if (!service) return say("The certificate service's address is not an https address, so nothing was sent.", "bad");
    let answer;
    try {
      const response = await fetch(service, { method: "POST", headers: { "Content-Type": "application/json" },
        body: request.payloadJson });
      if (!response.ok) {
        return say(`The certificate service refused the request (it answered ${response.status}). Try again later.`, "bad");
      }
      answer = acceptedCertificate(await response.json(), service);
    } catch (e) {
      // The web view's own reason ("Load failed") says nothing an author can act on.
      const unreadable = e instanceof SyntaxError ? " Its answer could not be read." : "";
      return say(`The certificate service could not be reached.${unreadable} Try again when you are online.`, "bad");
    }
    if (!answer) return say("The certificate service sent an answer that is not a certificate of its own; nothing was kept.", "bad");
    const status = await step("Keeping the certificate…", () => invoke("provenance_store_certificate", { projectPath, ...answer }));
    if (!status) return;
    draw(status);
    if (status.keyringNote) say(status.keyringNote, "bad");
    else say("The certificate is kept with the book; its key is in your system keyring.", "ok");
  }

  // Where certificates are asked for: one setting for every book.
  const serviceField = el("input", { type: "url", id: "ledger-service", size: 44, placeholder: kCertificateService });
  function loadService() {
    serviceField.value = chosenCertificateService();
  }
  function saveService() {
    const text = serviceField.value.trim();
    if (text && !httpsAddress(text)) return say("The certificate service's address must begin with https://.", "bad");
    if (text) localStorage.setItem(kServiceKey, text);
    else localStorage.removeItem(kServiceKey);
    say(text ? "Certificates will be asked for at this address." : "Certificates will be asked for at the standard service.", "ok");
  }

  async function clear() {
    const status = await step("Removing the certificate…", () => invoke("provenance_clear_certificate", { projectPath }));
    if (status) draw(status);
  }

  const saveAs = (heading, name, ext, kind) => invoke("plugin:dialog|save", { options: { title: heading,
    defaultPath: name, filters: [{ name: kind, extensions: [ext] }] } }).catch(() => null);

  async function saveQr() {
    const dest = await saveAs("Save the certificate's QR code", "certificate-qr.png", "png", "PNG picture");
    if (!dest) return;
    if ((await step("Drawing the QR code…", () => invoke("provenance_qr_png", { projectPath, destPath: dest }))) !== undefined)
      say("The QR code is saved.", "ok");
  }

  async function exportRecord() {
    const dest = await saveAs("Save a copy of the writing record", "writing-record.json", "json", "Writing record");
    if (!dest) return;
    if ((await step("Writing the copy…", () => invoke("provenance_export_ledger", { projectPath, destPath: dest }))) !== undefined)
      say("The copy is saved; anyone can check it without Sorvel.", "ok");
  }

  async function merge() {
    const other = await invoke("plugin:dialog|open", { options: { title: "Choose another copy of this book", directory: true } })
      .catch(() => null);
    if (!other) return;
    const result = await step("Joining the two records…", () =>
      invoke("provenance_merge_copies", { projectPath, otherPaths: [other] }));
    if (!result) return;
    say(`Joined: ${count(result.added, "new chain", "new chains")}, ${count(result.extended, "chain grown", "chains grown")}, `
      + `${count(result.setAside, "file", "files")} kept aside.`, "ok");
    await refresh();
  }

  recording.addEventListener("change", setFlags);
  marking.addEventListener("change", setFlags);
  container.append(
    el("h3", {}, "Writing record"),
    el("p", { class: "hint" }, "Sorvel keeps a tamper-evident record of how this book was written, on each computer you write on."),
    el("p", {}, el("label", { for: "ledger-recording" }, recording, " Keep the record")),
    el("p", {}, el("label", { for: "ledger-mark" }, marking, " Print the certificate’s mark in exported books")),
    summary,
    el("div", { class: "ledger-actions" }, verifyButton,
      el("button", { type: "button", onclick: () => exportRecord() }, "Save a copy…"),
      el("button", { type: "button", onclick: () => merge() }, "Join another copy…")),
    el("h3", {}, "Certificate"), certificate,
    el("details", { class: "ledger-service" }, el("summary", {}, "Certificate service"),
      el("p", {}, el("label", { for: "ledger-service" }, "Address (leave empty for the standard service): "), serviceField,
        el("button", { type: "button", id: "ledger-service-save", onclick: () => saveService() }, "Save address"))),
    line);
  loadService();
  await refresh();
  verifyButton.focus();
}
