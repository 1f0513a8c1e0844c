#pragma once

#include "floatviewbase.h"

#include <QVariantList>

// The cover page of a stored case as a student first sees it: cover picture, title, remark,
// grade, subject and the teacher with picture, read from the case folder. A full-screen
// frameless scene ("CoverPagePreview.qml"); its own close button hides it.
class CoverPageView : public FloatViewBase
{
    Q_OBJECT
public:
    explicit CoverPageView(QObject *parent = nullptr);

    // Fills the scene from the case folder and shows it. A folder whose description is missing
    // or unreadable shows what the folder has (its cover, the teacher picture) and empty texts.
    void showCover(const QString &caseFolder);

    // What showCover sends to the scene's "initCoverPage": cover URL, title, remark, grade,
    // subject, teacher and the teacher's picture URL.
    static QVariantList coverPageOf(const QString &caseFolder);
    // Shows the cover with a start button and waits: true when the student starts watching,
    // false when the cover is closed.
    static bool startWatching(const QString &caseFolder);

signals:
    // The teacher closed the preview.
    void closed();
    void started();

private slots:
    void onCloseCoverPreview();
};
