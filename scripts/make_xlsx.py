#!/usr/bin/env python3
"""Writes a small XLSX workbook with python3's zipfile, for the sheet readers' tests.

    scripts/make_xlsx.py OUT.xlsx LAYOUT.json

LAYOUT: {"sheets": [{"name": "Sheet1", "rows": [ROW, ...]}], "date1904": false,
       "formats": {"164": "00000"}, "styles": [0, 14, 164]}
A ROW is {"r": 2, "hidden": false, "cells": [CELL, ...]}; a CELL is
{"r": "A2", "t": "s"|"n"|"b"|"str"|"inlineStr"|"e", "v": "...", "f": "...", "s": 1}.
Strings given with "t": "s" go to the shared strings in order of first use.
Parts may be left out or replaced with "parts": {"xl/x.xml": "text"}."""
import json
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'


def cell_xml(cell, shared):
    attrs = ' r=%s' % quoteattr(cell["r"])
    t = cell.get("t", "n")
    if t != "n":
        attrs += ' t="%s"' % t
    if "s" in cell:
        attrs += ' s="%d"' % cell["s"]
    inner = ""
    if "f" in cell:
        inner += "<f>%s</f>" % escape(cell["f"])
    if "v" in cell:
        v = cell["v"]
        if t == "s":
            if v not in shared:
                shared.append(v)
            v = str(shared.index(v))
        if t == "inlineStr":
            inner += "<is><t>%s</t></is>" % escape(v)
        else:
            inner += "<v>%s</v>" % escape(v)
    return "<c%s>%s</c>" % (attrs, inner)


def sheet_xml(sheet, shared):
    rows = []
    for row in sheet["rows"]:
        hidden = ' hidden="1"' if row.get("hidden") else ""
        cells = "".join(cell_xml(c, shared) for c in row["cells"])
        rows.append('<row r="%d"%s>%s</row>' % (row["r"], hidden, cells))
    return '<?xml version="1.0" encoding="UTF-8"?><worksheet %s><sheetData>%s</sheetData></worksheet>' % (
        NS, "".join(rows))


def workbook_parts(layout):
    sheets = layout["sheets"]
    shared = []
    parts = {}
    for i, sheet in enumerate(sheets):
        parts["xl/worksheets/sheet%d.xml" % (i + 1)] = sheet_xml(sheet, shared)
    pr = '<workbookPr date1904="1"/>' if layout.get("date1904") else "<workbookPr/>"
    entries = "".join('<sheet name=%s sheetId="%d" r:id="rId%d"/>' % (quoteattr(s["name"]), i + 1, i + 1)
                      for i, s in enumerate(sheets))
    parts["xl/workbook.xml"] = '<?xml version="1.0"?><workbook %s %s>%s<sheets>%s</sheets></workbook>' % (
        NS, RNS, pr, entries)
    rels = "".join('<Relationship Id="rId%d" Type="worksheet" Target="worksheets/sheet%d.xml"/>' % (i + 1, i + 1)
                   for i in range(len(sheets)))
    parts["xl/_rels/workbook.xml.rels"] = '<?xml version="1.0"?><Relationships>%s</Relationships>' % rels
    parts["xl/sharedStrings.xml"] = '<?xml version="1.0"?><sst %s>%s</sst>' % (
        NS, "".join("<si><t>%s</t></si>" % escape(s) for s in shared))
    formats = "".join('<numFmt numFmtId="%s" formatCode=%s/>' % (k, quoteattr(v))
                      for k, v in layout.get("formats", {}).items())
    xfs = "".join('<xf numFmtId="%d"/>' % n for n in layout.get("styles", [0]))
    parts["xl/styles.xml"] = ('<?xml version="1.0"?><styleSheet %s><numFmts>%s</numFmts>'
                              '<cellStyleXfs><xf numFmtId="0"/></cellStyleXfs><cellXfs>%s</cellXfs></styleSheet>'
                              % (NS, formats, xfs))
    parts["[Content_Types].xml"] = '<?xml version="1.0"?><Types/>'
    for name, text in layout.get("parts", {}).items():
        if text is None:
            parts.pop(name, None)
        else:
            parts[name] = text
    return parts


def main():
    out, spec_file = sys.argv[1], sys.argv[2]
    with open(spec_file, encoding="utf-8") as f:
        layout = json.load(f)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in workbook_parts(layout).items():
            z.writestr(name, text.encode("utf-8"))


if __name__ == "__main__":
    main()
