// Texts of the sharing dialogs that follow rules: the expiry line of a share
// code and the cleaning of a typed or pasted code.
export const SHARE_CODE_LENGTH = 8

type Translate = (key: string, values?: Record<string, unknown>, plural?: number) => string

/** The expiry line at `now`, or null when there is no readable expiry. */
export function expiryLine(expireAt: string | null, now: number, t: Translate): string | null {
  if (!expireAt) return null
  const expiry = Date.parse(expireAt)
  if (Number.isNaN(expiry)) return null
  const remaining = expiry - now
  if (remaining <= 0) return t('teamSharing.expired')
  const minutes = Math.floor(remaining / 60_000)
  const hours = Math.floor(minutes / 60)
  const minuteText = (n: number) => t('common.minuteCount', { n }, n)
  const time =
    hours > 0
      ? t('common.hoursAndMinutes', {
          hours: t('common.hourCount', { n: hours }, hours),
          minutes: minuteText(minutes % 60),
        })
      : minuteText(minutes)
  return t('teamSharing.expireMessage', { time })
}

/** The code as the field keeps it: at most 8 characters as entered, then capitals and digits only. */
export function cleanShareCode(entered: string): string {
  return entered
    .slice(0, SHARE_CODE_LENGTH)
    .toUpperCase()
    .replace(/[^A-Z0-9]/g, '')
}

/** Whether a failed load means the category has no code yet. */
export function meansNoCodeYet(message: string): boolean {
  return message.includes('暂无') || message.includes('not found')
}
