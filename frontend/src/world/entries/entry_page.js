// The page of one entry, as nodes: every part of it can be changed in place. Typing changes the
// World at once (the session saves it a moment later); adding or removing a fact, a relation, a
// link or the picture draws the page again.
import { el, field } from "../dom.js";
import { errorText } from "../session.js";
import { addRelation, bookNumbers, entryById, entryName, entryRelations, kindProperties, removeRelation,
  splitList, touch } from "./entries.js";
import { kPropertyTypes, kRelationKinds, relationWords } from "./words.js";
import { newId } from "../../room/ids.js";
import { exportDesign, exportPicture, kPlateSizes, makePlate } from "../plates.js";
import { openEntryChangeHistory, openEntryDelete, openEntryMerge } from "./entry_changes.js";
import { canonicalMediaLink, closeMediaPlayer, isSupportedMediaLink, mediaService, openWithProvider, playMediaLink,
  playerOpen } from "./media_links.js";
import { localSpeechPanel, memoTranscriber } from "./voice_transcribe.js";
import { voiceRecorder } from "./voice_recorder.js";
import { boardsSection } from "./entry_boards.js";
import { searchedSelect } from "./entry_picker.js";
import { linkedText } from "./linked_text.js";
import { relabelLinks, storedText } from "./wiki_links.js";
import { memoSound, saveMemoAs, saveModelAs } from "./entry_files.js";

const kPictureFilter = { name: "Pictures", extensions: ["png", "jpg", "jpeg", "webp", "svg", "PNG", "JPG", "JPEG", "WEBP", "SVG"] };

// `context`: { session, invoke, status, redraw(focusId), select(id, focusId) }.
export function entryPage(entry, context) {
  const { session } = context;
  // Changes this entry and marks it changed.
  const edit = (fn) => session.change(() => { fn(entry); touch(entry); });
  const heading = el("h2", { id: "entry-heading" }, entry.name || "Unnamed entry");
  const kindLine = el("p", { class: "entry-kind" }, entry.kind ? `A ${entry.kind}` : "An entry of no kind yet");

  const text = (id, label, value, apply, attrs = {}) => {
    const input = el("input", { id, autocomplete: "off", value: value ?? "", ...attrs });
    input.addEventListener("input", () => apply(input.value));
    return field(label, input);
  };

  // The texts' links show the entry's name: a rename reads in every link that showed the old one.
  let labelled = entry.name;
  const linked = [];
  const names = section("Names",
    text("entry-name", "Name", entry.name, (v) => {
      session.change((world) => {
        if (v.trim() && !/[\]|]/.test(v)) {
          relabelLinks(world, entry.id, labelled, v);
          labelled = v;
        }
        entry.name = v;
        touch(entry);
      });
      for (const box of linked) box.refresh();
      heading.textContent = v || "Unnamed entry";
      document.body.dataset.worldPage = v;
    }),
    text("entry-kind", "Kind", entry.kind, (v) => {
      edit((e) => { e.kind = v; });
      kindLine.textContent = v ? `A ${v}` : "An entry of no kind yet";
    }),
    text("entry-aliases", "Other names", (entry.aliases ?? []).join(", "), (v) => edit((e) => { e.aliases = splitList(v); }),
      { placeholder: "separated by commas" }),
    text("entry-tags", "Labels", (entry.tags ?? []).join(", "), (v) => edit((e) => { e.tags = splitList(v); }),
      { placeholder: "separated by commas" }));

  const linkedBox = (id, label, key, rows) => {
    const box = linkedText({ id, rows, world: () => session.world, value: () => entry[key], follow: (to) => context.select(to.id),
      apply: (v) => edit((e) => { e[key] = v; }) });
    linked.push(box);
    return field(label, box.node);
  };
  const texts = section("Texts",
    linkedBox("entry-summary", "In short", "summary", 2),
    linkedBox("entry-body", "The whole entry", "body", 6),
    el("p", { class: "hint" }, "[[Name]] links another entry; Ctrl+Enter in the text goes to the entry at the cursor."));

  // Merging and deleting go through a review (the whole World is rewritten), so they need the screen.
  const changes = context.screen ? el("div", { class: "entry-actions" },
    el("button", { type: "button", id: "entry-merge", onclick: () => openEntryMerge(context.screen, entry) }, "Merge with…"),
    el("button", { type: "button", id: "entry-delete", onclick: () => openEntryDelete(context.screen, entry) }, "Delete entry…"),
    el("button", { type: "button", id: "world-entry-history", title: "Entries merged or deleted in this World, with Undo",
      onclick: () => openEntryChangeHistory(context.screen) }, "Merges and deletions…")) : null;
  return [heading, kindLine, changes, el("div", { class: "entry-columns" },
    el("div", {}, names, texts, factsSection(entry, context, edit, linked), propertiesSection(entry, context, edit)),
    el("div", {}, relationsSection(entry, context), pictureSection(entry, context, edit), boardsSection(entry, context),
      linksSection(entry, context, edit),
      memosSection(entry, context, edit), section("Record a voice note", voiceRecorder(entry, context, edit)), modelSection(entry, context, edit), presenceSection(entry, context, edit),
      plateSection(entry, context)))];
}

