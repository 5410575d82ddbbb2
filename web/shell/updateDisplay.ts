// What the update dialog shows: percentage, byte sizes and download speed.

export function progressPercent(downloaded: number, total: number): number {
  return total === 0 ? 0 : Math.round((downloaded * 100) / total)
}

// The update's size: the announced length, or once the download is done the
// bytes that came when none was announced; null while it is unknown.
export function updateSize(downloaded: number, total: number, downloadDone: boolean): number | null {
  if (total > 0) return total
  return downloadDone && downloaded > 0 ? downloaded : null
}

// Powers of 1024, so the units are the binary ones, named as such.
const UNITS = ['B', 'KiB', 'MiB', 'GiB']

// 0 -> "0 B", 1536 -> "1.5 KiB", 10485760 -> "10 MiB", 4200000 -> "4.01 MiB".
export function formatBytes(bytes: number): string {
  if (!bytes) return '0 B'
  const index = Math.min(Math.floor(Math.log(bytes) / Math.log(1024)), UNITS.length - 1)
  const value = Math.round((bytes / Math.pow(1024, index)) * 100) / 100
  return `${value} ${UNITS[index]}`
}

// Speed over windows of at least half a second, each from the previous
// reading; the first window starts when the download does (restart), and a
// count that goes back starts over.
export const SPEED_SAMPLE_S = 0.5

export class SpeedMeter {
  private referenceBytes = 0
  private referenceAt: number
  speed = 0

  constructor(private readonly now: () => number = () => Date.now()) {
    this.referenceAt = now()
  }

  restart(downloaded = 0): void {
    this.referenceBytes = downloaded
    this.referenceAt = this.now()
    this.speed = 0
  }

  sample(downloaded: number): number {
    if (downloaded < this.referenceBytes) this.restart(downloaded)
    const at = this.now()
    const seconds = (at - this.referenceAt) / 1000
    if (seconds >= SPEED_SAMPLE_S) {
      this.speed = (downloaded - this.referenceBytes) / seconds
      this.referenceBytes = downloaded
      this.referenceAt = at
    }
    return this.speed
  }
}
