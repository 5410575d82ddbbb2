// Benchmark of the phrase editor in the host's real web engine, signed in
// against the fake online service:
//   - typing: a message of 4,950 characters with 20 attachments, then 50 keys,
//     half in the middle of the message and half at its end (to 5,000
//     characters); per key, from the key event to the first painted frame
//     that shows the updated box;
//   - comparison view: an AI edit of that 5,000-character message, answered
//     by the fake service once with a wholly different text and once with
//     one word changed; from the answer's arrival in the page (the reply
//     that completes its body on the bridge) to the first painted frame that
//     shows the comparison view.
// Prints medians and worst cases as JSON. Nothing passes or fails.
//
// Run under an X display with a window manager and a D-Bus session with an
// unlocked keyring (the sign-in stores its tokens), velbrook-e2e built:
//   node --experimental-websocket bench/editor/run.mjs [--build DIR] [--keys 50] [--rounds 10]
// --build: the CMake build folder holding src/main/velbrook-e2e (default
// build/release, else build/debug); VELBROOK_E2E_BINARY overrides it.
import path from 'node:path'
import { startHost } from '../../tests/e2e/harness.mjs'
import { signInWithTokens } from '../../tests/e2e/support/sign-in.mjs'
import { buildPageBundle } from '../../tests/fixtures/fake-service/page-bundle.mjs'
import { startFakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { buildFolder, numberArgument, PAINT_HELPER, round1, sleep, summary } from '../common.mjs'

const KEYS = numberArgument('keys', 50)
const ROUNDS = numberArgument('rounds', 10)
const MESSAGE_LENGTH = 5000
const ATTACHMENTS = 20
const AI_ACTION = 'rewrite'
// The host whose pages talk to the fake service.
const BINARY = process.env.VELBROOK_E2E_BINARY || path.join(buildFolder(), 'src', 'main', 'velbrook-e2e')

// Common words of customer messages; picked with a skew towards the first
// ones, as words of a language are, so that two texts share many words but in
// other places, as a rewrite of the same message does.
const WORDS = (
  'the of and to a in is you that it for on with as are this be at your have we or by from not can will an all ' +
  'our if more about which when there their please order delivery customer refund invoice payment account ' +
  'service team support product price week days time today soon again thanks thank sorry help need want ' +
  'would could should also just only very well still already after before during next last first new ' +
  'send sent receive received check update confirm review schedule meeting address warranty discount ' +
  'problem issue question answer request information details number date package shipping return ' +
  'replacement store online email phone call message note change changes cancel cancelled ready available'
).split(' ')

// A message of sentences from WORDS, some ending their line; `seed` picks the words.
function message(seed, length) {
  let text = ''
  let x = seed
  let position = 0
  const next = () => (x = (x * 1103515245 + 12345) % 2147483648) >>> 8
  while (text.length < length) {
    const r = next() / 2 ** 23
    const word = WORDS[Math.floor(WORDS.length * r * r)]
    const end = position > 4 && next() % 14 === 0
    text += position === 0 ? word[0].toUpperCase() + word.slice(1) : word
    text += end ? (next() % 5 === 0 ? '.\n' : '. ') : next() % 9 === 0 ? ', ' : ' '
    position = end ? 0 : position + 1
  }
  return text.slice(0, length)
}

function withOneWordChanged(text) {
  const middle = text.length / 2
  const word = /[a-z]+/.exec(text.slice(middle))
  const start = middle + word.index
  return `${text.slice(0, start)}replaced${text.slice(start + word[0].length)}`
}

const attachmentLine = (i) =>
  `file:///tmp/velbrook-bench/attachment-${String(i + 1).padStart(2, '0')}.${i % 2 ? 'pdf' : 'png'}`
const exists = (selector) => `!!document.querySelector(${JSON.stringify(selector)})`

// Page script: `__aiBench.next()` resolves with the arrival of the next AI
// answer on the bridge, the moment the comparison view is in the document and
// the painted frame that shows it. The bridge object is the page's own:
// requests are watched as they go out, and a second reply listener sees each
// reply just as the page's own listener does.
const AI_ANSWER_PROBE = `
(() => {
  const ipc = window.__velbrook_ipc
  const aiFetches = new Set()
  const aiRids = new Set()
  const bodyReads = new Set()
  let waiting = null
  const send = ipc.request
  ipc.request = function (id, name, argsJson) {
    if (name === 'plugin:http|fetch' && JSON.parse(argsJson).url.includes('/ai/')) aiFetches.add(id)
    const reads = name === 'plugin:http|fetch_read_body' || name === 'plugin:http|fetch_send'
    if (reads && aiRids.has(JSON.parse(argsJson).rid)) bodyReads.add(id)
    return send.call(this, id, name, argsJson)
  }
  // The body ends with a read that says so, or comes whole with the head.
  const ends = (payload) => {
    const answer = JSON.parse(payload)
    return answer.done === true || typeof answer.body === 'string'
  }
  ipc.onReply((id, ok, payload) => {
    if (aiFetches.delete(id)) aiRids.add(JSON.parse(payload))
    if (!bodyReads.delete(id) || !ok || !ends(payload) || !waiting) return
    const arrived = performance.now()
    const done = waiting
    waiting = null
    // The page's own handling runs in the microtasks after this reply; the
    // observer notes when the comparison enters the document.
    let rendered = null
    const observer = new MutationObserver(() => {
      if (rendered === null && document.querySelector('[data-testid=comparison]')) rendered = performance.now()
    })
    observer.observe(document.body, { childList: true, subtree: true })
    window.__benchPaint(() => !!document.querySelector('[data-testid=comparison]')).then((painted) => {
      observer.disconnect()
      done({ arrived, rendered, painted })
    })
  })
  window.__aiBench = { next: () => new Promise((resolve) => (waiting = resolve)) }
})()
`

function aiAnswer(output) {
  return {
    success: true,
    message: 'OK',
    data: {
      output_text: output,
      service_type: AI_ACTION,
      provider: 'bench',
      model: 'bench',
      processing_time_ms: 1,
      input_tokens: 1,
      output_tokens: 1,
    },
  }
}

async function signedInHost(service) {
  const account = service.signIn({ email: 'bench-editor@example.test', display_name: 'Bench' })
  service.library.seed(account.user.id, { groups: [{ name: 'Bench', sort_order: 1 }] })
  const host = await startHost({ fakeService: service, binary: BINARY })
  await signInWithTokens(host, account)
  await host.waitFor(`document.querySelector('[data-testid=display-name]')?.textContent.trim() === 'Bench'`, {
    timeoutMs: 20_000,
  })
  return host
}

// One key at the box's caret: from the key event to the painted frame, and
// to the end of the page's own handling of its input event.
async function typeKey(host, letter) {
  await host.evaluate(`document.querySelector('[data-testid=text]').addEventListener('keydown', (event) => {
    const box = event.target
    const expected = box.value.length + 1
    let handled = null
    document.addEventListener('input', () => queueMicrotask(() => (handled = performance.now())), { once: true })
    window.__keyDone = window.__benchPaint(() => box.value.length === expected).then((painted) => ({ key: event.timeStamp, handled, painted }))
  }, { once: true, capture: true })`)
  const key = letter === ' ' ? { key: ' ', code: 'Space' } : { key: letter }
  await host.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key, text: letter, unmodifiedText: letter })
  await host.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key })
  const { key: pressed, handled, painted } = await host.evaluate('window.__keyDone')
  return { paintedMs: painted - pressed, handledMs: handled - pressed }
}

