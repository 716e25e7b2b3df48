#pragma once

class QTabBar;

// Narrows the room beside each tab's caption, so that the seven page tabs fit the window's width
// without scroll buttons hiding the last ones.
void makeTabsCompact(QTabBar* tabs);
