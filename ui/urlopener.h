#pragma once

#include <QUrl>

#include <functional>

// Hands mail, web and file addresses to the system (its mail program, browser...). Tests install an
// opener of their own to see the address instead.
using UrlOpener = std::function<bool(const QUrl&)>;

bool openUrl(const QUrl& url);
UrlOpener setUrlOpener(UrlOpener opener); // returns the one it replaces; empty restores the system's
