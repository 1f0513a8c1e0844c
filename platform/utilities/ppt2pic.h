#pragma once

#include <QString>

// The slide converter: renders every slide of a presentation (.ppt, .pptx, .odp) to one JPEG
// per slide in `folder`, named "幻灯片1.JPG", "幻灯片2.JPG", … in slide order. Paths are
// UTF-8. Blocks until done: run it on the task runner.
//
// Returns 0 on success, otherwise one of the PPT2PicError values. `folder` must exist.
enum PPT2PicError {
    PPT2PicOk = 0,
    PPT2PicNoInput = 1,          // the presentation does not exist or is not readable
    PPT2PicNoFolder = 2,         // the output folder does not exist
    PPT2PicConverterMissing = 3, // the office converter is not installed
    PPT2PicConvertFailed = 4,    // the converter ran but produced no document
    PPT2PicRenderFailed = 5,     // the document could not be rendered to pictures
    PPT2PicTimedOut = 6,
};

// `reason`, when given, receives what the converter itself printed on a failure (its own words
// for why the file could not be read), for the log.
int PPT2Pic(const char *ppt, const char *folder, QString *reason = nullptr);

// There is no registry to repair on this platform; kept so that callers can follow their retry
// rules. Always reports failure (false).
bool PPT2PicRepair();
