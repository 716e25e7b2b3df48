#pragma once

#include "lib/report/template_model.h"

#include <QByteArray>
#include <QString>

namespace ludora::report {

// Reads a template stored as JSON. Throws ReportError naming what is wrong.
//
//   { "name", "title", "page": { "width", "height", "margins": [left, top, right, bottom] },
//     "font": { "family", "size" }                      default font of every text object
//     "bands": [ { "kind": "title" | "header" | "data", "name", "height", "dataset", "stretch",
//                  "outline", "objects": [...] } ],
//     "objects": [...]                                   for a page without bands
//     "subReports": { "<name>": { "dataset", "rowHeight", "objects": [...] } } }
//
// An object has "type" ("text", "line", "rect", "list"), "name", "left", "top", "width", "height" (mm),
// "visible", "stretchToBottom", and by type: text "text", "font" { "family", "size", "bold", "italic" },
// "color", "align" ("left", "center", "right"), "wrap", "grow", "format", "fill"; line "style"
// ("solid", "dotted"), "thickness", "color"; rect "fill", "fillRows" ("all", "odd"); list "subReport",
// "continueTop". Colours are "#rrggbb".
Template templateFromJson(const QByteArray& json);

// Reads a template file, a Qt resource path included.
Template loadTemplateFile(const QString& path);

} // namespace ludora::report
