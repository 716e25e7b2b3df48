#pragma once

#include <exception>

class QWidget;

// The application-wide error display: every failure that reaches the user is shown here, in a plain
// box with one OK button; a deliberate stop (ds::Abort) shows nothing.
void showError(const std::exception& error, QWidget* parent = nullptr);

// Sends the failures of data-aware controls and dataset actions to showError.
void installErrorDisplay();
