/** Runs a break command; its effect arrives as "break-state-changed", a failure only goes to the console. */
export function act(request: () => Promise<unknown>): void {
  request().catch((e) => console.error('break action failed', e));
}
