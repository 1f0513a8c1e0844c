#pragma once

// The question view's pen toolbar: pen, highlighter and eraser, and a panel of sizes and colours
// that opens under the toolbar. Every change goes to the question page through the adapter and
// is announced with paintPenSettingChanged, so the view can keep it per user.

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QHtmlViewContentAdapter;

class QExerciseToolbarWidget : public QWidget
{
    Q_OBJECT
public:
    enum Tool { Pen = 0, Highlighter = 1, Eraser = 2 };
    static constexpr int kSizeCount = 4;
    static constexpr int kColorCount = 6;

    explicit QExerciseToolbarWidget(QHtmlViewContentAdapter *adapter, QWidget *parent = nullptr);

    int tool() const { return m_tool; }
    int sizeIndex() const { return m_sizeIndex; }
    int colorIndex() const { return m_colorIndex; }

    // Out-of-range values are ignored. Each change is sent to the page and announced.
    void setTool(int tool);
    void setSizeIndex(int index);
    void setColorIndex(int index);

    // Sends the current tool, size and colour to the page again (a page that was just built).
    void ReloadProperties();

    bool isPanelOpen() const;
    void openPanel();
    void closePanel();

    QAbstractButton *toolButton(int tool) const;
    QAbstractButton *sizeButton(int index) const;
    QAbstractButton *colorButton(int index) const;
    QAbstractButton *panelButton() const { return m_panelButton; }

signals:
    void paintPenSettingChanged(int sizeIndex, int colorIndex, int tool);

private:
    void changed();

    QPointer<QHtmlViewContentAdapter> m_adapter;
    QButtonGroup *m_tools;
    QButtonGroup *m_sizes;
    QButtonGroup *m_colors;
    QAbstractButton *m_panelButton;
    QFrame *m_panel;
    int m_tool = Pen;
    int m_sizeIndex = 1;
    int m_colorIndex = 0;
};