function section(title, ...children) {
  return el("section", { class: "entry-part", "aria-label": title }, el("h3", {}, title), ...children);
}

// The entry's facts: a name and its text, one a line; a fact's "[[links]]" read and lead as the
// entry's texts do.
function factsSection(entry, context, edit, linked) {
  const { session } = context;
  const propertyLabels = new Set(kindProperties(session.world, entry.kind).map((p) => p.label));
  const facts = Object.entries(entry.fields ?? {}).filter(([key]) => !propertyLabels.has(key));
  const rows = facts.map(([key], i) => {
    const box = linkedText({ id: `fact-${i}`, world: () => session.world, value: () => entry.fields?.[key],
      follow: (to) => context.select(to.id), apply: (v) => edit((e) => { e.fields = { ...e.fields, [key]: v }; }),
      attrs: { "aria-label": key } });
    linked.push(box);
    return el("li", { class: "fact" }, el("span", { class: "fact-name" }, key), box.node,
      el("button", { type: "button", class: "small", title: `Remove “${key}”`, onclick: () => {
        edit((e) => { const f = { ...e.fields }; delete f[key]; e.fields = f; });
        context.redraw("fact-new-name");
      } }, "Remove"));
  });
  const name = el("input", { id: "fact-new-name", autocomplete: "off", placeholder: "Eyes, Founded, Motto…", "aria-label": "Name of the fact" });
  const value = el("input", { id: "fact-new-value", autocomplete: "off", "aria-label": "The fact" });
  const said = el("p", { class: "status bad", role: "status" });
  const form = el("form", { class: "inline-form" }, name, value, el("button", { type: "submit" }, "Add the fact"));
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    const key = name.value.trim();
    if (!key) { said.textContent = "Name the fact first."; return name.focus(); }
    if (Object.hasOwn(entry.fields ?? {}, key)) { said.textContent = `This entry already has a fact named “${key}”.`; return name.focus(); }
    edit((e) => { e.fields = { ...(e.fields ?? {}), [key]: storedText(session.world, value.value) }; });
    context.redraw("fact-new-name");
  });
  return section("Facts", rows.length ? el("ul", { class: "facts" }, ...rows) : el("p", { class: "hint" }, "No facts yet."), form, said);
}

