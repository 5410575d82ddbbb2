// Checks the pages' host-command functions against the host's command table
// as the build wrote it (tools/command_table_json): every command of the table
// has one function, no function calls a command the table lacks, and each
// function's argument object has the table's keys with the types the host
// reads. The selection producer's commands are declared apart, with
// producerCommand(): the host must have none of them. And the refusal codes
// the pages decide by (REFUSAL_CODES in refusal.ts) are the host's.
//   node page_commands_check.mjs <host-commands.json> <commands.ts> <refusal.ts>
// Exits 1 with one line for each difference.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

// The front end's package, whose TypeScript compiler reads the file.
const FRONT_END = fileURLToPath(new URL('../../web/package.json', import.meta.url))

// The TypeScript type of the value a page sends, for each type the host reads.
const PAGE_TYPE = {
  handle: 'number',
  'optional handle': 'number | null',
  uint32: 'number',
  int32: 'number',
  'optional int32': 'number | null',
  f64: 'number',
  bool: 'boolean',
  'optional bool': 'boolean | null',
  string: 'string',
  'optional string': 'string | null',
  'string list': 'string[]',
}

function typescript() {
  return createRequire(FRONT_END)('typescript')
}

function parsed(file) {
  const ts = typescript()
  return ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.ES2022, true)
}

// The string literals of `export const REFUSAL_CODES = [...] as const`, or null without one.
function pageRefusalCodes(file) {
  const ts = typescript()
  for (const statement of parsed(file).statements) {
    if (!ts.isVariableStatement(statement)) continue
    for (const declaration of statement.declarationList.declarations) {
      if (declaration.name.getText() !== 'REFUSAL_CODES' || !declaration.initializer) continue
      let list = declaration.initializer
      if (ts.isAsExpression(list)) list = list.expression
      if (!ts.isArrayLiteralExpression(list)) return null
      return list.elements.filter(ts.isStringLiteral).map((element) => element.text)
    }
  }
  return null
}

function refusalDifferences(hostCodes, pageCodes, refusalFile) {
  if (!pageCodes) return [`${refusalFile} has no REFUSAL_CODES list`]
  const lines = []
  for (const code of hostCodes)
    if (!pageCodes.includes(code))
      lines.push(`the host refuses with code \`${code}\`, which ${refusalFile} does not list`)
  for (const code of pageCodes)
    if (!hostCodes.includes(code))
      lines.push(`${refusalFile} lists refusal code \`${code}\`, which the host does not have`)
  return lines
}

// The commands a TypeScript file declares: `export const f = command<Args, Answer>('name')`
// and `export const f = producerCommand('name')`, each with its function name
// and its argument keys and their types (none for `void`).
function pageCommands(file) {
  const ts = typescript()
  const program = ts.createProgram([file], {
    strict: true,
    noEmit: true,
    skipLibCheck: true,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
  })
  const checker = program.getTypeChecker()
  const source = program.getSourceFile(file)
  const found = []
  for (const statement of source.statements) {
    if (!ts.isVariableStatement(statement)) continue
    for (const declaration of statement.declarationList.declarations) {
      const call = declaration.initializer
      if (!call || !ts.isCallExpression(call) || !ts.isIdentifier(call.expression)) continue
      const maker = call.expression.text
      if (maker !== 'command' && maker !== 'producerCommand') continue
      const [nameNode] = call.arguments
      if (!nameNode || !ts.isStringLiteral(nameNode)) continue
      const args = new Map()
      const argsNode = call.typeArguments?.[0]
      if (argsNode) {
        const type = checker.getTypeFromTypeNode(argsNode)
        if (!(type.flags & ts.TypeFlags.Void)) {
          for (const property of checker.getPropertiesOfType(type)) {
            const optional = property.flags & ts.SymbolFlags.Optional ? '?' : ''
            args.set(property.name, optional + checker.typeToString(checker.getTypeOfSymbol(property)))
          }
        }
      }
      found.push({
        name: nameNode.text,
        fn: declaration.name.getText(source),
        args,
        producer: maker === 'producerCommand',
      })
    }
  }
  return found
}

// Every difference between the host's table and the page's declarations, one line each.
function differences(table, page, pageFile) {
  const lines = []
  const host = new Map(table.map((command) => [command.name, command]))
  const declared = new Map()
  for (const command of page) {
    if (declared.has(command.name)) lines.push(`${pageFile} declares \`${command.name}\` twice`)
    declared.set(command.name, command)
  }
  for (const command of table) {
    if (!declared.has(command.name))
      lines.push(`the host's command table has \`${command.name}\`, which ${pageFile} does not declare`)
  }
  for (const command of page) {
    const hosts = host.get(command.name)
    if (command.producer) {
      if (hosts)
        lines.push(
          `${pageFile} declares \`${command.name}\` (${command.fn}) as a producer command, but the host's command table has it: declare it with command()`,
        )
      continue
    }
    if (!hosts) {
      lines.push(
        `${pageFile} declares \`${command.name}\` (${command.fn}), which the host's command table does not have`,
      )
      continue
    }
    const wanted = new Map(hosts.args.map((arg) => [arg.key, arg.type]))
    for (const [key, hostType] of wanted) {
      const sent = command.args.get(key)
      const expected = PAGE_TYPE[hostType] ?? `(no page type for "${hostType}")`
      if (sent === undefined)
        lines.push(
          `\`${command.name}\`: the host reads \`${key}\` (${hostType}), which ${command.fn} in ${pageFile} does not send`,
        )
      else if (sent !== expected)
        lines.push(
          `\`${command.name}\`: the host reads \`${key}\` as ${hostType} (${expected}), ${command.fn} in ${pageFile} sends ${sent}`,
        )
    }
    for (const key of command.args.keys()) {
      if (!wanted.has(key))
        lines.push(`\`${command.name}\`: ${command.fn} in ${pageFile} sends \`${key}\`, which the host does not read`)
    }
  }
  return lines
}

const [tableFile, pageFile, refusalFile] = process.argv.slice(2)
if (!tableFile || !pageFile || !refusalFile) {
  console.error('usage: node page_commands_check.mjs <host-commands.json> <commands.ts> <refusal.ts>')
  process.exit(2)
}
const shown = (file) => path.basename(path.dirname(file)) + '/' + path.basename(file)
const table = JSON.parse(readFileSync(tableFile, 'utf8'))
const lines = [
  ...differences(table.commands, pageCommands(pageFile), shown(pageFile)),
  ...refusalDifferences(table.refusals, pageRefusalCodes(refusalFile), shown(refusalFile)),
]
if (lines.length) {
  console.error(`The pages and the host's command table (${tableFile}) differ:\n  ${lines.join('\n  ')}`)
  process.exit(1)
}
console.log(
  `${shown(pageFile)} matches the host's ${table.commands.length} commands (names, argument keys and types); ` +
    `${shown(refusalFile)} its ${table.refusals.length} refusal codes`,
)
