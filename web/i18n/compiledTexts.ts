// The built pages' catalogs come compiled (build/precompiledCatalogs.ts): a
// text with placeholders or plural forms is a message function, any other
// text stays a string, shown as it is, so that vue-i18n's message compiler is
// left out of the pages. The tests run on the catalogs' sources and compile.
import type { MessageCompiler, MessageFunction } from 'vue-i18n'

const asItIs: MessageCompiler = (text) => (() => text) as MessageFunction<string>

/** The options of every createI18n of the pages. */
export const compiledTextOptions: { messageCompiler?: MessageCompiler } = __COMPILED_TEXTS__
  ? { messageCompiler: asItIs }
  : {}
