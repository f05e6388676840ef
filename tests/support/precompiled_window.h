// Headers nearly every window test program of the station parses, the chart
// library's among them; compiled once per build and reused by each program.
#pragma once

#include "support/precompiled_headless.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWidget>
#include <qcustomplot.h>
