#!/usr/bin/python3
"""Writes the template workbooks the report engine tests fill.

Run once with python3-openpyxl (Debian) from this folder; the results are
committed beside this script:  /usr/bin/python3 make_templates.py
"""
import io
import re
import zipfile

from openpyxl import Workbook
from openpyxl.chart import LineChart, Reference
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Font, PatternFill
from openpyxl.worksheet.pagebreak import Break, RowBreak

BAND = ["<#ExportValues.Count>", "<#ExportValues.Name>", "<#ExportValues.Torque>",
        "<#ExportValues.Note>", "<#ExportValues.When>"]


def with_shared_strings(path):
    """Moves the texts of the first sheet into the shared-string table, as
    spreadsheet programs store them (openpyxl writes inline strings), and adds
    the calculation chain spreadsheet programs keep beside formulas."""
    src = zipfile.ZipFile(path)
    items = [(i, src.read(i.filename)) for i in src.infolist()]
    src.close()
    strings = []

    def to_shared(m):
        strings.append(m.group(3))
        return '<c r="%s"%s t="s"><v>%d</v></c>' % (m.group(1), m.group(2), len(strings) - 1)

    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item, data in items:
            if item.filename == "xl/worksheets/sheet1.xml":
                data = re.sub(r'<c r="([A-Z]+[0-9]+)"((?: s="[0-9]+")?) t="inlineStr"><is><t>([^<]*)</t></is></c>',
                              to_shared, data.decode()).encode()
            elif item.filename == "[Content_Types].xml":
                data = data.replace(b"</Types>", b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                                    b'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                                    b'<Override PartName="/xl/calcChain.xml" ContentType="application/'
                                    b'vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
            elif item.filename == "xl/_rels/workbook.xml.rels":
                data = data.replace(b"</Relationships>", b'<Relationship Id="rIdSst" Type="http://schemas.openxmlformats'
                                    b'.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
                                    b'<Relationship Id="rIdCalc" Type="http://schemas.openxmlformats.org/officeDocument/'
                                    b'2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>')
            out.writestr(item, data)
        sst = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="http://schemas.openxmlformats.org/' \
              'spreadsheetml/2006/main" count="%d" uniqueCount="%d">%s</sst>' % (
                  len(strings), len(strings), "".join("<si><t>%s</t></si>" % s for s in strings))
        out.writestr("xl/sharedStrings.xml", sst)
        out.writestr("xl/calcChain.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<calcChain xmlns='
                     '"http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="F4" i="1"/><c r="C5"/>'
                     '<c r="D5"/><c r="A8"/></calcChain>')


