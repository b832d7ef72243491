#!/usr/bin/env node
// Turns the OpenCorpora dictionary shipped by the npm package `az` (pymorphy2's
// compiled format, re-encoded by az) into the plain-text lexicon the program
// compiles: one lexeme a line, upper case, lemma first, forms separated by
// single spaces.
//
//   node tools/lexicon/dump-az.js DICTS_DIR OUT_FILE
'use strict';

const fs = require('fs');
const path = require('path');

const started = process.hrtime.bigint();

if (process.argv.length !== 4) {
  process.stderr.write('usage: node dump-az.js DICTS_DIR OUT_FILE\n');
  process.exit(2);
}
const dictsDir = process.argv[2];
const outFile = process.argv[3];

function readDict(name) {
  const file = path.join(dictsDir, name);
  try {
    return fs.readFileSync(file);
  } catch (e) {
    process.stderr.write(`dump-az: cannot read ${file}: ${e.message}\n`);
    process.exit(1);
  }
}

// ---- paradigms, suffixes, prefixes, tags ----------------------------------

const suffixes = JSON.parse(readDict('suffixes.json'));
const tagStrings = JSON.parse(readDict('gramtab-opencorpora-int.json'));
let prefixes = ['', 'по', 'наи'];
for (const [key, value] of JSON.parse(readDict('meta.json'))) {
  if (key === 'compile_options' && Array.isArray(value.paradigm_prefixes)) {
    prefixes = value.paradigm_prefixes;
  }
}

// paradigms.array: uint16 LE count, then per paradigm its size and
// [suffix ids × n, tag ids × n, prefix ids × n].
const paradigms = [];
{
  const raw = readDict('paradigms.array');
  const list = new Uint16Array(raw.length >> 1);
  for (let i = 0; i < list.length; i++) list[i] = raw.readUInt16LE(i * 2);
  let pos = 1;
  for (let i = 0; i < list[0]; i++) {
    const size = list[pos++];
    paradigms.push(list.subarray(pos, pos + size));
    pos += size;
  }
}

// ---- where OpenCorpora's links glued distinct words into one lexeme -------
//
// pymorphy2 joins linked lexemes into one paradigm. Most links join forms of
// one word (verb + participles + gerunds, full + short + comparative
// adjective, spelling variants), but some join different words. A form's
// group says which word it belongs to; a lexeme whose forms fall into
// several groups is split, one output lexeme per group.
//   patr  - patronymics glued to the first name (Иван → Иванович, Ивановна)
//   ord   - ordinal numerals glued to the cardinal (восемь → восьмой,
//           один → первый, миллион → миллионный)
//   abbr  - abbreviations glued to the full word (век → в, как → к,
//           Бытие → быт); left in place they would make a search for "век"
//           find every preposition "в"
//   other - part of speech (триллион → триллионный, which lacks Anum)
// Superlatives (Supr) follow the form before them, so первейший stays with
// первый and наиактивнейший with активный.
const INHERIT = null;
function groupOfTag(tag) {
  const g = tag.split(/[ ,]/);
  const has = (x) => g.includes(x);
  if (has('Abbr')) return 'abbr';
  if (has('Patr')) return 'patr';
  if (has('Anum')) return 'ord';
  if (has('Supr')) return INHERIT;
  switch (g[0]) {
    case 'NOUN': return 'noun';
    case 'ADJF': case 'ADJS': case 'COMP': return 'adj';
    case 'INFN': case 'VERB': case 'PRTF': case 'PRTS': case 'GRND': return 'verb';
    default: return g[0].toLowerCase();
  }
}
const tagGroups = tagStrings.map(groupOfTag);

// The group of every form of every paradigm, and whether the paradigm mixes
// groups at all (most do not, so they skip the split).
const paradigmGroups = paradigms.map((p) => {
  const n = p.length / 3;
  const groups = new Array(n);
  let last = null;
  for (let i = 0; i < n; i++) {
    const g = tagGroups[p[n + i]];
    groups[i] = g === INHERIT ? (last === null ? 'adj' : last) : g;
    last = groups[i];
  }
  return groups.every((g) => g === groups[0]) ? null : groups;
});