function typingSummary(keys) {
  const handled = summary(keys.map((k) => k.handledMs))
  return {
    ...summary(keys.map((k) => k.paintedMs)),
    inputHandledMedianMs: handled.medianMs,
    inputHandledWorstMs: handled.worstMs,
  }
}

async function comparisonRound(host, service, output) {
  service.addFault({ method: 'POST', path: `/ai/${AI_ACTION}`, status: 200, body: aiAnswer(output) })
  await host.evaluate('window.__aiNext = window.__aiBench.next(); true')
  await host.click('[data-testid=ai-button]')
  await host.click(`[data-testid=ai-${AI_ACTION}]`)
  const { arrived, rendered, painted } = await host.evaluate('window.__aiNext', { timeoutMs: 60_000 })
  const parts = await host.evaluate(`document.querySelectorAll('[data-testid=comparison] > span').length`)
  await host.click('[data-testid=ai-undo]')
  await host.waitFor(exists('[data-testid=text]'))
  await sleep(300)
  return { paintedMs: painted - arrived, renderedMs: rendered - arrived, parts }
}

// jsdiff's word diff alone, in the same page, on the same two texts.
async function diffAloneMs(host, before, after) {
  return host.evaluate(
    `(() => {
    const times = []
    for (let i = 0; i < ${ROUNDS}; i++) {
      const start = performance.now()
      window.__benchDiffWords(${JSON.stringify(before)}, ${JSON.stringify(after)})
      times.push(performance.now() - start)
    }
    return times
  })()`,
    { timeoutMs: 60_000 },
  )
}

