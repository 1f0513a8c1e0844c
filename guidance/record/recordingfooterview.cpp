/*
 * Bridges the footer scene and the recording window. The constructor publishes itself to QML as
 * FooterHost, finds the two footers by object name and relays their QML signals as its own. The
 * two *GetDone signals and onPagesChanged go the other way, into the footers through callScene.
 * Invokable helpers let the scene measure text, make ids, ask for previews and page edits, and
 * download questions through a QuestionDownload built on first use.
 */
#include "recordingfooterview.h"

#include "modulelog.h"
#include "qquickmessagebox.h"
#include "record/auxresourcemanager.h"
#include "record/questiondownload.h"

#include <QFont>
#include <QFontMetrics>
#include <QQmlContext>
#include <QUuid>

RecordingFooterView::RecordingFooterView(QObject *parent)
    : FloatViewBase(QStringLiteral("qrc:/view/qml/Footer.qml"), parent)
{
    // The context property is set before the root check, so it is set whether or not a root object
    // exists; everything after it needs root.
    context->setContextProperty(QStringLiteral("FooterHost"), this);
    if (!root)
        return;
    m_recordFooter = root->findChild<QObject *>(QStringLiteral("RecordingFooter"));
    m_previewFooter = root->findChild<QObject *>(QStringLiteral("PreviewFooter"));

    // Either footer may be absent from the scene, and each block wires only a footer that was
    // found; the signals of an absent footer are never relayed.
    if (m_recordFooter) {
        QObject *r = m_recordFooter;
        connect(r, SIGNAL(start()), this, SIGNAL(startRecord()));
        connect(r, SIGNAL(pause()), this, SIGNAL(pauseRecord()));
        connect(r, SIGNAL(prior()), this, SIGNAL(priorPage()));
        connect(r, SIGNAL(next()), this, SIGNAL(nextPage()));
        connect(r, SIGNAL(append()), this, SIGNAL(appendOnePage()));
        connect(r, SIGNAL(remove()), this, SIGNAL(removeCurrentPage()));
        connect(r, SIGNAL(preview()), this, SIGNAL(preview()));
        connect(r, SIGNAL(gotoPage(int)), this, SIGNAL(gotoPage(int)));
        connect(r, SIGNAL(backgroundChanged(int)), this, SIGNAL(backgroundChanged(int)));
        connect(r, SIGNAL(showPagesThumbnail()), this, SIGNAL(showPagesThumbnail()));
    }
    if (m_previewFooter) {
        QObject *p = m_previewFooter;
        connect(p, SIGNAL(play()), this, SIGNAL(play()));
        connect(p, SIGNAL(pause()), this, SIGNAL(pause()));
        connect(p, SIGNAL(seek(int)), this, SIGNAL(seek(int)));
        connect(p,
                SIGNAL(insertQuestionFromDBSystem(int)),
                this,
                SIGNAL(insertQuestionFromDBSystem(int)));
        connect(
            p, SIGNAL(insertQuestionFromEBook(int)), this, SIGNAL(insertQuestionFromEBook(int)));
        connect(p, SIGNAL(insertBook(int)), this, SIGNAL(insertBook(int)));
        connect(p, SIGNAL(continueRecord(int)), this, SIGNAL(continueRecord(int)));
        // Checkpoint answers are forwarded to the preview footer's QML handler with the checkpoint
        // time and its data, and are only connected when that footer exists.
        connect(this,
                &RecordingFooterView::questionsDetailGetDone,
                this,
                [this](const QVariant &time, const QVariant &data) {
                    callScene(m_previewFooter, "onQuestionsDetailGetDone", {time, data});
                });
        connect(this,
                &RecordingFooterView::bookpagesDetailGetDone,
                this,
                [this](const QVariant &time, const QVariant &data) {
                    callScene(m_previewFooter, "onBookpagesDetailGetDone", {time, data});
                });
    }
}

QVariantMap RecordingFooterView::getStringPixelSize(QString str, int pixelSize, QString fontFamily)
{
    QFont font(fontFamily);
    // A size of 0 or less becomes 1, so the measurement always uses a positive pixel size.
    font.setPixelSize(qMax(1, pixelSize));
    const QFontMetrics metrics(font);
    // The width is the text's advance and the height is the font's line height, not the bounds of
    // the glyphs.
    return {{QStringLiteral("pixels_wide"), metrics.horizontalAdvance(str)},
            {QStringLiteral("pixels_high"), metrics.height()}};
}

QString RecordingFooterView::createUuid()
{
    return QUuid::createUuid().toString();
}

void RecordingFooterView::previewBookPage(QString bookguid, int page)
{
    emit previewBookPageSignal(bookguid, page);
}

void RecordingFooterView::previewQuestions(QStringList questionguids)
{
    emit previewQuestionsSignal(questionguids);
}

// The thumbnail window's calls are re-emitted unchanged as move, remove and go2; the indexes are
// not checked here.
void RecordingFooterView::movePageFromThumbnail(int index1, int index2)
{
    emit move(index1, index2);
}

void RecordingFooterView::removePageFromThumbnail(int index)
{
    emit remove(index);
}

void RecordingFooterView::gotoPageFromThumbnail(int index)
{
    emit go2(index);
}

// Pushes the current index and page count into the record footer's onPagesChanged handler.
void RecordingFooterView::onPagesChanged(int currentIndex, int totalCount)
{
    callScene(m_recordFooter, "onPagesChanged", {currentIndex, totalCount});
}

void RecordingFooterView::removeQuestionByGuid(QString guid)
{
    AuxResourceManager::instance()->removeQuestionByGuid(guid);
}

bool RecordingFooterView::isQuestionsDownloaded(QStringList fileGuids)
{
    return QuestionDownload::isDownloaded(fileGuids);
}

void RecordingFooterView::downloadQuestions(QStringList fileGuids, QStringList questionGuids)
{
    // Built on first use with this footer's log wording. The lambdas are connected only then, so
    // later calls reuse one downloader and each outcome reaches the scene once.
    if (!m_questionDownload) {
        m_questionDownload = new QuestionDownload(
            QStringLiteral("______RecordingFooterView, Question Download Ing_____"),
            QStringLiteral("______RecordingFooterView, Question Download Failed!_____"),
            this);
        connect(m_questionDownload, &QuestionDownload::finished, this, [this](QStringList guids) {
            // Both outcomes call the scene's hideProgressbarWin first, so the progress window is
            // closed whether or not the download worked.
            callScene("hideProgressbarWin");
            emit previewQuestionsSignal(guids);
        });
        connect(m_questionDownload, &QuestionDownload::failed, this, [this] {
            callScene("hideProgressbarWin");
            QQuickMessageBox::warningMessage(QString(), QStringLiteral("题目下载失败"), 1500);
        });
    }
    // Each call replaces the remembered guids, so finished() reports the guids of the latest
    // request.
    m_questionDownload->start(fileGuids, questionGuids);
}
