#pragma once

#include "floatviewbase.h"

#include <QVariant>

// Controller of the recording window's tool bar: drawing tools, pictures and slides.
class RecordingToolbarView : public FloatViewBase
{
    Q_OBJECT
public:
    explicit RecordingToolbarView(QObject *parent = nullptr);

public slots:
    // Converts an inserted presentation (file URL) to slide pictures off the GUI thread.
    void onPptInserted(QString path);

signals:
    void brushSizeChanged(int size);
    void brushColorChanged(int color);
    void penMode();
    void nightPenMode();
    void eraseMode();
    void pictureBoard();
    void imageInserted(QString path);
    void insertInsertFromCamera();
    // The folder of the slide pictures of an inserted presentation.
    void pptConvertFinished(QVariant jpgsPath);
    // The teacher's undo, redo and clearing of the current page.
    void undo();
    void redo();
    void clearPage();

public:
    // What the teacher is told when a presentation cannot be imported (a slide converter error).
    static QString convertErrorText(int error);

private:
    void convertPpt2Pic(const QString &ppt, const QString &folder, bool again);
    void onConvertFailed(const QString &ppt, const QString &folder, int error);
};
