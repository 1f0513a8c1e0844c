#pragma once

#include "qcachedatachaininterface.h"

#include <QJsonArray>
#include <QList>
#include <QPair>

// The stretches of a lesson a student has played, in ms. Kept as reported and merged lazily:
// the recorder reports a stretch at every pause, seek and end, so merging on each one would be
// wasted work between two reads.
class PlayedSegments
{
public:
    using Segment = QPair<qint64, qint64>;

    void load(const QJsonArray &array);
    void add(qint64 startMs, qint64 endMs);
    void clear();

    // Sorted by start, overlapping and touching stretches merged.
    QList<Segment> merged();
    qint64 coveredMs();
    QJsonArray toArray();

private:
    void normalise();

    QList<Segment> m_segments;
    bool m_dirty = false;
    qint64 m_coveredMs = 0;
};

// The played stretches ("segments") and the total play time ("duration", ms, overlaps counted
// again) of the usage file.
class QCacheSegmentsChain : public QCacheDataChainInterface
{
public:
    void read(const QJsonObject &root) override;
    void write(QJsonObject &root) override;

    // A stretch the recorder reports as played; an empty or reversed one is ignored.
    void add(qint64 startMs, qint64 endMs);
    // The stretch being played now, which the recorder reports only when it closes: written with
    // the others so that a file saved during play holds the watch up to that moment, but not
    // kept, since its closing report will add it whole. An empty stretch clears it.
    void setOpenStretch(qint64 startMs, qint64 endMs);

    double durationMs() const { return m_durationMs; }
    qint64 coveredMs() { return m_segments.coveredMs(); }
    QList<PlayedSegments::Segment> segments() { return m_segments.merged(); }
    qint64 lastStartMs() const { return m_lastStartMs; }
    qint64 lastEndMs() const { return m_lastEndMs; }

private:
    PlayedSegments m_segments;
    double m_durationMs = 0;
    qint64 m_lastStartMs = 0;
    qint64 m_lastEndMs = 0;
    qint64 m_openStartMs = 0;
    qint64 m_openEndMs = 0;
};
