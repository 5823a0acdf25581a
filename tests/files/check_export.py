#!/usr/bin/env python3
"""Reads an exported results file the way a spreadsheet user's tools would and prints what it
holds as JSON: {"bom": ..., "sheets": [{"name": ..., "rows": [[cell, ...], ...]}, ...]}.

An .xlsx file is opened with openpyxl (exit 77 when openpyxl is missing); a .csv file is split
by Python's csv module, one table per run of rows between empty rows, the first row of each
being the table's name. Trailing empty cells of a row are dropped; "formulas" counts the formula cells of a workbook."""

import csv
import io
import json
import sys


def trimmed(row):
    row = list(row)
    while row and (row[-1] is None or row[-1] == ""):
        row.pop()
    return row


def read_xlsx(path):
    try:
        import openpyxl
    except ImportError:
        sys.exit(77)
    book = openpyxl.load_workbook(path)
    sheets = []
    formulas = 0
    for sheet in book.worksheets:
        rows = [trimmed(r) for r in sheet.iter_rows(values_only=True)]
        sheets.append({"name": sheet.title, "rows": rows})
        formulas += sum(1 for row in sheet.iter_rows() for cell in row if cell.data_type == "f")
    return {"bom": False, "formulas": formulas, "sheets": sheets}


def read_csv(path):
    data = open(path, "rb").read()
    bom = data.startswith(b"\xef\xbb\xbf")
    text = data.decode("utf-8-sig")
    sheets = []
    current = None
    for row in csv.reader(io.StringIO(text, newline="")):
        row = trimmed(row)
        if not row:
            current = None
            continue
        if current is None:
            current = {"name": row[0], "rows": []}
            sheets.append(current)
        else:
            current["rows"].append(row)
    return {"bom": bom, "sheets": sheets}


def main():
    path = sys.argv[1]
    result = read_xlsx(path) if path.lower().endswith(".xlsx") else read_csv(path)
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
