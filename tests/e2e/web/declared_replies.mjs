// Prints, as JSON, the shape the web interface declares for every command's
// reply (CommandReplies in foundation/commands.ts) and every event's payload
// (AppEvents in foundation/bridge.ts), read from the TypeScript declarations
// by the compiler itself:
//
//   node declared_replies.mjs <ui folder>
//
// The shapes are JSON Schema (type, const, anyOf, items, prefixItems,
// properties, required, additionalProperties, $ref into $defs), plus
// {"bytes": true} for a reply of raw bytes. An object allows no member it does
// not declare unless it has an index signature. A declaration that says
// nothing about its value (any, unknown, undefined outside an optional
// member) is an error: every reply must be declared exactly.
import { createRequire } from 'node:module';
import path from 'node:path';

const uiDir = path.resolve(process.argv[2] ?? '.');
const ts = createRequire(path.join(uiDir, 'package.json'))('typescript');

const config = ts.getParsedCommandLineOfConfigFile(path.join(uiDir, 'tsconfig.app.json'), {}, {
  ...ts.sys,
  onUnRecoverableConfigFileDiagnostic: (d) => {
    throw new Error(ts.flattenDiagnosticMessageText(d.messageText, '\n'));
  },
});
const files = { commands: 'src/foundation/commands.ts', events: 'src/foundation/bridge.ts' };
const program = ts.createProgram(
  Object.values(files).map((f) => path.join(uiDir, f)),
  config.options,
);
const checker = program.getTypeChecker();
const F = ts.TypeFlags;

const defs = {};
const defNames = new Map();

function fail(type, where) {
  throw new Error(`${where}: ${checker.typeToString(type)} does not say what the program sends`);
}

function withoutUndefined(types) {
  return types.filter((t) => !(t.flags & F.Undefined));
}

function union(types, where) {
  const literals = types.filter((t) => t.flags & F.BooleanLiteral);
  let rest = types.filter((t) => !(t.flags & F.BooleanLiteral));
  const schemas = [];
  if (literals.length === 2) schemas.push({ type: 'boolean' });
  else rest = types;
  for (const t of rest) schemas.push(schema(t, where));
  return schemas.length === 1 ? schemas[0] : { anyOf: schemas };
}

function objectSchema(type, where) {
  const properties = {};
  const required = [];
  for (const prop of checker.getPropertiesOfType(type)) {
    const at = `${where}.${prop.name}`;
    const optional = (prop.flags & ts.SymbolFlags.Optional) !== 0;
    let t = checker.getTypeOfSymbol(prop);
    if (optional && t.flags & F.Union) {
      const kept = withoutUndefined(t.types);
      properties[prop.name] = kept.length === 1 ? schema(kept[0], at) : union(kept, at);
    } else {
      properties[prop.name] = schema(t, at);
    }
    if (!optional) required.push(prop.name);
  }
  const index = checker.getIndexInfoOfType(type, ts.IndexKind.String);
  return {
    type: 'object',
    properties,
    required,
    additionalProperties: index ? schema(index.type, `${where}[key]`) : false,
  };
}

function schema(type, where) {
  const f = type.flags;
  if (f & (F.Any | F.Unknown | F.Undefined | F.Void | F.Never)) fail(type, where);
  if (f & F.Null) return { type: 'null' };
  if (f & F.String) return { type: 'string' };
  if (f & F.Number) return { type: 'number' };
  if (f & F.Boolean) return { type: 'boolean' };
  if (f & (F.StringLiteral | F.NumberLiteral)) return { const: type.value };
  if (f & F.BooleanLiteral) return { const: type.intrinsicName === 'true' };
  if (f & F.Union) return union(type.types, where);
  if (f & F.Intersection) {
    // `string & {}`: a string that also offers the named words.
    if (type.types.some((t) => t.flags & F.String)) return { type: 'string' };
    fail(type, where);
  }
  if (!(f & F.Object)) fail(type, where);
  if (type.symbol?.name === 'Uint8Array') return { bytes: true };
  if (checker.isTupleType(type)) {
    const items = checker.getTypeArguments(type).map((t, i) => schema(t, `${where}[${i}]`));
    return { type: 'array', prefixItems: items, minItems: items.length, maxItems: items.length };
  }
  if (checker.isArrayType(type)) return { type: 'array', items: schema(checker.getTypeArguments(type)[0], `${where}[]`) };
  const name = type.aliasSymbol?.name ?? type.symbol?.name;
  if (!name || name.startsWith('__')) return objectSchema(type, where);
  // A named record is written once and referred to wherever it appears.
  if (!defNames.has(type)) {
    let key = name;
    for (let n = 2; key in defs; n++) key = `${name}${n}`;
    defNames.set(type, key);
    defs[key] = {};
    defs[key] = objectSchema(type, name);
  }
  return { $ref: `#/$defs/${defNames.get(type)}` };
}

function declaredMap(file, interfaceName) {
  const source = program.getSourceFile(path.join(uiDir, file));
  const declaration = source.statements.find((s) => ts.isInterfaceDeclaration(s) && s.name.text === interfaceName);
  if (!declaration) throw new Error(`${file} declares no ${interfaceName}`);
  const out = {};
  for (const prop of checker.getPropertiesOfType(checker.getTypeAtLocation(declaration)))
    out[prop.name] = schema(checker.getTypeOfSymbol(prop), prop.name);
  return out;
}

const commands = declaredMap(files.commands, 'CommandReplies');
const events = declaredMap(files.events, 'AppEvents');
process.stdout.write(JSON.stringify({ commands, events, $defs: defs }, null, 1));
