import { describe, expect, it } from 'vitest'
import { Languages, Send } from '@lucide/vue'
import { maskIconStyle } from './maskIcon'

const svgOf = (style: unknown) => {
  const image = (style as { WebkitMaskImage: string }).WebkitMaskImage
  const match = image.match(/^url\("data:image\/svg\+xml,(.*)"\)$/)
  return match && decodeURIComponent(match[1])
}

describe('maskIconStyle', () => {
  it('shows the icon’s own drawing, made once per icon', () => {
    const send = svgOf(maskIconStyle(Send))
    expect(send).toMatch(/^<svg[^>]*viewBox="0 0 24 24"[^>]*>.*<path d="M14\.536 21\.686/)
    expect(svgOf(maskIconStyle(Languages))?.match(/<path /g)).toHaveLength(6)
    expect(maskIconStyle(Send)).toBe(maskIconStyle(Send))
  })
})
