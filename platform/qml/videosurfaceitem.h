#pragma once

#include <QAbstractVideoSurface>
#include <QImage>
#include <QPointer>
#include <QQuickItem>

class QMediaPlayer;

// Takes the frames of a media player and hands each on as an image.
class VideoFrameSink : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    using QAbstractVideoSurface::QAbstractVideoSurface;

    QList<QVideoFrame::PixelFormat>
    supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override;
    bool present(const QVideoFrame &frame) override;
    void stop() override;

signals:
    // A null image when the media stops showing a picture.
    void frameArrived(const QImage &frame);
};

// "VlcVideoSurface": shows the picture of a VlcPlayer (`source`), scaled to fit and centred on
// black. The latest frame is drawn as an image node, which every scene graph backend draws, the
// software one included (where the media backend's own video item draws nothing, so a machine
// without OpenGL saw a black video).
class VideoSurfaceItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    // False until a frame of the current media is shown, and again once it stops.
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)

public:
    explicit VideoSurfaceItem(QQuickItem *parent = nullptr);
    ~VideoSurfaceItem() override;

    QObject *source() const { return m_source; }
    void setSource(QObject *source);
    bool hasFrame() const { return !m_frame.isNull(); }

    // Where a frame of `frameSize` lies in `bounds`: as large as fits, centred.
    static QRectF fitted(const QSizeF &frameSize, const QRectF &bounds);

signals:
    void sourceChanged();
    void hasFrameChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private slots:
    void followMedia();

private:
    void showFrame(const QImage &frame);

    QPointer<QObject> m_source;
    QPointer<QMediaPlayer> m_media;
    VideoFrameSink *m_sink;
    QImage m_frame;
    bool m_frameChanged = false;
};
