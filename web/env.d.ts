declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

// The emoji picker's style sheet, imported for its side effect.
declare module 'vue3-emoji-picker/css'

// True in the built pages, whose catalogs come compiled (vite.config.ts).
declare const __COMPILED_TEXTS__: boolean
