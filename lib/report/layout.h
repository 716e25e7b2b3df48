#pragma once

#include "lib/report/built_report.h"
#include "lib/report/field_resolver.h"
#include "lib/report/template_model.h"

#include <QDate>

namespace ludora::report {

struct LayoutOptions
{
    QDate runDate = QDate::currentDate(); // what "[Date]" prints
    // Sheets for a printer, which cannot print near the edges of the paper. The first sheet keeps the
    // template's positions; rows end at least `bottomClearance` millimetres above the bottom edge of every
    // sheet, and with `continueAtFirstTop` a further sheet begins as far down as the first sheet's
    // topmost object (0 and false: the template's margins alone).
    double bottomClearance = 0;
    bool continueAtFirstTop = false;
    // Printed at the top of every sheet after the first, above its repeated captions, so that a loose
    // sheet tells whose it is (empty: nothing).
    QString continuationCaption;
    // "page n of m" at the foot of every sheet.
    bool pageNumbers = false;
};

// Builds a report from a template and the datasets it names. A pure function of its arguments: the
// template is copied for the run, so what its script changes does not outlive the run. Problems with the
// data (a missing dataset, a dataset that fails to open) are listed in the result's errors and the report
// is built without those rows. Needs a QGuiApplication (fonts).
BuiltReport layoutReport(const Template& report, const DataSources& sources,
                         const LayoutOptions& options = {});

// Writes "page n of m" into the page-number line of every sheet that has one, counting n and m over the
// whole report: for sheets of several reports put in one file. Needs a QGuiApplication (fonts).
void numberPages(BuiltReport& report);

} // namespace ludora::report
