#pragma once

#include "qcachepasscardchain.h"
#include "qcachesegmentschain.h"
#include "qcachesimplestringchain.h"

#include <QJsonObject>
#include <QString>

// What a student's watch of one case leaves behind: the usage file beside the lesson's media,
// one per user and case (CaseFiles::usageFile). It is written whole through QSaveFile, so a
// crash or a full disk leaves the last complete file rather than a torn one, and the player
// writes it every few seconds while playing and when a checkpoint is passed, not only at quit.
class UsageRecord
{
public:
    // Reads the file; a missing, unreadable or unparsable one starts every chain empty.
    void load(const QString &path);
    // Writes every chain into the root and the root to the file. A failed write is logged and
    // answered false; the record in memory is kept for the next try.
    bool save(QString *errorMessage = nullptr);

    QString path() const { return m_path; }

    QString message() const { return m_message.value(); }
    void setMessage(const QString &message) { m_message.setValue(message); }

    QString passcardText() const { return m_passcard.text(); }
    QJsonObject passcard() const { return m_passcard.passed(); }
    void setPasscard(const QJsonValue &passed) { m_passcard.setPassed(passed.toObject()); }

    void addSegment(qint64 startMs, qint64 endMs) { m_segments.add(startMs, endMs); }
    void setOpenStretch(qint64 startMs, qint64 endMs) { m_segments.setOpenStretch(startMs, endMs); }
    QList<PlayedSegments::Segment> segments() { return m_segments.segments(); }
    qint64 coveredMs() { return m_segments.coveredMs(); }
    double durationMs() const { return m_segments.durationMs(); }
    // What a submission carries: whole seconds, a started second counting as one.
    int playSeconds() const;
    int coveredSeconds();
    // Where the student stopped last: the end of the last stretch that was played.
    qint64 lastEndMs() const { return m_segments.lastEndMs(); }

private:
    QString m_path;
    QJsonObject m_root;
    QCacheSegmentsChain m_segments;
    QCacheMessageChain m_message;
    QCachePasscardChain m_passcard;
};
