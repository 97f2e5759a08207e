// The window's bridge as the room's modules find it when they load (nothing is called under node).
globalThis.window ??= { __SORVEL__: { invoke: async () => null, listen: async () => () => {} } };
