import { describe, expect, it } from 'vitest'
import { addressParts } from './addressParts'

describe('the pieces an address breaks into', () => {
  it.each([
    ['priya.ramanathan@owner.example.test', ['priya', '.ramanathan', '@owner', '.example', '.test']],
    ['me@localhost', ['me', '@localhost']],
    ['a..b@c', ['a', '.', '.b', '@c']],
    ['.lead@x.', ['.lead', '@x', '.']],
    ['no-address-at-all', ['no-address-at-all']],
    ['', []],
  ])('%s', (address, parts) => {
    expect(addressParts(address)).toEqual(parts)
    expect(parts.join('')).toBe(address)
  })
})
