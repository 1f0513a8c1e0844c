/*
 * Out-of-line helpers of the data records: list-kind checks, a textbook's page image path, and
 * goneFrom tests telling whether a synced teaching case no longer belongs in a list kind.
 */
#include "commonrecords.h"
#include "syncrecords.h"
#include "teachingcaserecords.h"

namespace TeachingCaseListKind {

bool isValid(int kind)
{
    return kind >= TeacherUnpublished && kind <= TeacherPublished;
}

bool isTeacherKind(int kind)
{
    return kind == TeacherUnpublished || kind == TeacherSent || kind == TeacherPublished;
}

} // namespace TeachingCaseListKind

QString BookResourceInfo::pageImagePath(int page) const
{
    // Pages are zero-padded to at least three digits: page 7 gives "<pagesDir>/page-007.png", page
    // 1234 gives "page-1234.png".
    return pagesDir + QStringLiteral("/page-%1.png").arg(page, 3, 10, QLatin1Char('0'));
}

bool SyncUserTeachingCaseInfo::goneFrom(int listKind) const
{
    return removed || listKind != TeachingCaseListKind::TeacherUnpublished;
}

bool SyncSendTeachingCaseInfo::goneFrom(int listKind) const
{
    if (removed)
        return true;
    if (listKind == TeachingCaseListKind::TeacherSent)
        return false;
    // A sent case stays in the sent list regardless of state, but belongs to the published list
    // only once finished.
    if (listKind == TeachingCaseListKind::TeacherPublished)
        return !finished;
    return true;
}

bool SyncReceiveTeachingCaseInfo::goneFrom(int listKind) const
{
    if (removed)
        return true;
    if (listKind == TeachingCaseListKind::StudentUnviewed)
        return viewed;
    if (listKind == TeachingCaseListKind::StudentViewed)
        return !viewed;
    return true;
}
