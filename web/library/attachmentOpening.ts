// Whether a chip's file is opened with its program or only shown in its
// folder. Shared and imported phrases can carry any path, so only documents,
// pictures and media are opened; programs, scripts, shortcuts and unknown
// types are revealed instead of run.
const OPENABLE = new Set([
  'txt',
  'md',
  'pdf',
  'rtf',
  'csv',
  'doc',
  'docx',
  'xls',
  'xlsx',
  'ppt',
  'pptx',
  'odt',
  'ods',
  'odp',
  'png',
  'jpg',
  'jpeg',
  'gif',
  'bmp',
  'webp',
  'svg',
  'tif',
  'tiff',
  'ico',
  'mp3',
  'wav',
  'ogg',
  'flac',
  'm4a',
  'aac',
  'mp4',
  'mkv',
  'avi',
  'mov',
  'webm',
  'wmv',
])

export function opensDirectly(path: string): boolean {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1)
  const dot = name.lastIndexOf('.')
  if (dot <= 0) return false
  return OPENABLE.has(name.slice(dot + 1).toLowerCase())
}
