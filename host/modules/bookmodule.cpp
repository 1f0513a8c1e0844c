/*
 * Provides the textbook module: two dialogs in which a teacher ticks textbook pages or bank
 * questions, a single-page viewer, and the module object that opens them. Requests arrive through
 * Notify with the requesting module's name as payload. Each chooser is made on demand and deleted
 * on close, and when accepted its result goes back to that requester through the module manager as
 * a notification. The viewer is likewise made when first needed and deletes itself on close. On
 * closing it reports the book and page it showed to GuidanceInterface.
 */
#include "bookmodule.h"

#include "modulemanager.h"
#include "schoolbank.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Notification names exchanged with other modules, compared and sent as Latin-1 text, so they must
// match the other side exactly.
const char kRequestPages[] = "5d2f5f15-f3ef-1872-2535-1a47b047833a";
const char kRequestQuestions[] = "7950a538-5839-ab31-d851-a815810a5feb";
const char kPagesChosen[] = "f3c5733d-2076-26d8-a8e4-8c98e40f0143";
const char kQuestionsChosen[] = "49408c8c-70d9-1869-7e3f-9d0d87814aab";
const char kReaderClosed[] = "81D9E4B5-7041-4CDF-8E55-F580D9C370AA";

// Looks the requester up by name and hands it the notification; when no module is found the answer
// is dropped without a message, and the module obtained from QueryModule is released after Notify.
void answer(const QString &requester, const char *name, QVariant payload)
{
    ModuleInterface *module = nullptr;
    if (g_module_manager->QueryModule(requester, &module) < 0 || !module)
        return;
    module->Notify(QString::fromLatin1(name), &payload);
    module->Release();
}

// The module that asked is addressed by its name; "GuidancePreview" is how the guided-learning
// module asks.
QString requesterModule(const QVariant *payload)
{
    // Example: a payload of "GuidancePreview" is answered to "GuidanceInterface"; any other text
    // is used as the module name as it stands, and a null payload gives an empty name.
    const QString text = payload ? payload->toString() : QString();
    return text == QLatin1String("GuidancePreview") ? QStringLiteral("GuidanceInterface") : text;
}

QDialogButtonBox *okCancel(QDialog *dialog)
{
    // The dialog owns the buttons; accept and reject close it with the matching result, and
    // BookModule acts only on accepted.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("插入"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Rows follow the order of books, so a row index is also an index into the dialog's m_books.
QListWidget *bookListWidget(const BookResourceInfos &books, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setFixedWidth(220);
    for (const BookResourceInfo &book : books)
        list->addItem(book.name);
    return list;
}

} // namespace

BookPageChooser::BookPageChooser(const BookResourceInfos &books, QWidget *parent)
    : QDialog(parent)
    , m_books(books)
{
    setWindowTitle(QStringLiteral("选择教材页"));
    resize(980, 640);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_bookList = bookListWidget(books, this);
    row->addWidget(m_bookList);
    m_pageList = new QListWidget(this);
    // Icon mode with a fixed grid lays the thumbnails out as a wrapping grid that the user cannot
    // drag about.
    m_pageList->setViewMode(QListView::IconMode);
    m_pageList->setIconSize(QSize(120, 160));
    m_pageList->setGridSize(QSize(150, 200));
    m_pageList->setResizeMode(QListView::Adjust);
    m_pageList->setMovement(QListView::Static);
    row->addWidget(m_pageList, 1);
    layout->addLayout(row, 1);
    layout->addWidget(okCancel(this));
    // Connected before the first selection, so choosing row 0 fills the page list; with no books
    // both lists stay empty.
    connect(m_bookList, &QListWidget::currentRowChanged, this, &BookPageChooser::showBook);
    if (!m_books.isEmpty())
        m_bookList->setCurrentRow(0);
}

void BookPageChooser::rememberChecks()
{
    // Nothing is saved before a book has been shown, or when a cleared selection left -1.
    if (m_shownBook < 0)
        return;
    QList<int> pages;
    // Page numbers are row plus one, so ticking the first and third thumbnails stores [1, 3],
    // replacing any earlier list for that book, which lets ticks survive switching books.
    for (int i = 0; i < m_pageList->count(); ++i) {
        if (m_pageList->item(i)->checkState() == Qt::Checked)
            pages.append(i + 1);
    }
    m_checked[m_books.at(m_shownBook).guid] = pages;
}

void BookPageChooser::showBook(int row)
{
    // The outgoing book's ticks must be stored before the list is cleared, or they would be lost.
    rememberChecks();
    m_pageList->clear();
    m_shownBook = row;
    if (row < 0 || row >= m_books.size())
        return;
    const BookResourceInfo &book = m_books.at(row);
    const QList<int> checked = m_checked.value(book.guid);
    for (int page = 1; page <= book.pageCount; ++page) {
        // Each page is decoded straight at thumbnail size; an unreadable image still gets a row
        // with an empty icon, so rows stay aligned with page numbers.
        QImageReader reader(book.pageImagePath(page));
        reader.setScaledSize(QSize(120, 160));
        auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(reader.read())),
                                         QStringLiteral("第%1页").arg(page),
                                         m_pageList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(page) ? Qt::Checked : Qt::Unchecked);
    }
}

