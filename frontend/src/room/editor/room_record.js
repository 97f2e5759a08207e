// The writing record of the open book: a session opens at the first save, each later save adds
// the words written and taken out since the one before, and closing the book ends the session.
// The record is the back end's; a refusal there never stops the author's save.
const sorvel = window.__SORVEL__;

export const recordMethods = {
  recordWriting() {
    const words = this.bookWords;  // undefined until the book's first count is done
    const events = [];
    if (!this.writingSession) {
      this.writingSession = true;
      events.push({ kind: "session_start" });
    }
    const change = this.recordedWords === undefined || words === undefined ? 0 : words - this.recordedWords;
    if (words !== undefined) this.recordedWords = words;
    if (change) events.push({ kind: "delta", sectionId: this.current?.id ?? null,
      wordsAdded: Math.max(change, 0), wordsRemoved: Math.max(-change, 0) });
    if (events.length) this.sendRecord(events);
  },

  endWritingSession() {
    if (!this.writingSession) return;
    this.writingSession = false;
    this.sendRecord([{ kind: "session_end" }]);
  },

  sendRecord(events) {
    const sent = sorvel.invoke("provenance_record", { projectPath: this.path, events }).then(
      () => { document.body.dataset.recorded = String(Number(document.body.dataset.recorded || 0) + events.length); },
      () => {});
    this.recording = (this.recording ?? Promise.resolve()).then(() => sent);
  },
};