// The properties every entry of this kind answers (the World's template for the kind), and a
// new property for the kind.
function propertiesSection(entry, context, edit) {
  const { session } = context;
  const kind = (entry.kind ?? "").trim();
  const properties = kindProperties(session.world, entry.kind);
  const rows = properties.map((p, i) => {
    const id = `property-${i}`;
    const current = entry.fields?.[p.label] ?? "";
    let control;
    const choices = p.type === "select" ? (p.options ?? [])
      : p.type === "entity" ? (session.world.entities ?? []).filter((e) => !p.entityKind || e.kind === p.entityKind).map((e) => e.name) : null;
    if (choices) {
      control = el("select", { id }, el("option", { value: "" }, "—"), ...choices.map((o) => el("option", { value: o }, o)));
      control.value = current;
    } else {
      control = el("input", { id, autocomplete: "off", value: current, placeholder: p.defaultValue || p.prompt || "",
        type: p.type === "number" || p.type === "date" ? "number" : "text" });
    }
    control.addEventListener(choices ? "change" : "input",
      () => edit((e) => { e.fields = { ...(e.fields ?? {}), [p.label]: control.value }; }));
    return field(p.label, control, p.prompt);
  });
  if (!kind) return section("Properties", el("p", { class: "hint" }, "Give the entry a kind: every entry of a kind can answer the same properties."));
  const label = el("input", { id: "property-new-label", autocomplete: "off", "aria-label": "Name of the property" });
  const type = el("select", { id: "property-new-type", "aria-label": "Kind of answer" },
    ...kPropertyTypes.map(([v, words]) => el("option", { value: v }, words)));
  const options = el("input", { id: "property-new-options", autocomplete: "off", placeholder: "choices, separated by commas",
    "aria-label": "Choices" });
  const said = el("p", { class: "status bad", role: "status" });
  const form = el("form", { class: "inline-form" }, label, type, options, el("button", { type: "submit" }, `Add to every ${kind}`));
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    const words = label.value.trim();
    if (!words) { said.textContent = "Name the property first."; return label.focus(); }
    const choices = splitList(options.value);
    if (type.value === "select" && choices.length === 0) { said.textContent = "A property answered from a list needs its choices."; return options.focus(); }
    session.change((world) => {
      const templates = [...(world.propertyTemplates ?? [])];
      let template = templates.find((t) => t.kind === entry.kind);
      if (!template) {
        template = { id: newId(), kind: entry.kind, name: kind, fields: [] };
        templates.push(template);
      }
      template.fields = [...(template.fields ?? []), { id: newId(), label: words, type: type.value, prompt: "", defaultValue: "",
        options: type.value === "select" ? choices : [], entityKind: "", archived: false }];
      world.propertyTemplates = templates;
    });
    context.redraw("property-new-label");
  });
  return section("Properties", ...rows, rows.length ? null : el("p", { class: "hint" }, `No properties for every ${kind} yet.`), form, said);
}

