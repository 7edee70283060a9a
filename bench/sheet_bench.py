#!/usr/bin/env python3
"""Benchmark of the sheet road: a CSV of W-2 rows of SIZE_MB megabytes and
the same rows as an XLSX workbook, each taken to its import file by
`ovdm from-sheet --convert`, against `ovdm convert` on the extract the CSV
gave. The same rows on every run (a fixed seed). Each command runs once a
round, OV_BENCH_ROUNDS rounds (default 3); prints for each its fastest wall
and CPU seconds and its largest peak RSS, and the ratios to convert measured
in this run; the CSV road at a quarter of the rows shows whether memory grows
with the rows.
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


def run_once(label, args):
    start = time.monotonic()
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    stderr = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{label}: exit status {code}: {stderr}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def measure_rounds(runs, rounds):
    """Runs every (label, args) of `runs` once a round, the runs of a round one
    after another, so that a slower moment of a shared machine falls on all of
    them alike; returns for each label the fastest wall and CPU time of its
    rounds and its largest peak RSS, and prints them."""
    results = {label: [] for label, _ in runs}
    for _ in range(rounds):
        for label, args in runs:
            results[label].append(run_once(label, args))
    best = {}
    for label, _ in runs:
        times = results[label]
        best[label] = (min(t[0] for t in times), min(t[1] for t in times), max(t[2] for t in times))
        wall, cpu, rss = best[label]
        print(f"{label:44} {wall:7.2f} s wall {cpu:7.2f} s CPU {rss:8.1f} MB peak RSS")
    return best


def main():
    ovdm, size_mb, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    rounds = int(os.environ.get("OV_BENCH_ROUNDS", "3"))
    env_free = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    os.environ.update(env_free)
    csv = os.path.join(work, "payroll.csv")
    count = write_csv(csv, size_mb)
    xlsx = os.path.join(work, "payroll.xlsx")
    write_xlsx(xlsx, count)
    quarter = os.path.join(work, "quarter.csv")
    write_csv(quarter, max(1, size_mb // 4))
    print(f"{count} W-2 rows: CSV {os.path.getsize(csv) / 1e6:.0f} MB, XLSX {os.path.getsize(xlsx) / 1e6:.0f} MB; "
          f"the best of {rounds} rounds")
    extract = os.path.join(work, "payroll.txt")
    # The extract convert reads is the one the CSV road writes.
    run_once("from-sheet (CSV)", [ovdm, "from-sheet", "--quiet", "--force", csv])
    print(f"{'':44} extract {os.path.getsize(extract) / 1e6:.0f} MB")
    labels = {
        "sheet": "from-sheet --convert (CSV)",
        "only": "from-sheet, no convert (CSV)",
        "convert": "convert (the CSV's extract)",
        "xlsx": "from-sheet --convert (XLSX)",
        "small": "from-sheet --convert (CSV, a quarter)",
    }
    best = measure_rounds([
        (labels["sheet"], [ovdm, "from-sheet", "--convert", "--quiet", "--force", csv]),
        (labels["only"], [ovdm, "from-sheet", "--quiet", "--force", csv]),
        (labels["convert"], [ovdm, "convert", "--quiet", extract]),
        (labels["xlsx"], [ovdm, "from-sheet", "--convert", "--quiet", "--force",
                          "-o", os.path.join(work, "payroll_xlsx.txt"), xlsx]),
        (labels["small"], [ovdm, "from-sheet", "--convert", "--quiet", "--force", quarter]),
    ], rounds)
    sheet, only, convert = best[labels["sheet"]], best[labels["only"]], best[labels["convert"]]
    xl, small = best[labels["xlsx"]], best[labels["small"]]
    print(f"CSV road / convert: {sheet[0] / convert[0]:.2f}x wall, {sheet[1] / convert[1]:.2f}x CPU "
          f"(the sheet to its verified extract alone, no import file: {only[1] / convert[1]:.2f}x CPU)")
    print(f"XLSX road / convert: {xl[0] / convert[0]:.2f}x wall, {xl[1] / convert[1]:.2f}x CPU")
    print(f"peak RSS, CSV road: {sheet[2]:.1f} MB for all rows, {small[2]:.1f} MB for a quarter of them")

main()
