#include "qrecordboarddisplayer.h"

#include "learncasebrowswer.h"

#include <qrecordplayer.h>

QRecordBoardDisplayer::QRecordBoardDisplayer(QObject *parent)
    : QObject(parent)
    , BoardReplay(new LearnCaseBrowswer)
{
    connect(page(),
            &VantorWebBrowser2::DocumentComplete,
            this,
            &QRecordBoardDisplayer::documentComplete);
    connect(page(), &VantorWebBrowser2::DocumentComplete, this, &QRecordBoardDisplayer::loaded);
    connect(page(), &LearnCaseBrowswer::mouseClicked, this, &QRecordBoardDisplayer::mouseClicked);
}

QRecordBoardDisplayer::~QRecordBoardDisplayer()
{
    delete page();
}

int QRecordBoardDisplayer::attach(QRecordPlayer *player)
{
    setPlayer(player);
    if (player)
        player->attachDriver(this);
    return 0;
}

void QRecordBoardDisplayer::show()
{
    // A page that is still loaded from the last lesson is used again (it was cleared at quit):
    // loading it anew would cost every play a second or more before the first frame.
    if (page()->isDocumentComplete() && m_navigated) {
        page()->showFullScreen();
        QMetaObject::invokeMethod(this, &QRecordBoardDisplayer::loaded, Qt::QueuedConnection);
        return;
    }
    m_navigated = true;
    page()->Navigate(LearnCaseBrowswer::pagePath());
    page()->showFullScreen();
}

void QRecordBoardDisplayer::hide()
{
    page()->hide();
}

void QRecordBoardDisplayer::clearForQuit()
{
    resetBoard();
}

void QRecordBoardDisplayer::documentComplete()
{
    page()->setReadOnly(true);
}
