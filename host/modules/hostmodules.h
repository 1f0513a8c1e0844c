#pragma once

// Registers the host's own modules with the module host under their names.
void registerHostModules();