// Relations both ways: "parent of Ann" here is "child of" on Ann's page.
function relationsSection(entry, context) {
  const { session } = context;
  const world = session.world;
  const memory = context.memory ?? {};
  const otherLink = (otherId) => (entryById(world, otherId)
    ? el("button", { type: "button", class: "link", onclick: () => context.select(otherId) }, entryName(world, otherId))
    : el("span", { class: "missing" }, entryName(world, otherId)));
  const rows = entryRelations(world, entry.id).map(({ relation, otherId, words, outgoing, reversed }, i) => el("li", { class: "relation" },
    outgoing ? [relationEditor(relation, i, session), " ", otherLink(otherId)]
      : reversed ? [otherLink(otherId), el("span", { class: "relation-words" }, ` ${words} ${entry.name || "this entry"}`)]
        : [el("span", { class: "relation-words" }, words), " ", otherLink(otherId)],
    outgoing ? null : el("span", { class: "hint" }, " (set on the other entry)"),
    el("button", { type: "button", class: "small", id: `relation-remove-${i}`, title: "Remove this relation", onclick: () => {
      const at = (session.world.relations ?? []).findIndex((r) => r.id === relation.id);
      session.change((w) => removeRelation(w, relation.id));
      memory.removedRelation = { entryId: entry.id, relation: structuredClone(relation), at,
        words: outgoing ? `${words} ${entryName(world, otherId)}` : `${entryName(world, otherId)} ${relationWords(relation).forward} ${entry.name}` };
      context.redraw("relation-undo");
    } }, "Remove")));
  // The relation last removed on this page can be put back as it was, where it was.
  const removed = memory.removedRelation?.entryId === entry.id ? memory.removedRelation : null;
  const undo = removed ? el("p", { class: "status info", role: "status" }, `The relation “${removed.words}” is removed. `,
    el("button", { type: "button", class: "small", id: "relation-undo", onclick: () => {
      session.change((w) => {
        const list = [...(w.relations ?? [])];
        list.splice(Math.min(Math.max(removed.at, 0), list.length), 0, removed.relation);
        w.relations = list;
      });
      delete memory.removedRelation;
      context.status(`The relation “${removed.words}” is back.`, "ok");
      context.redraw("relation-other");
    } }, "Undo")) : null;
  const kind = el("select", { id: "relation-kind", "aria-label": "How they are related" },
    ...[...kRelationKinds].sort((a, b) => (a[0] === "custom" ? -1 : b[0] === "custom" ? 1 : 0))
      .map(([k, forward]) => el("option", { value: k }, forward)));
  const candidates = (world.entities ?? []).filter((e) => e.id !== entry.id)
    .sort((a, b) => String(a.name).localeCompare(String(b.name)));
  const other = el("select", { id: "relation-other", "aria-label": "The other entry" },
    el("option", { value: "" }, "the other entry…"), ...candidates.map((e) => el("option", { value: e.id }, e.name || "Unnamed entry")));
  const find = searchedSelect({ id: "relation-find", label: "Find the other entry by name", select: other, blank: "the other entry…",
    entities: () => session.world.entities ?? [], exclude: () => new Set([entry.id]) });
  const label = el("input", { id: "relation-label", autocomplete: "off", "aria-label": "In your own words (optional)",
    placeholder: "in your own words (optional)" });
  const said = el("p", { class: "status bad", role: "status" });
  // The search comes first, so the kind, the other entry and the words follow one another by Tab.
  const form = el("form", { class: "inline-form relation-form" }, find.node, el("span", {}, `${entry.name || "This entry"} is`), kind, other, label,
    el("button", { type: "submit", id: "relation-add" }, "Add the relation"));
  const listed = [rows.length ? el("ul", { class: "relations" }, ...rows) : el("p", { class: "hint" }, "Not related to any other entry yet."), undo];
  if (!candidates.length) return section("Relations", ...listed, el("p", { class: "hint" }, "Relations join entries: make another entry first."));
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    if (!other.value) { said.textContent = "Choose the other entry."; return other.focus(); }
    session.change((w) => addRelation(w, { from: entry.id, to: other.value, kind: kind.value, label: label.value }));
    context.status("The relation is on both pages.", "ok");
    context.redraw("relation-other");
  });
  return section("Relations", ...listed, form, said);
}

// How a relation set on this entry reads, changed in place: its kind and the author's own words.
function relationEditor(relation, i, session) {
  // A kind of the author's own (from an import) is offered as itself, in words, not as "related to".
  const own = relation.kind && !kRelationKinds.some(([k]) => k === relation.kind) ? relation.kind : "";
  const kind = el("select", { id: `relation-kind-${i}`, "aria-label": "How they are related" },
    ...kRelationKinds.map(([k, forward]) => el("option", { value: k }, forward)),
    own ? el("option", { value: own }, own.replaceAll("_", " ")) : null);
  kind.value = own || relation.kind || "custom";
  const words = el("input", { id: `relation-label-${i}`, autocomplete: "off", value: relation.label ?? "",
    "aria-label": "In your own words", placeholder: "in your own words", size: "14" });
  const change = (fn) => session.change((w) => {
    const held = (w.relations ?? []).find((r) => r.id === relation.id);
    if (held) fn(held);
  });
  kind.addEventListener("change", () => change((r) => { r.kind = kind.value; }));
  words.addEventListener("input", () => change((r) => {
    if (words.value.trim()) r.label = words.value.trim(); else delete r.label;
  }));
  // The author's words as the other entry's page reads them ("apprentice of" for "mentor of").
  const inverse = el("input", { id: `relation-inverse-${i}`, autocomplete: "off", value: relation.inverseLabel ?? "",
    "aria-label": "As the other entry's page reads it", placeholder: "seen from the other side", size: "14" });
  inverse.addEventListener("input", () => change((r) => {
    if (inverse.value.trim()) r.inverseLabel = inverse.value.trim(); else delete r.inverseLabel;
  }));
  return el("span", { class: "relation-edit" }, kind, words, inverse);
}

