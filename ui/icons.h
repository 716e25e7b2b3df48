#pragma once

#include <QIcon>

// Icons the style does not have, drawn in full colour so that an enabled button never looks disabled.
// The desktop's icon theme is used where it has one.
QIcon printerIcon();
QIcon toolsIcon();
QIcon insertIcon();
