#pragma once

// Loads Qt's own Chinese texts (file dialogs, standard buttons, the scenes' controls) into the
// application, once; the module's windows speak Chinese, so Qt's parts of them must too.
// Returns false when Qt's translations are not installed (the texts then stay English).
bool installQtTranslations();