// The entry's picture, kept in the World's pictures folder.
function pictureSection(entry, context, edit) {
  const { session, invoke } = context;
  const said = el("p", { class: "status", role: "status" });
  const shown = el("div", { class: "entry-picture" });
  if (entry.image) {
    const caption = el("p", { class: "hint" }, entry.image);
    shown.append(caption);
    invoke("world_read_map_image", { worldFile: session.worldFile, name: entry.image }).then((url) => {
      if (typeof url === "string" && url.startsWith("data:image/")) {
        const img = el("img", { alt: `The picture of ${entry.name}`, id: "entry-image" });
        img.src = url;
        shown.prepend(img);
      }
    }).catch(() => {});
  }
  const choose = async () => {
    const source = await invoke("plugin:dialog|open", { options: { title: "Choose a picture", filters: [kPictureFilter] } }).catch(() => null);
    if (!source) return;
    said.textContent = "Copying the picture into the World…";
    said.className = "status info";
    try {
      const name = await invoke("world_import_map_image", { worldFile: session.worldFile, source });
      edit((e) => { e.image = name; });
      context.status(`The picture is kept in the World as “${name}”.`, "ok");
      context.redraw("entry-picture-choose");
    } catch (error) {
      said.textContent = errorText(error);
      said.className = "status bad";
    }
  };
  return section("Picture", shown,
    el("div", { class: "form-actions" },
      el("button", { type: "button", id: "entry-picture-choose", onclick: choose }, entry.image ? "Another picture…" : "Add a picture…"),
      entry.image ? el("button", { type: "button", onclick: () => { edit((e) => { e.image = ""; }); context.redraw("entry-picture-choose"); } },
        "Take the picture off") : null),
    said);
}

// Links to pages of music or video about the entry: added from a pasted address, shown with their
// service, played in a small window of their own (YouTube links open with the service instead).
function linksSection(entry, context, edit) {
  const { invoke } = context;
  const said = el("p", { class: "status", role: "status", id: "link-status" });
  const say = (text, kind) => {
    said.textContent = text;
    said.className = `status ${kind}`;
    document.body.dataset.worldLinkSaid = text;
  };
  const rows = (entry.mediaReferences ?? []).map((link, n) => {
    const play = el("button", { type: "button", class: "small", id: `link-play-${n}`,
      "aria-label": `Play “${link.title}”` }, "Play");
    const provider = el("button", { type: "button", class: "small", id: `link-provider-${n}`,
      "aria-label": `Open “${link.title}” with ${mediaService(link.url)}` }, `Open with ${mediaService(link.url)}`);
    const stop = el("button", { type: "button", class: "small", id: `link-stop-${n}`, hidden: !playerOpen(link.id),
      "aria-label": `Close the player of “${link.title}”` }, "Close the player");
    play.addEventListener("click", async () => {
      say(`Opening “${link.title}”…`, "info");
      try {
        say(await playMediaLink(invoke, link), "ok");
        stop.hidden = false;
      } catch (error) {
        say(errorText(error), "bad");
        provider.focus();
      }
    });
    provider.addEventListener("click", () => openWithProvider(invoke, link).then(
      () => say(`“${link.title}” is open in your browser.`, "ok"), (error) => say(errorText(error), "bad")));
    stop.addEventListener("click", async () => {
      try {
        await closeMediaPlayer(invoke, link.id);
        stop.hidden = true;
        say(`The player of “${link.title}” is closed.`, "ok");
        play.focus();
      } catch (error) {
        say(errorText(error), "bad");
      }
    });
    return el("li", { class: "media-link" },
      el("strong", {}, link.title), " ", el("span", { class: "hint" }, `${mediaService(link.url)} · ${link.url}`),
      link.note ? el("p", {}, link.note) : null,
      el("div", { class: "form-actions" }, play, provider, stop,
        el("button", { type: "button", class: "small", "aria-label": `Remove “${link.title}”`, onclick: () => {
          edit((e) => { e.mediaReferences = (e.mediaReferences ?? []).filter((m) => m.id !== link.id); });
          context.redraw("link-title");
        } }, "Remove")));
  });
  const title = el("input", { id: "link-title", autocomplete: "off", "aria-label": "Title of the link", placeholder: "Title" });
  const url = el("input", { id: "link-url", autocomplete: "off", "aria-label": "Address from YouTube, Apple Music or Spotify",
    placeholder: "https://…" });
  const note = el("input", { id: "link-note", autocomplete: "off", "aria-label": "Note", placeholder: "Note (optional)" });
  const form = el("form", { class: "inline-form" }, title, url, note, el("button", { type: "submit", id: "link-add" }, "Add the link"));
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    if (!title.value.trim() || !url.value.trim()) {
      say("A link needs a title and an address.", "bad");
      return (title.value.trim() ? url : title).focus();
    }
    const kept = canonicalMediaLink(url.value);
    if (!kept || !isSupportedMediaLink(kept)) {
      say("That address is not a song, album, playlist or video page of YouTube, Apple Music or Spotify.", "bad");
      return url.focus();
    }
    if ((entry.mediaReferences ?? []).length >= 32) return say("An entry keeps at most 32 links.", "bad");
    if ([...title.value].length > 200 || [...note.value].length > 2000)
      return say("Keep the title under 200 characters and the note under 2,000.", "bad");
    const link = { id: newId(), title: title.value.trim(), url: kept };
    if (note.value.trim()) link.note = note.value.trim();
    edit((x) => { x.mediaReferences = [...(x.mediaReferences ?? []), link]; });
    context.status(`“${link.title}” is linked from this entry.`, "ok");
    context.redraw("link-title");
  });
  return section("Music and video", rows.length ? el("ul", { class: "media-links", id: "entry-links" }, ...rows)
    : el("p", { class: "hint" }, "No links to music or video yet."), form, said);
}

