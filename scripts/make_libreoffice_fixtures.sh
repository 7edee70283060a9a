#!/usr/bin/env bash
# Writes the sheets in tests/sheet/data/libreoffice/ as a clerk would save them:
# LibreOffice Calc (Debian's libreoffice-calc-nogui, headless) opens a typed
# CSV under US English or German settings and saves it as XLSX and as CSV.
# The tests read the saved files, so test.sh needs no spreadsheet program;
# run this only to make them again. The hand-written extracts beside them
# (*_EXTRACT.txt) hold the same records and are not made here.
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/sheet/data/libreoffice
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v soffice >/dev/null || { echo "soffice is missing: apt-get install libreoffice-calc-nogui" >&2; exit 1; }
for locale in en_US.UTF-8 de_DE.UTF-8; do
    locale -a | grep -qix "${locale/UTF-8/utf8}" || { echo "locale $locale is missing: locale-gen it" >&2; exit 1; }
done

# The typed sheets: FORM LOCALE, then rows of cells separated by "|".
# US English: "," between cells, "." before decimals, dates M/D/YYYY.
# German: ";" between cells, "." grouping and "," before decimals, dates D.M.YYYY.
write_source() { # FILE DELIMITER ROWS...
    local file=$1 delimiter=$2 row cell line
    shift 2
    : >"$file"
    for row in "$@"; do
        line=""
        IFS='|' read -r -a cells <<<"$row"
        for cell in "${cells[@]}"; do
            [ -n "$line" ] && line+=$delimiter
            # Quoted as a CSV cell: a delimiter or a quote inside is kept.
            line+="\"${cell//\"/\"\"}\""
        done
        printf '%s\r\n' "$line" >>"$file"
    done
}

w2_header='First name|Last name|Street address line 1|City|State|Zip code|Social security number|Wages|Federal withheld:|RETIREMENT_PLAN_INDICATOR'
nec_header='Name line 1|Street address line 1|City|State|Zip code|TIN Type|Taxpayer id|Nonemployee compensation|Federal income tax withheld'
mortgage_header='Name line 1|City|Zip code|TIN Type|Taxpayer id|Box 1 - Mortgage interest received from payer|Box 3 - Mortgage origination date'

write_source "$work/W-2_en.csv" , "$w2_header" \
    'Anna|Müller|12 Main St|Boston|MA|02134|012-34-5678|52000.50|6240.06|Y' \
    'José|García|5 Elm Ave, Apt 2|Austin|TX|73301|123-45-6789|1234567.89|0|N' \
    'Zoë|O'"'"'Neil|9 "Oak" Rd|Portland|OR|97201|234-56-7890|950|75.25|'
write_source "$work/W-2_de.csv" ';' "$w2_header" \
    'Anna|Müller|12 Main St|Boston|MA|02134|012-34-5678|52.000,50|6.240,06|Y' \
    'José|García|5 Elm Ave, Apt 2|Austin|TX|73301|123-45-6789|1.234.567,89|0|N' \
    'Zoë|O'"'"'Neil|9 "Oak" Rd|Portland|OR|97201|234-56-7890|950|75,25|'
write_source "$work/1099-NEC_en.csv" , "$nec_header" \
    'Müller Consulting LLC|1 Market St|Boston|MA|02110|1|04-1234567|12500.00|0' \
    'Zoë Smith|22 Pine St|Denver|CO|80202|2|345-67-8901|950.5|95.05'
write_source "$work/1099-NEC_de.csv" ';' "$nec_header" \
    'Müller Consulting LLC|1 Market St|Boston|MA|02110|1|04-1234567|12.500,00|0' \
    'Zoë Smith|22 Pine St|Denver|CO|80202|2|345-67-8901|950,5|95,05'
write_source "$work/1098_en.csv" , "$mortgage_header" \
    'Renée Dubois|Boston|02134|2|456-78-9012|8123.45|3/15/2019' \
    'Jörg Weiß|Austin|73301|2|567-89-0123|12000|12/1/2020'
write_source "$work/1098_de.csv" ';' "$mortgage_header" \
    'Renée Dubois|Boston|02134|2|456-78-9012|8.123,45|15.03.2019' \
    'Jörg Weiß|Austin|73301|2|567-89-0123|12.000|01.12.2020'

# LibreOffice's CSV filter options: separator, quote (34), character set
# (76: UTF-8), first line, column formats (COLUMN/FORMAT: 1 standard, 2 text),
# language (1033 US English, 1031 German). Zip codes and identifiers are typed
# as text, as a clerk formats such columns, so their leading zeros stay.
# The program runs under the clerk's locale too: it decides the date format a
# typed date gets and how numbers and dates are shown in the saved CSV.
convert() { # NAME SEPARATOR LANGUAGE LOCALE TEXT_COLUMNS
    local name=$1 separator=$2 language=$3 locale=$4 formats="" c
    for c in $(seq 1 12); do
        formats+="$c/$([[ " $5 " == *" $c "* ]] && echo 2 || echo 1)/"
    done
    formats=${formats%/}
    LC_ALL=$locale LANG=$locale soffice --headless --infilter="CSV:$separator,34,76,1,$formats,$language" \
        --convert-to xlsx --outdir "$work/xlsx" "$work/$name.csv" >/dev/null 2>&1
    # Saved again as CSV from the workbook, cells as they are shown.
    LC_ALL=$locale LANG=$locale soffice --headless --convert-to "csv:Text - txt - csv (StarCalc):$separator,34,76,1,,$language,false,true,true" \
        --outdir "$work/csv" "$work/xlsx/$name.xlsx" >/dev/null 2>&1
    cp "$work/xlsx/$name.xlsx" "$work/csv/$name.csv" "$out/"
}
mkdir -p "$out"
for locale in en de; do
    separator=44
    [ $locale = de ] && separator=59
    language=1033 system=en_US.UTF-8
    [ $locale = de ] && language=1031 system=de_DE.UTF-8
    convert "W-2_$locale" $separator $language $system "6 7"
    convert "1099-NEC_$locale" $separator $language $system "5 7"
    convert "1098_$locale" $separator $language $system "3 5"
done
ls -l "$out"
