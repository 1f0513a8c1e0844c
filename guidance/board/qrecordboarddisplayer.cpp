#include "qrecordboarddisplayer.h"

#include "boarditem.h"
#include "board/learncasebrowswer.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <qboarddatahandle.h>
#include <qrecordplayer.h>

namespace {

// A stroke item holding several objects is a whole page: it replaces the strokes.
bool replacesStrokes(const QByteArray &text)
{
    return text.contains("}{");
}

// The item's bytes without a copy; they live as long as the item.
QByteArray itemBytes(const QBoardDataHandle *item)
{
    return QByteArray::fromRawData(item->data(), item->size());
}

} // namespace

QRecordBoardDisplayer::QRecordBoardDisplayer(QObject *parent)
    : QObject(parent)
    , m_page(new LearnCaseBrowswer)
{
    connect(m_page,
            &VantorWebBrowser2::DocumentComplete,
            this,
            &QRecordBoardDisplayer::documentComplete);
    connect(m_page, &VantorWebBrowser2::DocumentComplete, this, &QRecordBoardDisplayer::loaded);
    connect(m_page, &LearnCaseBrowswer::mouseClicked, this, &QRecordBoardDisplayer::mouseClicked);
}

QRecordBoardDisplayer::~QRecordBoardDisplayer()
{
    delete m_page;
}

int QRecordBoardDisplayer::attach(QRecordPlayer *player)
{
    m_player = player;
    if (player)
        player->attachDriver(this);
    return 0;
}

void QRecordBoardDisplayer::show()
{
    m_page->Navigate(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                              + QStringLiteral("/LearnCaseHtml/LearnCase.html")));
    m_page->showFullScreen();
}

void QRecordBoardDisplayer::hide()
{
    m_page->hide();
}

void QRecordBoardDisplayer::clearForQuit()
{
    m_page->clear(QStringLiteral("all"));
    m_page->setBackImage(QString());
}

void QRecordBoardDisplayer::documentComplete()
{
    m_page->setReadOnly(true);
}

int QRecordBoardDisplayer::resetBoard()
{
    m_page->clear(QStringLiteral("all"));
    m_page->setBackImage(QString());
    return 0;
}

int QRecordBoardDisplayer::applyItem(const QBoardDataHandle *item)
{
    if (!m_player || !item)
        return -1;
    const QByteArray bytes = itemBytes(item);
    QString name;
    switch (classifyBoardItem(bytes, nullptr, &name)) {
    case BoardItemStrokes:
        if (replacesStrokes(bytes))
            m_page->setBoardData(QString::fromUtf8(bytes));
        else
            m_page->appendBoardData(QString::fromUtf8(bytes));
        break;
    case BoardItemPicture:
        m_page->setPictureData(resolvedPictureEvent(bytes, name));
        break;
    case BoardItemSlide:
        m_page->setBackImage(m_player->getResourcePath(name));
        break;
    case BoardItemBackground:
        applyBackground(name);
        break;
    default:
        break;
    }
    return 0;
}

QString QRecordBoardDisplayer::resolvedPictureEvent(const QByteArray &bytes, const QString &name)
{
    if (name.isEmpty())
        return QString::fromUtf8(bytes);
    QJsonObject object;
    classifyBoardItem(bytes, &object, nullptr);
    object.insert(QStringLiteral("u"), m_player->getResourcePath(name));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void QRecordBoardDisplayer::applyBackground(const QString &name)
{
    // The built-in pictures 0 to 5 cover the board; the others (patterns) are tiled.
    bool isNumber = false;
    const int number = name.section(QLatin1Char('.'), 0, 0).toInt(&isNumber);
    const BackgroundRepeatType type = isNumber && number < 6 ? BackgroundStretch : BackgroundRepeat;
    m_page->setBackground(QStringLiteral("image/bg") + name, type);
}

int QRecordBoardDisplayer::applyItemsBefore(const QVector<const QBoardDataHandle *> &items,
                                            qint64 positionMs)
{
    if (!m_player)
        return -1;
    int value = 0;
    // Layers are independent: strokes, pictures, the slide and the background. Only the last
    // page replacement and the strokes after it, the last slide and the last background show;
    // picture events build on each other and are applied in order.
    QByteArray strokeBase;
    QByteArray strokesAfter;
    QString slide;
    bool haveSlide = false;
    QString background;
    bool haveBackground = false;
    QStringList pictureEvents;
    for (const QBoardDataHandle *item : items) {
        if (item->timeStamp() >= positionMs)
            continue;
        value = item->value();
        const QByteArray bytes = itemBytes(item);
        QString name;
        switch (classifyBoardItem(bytes, nullptr, &name)) {
        case BoardItemStrokes:
            if (replacesStrokes(bytes)) {
                strokeBase = bytes;
                strokesAfter.clear();
            } else {
                strokesAfter += bytes;
            }
            break;
        case BoardItemPicture:
            pictureEvents << resolvedPictureEvent(bytes, name);
            break;
        case BoardItemSlide:
            slide = name;
            haveSlide = true;
            break;
        case BoardItemBackground:
            background = name;
            haveBackground = true;
            break;
        default:
            break;
        }
    }
    if (haveBackground)
        applyBackground(background);
    if (haveSlide)
        m_page->setBackImage(m_player->getResourcePath(slide));
    if (!strokeBase.isEmpty())
        m_page->setBoardData(QString::fromUtf8(strokeBase));
    if (!strokesAfter.isEmpty())
        m_page->appendBoardData(QString::fromUtf8(strokesAfter));
    if (!pictureEvents.isEmpty())
        m_page->setPictureData(pictureEvents.join(QStringLiteral("@@@!!!@@@")));
    return value;
}
