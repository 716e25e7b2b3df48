#pragma once

#include "lib/report/built_report.h"

#include <QWidget>
#include <optional>

namespace ludora::report {

// Shows one built page as paper on screen, at a zoom where 1.0 is the page's true size.
class PageView : public QWidget
{
    Q_OBJECT

public:
    explicit PageView(QWidget* parent = nullptr);

    void setPage(const BuiltPage* page);
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    void setHighlight(std::optional<QRectF> boxMm);
    double pixelsPerMm() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const BuiltPage* page_ = nullptr;
    double zoom_ = 1.0;
    std::optional<QRectF> highlight_;
};

} // namespace ludora::report
