// The host's process tree read from /proc: its web engine's processes and
// the font files their renderers have mapped.
import { readdirSync, readFileSync } from 'node:fs'
import path from 'node:path'

// The pid and every descendant of it.
export function processTree(root) {
  const children = new Map()
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8')
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (!children.has(ppid)) children.set(ppid, [])
      children.get(ppid).push(Number(name))
    } catch {
      /* gone meanwhile */
    }
  }
  const out = []
  const walk = (pid) => {
    out.push(pid)
    for (const c of children.get(pid) ?? []) walk(c)
  }
  walk(root)
  return out
}

// The font files mapped into the renderer processes of the tree (full
// paths): the fonts the pages' text took so far.
export function rendererFontFiles(root) {
  const fonts = new Set()
  for (const pid of processTree(root)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue
      for (const line of readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')) {
        const file = line.split(/\s+/)[5]
        if (file && /\.(ttf|ttc|otf|pfb)$/i.test(file)) fonts.add(file)
      }
    } catch {
      /* gone meanwhile */
    }
  }
  return [...fonts].sort()
}

export const fontNames = (files) => files.map((file) => path.basename(file))
