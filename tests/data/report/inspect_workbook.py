#!/usr/bin/python3
"""Prints what python3-openpyxl reads from a workbook, as JSON, for the
report engine tests: every cell (kind and value, style traits), merged
ranges, conditional-format ranges, column widths, defined names, the chart
series ranges and the package's content types.

usage: inspect_workbook.py WORKBOOK
"""
import datetime
import json
import re
import sys
import zipfile

import openpyxl


def cell_entry(cell):
    v = cell.value
    if v is None:
        kind = "null"
    elif isinstance(v, bool):
        kind = "bool"
    elif isinstance(v, (int, float)):
        kind = "number"
    elif isinstance(v, datetime.datetime):
        kind = "date"
        v = v.isoformat()
    elif isinstance(v, str) and v.startswith("="):
        kind = "formula"
    else:
        kind = "text"
    fill = cell.fill.fgColor.rgb if cell.fill and cell.fill.fill_type else None
    return {"kind": kind, "value": v, "bold": bool(cell.font.b), "format": cell.number_format,
            "fill": fill if isinstance(fill, str) else None}


def main(path):
    keep_vba = path.lower().endswith(".xlsm")
    wb = openpyxl.load_workbook(path, keep_vba=keep_vba)
    out = {"sheets": {}, "active": wb.active.title, "names": {}}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for cell in row:
                entry = cell_entry(cell)
                # Missing cells read as null; styled blank cells are listed.
                if entry["kind"] != "null" or entry["fill"]:
                    cells[cell.coordinate] = entry
        out["sheets"][ws.title] = {
            "cells": cells,
            "max_row": ws.max_row,
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "conditional": sorted(str(cf.sqref) for cf in ws.conditional_formatting),
            "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth},
            "print_area": ",".join(ws.print_area) if isinstance(ws.print_area, list) else ws.print_area,
            "row_breaks": [b.id for b in ws.row_breaks.brk],
            "tables": dict(ws.tables.items()),
            "comments": {c.coordinate: c.comment.text for row in ws.iter_rows() for c in row if c.comment},
            "header": ws.oddHeader.center.text,
        }
    for name in wb.defined_names.definedName:
        out["names"][name.name] = name.attr_text
    with zipfile.ZipFile(path) as z:
        out["parts"] = sorted(z.namelist())
        out["chart_ranges"] = []
        for n in sorted(z.namelist()):
            if n.startswith("xl/charts/chart"):
                out["chart_ranges"] += re.findall(r"<(?:c:)?f>([^<]*)</(?:c:)?f>", z.read(n).decode())
        out["anchors"] = []
        for n in sorted(z.namelist()):
            if n.startswith("xl/drawings/drawing") and n.endswith(".xml"):
                text = z.read(n).decode()
                for anchor in re.findall(r"<(?:xdr:)?(?:twoCellAnchor|oneCellAnchor)\b.*?</(?:xdr:)?(?:twoCellAnchor|oneCellAnchor)>",
                                         text, re.S):
                    out["anchors"].append([int(r) for r in re.findall(r"<(?:xdr:)?row>(\d+)</", anchor)])
        out["note_rows"] = []
        for n in sorted(z.namelist()):
            if n.endswith(".vml"):
                out["note_rows"] += [int(r) for r in re.findall(r"Row>(\d+)</", z.read(n).decode())]
        out["content_types"] = z.read("[Content_Types].xml").decode()
        out["workbook_rels"] = z.read("xl/_rels/workbook.xml.rels").decode()
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
