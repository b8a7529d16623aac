// The editor: CodeMirror with the assembly's colours or the raw program's
// visible blanks, the assembler's messages under their lines, breakpoints
// in the gutter and the line the debugger stands on.
import { basicSetup } from 'codemirror';
import { Compartment, Prec, RangeSet, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, GutterMarker, WidgetType, gutter, highlightWhitespace, keymap } from '@codemirror/view';
import { StreamLanguage } from '@codemirror/language';

// The assembly's words, coloured by kind.
const kInstructions = new Set([
  'Push', 'Dup', 'Swap', 'Discard', 'Infix', 'Store', 'Retrieve', 'Label', 'Call', 'Jump', 'If', 'Return',
  'OutputChar', 'OutputNum', 'ReadChar', 'ReadNum', 'End', 'print', 'raw', 'bytes',
]);
const kArguments = new Set(['Plus', 'Minus', 'Times', 'Divide', 'Modulo', 'Zero', 'Negative']);
const assemblyLanguage = StreamLanguage.define({
  token(stream) {
    if (stream.eatSpace()) return null;
    if (stream.match('#')) {
      stream.skipToEnd();
      return 'comment';
    }
    if (stream.match(/^"(?:[^"\\]|\\.)*"?/) || stream.match(/^'(?:[^'\\]|\\.)*'?/)) return 'string';
    if (stream.match(/^\(?[-+]?(?:0x[0-9a-fA-F]+|0o[0-7]+|[0-9]+)\)?/)) return 'number';
    if (stream.match(/^[0-9]+:/)) return 'meta';
    const word = stream.match(/^[A-Za-z_][A-Za-z0-9_]*/);
    if (word) return kInstructions.has(word[0]) ? 'keyword' : kArguments.has(word[0]) ? 'atom' : 'variableName';
    stream.next();
    return null;
  },
});

// A raw program shows its line feeds as well as its spaces and tabs.
class LineFeedWidget extends WidgetType {
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-linefeed';
    span.textContent = '↵';
    return span;
  }
  eq() {
    return true;
  }
}
const lineFeeds = EditorView.decorations.compute(['doc'], (state) => {
  const marks = [];
  for (let n = 1; n < state.doc.lines; ++n) {
    const end = state.doc.line(n).to;
    marks.push(Decoration.widget({ widget: new LineFeedWidget(), side: 1 }).range(end));
  }
  return Decoration.set(marks);
});

// The assembler's messages, each under its line with a caret at its word.
export const setMessages = StateEffect.define();
class MessageWidget extends WidgetType {
  constructor(d) {
    super();
    this.d = d;
  }
  eq(other) {
    return other.d.message === this.d.message && other.d.column === this.d.column && other.d.warning === this.d.warning;
  }
  toDOM() {
    const div = document.createElement('div');
    div.className = this.d.warning ? 'cm-asm-message cm-asm-warning' : 'cm-asm-message cm-asm-error';
    const caret = ' '.repeat(Math.max(0, this.d.column - 1)) + '^' + '~'.repeat(Math.max(0, this.d.length - 1));
    div.textContent = caret + ' ' + (this.d.warning ? 'warning: ' : '') + this.d.message;
    return div;
  }
}
const messages = StateField.define({
  create: () => Decoration.none,
  update(value, tr) {
    value = value.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(setMessages)) continue;
      const marks = [];
      for (const d of e.value) {
        const line = tr.state.doc.line(Math.min(Math.max(d.line, 1), tr.state.doc.lines));
        marks.push(Decoration.widget({ widget: new MessageWidget(d), block: true, side: 1 }).range(line.to));
      }
      value = Decoration.set(marks, true);
    }
    return value;
  },
  provide: (f) => EditorView.decorations.from(f),
});

// Breakpoints, one per line, toggled in the gutter.
export const toggleBreakpoint = StateEffect.define({ map: (v, m) => ({ pos: m.mapPos(v.pos), on: v.on }) });
export const clearBreakpoints = StateEffect.define();
const breakpointMarker = new (class extends GutterMarker {
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-breakpoint-dot';
    span.textContent = '●';
    return span;
  }
})();
export const breakpoints = StateField.define({
  create: () => RangeSet.empty,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const e of tr.effects) {
      if (e.is(clearBreakpoints)) set = RangeSet.empty;
      if (!e.is(toggleBreakpoint)) continue;
      if (e.value.on) set = set.update({ add: [breakpointMarker.range(e.value.pos)] });
      else set = set.update({ filter: (from) => from !== e.value.pos });
    }
    return set;
  },
});

// The lines holding a breakpoint, from 1.
export function breakpointLines(view) {
  const lines = [];
  const iter = view.state.field(breakpoints).iter();
  for (; iter.value; iter.next()) lines.push(view.state.doc.lineAt(iter.from).number);
  return lines;
}

function breakpointGutter(onToggle) {
  return [
    breakpoints,
    gutter({
      class: 'cm-breakpoint-gutter',
      renderEmptyElements: true,
      markers: (v) => v.state.field(breakpoints),
      initialSpacer: () => breakpointMarker,
      domEventHandlers: {
        mousedown(view, line) {
          let on = true;
          view.state.field(breakpoints).between(line.from, line.from, () => {
            on = false;
          });
          view.dispatch({ effects: toggleBreakpoint.of({ pos: line.from, on }) });
          onToggle(view.state.doc.lineAt(line.from).number, on);
          return true;
        },
      },
    }),
  ];
}

// The line the debugger stands on (0: none).
export const setCurrentLine = StateEffect.define();
const currentLine = StateField.define({
  create: () => Decoration.none,
  update(value, tr) {
    value = value.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(setCurrentLine)) continue;
      value =
        e.value > 0 && e.value <= tr.state.doc.lines
          ? Decoration.set([Decoration.line({ class: 'cm-current-step' }).range(tr.state.doc.line(e.value).from)])
          : Decoration.none;
    }
    return value;
  },
  provide: (f) => EditorView.decorations.from(f),
});

const mode = new Compartment();
const editable = new Compartment();

// While a debugging session runs, the program it runs stays as it is.
export function setEditable(view, on) {
  view.dispatch({ effects: editable.reconfigure(EditorView.editable.of(on)) });
}
export function modeExtensions(kind) {
  return kind === 'asm' ? [assemblyLanguage] : [highlightWhitespace(), lineFeeds];
}

export function createEditor(parent, { onChange, onToggleBreakpoint, onRun }) {
  return new EditorView({
    parent,
    extensions: [
      Prec.highest(keymap.of([{ key: 'Mod-Enter', run: () => (onRun(), true) }])),
      breakpointGutter(onToggleBreakpoint),
      basicSetup,
      messages,
      currentLine,
      mode.of(modeExtensions('asm')),
      editable.of(EditorView.editable.of(true)),
      EditorView.updateListener.of((u) => {
        if (u.docChanged) onChange();
      }),
    ],
  });
}

export function setMode(view, kind, text) {
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    effects: [mode.reconfigure(modeExtensions(kind)), setMessages.of([]), setCurrentLine.of(0), clearBreakpoints.of(null)],
  });
}
