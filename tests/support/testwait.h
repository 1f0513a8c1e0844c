#pragma once

#include <functional>

// Waits until `done` holds or `timeoutMs` has passed, running the event loop as the application
// does. QTest's waits sleep between batches of events, which starves the web engine's own task
// pump: a page then takes seconds to load instead of a fraction of one.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);
