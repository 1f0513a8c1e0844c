#pragma once

#include "commonrecords.h"

#include <QObject>
#include <QUuid>
#include <QVariant>
#include <QVector>

class CommonData;

// Feeds the save scene's folder chooser (control/FolderChoose.qml): the grade and subject rows,
// the teacher's own folders, the chapter trees of the books of a grade and subject, and the
// choice of the case being saved again. Every signal goes to the chooser's scene function of the
// same name; the scene's "ready2GetBook" comes back as getBook.
//
// Tree type indices: 0 the chapter tree, 1 the teacher's own folders.
class FolderChooseHelper : public QObject
{
    Q_OBJECT
public:
    enum TreeType { ChapterTree = 0, UserFolders = 1 };

    explicit FolderChooseHelper(QObject *parent = nullptr);
    ~FolderChooseHelper() override;

    // On every show of the save view: reloads grades and subjects, lists the own folders and
    // restores the choice held in GuidanceContext's case detail.
    void load();

    // The code of the grade or subject at an index the scene reported; "" outside the list.
    QString gradeCode(int gradeIndex) const;
    QString subjectCode(int subjectIndex) const;
    // Index of a code in the lists, -1 when it is not there.
    int gradeIndex(const QString &gradeCode) const;
    int subjectIndex(const QString &subjectCode) const;

    // The folder guid of the case whose choice was restored last.
    QUuid restoredFolder() const { return m_restoredFolder; }

signals:
    void setGrades(QVariant grades);
    void setSubjects(QVariant subjects);
    void clearFolderTreeNode(QVariant typeIndex);
    void createFolderTreeNode(
        QVariant typeIndex, QVariant guid, QVariant parentGuid, QVariant name, QVariant systemFlag);
    void appendItemsToMode(QVariant typeIndex, QVariant items);
    void setBook(QVariant subjectIndex, QVariant gradeIndex, QVariant bookForlderGuid);
    void setUserForlder(QVariant gradeIndex, QVariant userForlderGuid);

public slots:
    // Sends the chapter trees of the books of a subject and grade, books as roots. Indices
    // outside the lists send nothing.
    void getBook(int subjectIndex, int gradeIndex);

private:
    CommonData *commonData();
    void loadGradesAndSubjects();
    void loadUserFolders();
    void restoreChoice();

    CommonData *m_commonData = nullptr;
    QUuid m_restoredFolder;
    QVector<CodeNamePair> m_grades;
    QVector<CodeNamePair> m_subjects;
};