bool BookPageChooser::checkPages(const QUuid &bookGuid, const QList<int> &pages)
{
    for (int row = 0; row < m_books.size(); ++row) {
        if (m_books.at(row).guid != bookGuid)
            continue;
        // Selecting the row shows the book's pages and saves the previous book's ticks; afterwards
        // pages are ticked as given.
        m_bookList->setCurrentRow(row);
        for (int page : pages) {
            // Pages outside 1..pageCount make the call return false, leaving any pages before the
            // bad one ticked.
            if (page < 1 || page > m_pageList->count())
                return false;
            m_pageList->item(page - 1)->setCheckState(Qt::Checked);
        }
        return true;
    }
    return false;
}

QVariantList BookPageChooser::chosenPages() const
{
    // The shown book's ticks live only in the list until saved, so they are stored first; this
    // changes m_checked from a const method.
    const_cast<BookPageChooser *>(this)->rememberChecks();
    QVariantList result;
    // Walking m_books rather than m_checked gives list order, and a book whose ticks were all
    // removed is skipped because its saved list is empty.
    for (const BookResourceInfo &book : m_books) {
        const QList<int> pages = m_checked.value(book.guid);
        if (pages.isEmpty())
            continue;
        QVariantList numbers;
        for (int page : pages)
            numbers.append(page);
        result.append(QVariantMap{{QStringLiteral("bookguid"), book.guid.toString()},
                                  {QStringLiteral("bookname"), book.name},
                                  {QStringLiteral("gradecode"), book.gradeCode},
                                  {QStringLiteral("subjectcode"), book.subjectCode},
                                  {QStringLiteral("bookpage"), numbers}});
    }
    return result;
}

BookQuestionChooser::BookQuestionChooser(const BookResourceInfos &books, QWidget *parent)
    : QDialog(parent)
    , m_books(books)
{
    setWindowTitle(QStringLiteral("选择教材习题"));
    resize(860, 560);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_bookList = bookListWidget(books, this);
    row->addWidget(m_bookList);
    m_questionList = new QListWidget(this);
    row->addWidget(m_questionList, 1);
    layout->addLayout(row, 1);
    layout->addWidget(okCancel(this));
    connect(m_bookList, &QListWidget::currentRowChanged, this, &BookQuestionChooser::showBook);
    if (!m_books.isEmpty())
        m_bookList->setCurrentRow(0);
}

void BookQuestionChooser::showBook(int row)
{
    // Unlike the page chooser, ticks are not kept per book: switching books rebuilds the list
    // unticked.
    m_questionList->clear();
    if (row < 0 || row >= m_books.size())
        return;
    const BookResourceInfo &book = m_books.at(row);
    // Questions come from the school bank by the book's grade and subject; the guid kept in
    // UserRole is what the tick lookups and chosenQuestions read back.
    for (const QuestionItemPtr &question :
         SchoolBank::questions(book.gradeCode, book.subjectCode)) {
        auto *item = new QListWidgetItem(
            QStringLiteral("[%1] %2").arg(SchoolBank::typeName(question->type), question->name),
            m_questionList);
        item->setData(Qt::UserRole, question->guid);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

bool BookQuestionChooser::checkQuestions(const QVector<QUuid> &ids)
{
    // Counts ticked list items, so duplicate ids make the count fall short and the result false;
    // only the shown book's questions are searched.
    int found = 0;
    for (int i = 0; i < m_questionList->count(); ++i) {
        QListWidgetItem *item = m_questionList->item(i);
        if (ids.contains(item->data(Qt::UserRole).toUuid())) {
            item->setCheckState(Qt::Checked);
            ++found;
        }
    }
    return found == ids.size();
}

BookMakeInteractiveQuestionParamVect BookQuestionChooser::chosenQuestions() const
{
    BookMakeInteractiveQuestionParamVect result;
    // Only the shown book's ticks exist, so every entry carries that book's guid, or a null guid
    // when no row is selected, and 0 as its third field.
    const int row = m_bookList->currentRow();
    const QUuid book = row >= 0 && row < m_books.size() ? m_books.at(row).guid : QUuid();
    for (int i = 0; i < m_questionList->count(); ++i) {
        QListWidgetItem *item = m_questionList->item(i);
        if (item->checkState() == Qt::Checked)
            result.append({item->data(Qt::UserRole).toUuid(), book, 0});
    }
    return result;
}

BookPageViewer::BookPageViewer(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("电子教材"));
    // Deleting itself on close nulls BookModule's QPointer, so the next ShowBookPage builds a new
    // viewer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 900);
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("font-size:16px; font-weight:bold; padding:6px;"));
    layout->addWidget(m_title);
    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_image, 1);
    auto *buttons = new QHBoxLayout;
    auto *prior = new QPushButton(QStringLiteral("上一页"), this);
    auto *next = new QPushButton(QStringLiteral("下一页"), this);
    buttons->addStretch();
    buttons->addWidget(prior);
    buttons->addWidget(next);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Paging goes through showPage, which refuses pages outside the book, so at the first or last
    // page the current page simply stays shown.
    connect(prior, &QPushButton::clicked, this, [this] { showPage(m_book, m_page - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(m_book, m_page + 1); });
}

