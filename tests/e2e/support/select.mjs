// Picks an option of a <select> as a user does with the keyboard: a click
// opens it, Escape closes the popup and the arrow keys move to the option.
export async function chooseOption(host, selector, value) {
  await host.click(selector)
  await host.press('Escape')
  const [from, to] = await host.evaluate(`(() => {
    const select = document.querySelector(${JSON.stringify(selector)})
    return [select.selectedIndex, [...select.options].findIndex((o) => o.value === ${JSON.stringify(value)})]
  })()`)
  if (to < 0) throw new Error(`${selector} has no option ${value}`)
  for (let i = from; i !== to; i += Math.sign(to - from)) await host.press(to > from ? 'ArrowDown' : 'ArrowUp')
  await host.waitFor(`document.querySelector(${JSON.stringify(selector)}).value === ${JSON.stringify(value)}`)
}
