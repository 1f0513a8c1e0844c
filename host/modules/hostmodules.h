#pragma once

// Registers the host's own modules with the module host under their names.
void registerHostModules();
// Creates every host module, as the host does when it starts: a module hears broadcast
// notifications (the guidance module's request for textbook pages, say) only once it exists.
void loadHostModules();
