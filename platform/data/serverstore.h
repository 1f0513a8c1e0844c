#pragma once

// Reads and writes of the school server store, on a connection the caller owns: the writes,
// the case lists and folders, and the updaters' change scans, each in a file of its own.

#include "caselists.h"
#include "changescan.h"
#include "serverwrites.h"
