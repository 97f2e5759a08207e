// One open World: the World as the back end answered it, changed in place by the screens, and
// saved whole to its file. Listeners hear of every change; `unsaved` says whether the World on
// screen differs from the one last saved.
export function createWorldSession({ worldFile, world, invoke, replaceWaitMs = kReplaceWaitMs }) {
  const listeners = new Set();
  const stateListeners = new Set();
  let revision = 0;        // counts changes
  let savedRevision = 0;   // the revision the file holds
  let saving = null;       // the save under way, if any
  let replacing = null;    // the write of another World in this one's place under way, if any

  const notifyState = () => { for (const listener of [...stateListeners]) listener(session); };

  const session = {
    world,
    worldFile,
    // The World as the file held it when it was opened, for the commands that must name the saved
    // World; none once a save has replaced it (the World shown was then the one saved).
    savedWorld: structuredClone(world),
    get unsaved() { return revision !== savedRevision; },
    get saving() { return saving !== null; },
    get replacing() { return replacing !== null; },

    // Applies `mutator(world)`, which changes the World in place (or returns a new copy of the
    // same World, known by its id: anything else it returns is not taken for the World), marks
    // the World unsaved and tells every listener.
    change(mutator) {
      const replaced = mutator(session.world);
      if (isSameWorld(replaced, session.world)) session.world = replaced;
      // The World's own time of its last change (the back end keeps what it is sent).
      if (typeof session.world.updatedAt === "string") session.world.updatedAt = new Date().toISOString();
      revision += 1;
      for (const listener of [...listeners]) listener(session.world, session);
      notifyState();
      return session.world;
    },

    onChange(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    // Takes the World the back end has just written (a repair, an import or its undo) as the World
    // both shown and saved, and tells every listener. As after a save, the file holds what is shown.
    adopt(written) {
      session.world = written;
      session.savedWorld = null;
      revision += 1;
      savedRevision = revision;
      for (const listener of [...listeners]) listener(session.world, session);
      notifyState();
      return session.world;
    },

    // `write` writes another World in this one's place (an import) and answers the World written,
    // which is then the World shown and saved (`adopt`). Until then no save writes the World on
    // screen over it: a save asked for meanwhile waits, and has nothing left to write once the
    // written World is taken; a write that fails leaves the World on screen to be saved. Answers
    // whether changes made meanwhile went with the World they were made in.
    async replaceWith(write) {
      while (saving) await saving.catch(() => {});
      const at = revision;
      replacing = Promise.resolve().then(write);
      try {
        const written = await replacing;
        const dropped = revision !== at;
        session.adopt(written);
        return dropped;
      } finally {
        replacing = null;
        notifyState();  // a save refused while it was out may now go
      }
    },

    // Hears of saving and of the unsaved state (not part of every screen's needs).
    onState(listener) {
      stateListeners.add(listener);
      return () => stateListeners.delete(listener);
    },

    // Writes the whole World to its file. Saves one after another: a save asked for while one
    // runs waits for it. Rejects with the back end's own sentence. A save waits for a write of
    // another World in this one's place only so long: one that has not answered by then may yet
    // write, so the World on screen is not saved over it, and the save is refused in words.
    async save() {
      let held = false;
      while (saving || replacing) {
        if (saving) { await saving.catch(() => {}); continue; }
        held = true;
        const out = replacing;
        let timer;
        const answered = await Promise.race([out.then(() => true, () => true),
          new Promise((resolve) => { timer = setTimeout(() => resolve(false), replaceWaitMs); })]);
        clearTimeout(timer);
        if (!answered) throw kReplaceUnanswered;
        if (replacing === out) await Promise.resolve();  // its `finally` is still to run
      }
      if (held && !session.unsaved) return;  // the World written in this one's place is what the file holds
      const at = revision;
      saving = Promise.resolve(invoke("world_save", { worldFile: session.worldFile, world: session.world }));
      notifyState();
      try {
        await saving;
        savedRevision = at;
        session.savedWorld = null;
      } catch (error) {
        throw errorText(error);
      } finally {
        saving = null;
        notifyState();
      }
    },
  };
  return session;
}

// How long a save waits for a write of another World in this one's place to answer.
const kReplaceWaitMs = 15000;
export const kReplaceUnanswered = "the World is still being replaced, and that has not finished. Nothing on screen was saved, so "
  + "as not to write over what the replacement may have written. Open the World again later to see what it holds.";

const isSameWorld = (value, world) => value !== null && typeof value === "object" && !Array.isArray(value) &&
  value !== world && typeof value.id === "string" && value.id === world.id && "createdAt" in value;

// The back end's refusal as the sentence it sent, without the command's own wrapping of a refused
// argument ("invalid args `world` for command `world_save`: "), which names nothing an author knows.
export function errorText(error) {
  const text = typeof error === "string" ? error : error && typeof error.message === "string" ? error.message : String(error);
  return text.replace(/^invalid args `[^`]*` for command `[^`]*`: /, "");
}