const minutes = (ms) => { const s = Math.round((ms ?? 0) / 1000); return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`; };

// A memo's sound played in place, and saved where the author chooses.
function memoActions(memo, i, context, said) {
  const say = (text, kind) => { said.textContent = text; said.className = `status ${kind}`; document.body.dataset.worldMemoSaid = text; };
  const player = el("audio", { controls: true, hidden: true, id: `memo-player-${i}`, "aria-label": `“${memo.title}”` });
  player.addEventListener("ended", () => say(`“${memo.title}” has played to its end.`, "info"));
  const play = async () => {
    try {
      if (!player.src) player.src = await memoSound(context, memo);
      player.hidden = false;
      await player.play();
      say(`Playing “${memo.title}”.`, "ok");
    } catch (error) {
      say(`“${memo.title}” could not be played: ${error?.message ?? errorText(error)}`, "bad");
    }
  };
  const save = async () => {
    try {
      const path = await saveMemoAs(context, memo);
      if (path) say(`“${memo.title}” is saved: ${path}`, "ok");
    } catch (error) {
      say(errorText(error), "bad");
    }
  };
  return el("div", { class: "form-actions" },
    el("button", { type: "button", class: "small", id: `memo-play-${i}`, "aria-label": `Play “${memo.title}”`, onclick: play }, "Play"),
    el("button", { type: "button", class: "small", id: `memo-save-${i}`, "aria-label": `Save “${memo.title}” as a file`, onclick: save },
      "Save as…"),
    player);
}

// A chosen file's bytes as base64, as the back end takes a file the author brings in.
function fileBase64(file, failure) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).split(",")[1] ?? "");
    reader.onerror = () => reject(failure);
    reader.readAsDataURL(file);
  });
}

// A recording the author made elsewhere, kept as a memo of the entry (the World must be saved first,
// as its recordings are stored beside it).
function memoFromFile(entry, context, edit, said) {
  const { session, invoke } = context;
  const picker = el("input", { type: "file", id: "memo-file", accept: ".wav,.mp3,.ogg,.oga,.opus,.flac,.m4a,.webm,audio/*", hidden: true });
  picker.addEventListener("change", async () => {
    const file = picker.files?.[0];
    if (!file) return;
    said.className = "status info";
    said.textContent = `Storing “${file.name}” beside the World…`;
    try {
      const base64 = await fileBase64(file, "The recording could not be read.");
      if (session.unsaved || session.saving) await session.save();
      const stored = await invoke("world_write_voice_audio", { worldFile: session.worldFile, expectedWorldId: session.world.id,
        name: file.name, base64 });
      const title = file.name.replace(/\.[^.]*$/, "") || file.name;
      edit((e) => { e.voiceMemos = [...(e.voiceMemos ?? []), { id: newId(), title, asset: stored.asset, durationMs: stored.durationMs }]; });
      context.status(`“${title}” is a voice memo of this entry.`, "ok");
      context.redraw("memo-add-file");
    } catch (error) {
      said.className = "status bad";
      said.textContent = errorText(error);
    }
  });
  return el("div", { class: "form-actions" }, picker,
    el("button", { type: "button", id: "memo-add-file", onclick: () => picker.click() }, "Add a recording from a file…"));
}

function memosSection(entry, context, edit) {
  const memos = entry.voiceMemos ?? [];
  const said = el("p", { class: "status", role: "status", id: "memo-status" });
  document.body.dataset.worldMemos = String(memos.length);
  return section("Voice memos", memos.length ? el("ul", { class: "memos" }, ...memos.map((m, i) => el("li", {},
    el("strong", {}, m.title), ` · ${minutes(m.durationMs)}`,
    m.asset ? memoActions(m, i, context, said) : null,
    m.note ? el("p", {}, m.note) : null,
    (m.transcript ?? []).length ? el("p", { class: "transcript" }, m.transcript.map((s) => s.text).join(" ")) : null,
    memoTranscriber(m, entry, context, edit, i))))
    : el("p", { class: "hint" }, "No voice memos."), memoFromFile(entry, context, edit, said), said,
  el("details", { class: "local-speech-setup" }, el("summary", {}, "Transcription on this computer"), localSpeechPanel(context)));
}

// The entry's 3-D model: a GLB, OBJ, STL, PLY or model ZIP chosen by the author, stored beside the
// World by the back end (the World must be saved first), and taken off again.
function modelSection(entry, context, edit) {
  const { session, invoke } = context;
  const model = entry.referenceModel;
  const said = el("p", { class: "status", role: "status" });
  const picker = el("input", { type: "file", id: "entry-model-file", accept: ".glb,.obj,.stl,.ply,.zip", hidden: true });
  picker.addEventListener("change", async () => {
    const file = picker.files?.[0];
    if (!file) return;
    said.className = "status info";
    said.textContent = `Storing “${file.name}” beside the World…`;
    try {
      const base64 = await fileBase64(file, "The model file could not be read.");
      if (session.unsaved || session.saving) await session.save();
      const stored = await invoke("world_write_reference_model", { worldFile: session.worldFile, name: file.name, base64 });
      edit((e) => { e.referenceModel = stored; });
      context.status(`“${stored.name}” is the entry's 3-D model.`, "ok");
      context.redraw("entry-model-choose");
    } catch (error) {
      said.className = "status bad";
      said.textContent = errorText(error);
    }
  });
  return section("3-D model", model ? el("p", { id: "entry-model-name" }, model.name) : el("p", { class: "hint" }, "No 3-D model."),
    el("div", { class: "form-actions" }, picker,
      el("button", { type: "button", id: "entry-model-choose", onclick: () => picker.click() }, model ? "Another model…" : "Add a 3-D model…"),
      model ? el("button", { type: "button", id: "entry-model-save", onclick: async () => {
        try {
          const path = await saveModelAs(context, model);
          if (path) { said.className = "status ok"; said.textContent = `“${model.name}” is saved: ${path}`; }
        } catch (error) {
          said.className = "status bad";
          said.textContent = errorText(error);
        }
      } }, "Save the model as…") : null,
      model ? el("button", { type: "button", id: "entry-model-remove", onclick: () => {
        edit((e) => { delete e.referenceModel; });
        context.redraw("entry-model-choose");
      } }, "Take the model off") : null),
    said);
}

