#pragma once

#include "qboarddatahandle.h"
#include "qrecordplayerdriver.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class QRecorderAudioSource;
class BoardJournalWriter;
class RecorderCaptureEngine;

// Records a micro-lesson: the voice (AAC in MP4) and the board time line beside it
// (path + ".board"). While recording, the voice goes to an ADTS working file (path + ".adts")
// and the board to an append-only journal, both written as they come, so a crash loses at most
// the last moments; stop() (or recover() after a crash) writes the MP4.
//
// Times are recording times in milliseconds derived from the number of samples recorded, so
// time spent paused does not count and the board stays in step with the voice. Every operation
// returns 0 on success and a negative status on failure; lastError() tells why.
class QVantorRecorder : public QObject
{
    Q_OBJECT
public:
    using AudioSourceFactory = std::function<QRecorderAudioSource *()>;
    using PageMap = QMap<long, QVector<QBoardDataHandle *>>;

    explicit QVantorRecorder(QObject *parent = nullptr);
    ~QVantorRecorder() override;

    // Where the voice comes from; called on the capture thread at each first start. The default
    // is the microphone; when it is missing, refuses to start or stays mute, silence stands in.
    void setAudioSourceFactory(AudioSourceFactory factory);

    long create(const QString &path, bool);
    // A new recording at path that continues source from ms: the new media starts with the
    // source's voice up to that exact sample (re-encoded) and the new time line with the
    // source's items before ms and the resources they use. The re-encoding runs in the
    // background; recording may start at once and its voice follows in the stream.
    long createFromSource(const QString &path, const QString &source, unsigned long ms);
    long start();
    long pause();
    long stop();
    long getDuration() const;

    long putPageDataStream(const QByteArray &data, long pageId);
    long putBoardDataStream(const QByteArray &data, long);
    long putResource(const QString &id, const QString &url);

    QVector<QBoardDataHandle *> *getPageData(long page);
    const PageMap &getPageDataMap() const { return m_pages; }
    const QBoardTimeLine &getAllPageLineData() const { return m_timeLine; }

    QString lastError() const { return m_lastError; }
    // Whether the voice of the current recording is the silent stand-in.
    bool isUsingSilence() const;
    // How loud the voice was in its latest samples, 0 (silence, or paused) to 100 (full scale),
    // on a decibel scale over the top 60 dB; for a level meter beside the time.
    int voiceLevel() const;

    // Finishes what a killed recording left at path: the MP4 from the working voice file and
    // the board time line without its torn tail.
    static long recover(const QString &path, QString *errorMessage = nullptr);
    static QString workingAudioPath(const QString &path);
    static QString boardPath(const QString &path);

private:
    enum class State { Idle, Ready, Recording, Paused };

    long fail(long status, const QString &message);
    bool openRecording(const QString &path);
    void clearItems();
    qint64 nowMs();
    void ensureThread();

    State m_state = State::Idle;
    QString m_path;
    QString m_lastError;
    AudioSourceFactory m_sourceFactory;
    std::unique_ptr<BoardJournalWriter> m_journal;
    QThread *m_thread = nullptr;
    RecorderCaptureEngine *m_engine = nullptr;
    std::shared_ptr<std::atomic<qint64>> m_samples;
    qint64 m_lastItemMs = 0;

    PageMap m_pages;
    QBoardTimeLine m_timeLine;
    QVector<QBoardDataHandle *> m_boardItems; // backgrounds: no page of their own
    // Digest of what each resource id holds, so that a slide put again each time its page is
    // shown is embedded once.
    QHash<QString, QByteArray> m_resourceDigests;
};
