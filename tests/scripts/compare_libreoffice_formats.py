#!/usr/bin/python3
"""Compares the formats soronea-dump --styles reads with what LibreOffice reads.

Usage: compare_libreoffice_formats.py DUMP_EXE [--strict] [FILE_OR_FOLDER ...]
With no files it takes the xlsx, xlsb, xls, ods and xml2003 folders of ../shared/corpus
beside the checkout. Each file is converted by headless LibreOffice to .xlsx and the
conversion read with python3-openpyxl; for every cell soronea-dump lists, each attribute
(font_color, italic, underline, strike, fill, border, alignment, number_format), every
note (text and author), merged area and hidden row or column is compared. Disagreements
are printed per file (a few of each attribute) and counted per attribute and format at
the end. Files LibreOffice does not open are listed apart. Exit code 0 unless --strict is
given and something disagreed; 2 on bad usage.

What LibreOffice itself changes when it saves a workbook shows as disagreement of its
own kind, so the counts are read with these in mind: it blends a fill pattern into one
solid colour, spells the built-in number formats in its locale's codes, writes no
accounting underlines, keeps no gradient, gives a rotated text a horizontal alignment,
leaves the author of a note out when the file names none, and writes the covered cells
of a merged area with the format of its first cell.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import warnings
from collections import Counter, defaultdict

import openpyxl
from openpyxl.utils import get_column_letter

FORMATS = ('xlsx', 'xlsb', 'xls', 'ods', 'xml2003')
EXTENSIONS = ('.xlsx', '.xlsm', '.xltx', '.xlsb', '.xls', '.ods', '.fods', '.xml')
MAX_BYTES = 8 << 20
EXAMPLES = 3

# openpyxl spells the built-in formats as the file format's documentation does; the
# engine as the office suite shows them.
BUILTIN = {
    'mm-dd-yy': 'yyyy/m/d', 'm/d/yy h:mm': 'yyyy/m/d h:mm', 'mm:ss': 'mm:ss', '[h]:mm:ss': '[h]:mm:ss',
    '#,##0_);(#,##0)': '#,##0 ;(#,##0)', '#,##0_);[Red](#,##0)': '#,##0 ;[Red](#,##0)',
    '#,##0.00_);(#,##0.00)': '#,##0.00;(#,##0.00)', '#,##0.00_);[Red](#,##0.00)': '#,##0.00;[Red](#,##0.00)',
}


def unescape(text):
    """The terminal text of soronea-dump back to the text: \\n, \\t and \\\\ escapes."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            n = text[i + 1]
            out.append({'n': '\n', 't': '\t', 'r': '\r', '\\': '\\'}.get(n, '\\' + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def read_dump(dump, path):
    run = subprocess.run([dump, '--styles', path], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    cells, attrs, notes, merges, hidden = set(), {}, {}, set(), set()
    for line in run.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'cell':
            cells.add((int(f[1]), int(f[2]), int(f[3])))
        elif f[0] == 'format':
            attrs[(int(f[1]), int(f[2]), int(f[3]), f[4])] = unescape(f[5])
        elif f[0] == 'note':
            notes[(int(f[1]), int(f[2]), int(f[3]))] = (unescape(f[4]), unescape(f[5]))
        elif f[0] == 'merge':
            merges.add((int(f[1]), f[2]))
        elif f[0] == 'hidden':
            for k in range(int(f[3]), min(int(f[4]), int(f[3]) + 300) + 1):
                hidden.add((int(f[1]), f[2], k))
    return cells, attrs, notes, merges, hidden


def color(c, automatic='#000000'):
    if c is None:
        return automatic
    if c.type == 'rgb' and isinstance(c.rgb, str):
        return '#' + c.rgb[-6:].upper()
    if c.type == 'auto' or (c.type == 'indexed' and c.indexed in (64, 65)):
        return automatic
    return '(%s colour)' % c.type


def fill_tokens(fill):
    if fill is None:
        return None
    if fill.__class__.__name__ == 'GradientFill':
        stops = list(fill.stop)
        if not stops:
            return 'gradient'
        return 'gradient %s %s' % (color(stops[0].color), color(stops[-1].color))
    kind = fill.patternType
    if kind in (None, 'none'):
        return None
    if kind == 'solid':
        return 'solid %s' % color(fill.fgColor)
    return '%s %s %s' % (kind, color(fill.fgColor), color(fill.bgColor, '#FFFFFF'))


def border_tokens(b):
    out = []
    for name, side in (('left', b.left), ('right', b.right), ('top', b.top), ('bottom', b.bottom)):
        if side is not None and side.style:
            out.append('%s=%s %s' % (name, side.style, color(side.color)))
    d = b.diagonal
    if d is not None and d.style:
        if b.diagonalUp:
            out.append('diagonalUp=%s %s' % (d.style, color(d.color)))
        if b.diagonalDown:
            out.append('diagonalDown=%s %s' % (d.style, color(d.color)))
    return ' '.join(out) or None


def alignment_tokens(a):
    h = a.horizontal or 'general'
    v = a.vertical or 'bottom'
    out = '%s %s' % (h, v)
    if a.wrap_text:
        out += ' wrap'
    if a.shrink_to_fit:
        out += ' shrink'
    if a.indent:
        out += ' indent=%d' % int(a.indent)
    if a.textRotation:
        out += ' rotation=%d' % int(a.textRotation)
    return None if out == 'general bottom' else out


def cell_attrs(cell):
    out = {}
    f = cell.font
    if f is not None:
        c = color(f.color)
        if c != '#000000':
            out['font_color'] = c
        if f.i:
            out['italic'] = 'true'
        if f.u and f.u != 'none':
            out['underline'] = f.u
        if f.strike:
            out['strike'] = 'true'
    t = fill_tokens(cell.fill)
    if t:
        out['fill'] = t
    t = border_tokens(cell.border)
    if t:
        out['border'] = t
    t = alignment_tokens(cell.alignment)
    if t:
        out['alignment'] = t
    code = cell.number_format
    if code and code != 'General':
        out['number_format'] = BUILTIN.get(code, code)
    return out


def convert(files, out_dir, profile):
    """Converts the files to .xlsx in out_dir; returns {file: converted path}."""
    done = {}
    # a batch holds each name once: the conversions of a.xls and a.ods would be one file
    batches = []
    for f in files:
        stem = os.path.splitext(os.path.basename(f))[0]
        for b in batches:
            if len(b) < 40 and stem not in b:
                b[stem] = f
                break
        else:
            batches.append({stem: f})
    for names in batches:
        batch = list(names.values())
        subprocess.run(['soffice', '-env:UserInstallation=file://' + profile, '--headless', '--convert-to', 'xlsx',
                        '--outdir', out_dir] + batch, capture_output=True, timeout=1800)
        for f in batch:
            stem = os.path.splitext(os.path.basename(f))[0]
            got = os.path.join(out_dir, stem + '.xlsx')
            if os.path.exists(got):
                dest = os.path.join(out_dir, '%d.xlsx' % len(done))
                os.rename(got, dest)
                done[f] = dest
    return done


def compare(dump, path, converted, counts, examples):
    ours = read_dump(dump, path)
    if ours is None:
        return None
    cells, attrs, notes, merges, hidden = ours
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        wb = openpyxl.load_workbook(converted)
    kind = os.path.basename(os.path.dirname(path))
    found = 0

    def differ(what, where, got, want):
        nonlocal found
        found += 1
        counts[(kind, what)] += 1
        if examples[what] < EXAMPLES:
            examples[what] += 1
            print('  %s %s: soronea %r, LibreOffice %r' % (what, where, got, want))

    sheets = wb.worksheets
    for (s, r, c) in sorted(cells):
        if s > len(sheets):
            continue
        theirs = cell_attrs(sheets[s - 1].cell(row=r, column=c))
        for what in set(theirs) | {k[3] for k in attrs if k[:3] == (s, r, c)}:
            mine = attrs.get((s, r, c, what))
            if mine != theirs.get(what):
                differ(what, '%d!%s%d' % (s, get_column_letter(c), r), mine, theirs.get(what))
    for i, ws in enumerate(sheets, 1):
        for cell in (x for row in ws.iter_rows() for x in row if x.comment is not None):
            key = (i, cell.row, cell.column)
            mine = notes.pop(key, None)
            theirs = (cell.comment.author or '', cell.comment.text.replace('\r', ''))
            if mine is None or mine[1].strip() != theirs[1].strip():
                differ('comment', '%d!%s' % (i, cell.coordinate), mine and mine[1], theirs[1])
            elif mine[0] != theirs[0]:
                differ('comment author', '%d!%s' % (i, cell.coordinate), mine[0], theirs[0])
        for m in ws.merged_cells.ranges:
            if (i, m.coord) not in merges:
                differ('merge', '%d!%s' % (i, m.coord), None, m.coord)
            merges.discard((i, m.coord))
        for r, d in ws.row_dimensions.items():
            if d.hidden != ((i, 'row', r) in hidden):
                differ('hidden', '%d!row %d' % (i, r), not d.hidden, d.hidden)
            hidden.discard((i, 'row', r))
        for letter, d in ws.column_dimensions.items():
            for col in range(d.min or 1, min(d.max or 1, (d.min or 1) + 300) + 1):
                if d.hidden != ((i, 'column', col) in hidden):
                    differ('hidden', '%d!column %d' % (i, col), not d.hidden, d.hidden)
                hidden.discard((i, 'column', col))
    for key, (author, text) in notes.items():
        differ('comment', '%d!%s%d' % (key[0], get_column_letter(key[2]), key[1]), text, None)
    for s, coord in merges:
        differ('merge', '%d!%s' % (s, coord), coord, None)
    for s, axis, k in hidden:
        differ('hidden', '%d!%s %d' % (s, axis, k), True, False)
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    dump = argv[1]
    strict = '--strict' in argv
    targets = [a for a in argv[2:] if a != '--strict']
    if not targets:
        here = os.path.dirname(os.path.abspath(__file__))
        corpus = os.path.normpath(os.path.join(here, '..', '..', '..', 'shared', 'corpus'))
        targets = [os.path.join(corpus, f) for f in FORMATS]
    files = []
    for t in targets:
        if os.path.isdir(t):
            files += sorted(os.path.join(t, f) for f in os.listdir(t) if f.lower().endswith(EXTENSIONS))
        elif os.path.exists(t):
            files.append(t)
    files = [f for f in files if os.path.getsize(f) <= MAX_BYTES]
    work = tempfile.mkdtemp(prefix='soronea-lo-formats-')
    try:
        converted = convert(files, os.path.join(work, 'out'), os.path.join(work, 'profile'))
        counts, total, unopened = Counter(), 0, []
        for f in files:
            if f not in converted:
                unopened.append(f)
                continue
            print(f)
            examples = defaultdict(int)
            try:
                n = compare(dump, f, converted[f], counts, examples)
            except Exception as e:  # a conversion openpyxl cannot read
                print('  not compared: %s' % e)
                continue
            if n is None:
                print('  soronea does not open it')
                continue
            print('  %d disagreements' % n)
            total += n
        print('\nnot opened by LibreOffice: %d' % len(unopened))
        for f in unopened:
            print('  ' + f)
        print('\ndisagreements by format and attribute:')
        for (kind, what), n in sorted(counts.items()):
            print('  %-8s %-15s %d' % (kind, what, n))
        print('total %d' % total)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if strict and total else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
