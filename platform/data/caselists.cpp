/*
 * Builds the teaching-case and folder lists shown to a user from the server store. listRecords
 * fetches the rows of the list kind's family, keeps and flags them by kind through keeps, orders
 * them newest first by a kind-dependent time and then fills in each case's resources with
 * loadResources. listFolders returns a user's folders of one list kind with every parent ahead of
 * its children, and defaultSystemFolder finds or creates the system folder of a list kind.
 */
#include "caselists.h"

#include "caserows.h"
#include "datastore.h"
#include "serverwrites.h"
#include "storesql.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace ServerStore {

using namespace Rows;
using namespace Sql;

namespace {

// Columns arrive as case_guid, kind, guid, sort, file_guid. Rows of cases not in byCase are
// skipped, since the whole-list query covers every case of the family, not only the listed ones.
void readResources(QSqlQuery &query, QHash<QString, QVector<TeachCaseResourceEntry>> &byCase)
{
    while (query.next()) {
        QVector<TeachCaseResourceEntry> *entries = nullptr;
        const QString caseGuid = query.value(0).toString();
        auto found = byCase.find(caseGuid);
        if (found == byCase.end())
            continue;
        entries = &found.value();
        TeachCaseResourceEntry entry;
        entry.guid = QUuid(query.value(2).toString());
        entry.kind = query.value(1).toInt();
        entry.order = query.value(3).toInt();
        // Through the LEFT JOIN, a resource with no matching question gets a NULL file_guid, read
        // as a null guid.
        entry.fileGuid = QUuid(query.value(4).toString());
        entries->append(entry);
    }
}

// The resources of the listed records' cases. A whole list reads them in one query over the
// family's cases; a few records by their guids.
bool loadResources(
    QSqlDatabase &db, Family family, qint32 userId, bool whole, TeachCaseLocalItemList &items)
{
    QHash<QString, QVector<TeachCaseResourceEntry>> byCase;
    QStringList cases;
    byCase.reserve(items.size());
    // Several records can share a case, so each case is queried once.
    for (const TeachCaseLocalItemPtr &item : items) {
        const QString guid = item->caseGuid.toString();
        if (!byCase.contains(guid)) {
            byCase.insert(guid, {});
            cases.append(guid);
        }
    }
    const QString select = QStringLiteral(
        "SELECT r.case_guid, r.kind, r.guid, r.sort, q.file_guid FROM case_resources r LEFT JOIN "
        "questions q ON q.guid = r.guid WHERE r.case_guid IN (%1) ORDER BY r.sort");
    // The scope subquery takes the one bound user id, so the statement stays the same size however
    // many cases are listed.
    if (whole && !cases.isEmpty()) {
        QString scope;
        switch (family) {
        case Family::Own:
            scope = QStringLiteral("SELECT guid FROM cases WHERE user_id = ? AND removed = 0");
            break;
        case Family::Sent:
            scope = QStringLiteral("SELECT case_guid FROM deliveries WHERE sender_id = ?");
            break;
        case Family::Received:
            scope = QStringLiteral("SELECT d.case_guid FROM deliveries d JOIN class_members m ON "
                                   "m.class_id = d.class_id WHERE m.user_id = ?");
            break;
        }
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(select.arg(scope));
        query.addBindValue(userId);
        if (!execPrepared(query))
            return false;
        readResources(query, byCase);
    } else {
        // Chunks keep the placeholders per statement at 500 or fewer: 1200 cases run as 500, 500
        // and 200.
        constexpr int kChunk = 500;
        for (int first = 0; first < cases.size(); first += kChunk) {
            const QStringList chunk = cases.mid(first, kChunk);
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(select.arg(placeholders(chunk.size())));
            for (const QString &guid : chunk)
                query.addBindValue(guid);
            if (!execPrepared(query))
                return false;
            readResources(query, byCase);
        }
    }
    // A record whose case has no resources gets an empty vector.
    for (const TeachCaseLocalItemPtr &item : items)
        item->resources = byCase.value(item->caseGuid.toString());
    return true;
}

// Which of its family's records a list kind keeps, and the done flag it shows them with.
bool keeps(int listKind, bool state, qint32 *doneFlag)
{
    // A teacher's unpublished list keeps every row with the done flag equal to state, while a
    // student's viewed list keeps only rows whose state is set; an unknown kind keeps nothing and
    // leaves doneFlag as it was.
    switch (listKind) {
    case TeachingCaseListKind::TeacherUnpublished:
        *doneFlag = state ? 1 : 0;
        return true;
    case TeachingCaseListKind::StudentUnviewed:
        *doneFlag = 0;
        return !state;
    case TeachingCaseListKind::StudentViewed:
        *doneFlag = 1;
        return state;
    case TeachingCaseListKind::TeacherSent:
        *doneFlag = 0;
        return true;
    case TeachingCaseListKind::TeacherPublished:
        *doneFlag = 1;
        return state;
    default:
        return false;
    }
}

} // namespace