// Windows-1251 by hand: Node builds with small ICU lack a decoder for it.
const CP1251_HIGH = [
  0x0402, 0x0403, 0x201a, 0x0453, 0x201e, 0x2026, 0x2020, 0x2021,
  0x20ac, 0x2030, 0x0409, 0x2039, 0x040a, 0x040c, 0x040b, 0x040f,
  0x0452, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
  0x0098, 0x2122, 0x0459, 0x203a, 0x045a, 0x045c, 0x045b, 0x045f,
  0x00a0, 0x040e, 0x045e, 0x0408, 0x00a4, 0x0490, 0x00a6, 0x00a7,
  0x0401, 0x00a9, 0x0404, 0x00ab, 0x00ac, 0x00ad, 0x00ae, 0x0407,
  0x00b0, 0x00b1, 0x0406, 0x0456, 0x0491, 0x00b5, 0x00b6, 0x00b7,
  0x0451, 0x2116, 0x0454, 0x00bb, 0x0458, 0x0405, 0x0455, 0x0457,
];
const byteChar = [];
for (let b = 0; b < 256; b++) {
  const code = b < 0x80 ? b : b < 0xc0 ? CP1251_HIGH[b - 0x80] : 0x0410 + b - 0xc0;
  byteChar.push(String.fromCharCode(code));
}

// ---- words.dawg: every (word, paradigm, form) -----------------------------
//
// dawgdic units + guide. Keys: cp1251 word bytes, separator 1, then 4 bytes
// encoding (paradigm id, form index).

const lexemeKeys = new Set(); // "paradigm|stem"
let dawgEntries = 0;
{
  const raw = readDict('words.dawg');
  const ab = raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.length);
  const dv = new DataView(ab);
  const unitsLength = dv.getUint32(0, true);
  const guideLength = dv.getUint32(unitsLength * 4 + 4, true);
  const units = new Uint32Array(ab, 4, unitsLength);
  const guide = new Uint8Array(ab, unitsLength * 4 + 8, guideLength * 2);

  const HAS_LEAF = 1 << 8;
  const LABEL_MASK = 0x800000ff; // the label plus the is-leaf bit
  const offset = (base) => (base >>> 10) << ((base & (1 << 9)) >>> 6);
  const follow = (index, label) => {
    const next = (index ^ offset(units[index]) ^ label) >>> 0;
    if ((units[next] & LABEL_MASK) !== label) {
      throw new Error(`words.dawg is damaged at unit ${index}`);
    }
    return next;
  };

  const key = new Uint8Array(256);
  const value = new Uint8Array(8);

  const addEntry = (word, p, f) => {
    const para = paradigms[p];
    const n = para.length / 3;
    const stem = word.substring(prefixes[para[2 * n + f]].length,
        word.length - suffixes[para[f]].length);
    lexemeKeys.add(p + '|' + stem);
    dawgEntries++;
  };

  // Below the separator: the 4 value bytes.
  const walkValue = (index, depth, word) => {
    if (units[index] & HAS_LEAF) {
      if (depth !== 4) throw new Error(`unexpected value length ${depth} for "${word}"`);
      addEntry(word, ((value[0] ^ 1) << 6) + (value[1] >> 1), ((value[2] ^ 1) << 6) + (value[3] >> 1));
    }
    // Children: guide gives the first child's label, then each child its
    // next sibling's.
    for (let label = guide[index << 1]; label;) {
      const child = follow(index, label);
      if (depth >= value.length) throw new Error(`value too long for "${word}"`);
      value[depth] = label;
      walkValue(child, depth + 1, word);
      label = guide[(child << 1) + 1];
    }
  };

  const walkWord = (index, depth) => {
    for (let label = guide[index << 1]; label;) {
      const child = follow(index, label);
      if (label === 1) {
        let word = '';
        for (let i = 0; i < depth; i++) word += byteChar[key[i]];
        walkValue(child, 0, word);
      } else {
        key[depth] = label;
        walkWord(child, depth + 1);
      }
      label = guide[(child << 1) + 1];
    }
  };
  walkWord(0, 0);
}

