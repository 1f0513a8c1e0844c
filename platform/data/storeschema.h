#pragma once

// The numbered schema migrations of the two stores. Migration n (1-based) brings a store from
// schema n-1 to n; a store's PRAGMA user_version records the last one applied. Append new
// migrations at the end; never change one that has shipped.

#include <QStringList>
#include <QVector>

namespace StoreSchema {
const QVector<QStringList> &serverMigrations();
const QVector<QStringList> &localMigrations();
} // namespace StoreSchema
