/*
 * Keeps the ordered pages of a recorded lesson and which one is current, and turns a folder of
 * slide pictures into pages. Page ids are unique until the next reset or clear. next, prior,
 * appendOnePage, removeCurrentPage, gotoPageId and go2 emit pagesChanged with index and count.
 * select, move and remove emit nothing. Thumbnails come from a page's own thumbnail, else from its
 * slide picture.
 */
#include "pagesmanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

PagesManager::PagesManager(QObject *parent)
    : QObject(parent)
{}

BoardPagePtr PagesManager::makePage()
{
    auto page = BoardPagePtr::create();
    // Ids keep rising while pages are inserted, removed or moved, so an id stays tied to one page
    // where an index would shift; gotoPageId relies on this.
    page->id = m_nextId++;
    return page;
}

void PagesManager::emitChanged()
{
    emit pagesChanged(m_currentIndex, m_pages.size());
}

void PagesManager::reset()
{
    m_pages.clear();
    m_nextId = 0;
    m_pages.append(makePage());
    m_currentIndex = 0;
    emitChanged();
}

void PagesManager::clear()
{
    m_pages.clear();
    m_currentIndex = -1;
    m_nextId = 0;
}

bool PagesManager::appendOnePage()
{
    // The page goes in after the current page, not at the end: with 3 pages and current 0, the new
    // page becomes index 1 and current.
    const int at = m_currentIndex + 1;
    m_pages.insert(at, makePage());
    m_currentIndex = at;
    emitChanged();
    return true;
}

int PagesManager::slideNumber(const QString &baseName)
{
    QString number = baseName;
    // The fixed prefix is stripped and the rest is parsed; a name with any other text gives 0, so
    // such pictures sort first.
    number.remove(QStringLiteral("幻灯片"));
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    return ok ? value : 0;
}

bool PagesManager::appendPagesFromPpt(const QString &dir, bool boardEmpty)
{
    const QDir folder(dir);
    if (!folder.exists()) {
        qWarning().noquote() << dir + QStringLiteral("doesnot exist.");
        return false;
    }
    QFileInfoList slides =
        folder.entryInfoList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Unsorted);
    // Names are matched case-sensitively, as the converter writes them.
    slides.erase(std::remove_if(slides.begin(),
                                slides.end(),
                                [](const QFileInfo &info) {
                                    return !info.fileName().endsWith(QLatin1String(".JPG"));
                                }),
                 slides.end());
    if (slides.isEmpty()) {
        // Replacing the blank page by nothing would leave the window without a current page.
        qWarning().noquote() << dir + QStringLiteral(" holds no slide pictures.");
        return false;
    }
    std::sort(slides.begin(), slides.end(), [](const QFileInfo &a, const QFileInfo &b) {
        // Numeric rather than text order, so slide 10 follows slide 9 instead of slide 1.
        return slideNumber(a.completeBaseName()) < slideNumber(b.completeBaseName());
    });

    // The caller passes the board state of the current page, so it is the current page that is
    // tested and replaced (normally it is also the last one).
    if (boardEmpty && m_currentIndex >= 0 && m_currentIndex < m_pages.size()
        && m_pages.at(m_currentIndex)->backImage.isEmpty()) {
        m_pages.removeAt(m_currentIndex);
    }
    for (const QFileInfo &slide : qAsConst(slides)) {
        BoardPagePtr page = makePage();
        page->backImage = QLatin1Char('"') + slide.absoluteFilePath() + QLatin1Char('"');
        m_pages.append(page);
    }
    // Current becomes the first slide added: with 2 pages kept and 5 slides added, size 7 minus 5
    // gives index 2.
    m_currentIndex = m_pages.size() - slides.size();
    emitChanged();
    return true;
}

bool PagesManager::next()
{
    if (m_currentIndex + 1 >= m_pages.size())
        return false;
    ++m_currentIndex;
    emitChanged();
    return true;
}

bool PagesManager::prior()
{
    if (m_currentIndex - 1 < 0)
        return false;
    --m_currentIndex;
    emitChanged();
    return true;
}

bool PagesManager::removeCurrentPage()
{
    if (m_currentIndex < 0 || m_pages.size() < 2)
        return false;
    m_pages.removeAt(m_currentIndex);
    // After removing the last page the index would point past the end, so it steps back; otherwise
    // the following page moves into the same index.
    if (m_currentIndex + 1 >= m_pages.size())
        m_currentIndex = std::max(m_currentIndex - 1, 0);
    emitChanged();
    return true;
}

bool PagesManager::select(int index)
{
    // Also returns false for the page that is already current.
    if (index == m_currentIndex || index < 0 || index >= m_pages.size())
        return false;
    m_currentIndex = index;
    return true;
}

bool PagesManager::gotoPageId(int id)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i)->id == id) {
            m_currentIndex = i;
            emitChanged();
            return true;
        }
    }
    return false;
}

BoardPagePtr PagesManager::currentPage() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_pages.size())
        return {};
    return m_pages.at(m_currentIndex);
}

QVariantList PagesManager::thumbnails() const
{
    QVariantList list;
    for (const BoardPagePtr &page : m_pages) {
        QString url;
        if (!page->thumbnailPath.isEmpty())
            url = QUrl::fromLocalFile(page->thumbnailPath).toString();
        else if (!page->backImage.isEmpty())
            url =
                QUrl::fromLocalFile(page->backImage.mid(1, page->backImage.size() - 2)).toString();
        list.append(QVariantMap{{QStringLiteral("thumbnail_url_"), url}});
    }
    return list;
}

void PagesManager::move(int from, int to)
{
    if (from < 0 || from >= m_pages.size() || to < 0 || to >= m_pages.size())
        return;
    // The current index is not adjusted, so it then points at whichever page landed at that
    // position.
    m_pages.move(from, to);
}

void PagesManager::remove(int index)
{
    if (index >= 0 && index < m_pages.size())
        m_pages.removeAt(index);
}

void PagesManager::go2(int index)
{
    // There is no range check: with an index out of range, currentPage returns null.
    m_currentIndex = index;
    emitChanged();
}
