// A page side whose refusal codes differ from host-commands.json beside it:
// one code renamed on the page's side only.
export const REFUSAL_CODES = ['failed', 'window_closed', 'no_answer'] as const
