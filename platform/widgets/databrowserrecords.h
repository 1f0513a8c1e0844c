#pragma once

// The records a DataBrowser is fed with and reports back. Plain values, so callers build them
// without the widget.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QVector>

using GuidVector = QVector<QUuid>;

// What a row shows about its resource: 1 not here, 2 on its way, 3 here, 4 failed.
enum ResourceState {
    ResourceNotAvailable = 1,
    ResourceInProgress = 2,
    ResourceAvailable = 3,
    ResourceFailed = 4,
};

struct FilterItem
{
    QString code;
    QString name;
};

struct GradeNodeInfo
{
    QString code;
    QString name;
};
using SubjectNodeInfo = GradeNodeInfo;

struct BookNodeInfo
{
    QUuid guid;
    QString name;
};

struct FolderTreeNodeData
{
    QUuid guid;
    QUuid parentGuid; // null: at the top of the tree
    QString name;
    QString text;
    qint32 level = 1; // 1: a fixed node (a system folder, a book chapter), 2: the user's own
};

struct ResourceDataItem
{
    QUuid id; // the row
    QString name;
    QString icon;
    QDateTime date;
    qint32 downloadState = 0;
    QString text1;
    QString text2;
    qint32 state = ResourceNotAvailable; // ResourceState of the resource itself
    qint32 progress = 0;
    // The second state a row can carry (per-case data of sent and viewed cases).
    qint32 inkState = 0;
    qint32 inkProgress = 0;
};

Q_DECLARE_METATYPE(GuidVector)
Q_DECLARE_METATYPE(FilterItem)
Q_DECLARE_METATYPE(QVector<FilterItem>)
