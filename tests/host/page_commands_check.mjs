// Checks the pages' host-command functions against the host's command table
// as the build wrote it (tools/command_table_json): every command of the table
// has one function, no function calls a command the table lacks, and each
// function's argument object has the table's keys with the types the host
// reads. The host's commands that no page calls are named in
// commandsNoPageCalls; the selection producer's commands are declared apart,
// with producerCommand(): the host must have none of them. The refusal codes
// the pages decide by (REFUSAL_CODES in refusal.ts) are the host's. And every
// plug-in operation that a module of the pages' host folder sends
// ('plugin:<service>|<operation>', written whole or through a helper that
// puts the operation into that form) is one a host service defines.
//   node page_commands_check.mjs <host-commands.json> <commands.ts> <refusal.ts> <host folder>
// Exits 1 with one line for each difference.
import { readdirSync, readFileSync } from 'node:fs'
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

// The string literals of `export const <name> = [...]` (with or without
// `as const`), or null without such a list.
function stringList(file, name) {
  const ts = typescript()
  for (const statement of parsed(file).statements) {
    if (!ts.isVariableStatement(statement)) continue
    for (const declaration of statement.declarationList.declarations) {
      if (declaration.name.getText() !== name || !declaration.initializer) continue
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

const OPERATION = /^plugin:[a-z-]+\|[a-z_]+$/
const SERVICE_PREFIX = /^plugin:[a-z-]+\|$/

// The name a function is known by in its file: `function f` or `const f = () => ...`.
function functionName(ts, fn) {
  if (ts.isFunctionDeclaration(fn)) return fn.name?.text
  if (ts.isVariableDeclaration(fn.parent) && ts.isIdentifier(fn.parent.name)) return fn.parent.name.text
  return undefined
}

// The plug-in operations a page module sends: each 'plugin:<service>|<op>'
// literal, and for a helper that sends `plugin:<service>|${operation}` with
// `operation` its first parameter, the literal first argument of each of its
// calls. What the check cannot read (another computed form, a helper called
// with a computed operation) is reported as such.
function sentOperations(file) {
  const ts = typescript()
  const source = parsed(file)
  const operations = []
  const unreadable = []
  const helpers = new Map()
  const where = (node) => `${path.basename(file)}:${source.getLineAndCharacterOfPosition(node.getStart()).line + 1}`
  const visit = (node) => {
    if ((ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) && node.text.startsWith('plugin:')) {
      if (OPERATION.test(node.text)) operations.push({ operation: node.text, at: where(node) })
      else unreadable.push(`${where(node)} sends \`${node.text}\`, which is no plug-in operation`)
    } else if (ts.isTemplateExpression(node) && node.head.text.startsWith('plugin:')) {
      let fn = node.parent
      while (fn && !ts.isFunctionLike(fn)) fn = fn.parent
      const [first] = fn?.parameters ?? []
      const [span] = node.templateSpans
      const name = fn && functionName(ts, fn)
      const readable =
        SERVICE_PREFIX.test(node.head.text) &&
        node.templateSpans.length === 1 &&
        span.literal.text === '' &&
        ts.isIdentifier(span.expression) &&
        first &&
        ts.isIdentifier(first.name) &&
        span.expression.text === first.name.text &&
        name
      if (readable) helpers.set(name, node.head.text)
      else unreadable.push(`${where(node)} computes a plug-in operation the check cannot read`)
    }
    ts.forEachChild(node, visit)
  }
  visit(source)
  const visitCalls = (node) => {
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && helpers.has(node.expression.text)) {
      const [operation] = node.arguments
      if (operation && ts.isStringLiteral(operation))
        operations.push({ operation: helpers.get(node.expression.text) + operation.text, at: where(node) })
      else unreadable.push(`${where(node)} calls ${node.expression.text} with an operation the check cannot read`)
    }
    ts.forEachChild(node, visitCalls)
  }
  visitCalls(source)
  return { operations, unreadable }
}

function operationDifferences(defined, folder) {
  const lines = []
  const sent = new Set()
  for (const name of readdirSync(folder).sort()) {
    if (!/\.m?ts$/.test(name) || /\.(test|testkit)\.m?ts$/.test(name)) continue
    const { operations, unreadable } = sentOperations(path.join(folder, name))
    for (const { operation } of operations) sent.add(operation)
    lines.push(...unreadable)
    for (const { operation, at } of operations)
      if (!defined.includes(operation)) lines.push(`${at} sends \`${operation}\`, which no host service defines`)
  }
  return { lines, count: sent.size }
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
function differences(table, page, notCalled, pageFile) {
  const lines = []
  const host = new Map(table.map((command) => [command.name, command]))
  const declared = new Map()
  for (const command of page) {
    if (declared.has(command.name)) lines.push(`${pageFile} declares \`${command.name}\` twice`)
    declared.set(command.name, command)
  }
  for (const name of notCalled) {
    if (declared.has(name)) lines.push(`${pageFile} declares \`${name}\` and lists it in commandsNoPageCalls`)
    else if (!host.has(name))
      lines.push(`${pageFile} lists \`${name}\` in commandsNoPageCalls, which the host's command table does not have`)
    declared.set(name, { name, fn: 'commandsNoPageCalls', args: new Map(), producer: false })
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

const [tableFile, pageFile, refusalFile, hostFolder] = process.argv.slice(2)
if (!tableFile || !pageFile || !refusalFile || !hostFolder) {
  console.error('usage: node page_commands_check.mjs <host-commands.json> <commands.ts> <refusal.ts> <host folder>')
  process.exit(2)
}
const shown = (file) => path.basename(path.dirname(file)) + '/' + path.basename(file)
const table = JSON.parse(readFileSync(tableFile, 'utf8'))
const plugins = operationDifferences(
  (table.plugin_operations ?? []).map((operation) => operation.name),
  hostFolder,
)
const lines = [
  ...differences(
    table.commands,
    pageCommands(pageFile),
    stringList(pageFile, 'commandsNoPageCalls') ?? [],
    shown(pageFile),
  ),
  ...refusalDifferences(table.refusals, stringList(refusalFile, 'REFUSAL_CODES'), shown(refusalFile)),
  ...plugins.lines,
]
if (lines.length) {
  console.error(`The pages and the host's command table (${tableFile}) differ:\n  ${lines.join('\n  ')}`)
  process.exit(1)
}
console.log(
  `${shown(pageFile)} matches the host's ${table.commands.length} commands (names, argument keys and types); ` +
    `${shown(refusalFile)} its ${table.refusals.length} refusal codes; ` +
    `the ${plugins.count} plug-in operations sent from ${path.basename(hostFolder)}/ are all the host services' own`,
)
