/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './toolbar.html', './translation.html', './**/*.{vue,ts}', '!./node_modules/**'],
  darkMode: 'class',
  // Puts the utilities' default variables (--tw-ring-*, --tw-translate-*, ...)
  // only on the elements whose classes use them, instead of on every element:
  // with large lists, styling those fifty variables per element was most of
  // each frame's style work.
  experimental: { optimizeUniversalDefaults: true },
  theme: {
    extend: {
      // The stacking layers of the window, lowest first: every menu, dialog,
      // hint and toast takes its layer from here (class `z-<name>`, or
      // theme('zIndex.<name>') in a style sheet).
      zIndex: {
        // A panel's own pop-ups (lists, pickers, hints), inside its panel.
        popup: '20',
        // The library's dialogs, the sharing dialogs and the GIF picker.
        dialog: '50',
        // The click catcher behind an open context menu, and the menu.
        'menu-catcher': '999',
        menu: '1000',
        // The sign-in dialogs stay above whatever opened them.
        'sign-in': '1000',
        // Toasts, tooltips and image previews show over every dialog.
        toast: '1100',
        // The update's progress, over everything.
        update: '1200',
      },
      colors: {
        primary: {
          50: '#eff6ff',
          100: '#dbeafe',
          200: '#bfdbfe',
          300: '#93c5fd',
          400: '#60a5fa',
          500: '#3b82f6',
          600: '#2563eb',
          700: '#1d4ed8',
          800: '#1e40af',
          900: '#1e3a8a',
        },
      },
    },
  },
  plugins: [],
}
