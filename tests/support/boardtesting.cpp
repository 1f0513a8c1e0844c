/*
 * Helpers for whiteboard tests: scripts and board images read back from the page, mouse drags on
 * the page's input widget, and the chunk the page reports for a stroke. LessonPhases writes board
 * data into a recorder with pauses, so that noted times fall between the phases.
 */
#include "boardtesting.h"

#include "board/learncasebrowswer.h"
#include "testmouse.h"
#include "testwait.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <qvantorrecorder.h>

QVariant evaluate(LearnCaseBrowswer *board, const QString &script)
{
    bool done = false;
    QVariant value;
    board->view()->page()->runJavaScript(script, [&](const QVariant &v) {
        value = v;
        done = true;
    });
    // The wait gives up after 10 s with a warning, and the caller then gets an invalid QVariant.
    if (!waitUntil([&] { return done; }, 10000))
        qWarning("the page did not answer a script");
    return value;
}

QImage boardImage(LearnCaseBrowswer *board)
{
    QString dataUrl;
    board->CallJavaScript(QStringLiteral("getboardimage"), QVector<QString>(), dataUrl);
    const QString prefix = QStringLiteral("data:image/png;base64,");
    // Anything other than a PNG data URL gives a null image.
    if (!dataUrl.startsWith(prefix))
        return QImage();
    QImage image;
    image.loadFromData(QByteArray::fromBase64(dataUrl.mid(prefix.size()).toLatin1()), "PNG");
    // Converted to ARGB32 so that tests can compare pixels whatever format the PNG decoded to.
    return image.convertToFormat(QImage::Format_ARGB32);
}

void dragOnBoard(LearnCaseBrowswer *board, const QVector<QPoint> &points)
{
    drag(board->view()->focusProxy(), points);
}

QString drawStroke(LearnCaseBrowswer *board, const QVector<QPoint> &points)
{
    // The spy is set up before the drag, so a chunk reported during the drag itself is kept; the
    // wait runs only when nothing came yet.
    QSignalSpy data(board, &LearnCaseBrowswer::boardData);
    dragOnBoard(board, points);
    if (data.isEmpty() && !data.wait(5000))
        return QString();
    return data.last().at(0).toString();
}

void LessonPhases::put(const QString &item, long page)
{
    m_recorder->putPageDataStream(item.toUtf8(), page);
    // Keeps successive items a little apart in the recording's time.
    QTest::qWait(30);
}

void LessonPhases::mark()
{
    // The pauses on both sides keep the noted duration strictly between the phase before and the
    // phase after.
    QTest::qWait(40);
    m_marks << m_recorder->getDuration();
    QTest::qWait(40);
}
