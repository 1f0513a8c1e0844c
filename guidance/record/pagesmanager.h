#pragma once

#include "boardpage.h"

#include <QObject>
#include <QVariantList>

// The ordered pages of one recording window and which one is current. Page ids are stable and
// never reused within the window: the recorder tags page content with them.
class PagesManager : public QObject
{
    Q_OBJECT
public:
    explicit PagesManager(QObject *parent = nullptr);

    void reset();
    void clear();
    bool appendOnePage();
    // Appends one page per "*.JPG" slide picture in `dir`, in slide-number order. A blank last
    // page on an empty board is replaced by the slides.
    bool appendPagesFromPpt(const QString &dir, bool boardEmpty);
    bool next();
    bool prior();
    bool removeCurrentPage();
    // Makes a page current without signalling; false when it already is or does not exist.
    bool select(int index);
    bool gotoPageId(int id);

    BoardPagePtr currentPage() const;
    QList<BoardPagePtr> pages() const { return m_pages; }
    // One {"thumbnail_url_": url} map per page for the footer.
    QVariantList thumbnails() const;

    int currentIndex() const { return m_currentIndex; }
    int nextId() const { return m_nextId; }
    int count() const { return m_pages.size(); }
    int resumeBoardPageId() const { return m_resumeBoardPageId; }
    void setResumeBoardPageId(int id) { m_resumeBoardPageId = id; }
    // After a continuation the window rebuilds the list and sets where ids carry on from.
    void setNextId(int id) { m_nextId = id; }
    void setCurrentIndex(int index) { m_currentIndex = index; }
    void appendPage(const BoardPagePtr &page) { m_pages.append(page); }

    // Orders slide picture base names ("幻灯片12") by their number.
    static int slideNumber(const QString &baseName);

public slots:
    void move(int from, int to);
    void remove(int index);
    void go2(int index);

signals:
    void pagesChanged(int currentIndex, int totalCount);

private:
    BoardPagePtr makePage();
    void emitChanged();

    QList<BoardPagePtr> m_pages;
    int m_currentIndex = -1;
    int m_nextId = 0;
    int m_resumeBoardPageId = -1;
};