void BookPageViewer::closeEvent(QCloseEvent *event)
{
    // Before any successful showPage this reports a default book and page 0.
    emit closed(m_book.guid, m_page);
    QWidget::closeEvent(event);
}

bool BookPageViewer::showPage(const BookResourceInfo &book, int page)
{
    // Both checks come before any state changes, so a failed call keeps the previous page shown;
    // with pageCount 12, page 13 or a missing image returns false.
    if (page < 1 || page > book.pageCount)
        return false;
    const QPixmap pixmap(book.pageImagePath(page));
    if (pixmap.isNull())
        return false;
    m_book = book;
    m_page = page;
    m_title->setText(QStringLiteral("%1 — 第%2页").arg(book.name).arg(page));
    m_image->setPixmap(pixmap.scaled(600, 800, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return true;
}

BookModule::BookModule()
    : HostModule(QStringLiteral("BookInterface"))
{
    // The question answers carry this shared pointer type inside a QVariant, so it is registered
    // with the meta-type system when the module is made.
    qRegisterMetaType<BookMakeInteractiveQuestionParamVectPtr>();
}

int32_t BookModule::Notify(const QString &name, QVariant *payload)
{
    // Unknown names are ignored and the result is 0 in every case; the choosers return at once,
    // and the answer comes later as a separate notification.
    if (name == QLatin1String(kRequestPages))
        openPageChooser(requesterModule(payload));
    else if (name == QLatin1String(kRequestQuestions))
        openQuestionChooser(requesterModule(payload));
    return 0;
}

void BookModule::openPageChooser(const QString &requester)
{
    // One page chooser at a time: a further request only raises the open one, and its answer still
    // goes to the first requester.
    if (m_pageChooser) {
        m_pageChooser->raise();
        return;
    }
    // Parentless, kept on top and deleted on close; the book list is read from the school bank
    // each time a chooser is made.
    m_pageChooser = new BookPageChooser(SchoolBank::books());
    m_pageChooser->setAttribute(Qt::WA_DeleteOnClose);
    m_pageChooser->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Nothing is sent when no page is ticked, and a cancelled dialog emits no accepted signal at
    // all.
    connect(m_pageChooser, &QDialog::accepted, this, [this, requester] {
        const QVariantList pages = m_pageChooser->chosenPages();
        if (!pages.isEmpty())
            answer(requester, kPagesChosen, pages);
    });
    // open() shows the dialog and returns at once, so Notify returns while the teacher chooses.
    m_pageChooser->open();
}

void BookModule::openQuestionChooser(const QString &requester)
{
    // As with pages, only one question chooser is open at a time and answers its first requester.
    if (m_questionChooser) {
        m_questionChooser->raise();
        return;
    }
    m_questionChooser = new BookQuestionChooser(SchoolBank::books());
    m_questionChooser->setAttribute(Qt::WA_DeleteOnClose);
    m_questionChooser->setWindowFlag(Qt::WindowStaysOnTopHint);
    connect(m_questionChooser, &QDialog::accepted, this, [this, requester] {
        // The chosen questions go out wrapped in the shared pointer type registered in the
        // constructor.
        auto chosen =
            BookMakeInteractiveQuestionParamVectPtr::create(m_questionChooser->chosenQuestions());
        if (!chosen->isEmpty())
            answer(requester, kQuestionsChosen, QVariant::fromValue(chosen));
    });
    m_questionChooser->open();
}

int32_t BookModule::ShowBookPage(const QUuid &bookId, int page)
{
    // Returns -1 for a book the school bank does not know or a page that cannot be shown, and 0
    // once the page is on screen.
    BookResourceInfo book;
    if (!SchoolBank::book(bookId, &book))
        return -1;
    // The viewer and its closed connection are made together once per viewer; after it closes and
    // deletes itself, the next call makes both anew.
    if (!m_viewer) {
        m_viewer = new BookPageViewer;
        m_viewer->setWindowFlag(Qt::WindowStaysOnTopHint);
        // The player waits for the reader to close before it counts a textbook checkpoint as
        // passed.
        connect(m_viewer, &BookPageViewer::closed, this, [](const QUuid &book, int shownPage) {
            // Always sent to GuidanceInterface, with book_id as the guid's text and book_page as
            // the last page shown.
            answer(QStringLiteral("GuidanceInterface"),
                   kReaderClosed,
                   QVariantMap{{QStringLiteral("book_id"), book.toString()},
                               {QStringLiteral("book_page"), shownPage}});
        });
    }
    if (!m_viewer->showPage(book, page))
        return -1;
    // Raising after show brings a viewer that was already open to the front after a page change.
    m_viewer->show();
    m_viewer->raise();
    return 0;
}
