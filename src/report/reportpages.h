#pragma once

#include <QByteArray>
#include <QString>

#include "report/commissioningreport.h"

namespace tq {

// The report as its pages show it, in the language of the texts now in
// force (the window's, or the one the tool installed): HTML for a
// QTextDocument, with a table each for the identity, the settings, the
// temperatures, the calibrations and the relay tests, the notes and a
// signature line.
QString ReportHtml(const CommissioningReport& report);

// The report on A4 pages as PDF, made with QPdfWriter and QTextDocument;
// needs a QGuiApplication (the fonts).
QByteArray ReportPdf(const CommissioningReport& report);

}  // namespace tq
