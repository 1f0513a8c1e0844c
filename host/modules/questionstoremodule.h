#pragma once

#include "commonrecords.h"
#include "hostmodule.h"
#include "questionstoreinterface.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

class QComboBox;
class QListWidget;
class QTextBrowser;

// Picks questions from the school's bank, filtered by grade and subject, with a preview of the
// question under the cursor.
class QuestionChooser : public QDialog
{
    Q_OBJECT
public:
    explicit QuestionChooser(QWidget *parent = nullptr);
    bool checkQuestions(const QVector<QUuid> &ids);
    QVector<QUuid> chosenQuestions() const;
    int shownCount() const;
    void setFilter(const QString &gradeCode, const QString &subjectCode);

private:
    void reload();
    void showPreview();

    QComboBox *m_grade;
    QComboBox *m_subject;
    QListWidget *m_list;
    QTextBrowser *m_preview;
    QuestionItemList m_questions;
    QVector<QUuid> m_checked;
};

// A read-only window showing questions one after another.
class QuestionPreviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QuestionPreviewWindow(QWidget *parent = nullptr);
    // The number of questions shown.
    int showQuestions(const QuestionItemList &questions);
    QString html() const;

private:
    QTextBrowser *m_text;
};

// "QuestionStoreInterface": the school's question bank.
class QuestionStoreModule : public QObject,
                            public HostModule<QuestionStoreModule, QuestionStoreInterface>
{
    Q_OBJECT
public:
    int32_t Notify(const QString &name, QVariant *payload) override;
    // Modal: returns when the teacher closes the chooser.
    QVector<QUuid> ChooseQuestions(int userId) override;
    int32_t PreviewQuestions(const QVector<QUuid> &questionIds) override;

    QuestionPreviewWindow *previewWindow() const { return m_preview; }

signals:
    // The chooser is open and waits for the teacher (tests answer it).
    void chooserOpened(QuestionChooser *chooser);

private:
    friend class HostModule<QuestionStoreModule, QuestionStoreInterface>;
    QuestionStoreModule();

    QPointer<QuestionPreviewWindow> m_preview;
};
