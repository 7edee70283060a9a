#!/usr/bin/env python3
"""Writes the XLSX fixtures of the sheet readers' tests into this folder.

    python3 tests/sheet/data/make_fixtures.py

Each fixture is a few hundred bytes; they are committed, so the tests need
no python3. Run again after changing a layout below."""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from make_xlsx import workbook_parts  # noqa: E402


def s(ref, text):
    return {"r": ref, "t": "s", "v": text}


def n(ref, value, style=None):
    c = {"r": ref, "v": value}
    if style is not None:
        c["s"] = style
    return c


HEADER = {"r": 1, "cells": [s("A1", "Social security number"), s("B1", "Last name"), s("C1", "Wages"),
                            s("D1", "Zip code"), s("E1", "Statutory employee indicator")]}

# Styles: 0 General, 1 "00000", 2 "000-00-0000", 3 built-in date 14, 4 "0.00"
STYLES = {"formats": {"164": "00000", "165": "000-00-0000"}, "styles": [0, 164, 165, 14, 2]}

FIXTURES = {
    "values.xlsx": dict(STYLES, sheets=[{"name": "Payroll", "rows": [
        HEADER,
        {"r": 2, "cells": [n("A2", "12345678", 2), s("B2", "Müller"), n("C2", "50000.1"), n("D2", "2134", 1),
                           {"r": "E2", "t": "b", "v": "1"}]},
        {"r": 4, "hidden": True, "cells": [n("A4", "123456789"), {"r": "B4", "t": "inlineStr", "v": "Smith"},
                                           {"r": "C4", "v": "0.30000000000000004", "f": "0.1+0.2"},
                                           n("D4", "44561", 3), {"r": "E4", "t": "b", "v": "0"}]},
    ]}, {"name": "Other", "rows": [{"r": 1, "cells": [s("A1", "Wages")]}, {"r": 2, "cells": [n("A2", "7")]}]}]),
    "dates1904.xlsx": dict(STYLES, date1904=True, sheets=[{"name": "S", "rows": [
        {"r": 1, "cells": [s("A1", "Date")]}, {"r": 2, "cells": [n("A2", "0", 3)]},
        {"r": 3, "cells": [n("A3", "43099", 3)]}]}]),
    "formula_without_value.xlsx": dict(STYLES, sheets=[{"name": "S", "rows": [
        HEADER, {"r": 2, "cells": [s("A2", "x"), {"r": "C2", "f": "SUM(C3:C9)"}]}]}]),
    "error_value.xlsx": dict(STYLES, sheets=[{"name": "S", "rows": [
        HEADER, {"r": 2, "cells": [{"r": "C2", "t": "e", "v": "#DIV/0!"}]}]}]),
    "unmappable.xlsx": dict(STYLES, sheets=[{"name": "S", "rows": [
        HEADER, {"r": 3, "cells": [s("B3", "Łukasz")]}]}]),
    "empty.xlsx": dict(STYLES, sheets=[{"name": "S", "rows": []}]),
    "no_workbook.xlsx": dict(STYLES, sheets=[{"name": "S", "rows": []}], parts={"xl/workbook.xml": None}),
    "rows_out_of_order.xlsx": dict(STYLES, sheets=[{"name": "S", "rows": [
        HEADER, {"r": 5, "cells": [s("B5", "x")]}, {"r": 3, "cells": [s("B3", "y")]}]}]),
    # A row that starts inside another: the reading stops there, and row 1,
    # never ended, is not handed on.
    "row_inside_row.xlsx": dict(STYLES, sheets=[{"name": "S", "rows": [HEADER]}],
                                parts={"xl/worksheets/sheet1.xml":
                                       '<?xml version="1.0"?><worksheet><sheetData><row r="1">'
                                       '<c r="A1" t="inlineStr"><is><t>Name</t></is></c><row/></row>'
                                       '</sheetData></worksheet>'}),
    "bomb.xlsx": dict(STYLES, sheets=[{"name": "S", "rows": [HEADER]}],
                      parts={"xl/sharedStrings.xml": '<?xml version="1.0"?><sst>' + " " * (4 << 20) + "</sst>"}),
}


def main():
    for name, layout in FIXTURES.items():
        with zipfile.ZipFile(os.path.join(HERE, name), "w", zipfile.ZIP_DEFLATED) as z:
            for part, text in workbook_parts(layout).items():
                # A fixed time, so that the same layout gives the same bytes.
                info = zipfile.ZipInfo(part, date_time=(2021, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, text.encode("utf-8"))
    # A zip whose worksheet's bytes are damaged: its CRC no longer matches.
    good = open(os.path.join(HERE, "values.xlsx"), "rb").read()
    at = good.find(b"xl/worksheets/sheet1.xml") + len("xl/worksheets/sheet1.xml") + 40
    damaged = good[:at] + bytes(b ^ 0x55 for b in good[at:at + 20]) + good[at + 20:]
    open(os.path.join(HERE, "damaged.xlsx"), "wb").write(damaged)
    open(os.path.join(HERE, "not_a_zip.xlsx"), "wb").write(b"Name,Wages\r\nA,1\r\n")


if __name__ == "__main__":
    main()