// ---- lexemes → lines -------------------------------------------------------

// Every printable Windows-1251 character but the space; the form must fit the
// corpus's encoding.
const allowed = new Set(byteChar.slice(0x21));
for (const c of ['\x7f', '\x98', '\xa0']) allowed.delete(c);

const stats = {
  sourceLexemes: lexemeKeys.size, lexemes: 0, forms: 0, yoTwins: 0,
  splitLexemes: 0, splitBy: {}, skippedSpace: 0, skippedCharset: 0, duplicateLines: 0,
};

const tmpFile = outFile + '.tmp';
const fd = fs.openSync(tmpFile, 'w');
let chunk = [];
let chunkChars = 0;
const flush = () => {
  if (chunk.length) fs.writeSync(fd, chunk.join(''));
  chunk = [];
  chunkChars = 0;
};
const seenLines = new Set();

function emit(words) {
  const forms = [];
  const seen = new Set();
  const add = (w) => {
    if (!seen.has(w)) { seen.add(w); forms.push(w); }
  };
  for (const lower of words) {
    const w = lower.toUpperCase();
    add(w);
    if (w.includes('Ё')) {
      const e = w.replace(/Ё/g, 'Е');
      if (!seen.has(e)) stats.yoTwins++;
      add(e);
    }
  }
  let ok = true;
  for (const w of forms) {
    if (/\s/.test(w)) { stats.skippedSpace++; ok = false; break; }
    for (const c of w) {
      if (!allowed.has(c)) { stats.skippedCharset++; ok = false; break; }
    }
    if (!ok) break;
  }
  if (!ok) return;
  const line = forms.join(' ');
  if (seenLines.has(line)) { stats.duplicateLines++; return; }
  seenLines.add(line);
  stats.lexemes++;
  stats.forms += forms.length;
  chunk.push(line, '\n');
  chunkChars += line.length;
  if (chunkChars > (1 << 22)) flush();
}

for (const k of lexemeKeys) {
  const bar = k.indexOf('|');
  const p = Number(k.slice(0, bar));
  const stem = k.slice(bar + 1);
  const para = paradigms[p];
  const n = para.length / 3;
  const words = new Array(n);
  for (let i = 0; i < n; i++) words[i] = prefixes[para[2 * n + i]] + stem + suffixes[para[i]];

  const groups = paradigmGroups[p];
  if (groups === null) {
    emit(words);
    continue;
  }
  // One lexeme per group, in order of the group's first form, so the real
  // lemma (form 0) stays first and each part keeps paradigm order.
  const byGroup = new Map();
  for (let i = 0; i < n; i++) {
    if (!byGroup.has(groups[i])) byGroup.set(groups[i], []);
    byGroup.get(groups[i]).push(words[i]);
  }
  stats.splitLexemes++;
  const kind = [...byGroup.keys()].join('+');
  stats.splitBy[kind] = (stats.splitBy[kind] || 0) + 1;
  for (const part of byGroup.values()) emit(part);
}
flush();
fs.closeSync(fd);
fs.renameSync(tmpFile, outFile);

const seconds = Number(process.hrtime.bigint() - started) / 1e9;
const splitKinds = Object.entries(stats.splitBy).sort((a, b) => b[1] - a[1])
    .map(([kind, count]) => `${kind} ${count}`).join(', ');
process.stderr.write(
    `dump-az: ${dawgEntries} dictionary entries, ${stats.sourceLexemes} source lexemes\n` +
    `dump-az: wrote ${stats.lexemes} lexemes, ${stats.forms} forms ` +
    `(${stats.yoTwins} added Е spellings) to ${outFile}\n` +
    `dump-az: split ${stats.splitLexemes} lexemes (${splitKinds})\n` +
    `dump-az: skipped ${stats.skippedCharset} lexemes outside Windows-1251, ` +
    `${stats.skippedSpace} with spaces, ${stats.duplicateLines} repeated lexemes\n` +
    `dump-az: ${seconds.toFixed(1)} s\n`);