const diffBundle = await buildPageBundle({
  entry: `import { diffWords } from 'diff'\nwindow.__benchDiffWords = diffWords`,
})
const service = await startFakeService()
const host = await signedInHost(service)
try {
  await host.evaluate(PAINT_HELPER)
  await host.evaluate(AI_ANSWER_PROBE)
  await host.click('[data-testid=add-phrase]')
  await host.waitFor(exists('[data-testid=phrase-modal]'))
  await host.click('[data-testid=text]')
  // Each typed attachment run turns into a chip and leaves the box.
  for (let i = 0; i < ATTACHMENTS; i++) await host.send('Input.insertText', { text: attachmentLine(i) })
  const typed = message(7, MESSAGE_LENGTH)
  await host.send('Input.insertText', { text: typed.slice(0, MESSAGE_LENGTH - KEYS) })
  const chips = await host.evaluate(`document.querySelectorAll('[data-testid=editor-chip]').length`)
  if (chips !== ATTACHMENTS) throw new Error(`expected ${ATTACHMENTS} chips, the editor shows ${chips}`)
  await sleep(500)

  // The first half of the keys in the middle of the message, the rest at its end.
  const keys = { atMiddle: [], atEnd: [] }
  const letters = [...typed.slice(MESSAGE_LENGTH - KEYS)].map((letter) => (letter === '\n' ? ' ' : letter))
  for (const [index, letter] of letters.entries()) {
    const where = index < KEYS / 2 ? 'atMiddle' : 'atEnd'
    if (index === 0 || index === Math.ceil(KEYS / 2))
      await host.evaluate(`(() => {
        const box = document.querySelector('[data-testid=text]')
        const caret = ${where === 'atMiddle' ? 'Math.floor(box.value.length / 2)' : 'box.value.length'}
        box.setSelectionRange(caret, caret)
      })()`)
    keys[where].push(await typeKey(host, letter))
    await sleep(50)
  }
  const allKeys = [...keys.atMiddle, ...keys.atEnd]
  const shown = await host.evaluate(`document.querySelector('[data-testid=text]').value`)
  if (shown.length !== MESSAGE_LENGTH)
    throw new Error(`the box holds ${shown.length} characters, not ${MESSAGE_LENGTH}`)

  const answers = { rewritten: message(99, MESSAGE_LENGTH), oneWordChanged: withOneWordChanged(shown) }
  const rounds = { rewritten: [], oneWordChanged: [] }
  for (let round = 0; round < ROUNDS; round++) {
    for (const [name, output] of Object.entries(answers))
      rounds[name].push(await comparisonRound(host, service, output))
  }
  await host.evaluate(diffBundle)
  const comparison = {}
  for (const [name, output] of Object.entries(answers)) {
    comparison[name] = {
      ...summary(rounds[name].map((r) => r.paintedMs)),
      goalMs: name === 'rewritten' ? 300 : 60,
      diffParts: rounds[name][0].parts,
      inDocumentMedianMs: summary(rounds[name].map((r) => r.renderedMs)).medianMs,
      diffWordsAloneMedianMs: summary(await diffAloneMs(host, shown, output)).medianMs,
      paintedMs: rounds[name].map((r) => round1(r.paintedMs)),
    }
  }

  console.log(
    JSON.stringify(
      {
        binary: BINARY,
        typing: {
          messageCharacters: MESSAGE_LENGTH,
          attachments: ATTACHMENTS,
          keys: KEYS,
          goalMedianMs: 16,
          ...typingSummary(allKeys),
          atMiddle: typingSummary(keys.atMiddle),
          atEnd: typingSummary(keys.atEnd),
          paintedMs: allKeys.map((k) => round1(k.paintedMs)),
        },
        comparison: { rounds: ROUNDS, ...comparison },
      },
      null,
      2,
    ),
  )
} finally {
  await host.stop()
  await service.stop()
}
