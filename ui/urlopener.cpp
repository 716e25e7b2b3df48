/*
 * Keeps the opener in a function-local static; an empty opener makes openUrl fall back to
 * QDesktopServices.
 */
#include "ui/urlopener.h"

#include <QDesktopServices>

namespace {

UrlOpener& current()
{
    static UrlOpener opener;
    return opener;
}

} // namespace

bool openUrl(const QUrl& url)
{
    if (current())
        return current()(url);
    return QDesktopServices::openUrl(url);
}

UrlOpener setUrlOpener(UrlOpener opener)
{
    UrlOpener previous = std::move(current());
    current() = std::move(opener);
    return previous;
}
