// The update flow in the real program: three seconds after start the store
// asks the updater, which finds a newer release on a loopback release site;
// the progress dialog follows the download, then the installer runs and the
// program ends with 0. A package whose signature does not verify closes the
// dialog and the program runs on.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { startReleaseSite } from './support/releaseSite.mjs'
import { until } from './support/chat.mjs'
import { applyLook, looks, SHOTS, shot } from './support/look.mjs'
import { captureConsole } from './support/sign-in.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

const dialog = (host) =>
  host.evaluate(`(() => {
    const d = document.querySelector('[data-testid=update-dialog]');
    if (!d) return null;
    const text = (id) => d.querySelector('[data-testid=' + id + ']')?.textContent.trim() ?? null;
    return { version: text('update-version'), percent: text('update-percent'), bytes: text('update-bytes'),
      status: d.querySelector('[data-testid=update-status]').dataset.status, notes: text('update-notes'),
      heading: text('update-heading') };
  })()`)

// Records every status the dialog shows, however briefly, as the page draws it.
const recordStatuses = (host) =>
  host.evaluate(`(() => {
    window.__statuses = [];
    new MutationObserver(() => {
      const s = document.querySelector('[data-testid=update-status]')?.dataset.status ?? 'closed';
      if (window.__statuses.at(-1) !== s) window.__statuses.push(s);
    }).observe(document.body, { subtree: true, childList: true, attributes: true });
    return true;
  })()`)

// Writes a console line for each status of the dialog once a frame with it
// has been drawn (the second animation frame after the change).
const reportDrawnStatuses = (host) =>
  host.evaluate(`(() => {
    let last = null;
    new MutationObserver(() => {
      const d = document.querySelector('[data-testid=update-dialog]');
      const status = d?.querySelector('[data-testid=update-status]').dataset.status;
      if (!status || status === last) return;
      last = status;
      const text = (id) => d.querySelector('[data-testid=' + id + ']')?.textContent.trim() ?? '';
      const line = ['update drawn:', status, text('update-heading'), text('update-percent')].filter(Boolean).join(' ');
      requestAnimationFrame(() => requestAnimationFrame(() => console.log(line)));
    }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    return true;
  })()`)

// Every different state of the dialog until `done` holds.
async function watchDialog(host, done, ms = 30000) {
  const seen = []
  const deadline = Date.now() + ms
  while (Date.now() < deadline && !(await done())) {
    try {
      const state = await dialog(host)
      if (JSON.stringify(state) !== JSON.stringify(seen.at(-1))) seen.push(state)
    } catch {
      break // the page went with the program
    }
    await sleep(40)
  }
  return seen
}

test('a newer signed release: dialog with progress, then the installer, then exit 0', async (t) => {
  const site = await startReleaseSite({ version: '9.9.9', notes: 'Faster <b>sending</b>' })
  t.after(() => site.stop())
  const host = await startHost({ env: site.env() })
  t.after(() => host.stop())
  const consoleLines = await captureConsole(host)
  await reportDrawnStatuses(host)

  const seen = (await watchDialog(host, () => host.exited())).filter(Boolean)
  assert.equal(await host.waitForExit(20000), 0)
  await until(() => existsSync(site.mark), 5000, 'the installer leaves its mark')
  assert.equal(readFileSync(site.mark, 'utf8'), 'installed\n')

  assert.ok(seen.length >= 3, JSON.stringify(seen))
  assert.deepEqual([seen[0].version, seen[0].status, seen[0].notes], ['9.9.9', 'downloading', 'Faster <b>sending</b>'])
  // The share shows once the download's size is known.
  const percents = seen.filter((s) => s.percent).map((s) => Number(s.percent.replace('%', '')))
  assert.ok(
    percents.some((p) => p > 0 && p < 100),
    `progress seen: ${percents}`,
  )
  assert.deepEqual(
    [...percents].sort((a, b) => a - b),
    percents,
    'progress never goes back',
  )
  assert.match(seen.at(-1).bytes, /^Downloaded: [\d.]+ KiB \/ [\d.]+ KiB$/)
  // The installer ends the program only after a frame showed the finished download.
  // The share is drawn once the size is known, which may come with the first frame or after it.
  const drawn = consoleLines.filter((line) => line.startsWith('update drawn:'))
  assert.equal(drawn.length, 2, JSON.stringify(drawn))
  assert.match(drawn[0], /^update drawn: downloading Downloading( 0%)?$/)
  assert.equal(drawn[1], 'update drawn: installing Installing 100%')
  assert.ok(
    seen.every((s) => s.heading === 'Downloading' || s.status !== 'downloading'),
    JSON.stringify(seen),
  )
})

test('a package signed with another key closes the dialog and the program runs on', async (t) => {
  const site = await startReleaseSite()
  site.signWithOtherKey()
  t.after(() => site.stop())
  const host = await startHost({ env: site.env() })
  t.after(() => host.stop())
  await recordStatuses(host)

  await until(() => dialog(host), 15000, 'the update dialog opens')
  await watchDialog(host, async () => (await dialog(host)) === null)
  const statuses = await host.evaluate('window.__statuses')
  assert.deepEqual(statuses.slice(statuses.indexOf('downloading')), ['downloading', 'installing', 'closed'])
  await sleep(1500)
  assert.equal(await dialog(host), null)
  assert.equal(host.exited(), false)
  assert.equal(existsSync(site.mark), false)
  const log = readFileSync(
    path.join(host.home, '.local', 'share', 'tw.kestrune.velbrook', 'logs', 'velbrook.log'),
    'utf8',
  )
  // The page's line carries the failure's cause.
  assert.match(
    log,
    /\[ERROR\]\[webview\] 检测更新失败: The update package is signed with another key \(key id [0-9A-F]+, expected [0-9A-F]+\)\n/,
  )
})

test('the dialog in each size, language and theme looked at (screenshots)', { skip: !SHOTS }, async () => {
  const HEADINGS = { en: 'Downloading', ja: 'ダウンロード中', ko: '다운로드 중', 'zh-TW': '正在下載' }
  for (const look of looks([])) {
    const site = await startReleaseSite()
    site.signWithOtherKey()
    const host = await startHost({ env: site.env() })
    try {
      await applyLook(host, look)
      const open = await until(() => dialog(host), 15000, 'the update dialog opens')
      await shot(host, `update-${look.join('-')}`)
      assert.equal(open.heading, HEADINGS[look[1]])
    } finally {
      await host.stop()
      await site.stop()
    }
  }
})
