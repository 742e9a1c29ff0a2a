#!/usr/bin/python3
"""Compares what soronea-dump reads from .xlsx files with what python3-openpyxl reads.

Usage: compare_openpyxl.py DUMP_EXE [FILE_OR_FOLDER ...]
With no files it takes every .xlsx/.xlsm/.xltx of ../shared/corpus/xlsx beside the
checkout. For each file it lists every disagreement about the sheet names, the cells
present, their values (by their text forms), fonts (name, size, bold), fills and formulas
(openpyxl's own text, each shared formula translated to its cell), then
prints a count per file and a total. Exit code 0 unless --strict is given and some
disagreement was found.

openpyxl 3.0 reads a rich text as plain text and its font from the cell format only,
resolves no theme colours, and gives the covered cells of a merged area no format (their
fonts and fills are not compared); those differences are reported in
their own classes so that they can be told apart from real faults. It keeps the
"_xlfn." prefixes of newer functions, which the office suite (and soronea) do not show,
writes an array formula without its braces and gives the other cells of its range none;
those are allowed for.
"""
import re
import datetime
import math
import os
import subprocess
import sys
import warnings

import openpyxl
from openpyxl.cell.cell import MergedCell
from openpyxl.styles.colors import COLOR_INDEX

from dump_texts import number_text, time_text

ERROR_CODES = {
    "#NULL!": 2000, "#DIV/0!": 2007, "#VALUE!": 2015, "#REF!": 2023, "#NAME?": 2029,
    "#NUM!": 2036, "#N/A": 2042, "#GETTING_DATA": 2043,
}
MAX_REPORTED_PER_FILE = 40


def value_text(v, epoch1904=False):
    """(kind, text form) of an openpyxl value, as soronea-dump writes them."""
    if v is None:
        return "empty", ""
    if isinstance(v, bool):
        return "boolean", "True" if v else "False"
    if isinstance(v, (int, float)):
        return "number", number_text(float(v))
    if isinstance(v, datetime.datetime):
        micro = v.microsecond
        v = v.replace(microsecond=0) + datetime.timedelta(seconds=round(micro / 1e6))
        seconds = v.hour * 3600 + v.minute * 60 + v.second
        if v.date() == datetime.date(1899, 12, 30):
            return "date", time_text(seconds)
        day = "%04d/%02d/%02d" % (v.year, v.month, v.day)
        return "date", day if seconds == 0 else day + " " + time_text(seconds)
    if isinstance(v, datetime.date):
        return "date", "%04d/%02d/%02d" % (v.year, v.month, v.day)
    if isinstance(v, datetime.time):
        seconds = v.hour * 3600 + v.minute * 60 + v.second + round(v.microsecond / 1e6)
        return "date", time_text(seconds)
    if isinstance(v, datetime.timedelta):
        # openpyxl gives elapsed-time formats ([h]:mm:ss) as durations: back to a serial
        # of the 1900 system, whose serials before March 1900 count a day that never was.
        serial = v.total_seconds() / 86400 + (1462 if epoch1904 else 0)
        if 1 <= serial < 61:
            serial += 1
        seconds = round(serial * 86400)
        days, rest = divmod(seconds, 86400)
        if days == 0:
            return "date", time_text(rest)
        d = datetime.date(1899, 12, 30) + datetime.timedelta(days=days)
        day = "%04d/%02d/%02d" % (d.year, d.month, d.day)
        return "date", day if rest == 0 else day + " " + time_text(rest)
    return "text", str(v)


def escape(text):
    # As soronea-dump writes a field: the short forms, then every other control character.
    text = text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")
    return "".join("\\x%02x" % ord(c) if ord(c) < 0x20 or ord(c) == 0x7F else
                   "\\u%04x" % ord(c) if 0x80 <= ord(c) < 0xA0 else c for c in text)


def argb_number(argb):
    if not isinstance(argb, str) or len(argb) not in (6, 8):
        return None
    try:
        v = int(argb[-6:], 16)
    except ValueError:
        return None
    r, g, b = v >> 16 & 255, v >> 8 & 255, v & 255
    return r + 256 * g + 65536 * b


def fill_text(cell, palette):
    """The fill as soronea-dump writes it, "-" for none, "theme" when openpyxl cannot resolve it."""
    f = cell.fill
    pattern = getattr(f, "patternType", None) if f is not None else None
    if not pattern or pattern == "none":
        return "-"
    colour = f.fgColor if pattern == "solid" else f.bgColor
    if colour is None:
        return "0" if pattern == "solid" else "16777215"
    if colour.type == "rgb":
        n = argb_number(colour.rgb)
        return str(n) if n is not None else "?"
    if colour.type == "indexed":
        i = colour.indexed
        if i is not None and 0 <= i < len(palette):
            return str(argb_number(palette[i]))
        if i is not None and 0 <= i < 64:
            return str(argb_number(COLOR_INDEX[i]))
        return "indexed%s" % i
    return "theme"


def run_dump(exe, path):
    p = subprocess.run([exe, path], capture_output=True)
    if p.returncode != 0:
        return None, p.stderr.decode("utf-8", "replace").strip()
    sheets, cells = [], {}
    for line in p.stdout.decode("utf-8").split("\n"):
        if not line:
            continue
        f = line.split("\t")
        if f[0] == "sheet":
            sheets.append(f[2])
        elif f[0] == "cell":
            cells[(int(f[1]), int(f[2]), int(f[3]))] = f[4:]
    return (sheets, cells), None


PREFIX = re.compile(r"_xl(?:fn|ws|pm)\.")


