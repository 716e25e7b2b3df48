#include "ui/compacttabs.h"

#include <QProxyStyle>
#include <QTabBar>

namespace {

class CompactTabStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return kCaptionRoom;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static constexpr int kCaptionRoom = 8; // pixels beside a caption, both sides together
};

} // namespace

void makeTabsCompact(QTabBar* tabs)
{
    auto* style = new CompactTabStyle;
    style->setParent(tabs); // a widget does not own its style
    tabs->setStyle(style);
}