// A plate of the entry for the book, and the entry saved as a picture or a design file.
function plateSection(entry, context) {
  const said = el("p", { class: "status", role: "status", id: "plate-status" });
  const size = el("select", { id: "plate-size", "aria-label": "Print size" },
    ...kPlateSizes.map(([key, words]) => el("option", { value: key }, words)));
  const keep = el("input", { type: "checkbox", id: "plate-keep" });
  const say = (text, kind) => {
    said.textContent = text;
    said.className = `status ${kind}`;
    document.body.dataset.worldPlateSaid = text;
  };
  // Pictures and design files start beside the World's folder, never inside it.
  const folder = String(context.session.worldFile).replace(/\/[^/]*$/, "");
  const startFolder = folder.replace(/\/[^/]*$/, "");
  const run = async (working, action, done) => {
    say(working, "info");
    try {
      const answer = await action();
      if (answer) say(done(answer), "ok"); else say("", "info");
    } catch (error) {
      say(errorText(error), "bad");
    }
  };
  const plate = () => {
    if (!context.projectPath) return say("Open the World from its book to make a plate for the book.", "bad");
    return run("Making the plate…", () => makePlate(context, entry, size.value, keep.checked), (record) => {
      document.body.dataset.worldPlate = record.filename;
      return `The plate is in the book's pictures as “${record.filename}” (${record.width} × ${record.height} pixels)` +
        `${record.worldImage ? ", with a copy among the World's pictures" : ""}.`;
    });
  };
  const options = { ...context, startFolder };
  return section("Plates and pictures",
    el("div", { class: "inline-form" }, field("Print size", size),
      el("label", { class: "check" }, keep, " Keep a copy among the World's pictures")),
    el("div", { class: "form-actions" },
      el("button", { type: "button", id: "plate-make", onclick: plate }, "Make a plate for the book"),
      el("button", { type: "button", id: "plate-picture", onclick: () => run("Saving the picture…",
        () => exportPicture(options, entry, size.value), (path) => `The picture is saved: ${path}`) }, "Save as a picture…"),
      el("button", { type: "button", id: "plate-design", onclick: () => run("Saving the design file…",
        () => exportDesign(options, entry, size.value), (path) => `The design file is saved: ${path}`) }, "Save as a design file…")),
    said);
}

