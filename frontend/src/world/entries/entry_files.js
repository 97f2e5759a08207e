// An entry's own files taken out of the World: its 3-D model and its voice memos saved where the
// author chooses (started beside the World's folder, never inside it), and a memo played.

const kAudioTypes = { wav: "audio/wav", mp3: "audio/mpeg", ogg: "audio/ogg", oga: "audio/ogg", opus: "audio/ogg",
  flac: "audio/flac", m4a: "audio/mp4", webm: "audio/webm" };

const extension = (name) => (/\.([A-Za-z0-9]+)$/.exec(String(name ?? ""))?.[1] ?? "").toLowerCase();
const startFolder = (worldFile) => String(worldFile).replace(/\/[^/]*$/, "").replace(/\/[^/]*$/, "");
const safeName = (text) => String(text ?? "").replace(/[/\\:*?"<>|]+/g, " ").trim() || "Untitled";

// Asks where to save NAME (a file of kind EXT): the path, or null when the author cancels.
async function chooseSavePath(invoke, worldFile, title, name, ext, kind) {
  const file = extension(name) === ext ? safeName(name) : `${safeName(name)}.${ext}`;
  const folder = startFolder(worldFile);
  return invoke("plugin:dialog|save", { options: { title, defaultPath: folder ? `${folder}/${file}` : file,
    filters: [{ name: kind, extensions: [ext] }] } });
}

// Answers the path written, or null when the author cancelled.
export async function saveModelAs({ invoke, session }, model) {
  const ext = extension(model.asset);
  const path = await chooseSavePath(invoke, session.worldFile, "Save the 3-D model", model.name, ext, `${ext.toUpperCase()} model`);
  if (!path) return null;
  await invoke("world_export_reference_model", { worldFile: session.worldFile, name: model.asset, outputPath: path });
  return path;
}

export async function saveMemoAs({ invoke, session }, memo) {
  const ext = extension(memo.asset);
  const path = await chooseSavePath(invoke, session.worldFile, "Save the voice memo", memo.title, ext, `${ext.toUpperCase()} sound`);
  if (!path) return null;
  await invoke("world_export_voice_audio", { worldFile: session.worldFile, name: memo.asset, outputPath: path });
  return path;
}

// The memo's sound as the player takes it: a blob address (the page's media may come from blobs,
// never from data addresses).
export async function memoSound({ invoke, session }, memo) {
  const audio = await invoke("world_read_voice_audio", { worldFile: session.worldFile, name: memo.asset });
  const bytes = Uint8Array.from(atob(audio.base64), (c) => c.charCodeAt(0));
  return URL.createObjectURL(new Blob([bytes], { type: kAudioTypes[extension(memo.asset)] ?? "audio/wav" }));
}
