#pragma once

#include <QDialog>
#include <QUrl>

class QQuickItem;
class QQuickWidget;

// A frameless, see-through dialog drawn entirely by one scene: what the scene leaves transparent
// shows the window below where a compositor blends windows. It takes the scene's implicit size
// and stands in the middle of its owner's window. (It does not dim the whole owner: without a
// compositor a see-through window over it would show black, not the owner.)
class TransparentDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TransparentDialog(const QUrl &scene, QWidget *parent = nullptr);

    // The scene's root; null when the scene failed to load (the log says why).
    QQuickItem *rootObject() const;
    QQuickWidget *sceneWidget() const { return m_scene; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QQuickWidget *m_scene = nullptr;
};
