import { describe, expect, it } from 'vitest'
import { iconFiles, rewriteIconImports } from './iconImports'

const index = [
  "export { default as LucidePin, default as Pin, default as PinIcon } from './icons/pin.mjs';",
  "export { default as CircleX, default as XCircle } from './icons/circle-x.mjs';",
  "export { default as createLucideIcon } from './createLucideIcon.mjs';",
].join('\n')
const files = iconFiles(index, '/pkg/esm')

describe('iconImports', () => {
  it('reads each icon name and alias of the index, and nothing else', () => {
    expect(Object.fromEntries(files)).toEqual({
      LucidePin: '/pkg/esm/icons/pin.mjs',
      Pin: '/pkg/esm/icons/pin.mjs',
      PinIcon: '/pkg/esm/icons/pin.mjs',
      CircleX: '/pkg/esm/icons/circle-x.mjs',
      XCircle: '/pkg/esm/icons/circle-x.mjs',
    })
  })

  it.each([
    [
      'names and a renamed one',
      "import { Pin, XCircle as Closed } from '@lucide/vue'\nuse(Pin, Closed)",
      'import Pin from "/pkg/esm/icons/pin.mjs";import Closed from "/pkg/esm/icons/circle-x.mjs"\nuse(Pin, Closed)',
    ],
    ['a statement over lines', "import {\n  Pin,\n} from \"@lucide/vue\"", 'import Pin from "/pkg/esm/icons/pin.mjs"'],
  ])('rewrites %s into one import per icon file', (_, code, rewritten) => {
    expect(rewriteIconImports(code, files)).toBe(rewritten)
  })

  it.each([
    ['a name that is not an icon', "import { Pin, createLucideIcon } from '@lucide/vue'"],
    ['another package', "import { Pin } from 'other'"],
  ])('leaves %s to the package', (_, code) => {
    expect(rewriteIconImports(code, files)).toBeNull()
  })
})
