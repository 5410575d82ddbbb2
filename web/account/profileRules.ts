// Rules of the profile card's avatar: which stored values may be shown, which
// files may be chosen, and the chosen file as a data URL.

export const MAX_AVATAR_BYTES = 5 * 1024 * 1024
export const MAX_DISPLAY_NAME_LENGTH = 100

const DISPLAYABLE_PREFIXES = ['data:image/', 'http://', 'https://']

// The address to show, or null for the placeholder. The prefix test is
// case-sensitive: anything else (another data type or scheme) is not shown.
export function displayableAvatar(candidate: string | null | undefined): string | null {
  if (!candidate) return null
  return DISPLAYABLE_PREFIXES.some((prefix) => candidate.startsWith(prefix)) ? candidate : null
}

// The message key that refuses a chosen file, or null when it may be sent.
export function avatarFileRefusal(file: Pick<File, 'type' | 'size'>): string | null {
  if (!file.type.startsWith('image/')) return 'settings.profile.invalidImageType'
  if (file.size > MAX_AVATAR_BYTES) return 'settings.profile.imageTooLarge'
  return null
}

export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(String(reader.result))
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read'))
    reader.readAsDataURL(file)
  })
}
