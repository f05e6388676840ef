#!/usr/bin/python3
"""Writes the templates the results export and graph export tests fill.

Run once with python3-openpyxl (Debian) from this folder; the results are
committed beside this script:  /usr/bin/python3 make_export_templates.py
"""
from openpyxl import Workbook
from openpyxl.chart import Reference, ScatterChart, Series

RESULT_FIELDS = ["Count", "Date", "Time", "Max", "Min", "Average", "tUnit", "Angle", "Angleunit", "Result",
                 "Speed_max", "Speed_min", "Speed_avg", "Power_max", "Power_min", "Power_avg", "clamping",
                 "ostral_max", "ostral_min", "ostral_avg", "ostral_unit", "valid", "toolno", "toolname", "batch",
                 "comment", "ivrel_torque", "ivrel_angle", "ivrel_result"]
for s in range(1, 9):
    RESULT_FIELDS += ["ivrel_torque_s%d" % s, "ivrel_angle_s%d" % s]

RESULT_NAMES = ["Language", "ExportDate", "Username", "SerialNumber", "SensorType", "Comment", "Batch", "Partno",
                "Partname", "deviation1", "target1", "deviation2", "target2"]

GRAPH_NAMES = ["ExportDate", "SerialNumber", "Unit", "ostralUnit", "SensorType", "Comment", "Batch", "Partno",
               "Partname"]


def results_template(path):
    """Row 1: the named values; row 3: the field names; row 4: the band of
    all 45 fields; row 5: sums over the band (a band without rows would leave
    them pointing at nothing)."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Results"
    for col, name in enumerate(RESULT_NAMES, start=1):
        ws.cell(row=1, column=col, value="<#%s>" % name)
    ws["B1"].number_format = "yyyy-mm-dd hh:mm"
    for col, name in enumerate(RESULT_FIELDS, start=1):
        ws.cell(row=3, column=col, value=name)
        ws.cell(row=4, column=col, value="<#ExportValues.%s>" % name)
    ws["B4"].number_format = "yyyy-mm-dd"
    ws["C4"].number_format = "hh:mm:ss"
    ws["A5"] = "Sum"
    ws["D5"] = "=SUM(D4:D4)"
    ws["E5"] = "=ROWS(D4:D4)"
    wb.save(path)


def graph_template(path):
    """Row 1: the named values; row 3: the field names; row 4: the band of all
    140 fields; a chart of curve 1 and curve 20 over the band."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Curves"
    for col, name in enumerate(GRAPH_NAMES, start=1):
        ws.cell(row=1, column=col, value="<#%s>" % name)
    col = 1
    for n in range(1, 21):
        for kind in ["Torque", "Angle", "Time", "Speed", "Power", "ExtTorque", "Snug"]:
            ws.cell(row=3, column=col, value="%s%d" % (kind, n))
            ws.cell(row=4, column=col, value="<#ExportValues.%s%d>" % (kind, n))
            col += 1
    ws["A6"] = "End"
    chart = ScatterChart()
    for first in (1, 1 + 7 * 19):
        x = Reference(ws, min_col=first + 1, min_row=4, max_row=4)
        y = Reference(ws, min_col=first, min_row=4, max_row=4)
        chart.series.append(Series(y, x))
    ws.add_chart(chart, "C8")
    wb.save(path)


results_template("results_template.xlsx")
graph_template("graph_template.xlsx")