def band_sum_chart(path):
    """One-row band, a SUM below it, a chart over it and a sheet that reads it."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Results"
    ws["A1"] = "Report"
    ws["A1"].font = Font(bold=True, size=14)
    ws["B1"] = "<#SerialNumber>"
    ws["D1"] = "Sensor <#SensorType>"
    for col, title in enumerate(["Count", "Name", "Torque", "Note", "When", "Double"], start=1):
        c = ws.cell(row=3, column=col, value=title)
        c.font = Font(bold=True)
        c.fill = PatternFill("solid", fgColor="FFC0C0C0")
    for col, tag in enumerate(BAND, start=1):
        c = ws.cell(row=4, column=col, value=tag)
        c.fill = PatternFill("solid", fgColor="FFFFFF99")
    ws["C4"].number_format = "0.00"
    ws["F4"] = "=C4*2"
    ws["A5"] = "Total"
    ws["A5"].font = Font(italic=True)
    ws["C5"] = "=SUM(C4:C4)"
    ws["D5"] = "=ROWS(C4:C4)"
    ws["A7"] = "<#NoSuchValue>"
    ws["A8"] = "=C5"
    ws["A10"] = "Signed"
    ws.merge_cells("A10:B10")
    ws.column_dimensions["A"].width = 8
    ws.column_dimensions["B"].width = 20
    ws.column_dimensions["C"].width = 12
    ws.conditional_formatting.add(
        "C4:C4", CellIsRule(operator="greaterThan", formula=["100"], fill=PatternFill("solid", fgColor="FFFF0000")))
    chart = LineChart()
    chart.title = "Torque"
    chart.add_data(Reference(ws, min_col=3, min_row=3, max_row=4), titles_from_data=True)
    chart.set_categories(Reference(ws, min_col=1, min_row=4, max_row=4))
    ws.add_chart(chart, "H3")
    ws.print_area = "A1:F10"
    summary = wb.create_sheet("Summary")
    summary["A1"] = "=Results!C5"
    summary["A2"] = "=SUM(Results!C4:C4)"
    summary["A3"] = "<#SerialNumber>"
    wb.active = 0
    wb.save(path)
    with_shared_strings(path)


def macro_template(path):
    """An .xlsm template: the band template plus a macro project part."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Data"
    ws["A1"] = "Count"
    ws["B1"] = "Name"
    ws["A2"] = "<#ExportValues.Count>"
    ws["B2"] = "<#ExportValues.Name>"
    ws["A3"] = "=SUM(A2:A2)"
    buf = io.BytesIO()
    wb.save(buf)
    src = zipfile.ZipFile(io.BytesIO(buf.getvalue()))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == "[Content_Types].xml":
                data = data.replace(
                    b"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                    b"application/vnd.ms-excel.sheet.macroEnabled.main+xml")
                data = data.replace(
                    b"<Default Extension=\"xml\"",
                    b"<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
                    b"<Default Extension=\"xml\"")
            elif item.filename == "xl/_rels/workbook.xml.rels":
                data = data.replace(
                    b"</Relationships>",
                    b"<Relationship Id=\"rIdVba\" Type=\"http://schemas.microsoft.com/office/2006/relationships/"
                    b"vbaProject\" Target=\"vbaProject.bin\"/></Relationships>")
            out.writestr(item, data)
        # Not a real macro project: the tests only follow where the part goes.
        out.writestr("xl/vbaProject.bin", b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + bytes(504))


def two_pages(path):
    """A sheet that prints on two pages after filling, and a second sheet."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Data"
    ws["A1"] = "Count"
    ws["B1"] = "Name"
    ws["A2"] = "<#ExportValues.Count>"
    ws["B2"] = "<#ExportValues.Name>"
    ws["A3"] = "End of data"
    ws["A5"] = "Signature <#SerialNumber>"
    ws.row_breaks = RowBreak(brk=[Break(id=3)])
    other = wb.create_sheet("Other")
    for r in range(1, 200):
        other.cell(row=r, column=1, value="other sheet %d" % r)
    wb.active = 0
    wb.save(path)


def named_band(path):
    """Two bands on one sheet: a two-row band marked by the defined name
    "__ExportValues__" and a band of table "Codes" inside an Excel table,
    with a note, a picture and a chart anchored across both bands."""
    from openpyxl.chart import BarChart
    from openpyxl.comments import Comment
    from openpyxl.drawing.image import Image
    from openpyxl.drawing.spreadsheet_drawing import AnchorMarker, TwoCellAnchor
    from openpyxl.workbook.defined_name import DefinedName
    from openpyxl.worksheet.table import Table
    from PIL import Image as PilImage

    wb = Workbook()
    ws = wb.active
    ws.title = "Data"
    ws["A1"] = "Header"
    ws["A2"] = "<#ExportValues.Count>"
    ws["B2"] = "<#ExportValues.Name>"
    ws["A3"] = "---"
    ws["B3"] = "=B2"
    ws.merge_cells("C3:D3")
    ws["A5"] = "Code"
    ws["B5"] = "Text"
    ws["A6"] = "<#Codes.Code>"
    ws["B6"] = "<#Codes.Text>"
    ws.add_table(Table(displayName="Items", ref="A5:B6"))
    ws["A8"] = "Note here"
    ws["A8"].comment = Comment("checked", "tester")
    ws.oddHeader.center.text = "Serial <#SerialNumber>"
    wb.defined_names.append(DefinedName("__ExportValues__", attr_text="Data!$A$2:$D$3"))
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=1, min_row=2, max_row=2))
    chart.anchor = TwoCellAnchor(_from=AnchorMarker(col=5, row=0), to=AnchorMarker(col=10, row=8))
    ws.add_chart(chart)
    picture = io.BytesIO()
    PilImage.new("RGB", (8, 8), (200, 30, 30)).save(picture, format="PNG")
    ws.add_image(Image(picture), "F10")
    wb.save(path)


def missing_sheet(path):
    """A workbook whose second sheet's part is missing."""
    buf = io.BytesIO()
    wb = Workbook()
    wb.create_sheet("Second")
    wb.save(buf)
    src = zipfile.ZipFile(io.BytesIO(buf.getvalue()))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            if item.filename != "xl/worksheets/sheet2.xml":
                out.writestr(item, src.read(item.filename))


if __name__ == "__main__":
    band_sum_chart("band_sum_chart.xlsx")
    macro_template("macro.xlsm")
    two_pages("two_pages.xlsx")
    missing_sheet("missing_sheet.xlsx")
    named_band("named_band.xlsx")
