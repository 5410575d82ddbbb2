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
      colors: {
        primary: {
          50: '#eff6ff', 100: '#dbeafe', 200: '#bfdbfe', 300: '#93c5fd', 400: '#60a5fa',
          500: '#3b82f6', 600: '#2563eb', 700: '#1d4ed8', 800: '#1e40af', 900: '#1e3a8a',
        },
      },
    },
  },
  plugins: [],
}
