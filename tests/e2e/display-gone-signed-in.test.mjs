// The display server ending 50, 100 and 300 ms after a change, right after a sign-in, five times at each moment:
// the program paints nothing over the broken connection, saves in order,
// ends with 0 before its bound and keeps the change at the next start.
//
// Needs DISPLAY (the next start's), Xvfb and openbox (each case's own
// display) and a D-Bus session with an unlocked keyring.
import { DISPLAY_END_MS, FIVE_RUNS, displayEndTests } from './support/quit-kit.mjs'

displayEndTests(DISPLAY_END_MS.flatMap((ms) => FIVE_RUNS.map((run) => ({ ms, run, signIn: true }))))
