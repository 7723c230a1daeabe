// Runs an async reload at most once at a time: calls that arrive while one
// runs fold into a single run after it. A burst of change events (a worker
// that files a suggestion every few milliseconds) then costs two reloads,
// not one queued command per event on the program's main thread.
export function coalesced(run: () => Promise<void>): () => Promise<void> {
  let running: Promise<void> | null = null;
  let again = false;
  const start = (): Promise<void> => {
    running = (async () => {
      try {
        await run();
      } finally {
        running = null;
      }
      if (again) {
        again = false;
        await start();
      }
    })();
    return running;
  };
  return () => {
    if (running) {
      again = true;
      return running;
    }
    return start();
  };
}
