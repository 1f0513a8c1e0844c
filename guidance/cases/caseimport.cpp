/*
 * Imports a package through a chain of checks, any of which stops with refuse. It checks the file,
 * makes the case store, unpacks into a temporary folder there, reads the description and checks
 * the type and media, renames the folder to a fresh id and records the case. Until the rename
 * succeeds, the QTemporaryDir deletes everything it unpacked on return. After the rename, only a
 * refused store write removes the case folder, by hand.
 */
#include "caseimport.h"

#include "filezip.h"
#include "guidanceconstants.h"
#include "guidancedata.h"
#include "guidanceutils.h"
#include "modulelog.h"
#include "casefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

namespace CaseImport {

namespace {

TeachCaseLocalItemPtr refuse(QString *errorMessage, const QString &text, const QString &why)
{
    // The technical reason goes only to the log, and the caller gets the teacher-facing text; a
    // null errorMessage just skips that. The null pointer returned is importPackage's failure
    // value.
    moduleLog(QStringLiteral("CaseImport::importPackage"), why);
    if (errorMessage)
        *errorMessage = text;
    return {};
}

} // namespace

TeachCaseLocalItemPtr
importPackage(qint32 userId, const QString &packageFile, QString *errorMessage)
{
    const QString notACase = QStringLiteral("所选文件不是导学案");
    const QFileInfo info(packageFile);
    if (!info.isFile() || !info.isReadable())
        return refuse(errorMessage, QStringLiteral("导学案文件无法读取"), packageFile);

    // Both the temporary folder and the final folder are formed by appending to root in the same
    // way, so they share a parent and the rename moves one folder without copying.
    const QString root = teachingCaseRootDir();
    if (!QDir().mkpath(root))
        return refuse(
            errorMessage, QStringLiteral("导学案导入失败"), QStringLiteral("no case store"));
    // Unpacked beside the case folders, so that the finished folder is renamed into place whole.
    QTemporaryDir unpacked(root + QStringLiteral(".import-XXXXXX"));
    if (!unpacked.isValid())
        return refuse(errorMessage, QStringLiteral("导学案导入失败"), unpacked.errorString());
    FileZip zip;
    // Refuses, writing nothing, an archive with an entry outside the folder or a link.
    if (!zip.Unzip(packageFile, unpacked.path()))
        return refuse(errorMessage, notACase, zip.errorString());

    QJsonObject description;
    if (readJsonObjectFile(unpacked.filePath(CaseFiles::kDescription), description) != 0)
        return refuse(errorMessage,
                      QStringLiteral("导学案说明无法读取"),
                      QStringLiteral("no readable description"));
    // A missing type reads as 0, and the type must then equal one of the two accepted constants;
    // the lesson media must also be present as a file.
    const int type = description.value(GuidanceConst::kKeyGuidanceType).toInt(0);
    if ((type != GuidanceConst::kGuidanceTypeRecord && type != GuidanceConst::kGuidanceTypeVideo)
        || !QFileInfo(unpacked.filePath(CaseFiles::kMedia)).isFile())
        return refuse(errorMessage, notACase, QStringLiteral("no case type or no lesson media"));

    // A fresh id: importing the same file twice, or a case this store already has, makes a copy
    // and never overwrites one.
    const QUuid guid = QUuid::createUuid();
    const QString folder = root + guid.toString();
    // If the rename fails, the temporary folder still has auto-removal on and is deleted with
    // everything unpacked.
    if (!QDir().rename(unpacked.path(), folder))
        return refuse(errorMessage,
                      QStringLiteral("导学案导入失败"),
                      QStringLiteral("cannot move the case into place"));
    // The old temporary path no longer exists after the rename; turning auto-removal off keeps the
    // destructor from acting on it.
    unpacked.setAutoRemove(false);

    auto item = TeachCaseLocalItemPtr::create();
    item->guid = guid;
    // The case and its copy share the one new id, which in brace form is also the folder name.
    item->caseGuid = guid;
    item->name = description.value(QStringLiteral("guidance_name")).toString().trimmed();
    if (item->name.isEmpty())
        item->name = info.completeBaseName();
    item->createTime = QDateTime::currentDateTime();
    item->editTime = item->createTime;
    item->localTime = item->createTime;
    // The description's duration is taken as milliseconds and rounded up to whole seconds: 61500
    // becomes 62, and a missing value gives 0.
    item->duration =
        int(std::ceil(description.value(QStringLiteral("duration")).toDouble() / 1000.0));
    item->gradeText = description.value(QStringLiteral("grade_name")).toString();
    item->subjectText = description.value(QStringLiteral("subject_name")).toString();
    item->remark = description.value(GuidanceConst::kKeyRemark).toString();
    // The single lesson resource carries the case's own id, matching the folder name.
    TeachCaseResourceEntry lesson;
    lesson.guid = guid;
    lesson.kind = TeachingCaseResourceKind::Lesson;
    item->resources.append(lesson);
    GuidanceData data(userId);
    if (data.UpdateLocalGuidance(item) <= 0) {
        // Removing the folder keeps the store from holding a case folder that has no local record.
        QDir(folder).removeRecursively();
        return refuse(errorMessage,
                      QStringLiteral("导学案导入失败"),
                      QStringLiteral("the local store refused the case"));
    }
    return item;
}

} // namespace CaseImport
