declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

// The emoji picker's style sheet, imported for its side effect.
declare module 'vue3-emoji-picker/css'