// In which books of a series the entry is present.
function presenceSection(entry, context, edit) {
  const p = entry.seriesPresence ?? {};
  const said = el("p", { class: "status bad", role: "status" });
  const number = (id, label, value, key) => {
    const input = el("input", { id, type: "number", min: "1", step: "1", value: value ?? "" });
    input.addEventListener("input", () => {
      const n = input.value.trim() === "" ? null : Number(input.value);
      if (n !== null && !(Number.isInteger(n) && n >= 1)) { said.textContent = "A book is counted from 1."; return; }
      said.textContent = "";
      edit((e) => {
        const next = { ...(e.seriesPresence ?? {}) };
        if (n === null) delete next[key]; else next[key] = n;
        e.seriesPresence = Object.keys(next).length ? next : null;
      });
    });
    return field(label, input);
  };
  const absent = el("input", { id: "presence-absent", autocomplete: "off", value: (p.absentBooks ?? []).join(", "),
    placeholder: "book numbers, separated by commas" });
  absent.addEventListener("input", () => {
    const books = bookNumbers(absent.value);
    if (!books) { said.textContent = "Absent from: whole book numbers from 1, separated by commas."; return; }
    said.textContent = "";
    edit((e) => {
      const next = { ...(e.seriesPresence ?? {}), absentBooks: books };
      if (!books.length) delete next.absentBooks;
      e.seriesPresence = Object.keys(next).length ? next : null;
    });
  });
  return section("In the series",
    context.scope === "series" || context.scope === "both" || context.seriesName ? null
      : el("p", { class: "hint" }, "For a book of a series: where this entry first appears, and where it is gone."),
    number("presence-first", "First appears in book", p.firstBook, "firstBook"),
    number("presence-deceased", "Gone from book", p.deceasedFrom, "deceasedFrom"),
    field("Absent from books", absent), said);
}
