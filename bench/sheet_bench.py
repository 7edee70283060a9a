#!/usr/bin/env python3
"""Benchmark of the sheet road: a CSV of W-2 rows of SIZE_MB megabytes and
the same rows as an XLSX workbook, each taken to its import file by
`ovdm from-sheet --convert`, against `ovdm convert` on the extract the CSV
gave. The same rows on every run (a fixed seed). Prints, for each run, wall
and CPU seconds and peak RSS, and the ratios to convert measured in this run;
then the CSV road at a quarter of the rows, to show whether memory grows with
the rows.
    bench/sheet_bench.py OVDM SIZE_MB WORK_FOLDER
"""
import os
import random
import subprocess
import sys
import time
import zipfile

HEADER = ["First name", "Last name", "Street address line 1", "City", "State", "Zip code",
          "Social security number", "Wages", "Federal withheld", "Social security wages",
          "Social security tax", "Medicare wages and tips", "Medicare tax"]


def rows(count):
    rng = random.Random(2021)
    first = ["James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda"]
    last = ["Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis"]
    for i in range(count):
        wages = rng.randint(1000000, 15000000) / 100
        yield [rng.choice(first), rng.choice(last) + str(i), f"{rng.randint(1, 9999)} Main Street",
               "Springfield", "IL", f"{rng.randint(10000, 99999)}",
               f"{rng.randint(100, 665)}-{rng.randint(10, 99)}-{rng.randint(1000, 9999)}",
               f"{wages:.2f}", f"{wages * 0.12:.2f}", f"{wages:.2f}", f"{wages * 0.062:.2f}",
               f"{wages:.2f}", f"{wages * 0.0145:.2f}"]


def write_csv(path, size_mb):
    count = 0
    with open(path, "w", newline="") as f:
        f.write(",".join(HEADER) + "\r\n")
        for row in rows(10 ** 9):
            f.write(",".join(row) + "\r\n")
            count += 1
            if count % 1000 == 0 and f.tell() >= size_mb * 1_000_000:
                break
    return count


def column(i):
    return chr(ord("A") + i)


def write_xlsx(path, count):
    numeric = {5, 7, 8, 9, 10, 11, 12}  # the ZIP code and the amounts as numbers
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                   '</Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
                   '</Relationships>')
        z.writestr("xl/workbook.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                   'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
                   '<sheet name="W-2" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                   '</Relationships>')
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            f.write(b'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
            def put(number, cells):
                parts = [f'<row r="{number}">']
                for i, text in enumerate(cells):
                    ref = f"{column(i)}{number}"
                    if number > 1 and i in numeric:
                        parts.append(f'<c r="{ref}"><v>{text}</v></c>')
                    else:
                        parts.append(f'<c r="{ref}" t="inlineStr"><is><t>{text}</t></is></c>')
                parts.append("</row>")
                f.write("".join(parts).encode())
            put(1, HEADER)
            for n, row in enumerate(rows(count), 2):
                put(n, row)
            f.write(b"</sheetData></worksheet>")


def measure(label, args):
    start = time.monotonic()
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    stderr = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{label}: exit status {code}: {stderr}")
    cpu = usage.ru_utime + usage.ru_stime
    print(f"{label:44} {wall:7.2f} s wall {cpu:7.2f} s CPU {usage.ru_maxrss / 1024:8.1f} MB peak RSS")
    return wall, cpu, usage.ru_maxrss / 1024


def main():
    ovdm, size_mb, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    env_free = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    os.environ.update(env_free)
    csv = os.path.join(work, "payroll.csv")
    count = write_csv(csv, size_mb)
    xlsx = os.path.join(work, "payroll.xlsx")
    write_xlsx(xlsx, count)
    quarter = os.path.join(work, "quarter.csv")
    write_csv(quarter, max(1, size_mb // 4))
    print(f"{count} W-2 rows: CSV {os.path.getsize(csv) / 1e6:.0f} MB, XLSX {os.path.getsize(xlsx) / 1e6:.0f} MB")
    sheet = measure("from-sheet --convert (CSV)", [ovdm, "from-sheet", "--convert", "--quiet", "--force", csv])
    extract = os.path.join(work, "payroll.txt")
    print(f"{'':44} extract {os.path.getsize(extract) / 1e6:.0f} MB")
    only = measure("from-sheet, no convert (CSV)", [ovdm, "from-sheet", "--quiet", "--force", csv])
    convert = measure("convert (the CSV's extract)", [ovdm, "convert", "--quiet", extract])
    xl = measure("from-sheet --convert (XLSX)", [ovdm, "from-sheet", "--convert", "--quiet", "--force",
                                                "-o", os.path.join(work, "payroll_xlsx.txt"), xlsx])
    small = measure("from-sheet --convert (CSV, a quarter)", [ovdm, "from-sheet", "--convert", "--quiet", "--force", quarter])
    print(f"CSV road / convert: {sheet[0] / convert[0]:.2f}x wall, {sheet[1] / convert[1]:.2f}x CPU "
          f"(the sheet to its verified extract alone, no import file: {only[1] / convert[1]:.2f}x CPU)")
    print(f"XLSX road / convert: {xl[0] / convert[0]:.2f}x wall, {xl[1] / convert[1]:.2f}x CPU")
    print(f"peak RSS, CSV road: {sheet[2]:.1f} MB for all rows, {small[2]:.1f} MB for a quarter of them")


main()
