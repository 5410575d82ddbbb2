import { describe, expect, it } from 'vitest'
import { formatBytes, progressPercent, SpeedMeter } from './updateDisplay'

describe('what the dialog shows', () => {
  it.each([
    [0, 0, 0],
    [5, 0, 0],
    [1, 3, 33],
    [2, 3, 67],
    [1, 8, 13],
    [3, 3, 100],
  ])('%i of %i bytes is %i %%', (downloaded, total, percent) => {
    expect(progressPercent(downloaded, total)).toBe(percent)
  })

  it.each([
    [0, '0 B'],
    [500, '500 B'],
    [1023, '1023 B'],
    [1024, '1 KiB'],
    [1536, '1.5 KiB'],
    [4_200_000, '4.01 MiB'],
    [10_485_760, '10 MiB'],
    [1_288_490_189, '1.2 GiB'],
    [5 * 1024 ** 4, '5120 GiB'],
  ])('%i bytes is %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text)
  })

  it('measures the speed over windows of at least half a second, from the start of the download', () => {
    let now = 0
    const meter = new SpeedMeter(() => now)
    // The dialog waited 20 s before the download began: that time is no part of the speed.
    now = 20_000
    meter.restart()
    const speeds: number[] = []
    for (let step = 1; step <= 12; step++) {
      now = 20_000 + step * 100
      speeds.push(meter.sample(step * 1000))
    }
    // 1000 B every 0.1 s is 10000 B/s, read at 0.5 s and 1.0 s and held between
    expect(speeds).toEqual([0, 0, 0, 0, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000])
    now = 21_800
    expect(meter.sample(16_000)).toBeCloseTo(6000 / 0.8)
    // A count that goes back (a new download) starts a new window.
    now = 22_000
    expect(meter.sample(0)).toBe(0)
    now = 22_500
    expect(meter.sample(2500)).toBeCloseTo(5000)
  })
})
