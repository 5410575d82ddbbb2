import { describe, expect, it } from 'vitest'
import { actionInput, editedText, insertedText, usableOutput } from './aiEditing'

describe('AI answer rules', () => {
  it.each([
    [{ success: true, data: { output_text: 'Hi' } }, 'Hi'],
    [{ success: true, data: { output_text: 'Hi\nfile:///x.exe' } }, 'Hi'],
    [{ success: true, data: { output_text: 'file:///x.exe' } }, null],
    [{ success: true, data: { output_text: '' } }, null],
    [{ success: 'yes', data: { output_text: 'Hi' } }, null],
    [{ success: true }, null],
    [null, null],
  ])('answer %o gives %j', (answer, output) => {
    expect(usableOutput(answer)).toBe(output)
  })

  it.each([
    ['blank selection uses the message', 'Hi\nfile:///a', { start: 0, end: 1, text: ' ' }, 'Hi'],
    ['selection is the input', 'Hi you', { start: 3, end: 6, text: 'you' }, 'you'],
    ['no selection', 'file:///a\nHi', null, '\nHi'],
  ])('input: %s', (_, text, selection, input) => {
    expect(actionInput(text, selection)).toBe(input)
  })

  it.each([
    [
      'selection in a message after an attachment',
      'file:///a\nab cd',
      'XY',
      { start: 1, end: 3, text: 'ab' },
      '\nXY cd\nfile:///a',
    ],
    ['whole message', 'ab\nfile:///a\ncd', 'new', null, 'new\nfile:///a'],
  ])('edited text: %s', (_, text, output, selection, result) => {
    expect(editedText(text, output, selection)).toBe(result)
  })

  it.each([
    ['prior message', 'Hi\nfile:///a', 'Hey\nfile:///a', { text: 'Hi\nHey\nfile:///a', highlightStart: 3 }],
    ['blank prior message', 'file:///a', 'Hey\nfile:///a', { text: 'Hey\nfile:///a', highlightStart: 0 }],
  ])('insert after a %s', (_, prior, edited, result) => {
    expect(insertedText(prior, edited)).toEqual(result)
  })
})
