#pragma once

#include "lib/dbwidgets/datasetaction.h"

#include <QKeySequence>
#include <QList>

// The keys of the record navigator: Ctrl+Home, Ctrl+PgUp, Ctrl+PgDown, Ctrl+End for First, Prior, Next,
// Last; Ctrl+Ins for Insert, Ctrl+Del for Delete, Ctrl+S for Save, Esc for Cancel. A grid keeps its own
// Ctrl+Del (which asks first) and Esc, and a box with typing to take back keeps Esc; a single-line box
// gives up Ctrl+Home and Ctrl+End (there they only repeat Home and End), a memo keeps them.
QKeySequence navigatorKey(dbw::DataSetAction::Kind kind);

// Gives each action its key, shows the key in its tool-tip ("First (Ctrl+Home)") and lets the keys reach
// the actions from the single-line boxes of `window`.
void addNavigatorKeys(const QList<dbw::DataSetAction*>& actions, QWidget* window);
