#pragma once

#include <QString>
#include <QUuid>

// Shared helpers of the utilities library.
class PublicObjects
{
public:
    // The local folder of a cloud case, with a trailing separator, ready to play:
    //
    //     <data location>/download/teachingcase/{case guid}/
    //
    // A cloud case is downloaded through the download list (FileDownLoadListManager) as a task
    // whose id is the case guid; the list remembers which files that task asked for. The case
    // package is the one of those files whose name ends with ".guidance". On first use it is
    // unpacked into a fresh folder that is then renamed into place, so the case folder is either
    // complete or absent; later calls return it as it is (usage files the player writes there
    // stay). "" when the package is not downloaded or cannot be unpacked.
    static QString GetTeachingCaseFilePath(const QUuid &caseGuid);
};
