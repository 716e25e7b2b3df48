#pragma once

#include <QString>

namespace ludora::report {

struct Band;
struct Template;

// What a template's script may change while a report is built. It works on the run's own copy of the
// template, so every run starts from the template as stored.
class ReportRun
{
public:
    ReportRun(Template& runTemplate, int rowNumber) : template_(runTemplate), rowNumber_(rowNumber) {}

    bool isVisible(const QString& objectName) const;
    void setVisible(const QString& objectName, bool visible);
    // The number of the data row just printed, counted from 1 over the whole run.
    int rowNumber() const { return rowNumber_; }

private:
    Template& template_;
    int rowNumber_;
};

// Per-template behaviour written in C++. Implementations keep no state of their own: anything that must
// change from row to row lives in the run's template (for example an object's visibility).
class ReportScript
{
public:
    virtual ~ReportScript() = default;
    virtual void afterRowPrinted(const Band& band, ReportRun& run) const = 0;
};

} // namespace ludora::report
