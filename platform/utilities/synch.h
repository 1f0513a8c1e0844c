#pragma once

#include <functional>

// The task runner: long work off the GUI thread, results back on it.
namespace Synch {

// Runs `task` on the task runner's own threads (at most two at once); returns at once.
void RunAsync(std::function<void()> task);

// Runs `task` on the GUI thread and returns when it has run. Called on the GUI thread it simply
// runs it. Without a running application object the task runs on the calling thread.
void RunSync(std::function<void()> task);

// Waits until every task given to RunAsync so far has finished, at most `timeoutMs` (-1: no
// limit). True when the runner is idle.
bool WaitForIdle(int timeoutMs = -1);

} // namespace Synch
