#pragma once

#include "bookinterface.h"
#include "commonrecords.h"
#include "hostmodule.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;

// Chooses textbook pages: a book list on the left, the chosen book's pages (checkable
// thumbnails) on the right. The result keeps the books in list order.
class BookPageChooser : public QDialog
{
    Q_OBJECT
public:
    explicit BookPageChooser(const BookResourceInfos &books, QWidget *parent = nullptr);

    // Ticks pages of a book as a teacher's clicks would.
    bool checkPages(const QUuid &bookGuid, const QList<int> &pages);
    // [{"bookguid", "bookname", "gradecode", "subjectcode", "bookpage": [pages]}] of every book
    // with at least one page ticked.
    QVariantList chosenPages() const;

private:
    void showBook(int row);
    void rememberChecks();

    BookResourceInfos m_books;
    QListWidget *m_bookList;
    QListWidget *m_pageList;
    QMap<QUuid, QList<int>> m_checked;
    int m_shownBook = -1;
};

// Chooses questions of a textbook's grade and subject to put on a checkpoint.
class BookQuestionChooser : public QDialog
{
    Q_OBJECT
public:
    BookQuestionChooser(const BookResourceInfos &books, QWidget *parent = nullptr);
    bool checkQuestions(const QVector<QUuid> &ids);
    BookMakeInteractiveQuestionParamVect chosenQuestions() const;

private:
    void showBook(int row);

    BookResourceInfos m_books;
    QListWidget *m_bookList;
    QListWidget *m_questionList;
};

// Shows one textbook page at a time, with paging.
class BookPageViewer : public QWidget
{
    Q_OBJECT
public:
    explicit BookPageViewer(QWidget *parent = nullptr);
    bool showPage(const BookResourceInfo &book, int page);
    int page() const { return m_page; }
    QUuid bookGuid() const { return m_book.guid; }

signals:
    void closed(const QUuid &bookGuid, int page);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_image;
    BookResourceInfo m_book;
    int m_page = 0;
};

// "BookInterface": the classroom's electronic textbooks. It answers the module's requests for
// pages and for textbook questions with the matching notifications, and shows single pages.
class BookModule : public QObject, public HostModule<BookModule, BookInterface>
{
    Q_OBJECT
public:
    int32_t Notify(const QString &name, QVariant *payload) override;
    int32_t ShowBookPage(const QUuid &bookId, int page) override;

    // The open choosers and the page viewer (null when not open), for the host's own tests.
    BookPageChooser *pageChooser() const { return m_pageChooser; }
    BookQuestionChooser *questionChooser() const { return m_questionChooser; }
    BookPageViewer *pageViewer() const { return m_viewer; }

private:
    friend class HostModule<BookModule, BookInterface>;
    BookModule();
    void openPageChooser(const QString &requester);
    void openQuestionChooser(const QString &requester);

    QPointer<BookPageChooser> m_pageChooser;
    QPointer<BookQuestionChooser> m_questionChooser;
    QPointer<BookPageViewer> m_viewer;
};
