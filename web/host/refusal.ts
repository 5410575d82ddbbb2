// A host call's refusal. The host answers a refused call with
// {code, message}: the pages decide by the code; the message is for the log
// and, where a dialog shows the host's words, for the user.
//
// The codes are the host's (core/refusal.hpp); the build lists them beside
// the command table, and a host test checks this list against that one.
export const REFUSAL_CODES = [
  'failed',
  'window_gone',
  'not_chat_window',
  'no_answer',
  'disk_full',
  'not_taken',
] as const

export type RefusalCode = (typeof REFUSAL_CODES)[number]

// A delivery of several items that stopped after some of them went.
export interface ItemsSent {
  sent: number
  total: number
}

export class HostRefusal extends Error {
  constructor(
    readonly code: RefusalCode,
    message: string,
    readonly items: ItemsSent | null = null,
  ) {
    super(message)
    this.name = 'HostRefusal'
  }
}

const isCode = (value: unknown): value is RefusalCode => (REFUSAL_CODES as readonly unknown[]).includes(value)

const isCount = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0

function itemsSent(sent: unknown, total: unknown): ItemsSent | null {
  return isCount(sent) && isCount(total) && sent > 0 && sent < total ? { sent, total } : null
}

// The refusal as the bridge carried it. A payload of another shape (none
// comes from this host) is a plain failure with its text.
export function refusalOf(payload: unknown): HostRefusal {
  if (typeof payload === 'object' && payload !== null) {
    const { code, message, items_sent, items } = payload as Record<string, unknown>
    if (typeof message === 'string')
      return new HostRefusal(isCode(code) ? code : 'failed', message, itemsSent(items_sent, items))
  }
  return new HostRefusal('failed', typeof payload === 'string' ? payload : JSON.stringify(payload))
}

export const isRefusal = (error: unknown, code: RefusalCode): boolean =>
  error instanceof HostRefusal && error.code === code
