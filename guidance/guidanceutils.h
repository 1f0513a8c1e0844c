#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

// The case store root: <data>/resources/teachingcase/. A case's folder is this root, the case
// guid in brace form and a separator.
QString teachingCaseRootDir();
// <data>/image/, created when absent.
QString imageCacheDir();

// Reads a UTF-8 JSON object file into `object`: 0 on success, 2 when the file cannot be opened,
// 6 when its text is not a JSON object.
int readJsonObjectFile(const QString &path, QJsonObject &object);

// Sends a notification to one module by name: look it up, Notify, release. A module that cannot
// be found is skipped silently. Returns whether the module was reached.
bool sendModuleNotify(const QString &moduleName, const QString &name, QVariant *payload);

// Full-screen windows hide the host's global interface while they are open.
// Mode 0: toolbar and desktop, 1: desktop only, 2: toolbar only; anything else does nothing.
void hideGlobalUi(int mode);
void showGlobalUi(int mode);
