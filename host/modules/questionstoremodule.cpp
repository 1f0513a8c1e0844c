/*
 * Lets a teacher pick questions from the school bank in a modal QuestionChooser, and shows chosen
 * ones in a reusable QuestionPreviewWindow. The chooser reloads its list from SchoolBank whenever
 * the grade or subject filter changes. Ticked ids live in m_checked, outside the list, so ticks
 * survive filter changes that hide a question and show it again. The module announces the chooser
 * through chooserOpened once it is running, and returns the ticked ids only on accept.
 */
#include "questionstoremodule.h"

#include "schoolbank.h"
#include "schooldirectory.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

QuestionChooser::QuestionChooser(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("从题库选题"));
    resize(1000, 640);
    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    m_grade = new QComboBox(this);
    m_subject = new QComboBox(this);
    // Each filter's first entry has an empty code, which SchoolBank reads as no filter.
    m_grade->addItem(QStringLiteral("全部年级"), QString());
    m_subject->addItem(QStringLiteral("全部学科"), QString());
    QVector<CodeNamePair> pairs;
    if (SchoolDirectory::grades(pairs)) {
        for (const CodeNamePair &grade : qAsConst(pairs))
            m_grade->addItem(grade.second, grade.first);
    }
    pairs.clear();
    if (SchoolDirectory::subjects(pairs)) {
        for (const CodeNamePair &subject : qAsConst(pairs))
            m_subject->addItem(subject.second, subject.first);
    }
    filters->addWidget(new QLabel(QStringLiteral("年级："), this));
    filters->addWidget(m_grade);
    filters->addWidget(new QLabel(QStringLiteral("学科："), this));
    filters->addWidget(m_subject);
    filters->addStretch();
    layout->addLayout(filters);

    auto *row = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setMinimumWidth(380);
    row->addWidget(m_list, 2);
    m_preview = new QTextBrowser(this);
    row->addWidget(m_preview, 3);
    layout->addLayout(row, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("插入所选题目"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // These are connected after the combos are filled, so adding items triggers no reload; reload
    // runs once, explicitly, at the end of the constructor.
    connect(m_grade,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &QuestionChooser::reload);
    connect(m_subject,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &QuestionChooser::reload);
    connect(m_list, &QListWidget::currentRowChanged, this, &QuestionChooser::showPreview);
    // The id is removed first so that it is never listed twice, then appended if the item is now
    // checked. The order therefore follows the order of ticking.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const QUuid id = item->data(Qt::UserRole).toUuid();
        m_checked.removeAll(id);
        if (item->checkState() == Qt::Checked)
            m_checked.append(id);
    });
    reload();
}

void QuestionChooser::setFilter(const QString &gradeCode, const QString &subjectCode)
{
    // findData gives -1 for an unknown code, and qMax turns that into 0, the unfiltered entry. A
    // changed index triggers reload.
    m_grade->setCurrentIndex(qMax(0, m_grade->findData(gradeCode)));
    m_subject->setCurrentIndex(qMax(0, m_subject->findData(subjectCode)));
}

void QuestionChooser::reload()
{
    m_questions = SchoolBank::questions(m_grade->currentData().toString(),
                                        m_subject->currentData().toString());
    // Without this, setFlags would fire itemChanged while a new item is still unchecked and drop
    // its id from m_checked. currentRowChanged is blocked as well, so showPreview is called
    // explicitly at the end.
    QSignalBlocker block(m_list);
    m_list->clear();
    for (const QuestionItemPtr &question : qAsConst(m_questions)) {
        auto *item = new QListWidgetItem(
            QStringLiteral("[%1] %2").arg(SchoolBank::typeName(question->type), question->name),
            m_list);
        item->setData(Qt::UserRole, question->guid);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_checked.contains(question->guid) ? Qt::Checked : Qt::Unchecked);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    showPreview();
}

void QuestionChooser::showPreview()
{
    const int row = m_list->currentRow();
    // The rows are built from m_questions in the same order, so a row indexes it directly. With no
    // current row, a placeholder is shown.
    if (row < 0 || row >= m_questions.size()) {
        m_preview->setHtml(QStringLiteral("<p style='color:#8a96a3'>没有题目</p>"));
        return;
    }
    m_preview->setHtml(SchoolBank::questionHtml(*m_questions.at(row), row + 1));
}

bool QuestionChooser::checkQuestions(const QVector<QUuid> &ids)
{
    // Checking a row also records its id in m_checked through itemChanged. The result is true only
    // if every id was among the shown rows, and a repeated id in ids makes it false.
    int found = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (ids.contains(item->data(Qt::UserRole).toUuid())) {
            item->setCheckState(Qt::Checked);
            ++found;
        }
    }
    return found == ids.size();
}

QVector<QUuid> QuestionChooser::chosenQuestions() const
{
    return m_checked;
}

int QuestionChooser::shownCount() const
{
    return m_list->count();
}

QuestionPreviewWindow::QuestionPreviewWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("题目预览"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 820);
    auto *layout = new QVBoxLayout(this);
    m_text = new QTextBrowser(this);
    layout->addWidget(m_text);
}

int QuestionPreviewWindow::showQuestions(const QuestionItemList &questions)
{
    QString html;
    int number = 0;
    // Null entries are skipped without using up a number: [q, null, q] is shown as 1 and 2, and
    // the call returns 2.
    for (const QuestionItemPtr &question : questions) {
        if (question)
            html += SchoolBank::questionHtml(*question, ++number);
    }
    m_text->setHtml(html);
    return number;
}

QString QuestionPreviewWindow::html() const
{
    return m_text->toHtml();
}

QuestionStoreModule::QuestionStoreModule()
    : HostModule(QStringLiteral("QuestionStoreInterface"))
{}

int32_t QuestionStoreModule::Notify(const QString &, QVariant *)
{
    return 0;
}

QVector<QUuid> QuestionStoreModule::ChooseQuestions(int userId)
{
    Q_UNUSED(userId)
    QuestionChooser chooser;
    chooser.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Queued so that the signal fires after exec's event loop has started; the pointer is valid
    // only until exec returns.
    QMetaObject::invokeMethod(
        this, [this, &chooser] { emit chooserOpened(&chooser); }, Qt::QueuedConnection);
    // Cancelling returns no ids, even if some were ticked.
    if (chooser.exec() != QDialog::Accepted)
        return {};
    return chooser.chosenQuestions();
}

int32_t QuestionStoreModule::PreviewQuestions(const QVector<QUuid> &questionIds)
{
    const QuestionItemList questions = SchoolBank::questionsById(questionIds);
    // Ids that match nothing give -1, and no window is opened or changed.
    if (questions.isEmpty())
        return -1;
    // One window is reused across calls. QPointer becomes null after WA_DeleteOnClose deletes a
    // closed window, so the next call makes a new one.
    if (!m_preview) {
        m_preview = new QuestionPreviewWindow;
        m_preview->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    m_preview->showQuestions(questions);
    m_preview->show();
    m_preview->raise();
    return 0;
}
