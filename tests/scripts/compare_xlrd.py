#!/usr/bin/python3
"""Compares what soronea-dump reads from .xls files with what python3-xlrd reads
(formatting_info=True): per cell the value's text form, the font name, size and bold,
and the fill. Lists every disagreement, then a count per file and per field.

Usage: compare_xlrd.py SORONEA_DUMP FILE_OR_DIR...
Exit code: 0 when the comparison ran (disagreements or not), 2 on bad usage.
"""
import datetime
import os
import subprocess
import sys
from collections import Counter

import xlrd

import dump_texts
from dump_texts import time_text

ERROR_NUMBERS = {0x00: 2000, 0x07: 2007, 0x0F: 2015, 0x17: 2023, 0x1D: 2029, 0x24: 2036, 0x2A: 2042, 0x2B: 2043}


def number_text(x):
    """Numbers as the comparison writes them; not-a-number and infinities are #NUM!."""
    if x != x or x in (float('inf'), float('-inf')):
        return 'Error 2036'
    return dump_texts.number_text(x)


def date_text(serial):
    ole = serial + 1 if 1 <= serial < 61 else serial
    seconds = int(round(ole * 86400.0))
    days, rest = divmod(seconds, 86400)
    d = datetime.date(1899, 12, 30) + datetime.timedelta(days=days)
    date = '%04d/%02d/%02d' % (d.year, d.month, d.day)
    time = time_text(rest)
    if days == 0:
        return time
    if rest == 0:
        return date
    return date + ' ' + time


def unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == '\\' and i + 1 < len(s) and s[i + 1] in 'xu':
            digits = 2 if s[i + 1] == 'x' else 4
            out.append(chr(int(s[i + 2:i + 2 + digits], 16)))
            i += 2 + digits
        elif s[i] == '\\' and i + 1 < len(s):
            out.append({'t': '\t', 'n': '\n', 'r': '\r', '\\': '\\'}.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return ''.join(out)


def read_dump(dump, path):
    proc = subprocess.run([dump, path], capture_output=True)
    if proc.returncode != 0:
        return None, ' | '.join(proc.stderr.decode('utf-8', 'replace').strip().splitlines())
    sheets, cells = {}, {}
    for line in proc.stdout.decode('utf-8').split('\n'):
        f = line.split('\t')
        if f[0] == 'sheet':
            sheets[int(f[1])] = unescape(f[2])
        elif f[0] == 'cell':
            name = sheets[int(f[1])]
            cells[(name, int(f[2]), int(f[3]))] = {
                'kind': f[4], 'value': unescape(f[5]), 'font': unescape(f[6]), 'size': f[7], 'bold': f[8],
                'fill': f[9]}
    return cells, None


def xlrd_value(book, cell):
    t, v = cell.ctype, cell.value
    if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return ''
    if t == xlrd.XL_CELL_TEXT:
        return v
    if t == xlrd.XL_CELL_NUMBER:
        return number_text(v)
    if t == xlrd.XL_CELL_DATE:
        serial = v + 1462 if book.datemode == 1 else v
        return date_text(serial) if 0 <= serial < 2958466 else number_text(v)
    if t == xlrd.XL_CELL_BOOLEAN:
        return 'True' if v else 'False'
    if t == xlrd.XL_CELL_ERROR:
        return 'Error %d' % ERROR_NUMBERS.get(v, 2042)
    return repr(v)


def font_texts(book, font):
    return font.name, number_text(font.height / 20.0), 'True' if font.weight >= 700 else 'False'


def xlrd_fonts(book, sheet, r, c, xf):
    base = font_texts(book, book.font_list[xf.font_index])
    runs = sheet.rich_text_runlist_map.get((r, c)) if sheet.rich_text_runlist_map else None
    if not runs or sheet.cell_type(r, c) != xlrd.XL_CELL_TEXT:
        return base
    text = sheet.cell_value(r, c)
    # runs that cover at least one character; text before the first run has the cell's font
    segments = []
    starts = [(0, None)] + [(pos, fx) for pos, fx in runs]
    for i, (pos, fx) in enumerate(starts):
        end = starts[i + 1][0] if i + 1 < len(starts) else len(text)
        if min(end, len(text)) > pos:
            segments.append(base if fx is None else font_texts(book, book.font_list[fx]))
    if not segments:
        return base
    return tuple(attr if all(s[k] == attr for s in segments) else '(mixed)' for k, attr in enumerate(segments[0]))


def xlrd_fill(book, xf):
    bg = xf.background
    if bg.fill_pattern == 0:
        return '-'
    index = bg.pattern_colour_index if bg.fill_pattern == 1 else bg.background_colour_index
    # xlrd leaves the system colours unmapped: 64 window text, 65 window background
    rgb = {64: (0, 0, 0), 65: (255, 255, 255)}.get(index) or book.colour_map.get(index)
    if rgb is None:
        return str(0 if bg.fill_pattern == 1 else 16777215)
    return str(rgb[0] + 256 * rgb[1] + 65536 * rgb[2])


def compare(dump, path, report, counts):
    ours, failure = read_dump(dump, path)
    try:
        book = xlrd.open_workbook(path, formatting_info=True, logfile=open(os.devnull, 'w'))
    except Exception as e:  # xlrd refuses the file
        if ours is None:
            return
        report.append('%s\t*\t*\topen\topens\txlrd: %s' % (path, e))
        counts[(path, 'open')] += 1
        return
    if ours is None:
        report.append('%s\t*\t*\topen\t%s\txlrd opens' % (path, failure))
        counts[(path, 'open')] += 1
        return
    if book.biff_version < 50 and book.nsheets == 1:
        # one worksheet: the office suite names it after the file, xlrd "Sheet 1"
        name = book.sheet_names()[0]
        ours = {(name, r, c): v for (_, r, c), v in ours.items()}
    seen = set()
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                key = (sheet.name, r + 1, c + 1)
                mine = ours.get(key)
                if cell.ctype == xlrd.XL_CELL_EMPTY and mine is None:
                    continue
                seen.add(key)
                want = {'value': xlrd_value(book, cell)}
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    xf = book.xf_list[cell.xf_index]
                    want['font'], want['size'], want['bold'] = xlrd_fonts(book, sheet, r, c, xf)
                    want['fill'] = xlrd_fill(book, xf)
                got = mine or {'value': ''}
                for field, value in want.items():
                    if field in got and got[field] != value or field not in got and value != '':
                        report.append('%s\t%s\t%s\t%s\t%r\t%r' % (
                            path, sheet.name, xlrd.formula.cellname(r, c), field, got.get(field), value))
                        counts[(path, field)] += 1
    xlrd_sheets = set(book.sheet_names())
    for key, mine in ours.items():
        if key in seen or key[0] not in xlrd_sheets or mine['value'] == '':
            continue
        report.append('%s\t%s\t%s\tvalue\t%r\tNone' % (path, key[0], xlrd.formula.cellname(key[1] - 1, key[2] - 1),
                                                      mine['value']))
        counts[(path, 'value')] += 1


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    dump, files = argv[1], []
    for a in argv[2:]:
        if os.path.isdir(a):
            files += sorted(os.path.join(a, f) for f in os.listdir(a) if f.lower().endswith('.xls'))
        else:
            files.append(a)
    report, counts = [], Counter()
    for f in files:
        compare(dump, f, report, counts)
    for line in report:
        print(line)
    print('# disagreements per file and field')
    for (f, field), n in sorted(counts.items()):
        print('# %s\t%s\t%d' % (os.path.basename(f), field, n))
    print('# files %d, disagreements %d' % (len(files), sum(counts.values())))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
