import { describe, expect, it } from 'vitest'
import { splitLineEnd } from './lineEnd'

describe('splitLineEnd', () => {
  it.each([
    ['もう一度お試しください。', ['もう一度お試し', 'ください。']],
    ['Export successful!', ['Export succes', 'sful!']],
    ['Sent ok', ['Sent ', 'ok']],
    ['短い', ['', '短い']],
    ['', ['', '']],
    ['ends with 🙂🙂', ['ends with ', '🙂🙂']],
  ])('%j', (text, parts) => {
    expect(splitLineEnd(text)).toEqual(parts)
  })
})