// Appends to out and returns how many records were added, or -1 for an invalid kind or a failed
// read. An empty only list returns 0 without a query; with only given, resources are read by case
// guid rather than over the whole family.
int listRecords(QSqlDatabase &db,
                qint32 userId,
                qint32 listKind,
                TeachCaseLocalItemList &out,
                const QVector<QUuid> *only)
{
    if (!TeachingCaseListKind::isValid(listKind))
        return -1;
    if (only && only->isEmpty())
        return 0;
    QVector<Row> rows;
    if (!fetchRowsChunked(db, familyOf(listKind), userId, only, rows))
        return -1;
    QVector<QPair<qint64, int>> keys;
    keys.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        if (!keeps(listKind, row.state, &row.item->doneFlag))
            continue;
        // Unpublished lists sort by edit time, viewed ones by view time, the rest by send time.
        qint64 key = row.sendMs;
        if (listKind == TeachingCaseListKind::TeacherUnpublished)
            key = row.editMs;
        else if (listKind == TeachingCaseListKind::StudentViewed)
            key = row.viewMs;
        keys.append({key, i});
    }
    // Newest first; the stable sort keeps fetch order among equal times.
    std::stable_sort(
        keys.begin(), keys.end(), [](const QPair<qint64, int> &a, const QPair<qint64, int> &b) {
            return a.first > b.first;
        });
    TeachCaseLocalItemList items;
    items.reserve(keys.size());
    for (const auto &key : qAsConst(keys))
        items.append(rows.at(key.second).item);
    if (!loadResources(db, familyOf(listKind), userId, only == nullptr, items))
        return -1;
    out += items;
    return items.size();
}

int listFolders(QSqlDatabase &db, qint32 userId, qint32 listKind, FolderInfos &out)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT guid, parent_guid, name, type, list_kind FROM folders "
                                 "WHERE user_id = ? AND list_kind = ? AND removed = 0 ORDER BY "
                                 "type, create_time, name"));
    query.addBindValue(userId);
    query.addBindValue(listKind);
    if (!execPrepared(query))
        return -1;
    FolderInfos folders;
    while (query.next()) {
        FolderInfo folder;
        folder.guid = QUuid(query.value(0).toString());
        folder.parentGuid = QUuid(query.value(1).toString());
        folder.name = query.value(2).toString();
        folder.type = query.value(3).toInt();
        folder.listKind = query.value(4).toInt();
        folder.userId = userId;
        folders.append(folder);
    }
    // Parents first, so a tree can be built in one pass.
    FolderInfos ordered;
    // The null guid counts as placed, so top-level folders go first; folders read as C (parent B),
    // B (parent A), A (top level) come out A, B, C over three passes.
    QSet<QUuid> placed;
    placed.insert(QUuid());
    while (!folders.isEmpty()) {
        bool progress = false;
        for (int i = 0; i < folders.size();) {
            if (placed.contains(folders.at(i).parentGuid)) {
                placed.insert(folders.at(i).guid);
                ordered.append(folders.takeAt(i));
                progress = true;
            } else {
                ++i;
            }
        }
        // Every remaining folder now waits, directly or through others, on a missing parent or a
        // cycle; forcing one out makes each pass take at least one folder, so the loop ends.
        if (!progress) {
            // A folder whose parent is gone is shown at the top level.
            ordered.append(folders.takeFirst());
            placed.insert(ordered.last().guid);
        }
    }
    out += ordered;
    return ordered.size();
}

// out gets the oldest live system folder of the list kind; when there is none, one is created and
// read back, so the re-read, not createFolder, decides the result.
bool defaultSystemFolder(QSqlDatabase &db, qint32 userId, qint32 listKind, FolderInfo &out)
{
    auto find = [&]() {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT guid, name FROM folders WHERE user_id = ? AND "
                                     "list_kind = ? AND type = ? AND removed = 0 ORDER BY "
                                     "create_time LIMIT 1"));
        query.addBindValue(userId);
        query.addBindValue(listKind);
        query.addBindValue(FolderType::System);
        if (!execPrepared(query) || !query.next())
            return false;
        out.guid = QUuid(query.value(0).toString());
        out.parentGuid = QUuid();
        out.name = query.value(1).toString();
        out.type = FolderType::System;
        out.listKind = listKind;
        out.userId = userId;
        return true;
    };
    if (find())
        return true;
    FolderSubmitInfo info;
    info.guid = QUuid::createUuid();
    info.name = QStringLiteral("我的导学案");
    info.type = FolderType::System;
    info.listKind = listKind;
    info.userId = userId;
    createFolder(db, info);
    // Another process may have made it first; either way there is one now.
    return find();
}

} // namespace ServerStore
