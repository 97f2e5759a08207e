// Answers each number with the next one: the first page's check that workers run.
self.onmessage = (event) => self.postMessage(event.data + 1);
