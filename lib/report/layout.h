#pragma once

#include "lib/report/built_report.h"
#include "lib/report/field_resolver.h"
#include "lib/report/template_model.h"

#include <QDate>

namespace ludora::report {

struct LayoutOptions
{
    QDate runDate = QDate::currentDate(); // what "[Date]" prints
};

// Builds a report from a template and the datasets it names. A pure function of its arguments: the
// template is copied for the run, so what its script changes does not outlive the run. Problems with the
// data (a missing dataset, a dataset that fails to open) are listed in the result's errors and the report
// is built without those rows. Needs a QGuiApplication (fonts).
BuiltReport layoutReport(const Template& report, const DataSources& sources,
                         const LayoutOptions& options = {});

} // namespace ludora::report
