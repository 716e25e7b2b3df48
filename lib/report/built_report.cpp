/*
 * Picks the TextItem alternatives out of a page's variants, copying each and keeping painting
 * order.
 */
#include "lib/report/built_report.h"

namespace ludora::report {

QList<TextItem> textItems(const BuiltPage& page)
{
    QList<TextItem> texts;
    for (const PageItem& item : page.items)
        if (const auto* text = std::get_if<TextItem>(&item))
            texts.append(*text);
    return texts;
}

} // namespace ludora::report
