#pragma once

// Installs the program's real message boxes and file dialogs as the prompt handler. The start-up calls
// it once; tests install a scripted handler instead.
void installDialogPrompts();