def formula_text(v):
    """The formula soronea-dump writes for an openpyxl value of a workbook read with its
    formulas; None for a value that is no formula (or one openpyxl cannot tell)."""
    text, braces = None, False
    if isinstance(v, str) and v.startswith("=") and len(v) > 1:
        text = v
    elif type(v).__name__ == "ArrayFormula":
        text, braces = v.text, True
    if text is None:
        return None
    # outside strings only, as the office suite shows them
    parts = text.split('"')
    text = '"'.join(PREFIX.sub("", p) if i % 2 == 0 else p for i, p in enumerate(parts))
    return "{%s}" % text if braces else text


def compare(exe, path):
    problems = []
    dumped, error = run_dump(exe, path)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            wb = openpyxl.load_workbook(path, data_only=True)
            wf = openpyxl.load_workbook(path)
        except Exception as e:  # noqa: BLE001 - any failure of the reference is a finding
            wb = None
            ref_error = "%s: %s" % (type(e).__name__, e)
    if dumped is None and wb is None:
        return ["both refuse: soronea %r, openpyxl %s" % (error, ref_error)]
    if dumped is None:
        return ["soronea refuses (%s), openpyxl opens" % error]
    if wb is None:
        return ["openpyxl refuses (%s), soronea opens" % ref_error]

    sheets, cells = dumped
    names = wb.sheetnames
    if names != sheets:
        problems.append("sheet names: soronea %r, openpyxl %r" % (sheets, names))

    # A custom palette (<indexedColors>) replaces the built-in one.
    palette = list(getattr(wb, "_colors", None) or [])
    epoch1904 = getattr(wb, "epoch", None) == datetime.datetime(1904, 1, 1)
    for name in names:
        if name not in sheets:
            continue
        index = sheets.index(name) + 1
        ws = wb[name]
        ref = getattr(ws, "_cells", {})
        formulas = getattr(wf[name], "_cells", {})
        mine = {(r, c): v for (s, r, c), v in cells.items() if s == index}
        for (r, c), cell in sorted(ref.items()):
            kind, text = value_text(cell.value, epoch1904)
            got = mine.pop((r, c), None)
            where = "%s!%s" % (name, cell.coordinate)
            if got is None:
                if kind != "empty":
                    problems.append("%s: missing in soronea (openpyxl %s %r)" % (where, kind, text))
                continue
            gkind, gtext, gname, gsize, gbold, gfill, gformula = got
            fcell = formulas.get((r, c))
            eformula = formula_text(fcell.value) if fcell is not None else None
            if fcell is not None and type(fcell.value).__name__ == "DataTableFormula":
                pass  # openpyxl keeps a data table's attributes, not the text shown
            elif eformula is not None and cell.value == fcell.value:
                pass  # a text that begins with "=", which openpyxl takes for a formula
            elif eformula is not None and gformula not in (escape(eformula), "{%s}" % escape(eformula)):
                problems.append("%s formula: soronea %r, openpyxl %r" % (where, gformula, eformula))
            elif eformula is None and gformula != "-" and not gformula.startswith("{"):
                problems.append("%s formula: soronea %r, openpyxl none" % (where, gformula))
            if cell.data_type == "e":
                kind, text = "error", "Error %d" % ERROR_CODES.get(cell.value, 0)
            if (gkind, gtext) != (kind, escape(text)):
                problems.append("%s value: soronea %s %r, openpyxl %s %r" % (where, gkind, gtext, kind, escape(text)))
            if isinstance(cell, MergedCell):
                continue  # openpyxl gives the covered cells of a merged area no format of their own
            font = cell.font
            ename = font.name if font is not None and font.name else None
            esize = number_text(float(font.sz)) if font is not None and font.sz is not None else None
            ebold = "True" if font is not None and font.b else "False"
            if ename is not None and gname != escape(ename):
                problems.append("%s font name: soronea %r, openpyxl %r" % (where, gname, ename))
            if esize is not None and gsize != esize:
                problems.append("%s font size: soronea %r, openpyxl %r" % (where, gsize, esize))
            if gbold != ebold:
                problems.append("%s bold: soronea %r, openpyxl %r" % (where, gbold, ebold))
            efill = fill_text(cell, palette)
            if efill == "theme":
                if gfill == "-":
                    problems.append("%s fill: soronea none, openpyxl a theme colour" % where)
            elif gfill != efill:
                problems.append("%s fill: soronea %s, openpyxl %s" % (where, gfill, efill))
        for (r, c), got in sorted(mine.items()):
            if got[0] != "empty":
                problems.append("%s!%s%d: only soronea has %s %r" % (
                    name, openpyxl.utils.get_column_letter(c), r, got[0], got[1]))
    return problems


def files_of(args):
    if not args:
        here = os.path.dirname(os.path.abspath(__file__))
        args = [os.path.join(here, "..", "..", "..", "shared", "corpus", "xlsx")]
    out = []
    for a in args:
        if os.path.isdir(a):
            out += sorted(os.path.join(a, n) for n in os.listdir(a)
                          if n.lower().endswith((".xlsx", ".xlsm", ".xltx")))
        else:
            out.append(a)
    return out


def main():
    argv = sys.argv[1:]
    strict = "--strict" in argv
    argv = [a for a in argv if a != "--strict"]
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    exe, rest = argv[0], argv[1:]
    total = 0
    for path in files_of(rest):
        problems = compare(exe, path)
        total += len(problems)
        if problems:
            print("%s: %d disagreement(s)" % (os.path.basename(path), len(problems)))
            for p in problems[:MAX_REPORTED_PER_FILE]:
                print("  " + p)
            if len(problems) > MAX_REPORTED_PER_FILE:
                print("  ... %d more" % (len(problems) - MAX_REPORTED_PER_FILE))
    print("total disagreements: %d" % total)
    return 1 if strict and total else 0


if __name__ == "__main__":
    sys.exit(main())
