/*
 * Keeps the played stretches of a lesson and the usage-file keys they are stored under. Stretches
 * are appended unsorted and marked dirty. The first read through merged, coveredMs or toArray
 * sorts and merges them once and caches the covered total. The chain also sums raw play time,
 * which counts replays again. It writes a stretch still being played on top of the saved ones
 * without keeping it.
 */
#include "qcachesegmentschain.h"

#include <QJsonObject>

#include <algorithm>

void PlayedSegments::load(const QJsonArray &array)
{
    m_segments.clear();
    for (const QJsonValue &value : array) {
        const QJsonObject segment = value.toObject();
        // Values are read as numbers and truncated to whole ms. A missing key or a non-object
        // entry reads as 0, so the stretch is empty and dropped.
        const auto start = static_cast<qint64>(segment.value(QStringLiteral("start")).toDouble());
        const auto end = static_cast<qint64>(segment.value(QStringLiteral("end")).toDouble());
        if (start < end)
            m_segments.append({start, end});
    }
    m_dirty = true;
}

void PlayedSegments::add(qint64 startMs, qint64 endMs)
{
    if (startMs >= endMs)
        return;
    m_segments.append({startMs, endMs});
    m_dirty = true;
}

void PlayedSegments::clear()
{
    m_segments.clear();
    m_coveredMs = 0;
    m_dirty = false;
}

void PlayedSegments::normalise()
{
    if (!m_dirty)
        return;
    std::sort(m_segments.begin(), m_segments.end(),
              [](const Segment &a, const Segment &b) { return a.first < b.first; });
    QList<Segment> kept;
    for (const Segment &segment : qAsConst(m_segments)) {
        // A stretch starting at or before the last kept end joins it: [0,5],[5,8],[10,12] becomes
        // [0,8],[10,12], covering 10 ms.
        if (kept.isEmpty() || segment.first > kept.last().second)
            kept.append(segment);
        else if (segment.second > kept.last().second)
            kept.last().second = segment.second;
    }
    m_segments = kept;
    m_coveredMs = 0;
    for (const Segment &segment : qAsConst(m_segments))
        m_coveredMs += segment.second - segment.first;
    m_dirty = false;
}

QList<PlayedSegments::Segment> PlayedSegments::merged()
{
    normalise();
    return m_segments;
}

qint64 PlayedSegments::coveredMs()
{
    normalise();
    return m_coveredMs;
}

QJsonArray PlayedSegments::toArray()
{
    normalise();
    QJsonArray array;
    for (const Segment &segment : qAsConst(m_segments))
        array.append(QJsonObject{{QStringLiteral("start"), segment.first},
                                 {QStringLiteral("end"), segment.second}});
    return array;
}

void QCacheSegmentsChain::read(const QJsonObject &root)
{
    m_segments.load(root.value(QStringLiteral("segments")).toArray());
    m_durationMs = root.value(QStringLiteral("duration")).toDouble();
}

void QCacheSegmentsChain::write(QJsonObject &root)
{
    if (m_openStartMs < m_openEndMs) {
        // The open stretch goes only into a copy, and its length only into the written duration,
        // so a save leaves the kept stretches and duration unchanged.
        PlayedSegments withOpen = m_segments;
        withOpen.add(m_openStartMs, m_openEndMs);
        root.insert(QStringLiteral("segments"), withOpen.toArray());
        root.insert(QStringLiteral("duration"), m_durationMs + double(m_openEndMs - m_openStartMs));
        return;
    }
    root.insert(QStringLiteral("segments"), m_segments.toArray());
    root.insert(QStringLiteral("duration"), m_durationMs);
}

void QCacheSegmentsChain::setOpenStretch(qint64 startMs, qint64 endMs)
{
    m_openStartMs = startMs;
    m_openEndMs = endMs;
}

void QCacheSegmentsChain::add(qint64 startMs, qint64 endMs)
{
    if (startMs >= endMs)
        return;
    m_lastStartMs = startMs;
    m_lastEndMs = endMs;
    // Duration adds every stretch whole: adding 0–10000 and then 5000–15000 gives 20000 ms of
    // duration but 15000 ms covered.
    m_durationMs += double(endMs - startMs);
    m_segments.add(startMs, endMs);
    // The stretch just reported is the one that was open, so it stops being written separately.
    m_openStartMs = m_openEndMs = 0;
}
