// The display server ending 50, 100 and 300 ms after a change, with each box the program shows open, once at each moment:
// the program paints nothing over the broken connection, saves in order,
// ends with 0 before its bound and keeps the change at the next start.
//
// Needs DISPLAY (the next start's), Xvfb and openbox (each case's own
// display) and a D-Bus session with an unlocked keyring.
import { BOXES, DISPLAY_END_MS, displayEndTests } from './support/quit-kit.mjs'

displayEndTests(BOXES.flatMap((box) => DISPLAY_END_MS.map((ms) => ({ ms, box }))))
