/*
 * VideoFrameSink is set as a QMediaPlayer's video output, converts each presented frame to a
 * QImage and emits it. VideoSurfaceItem reads the `mediaObject` property of its `source`, attaches
 * the sink to that player, and keeps the latest image. updatePaintNode rebuilds the texture only
 * when m_frameChanged is set, but places the image on every pass.
 */
#include "videosurfaceitem.h"

#include <QMediaPlayer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <memory>

namespace {

// The frame's image node and the texture it draws, which the node itself does not own.
class FrameNode : public QSGNode
{
public:
    // As a child, the image node is deleted together with this node.
    explicit FrameNode(QSGImageNode *image)
        : image(image)
    {
        appendChildNode(image);
    }
    // The image node switches first, then reset() deletes the previous texture, so the node never
    // points at a freed one.
    void setTexture(QSGTexture *next)
    {
        image->setTexture(next);
        texture.reset(next);
    }

    QSGImageNode *image;
    std::unique_ptr<QSGTexture> texture;
};

} // namespace

QList<QVideoFrame::PixelFormat>
VideoFrameSink::supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const
{
    // Frames carrying a handle, such as a GPU texture, are declined; only mapped memory frames are
    // taken.
    if (type != QAbstractVideoBuffer::NoHandle)
        return {};
    // What a frame turns into an image from; decoders mostly give planar YUV.
    return {QVideoFrame::Format_YUV420P,
            QVideoFrame::Format_YV12,
            QVideoFrame::Format_NV12,
            QVideoFrame::Format_NV21,
            QVideoFrame::Format_UYVY,
            QVideoFrame::Format_YUYV,
            QVideoFrame::Format_RGB32,
            QVideoFrame::Format_ARGB32,
            QVideoFrame::Format_BGR32,
            QVideoFrame::Format_BGRA32};
}

bool VideoFrameSink::present(const QVideoFrame &frame)
{
    // The media backend presents an empty frame when it stops showing a picture.
    if (!frame.isValid()) {
        emit frameArrived(QImage());
        return true;
    }
    // image() is null when the frame's format cannot be converted; false tells the backend the
    // frame was not shown.
    const QImage image = frame.image();
    if (image.isNull()) {
        setError(IncorrectFormatError);
        return false;
    }
    emit frameArrived(image);
    return true;
}

void VideoFrameSink::stop()
{
    QAbstractVideoSurface::stop();
    // A null image clears the last picture, so a stopped video leaves no still frame behind.
    emit frameArrived(QImage());
}

VideoSurfaceItem::VideoSurfaceItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_sink(new VideoFrameSink(this))
{
    // Without this flag updatePaintNode is never called.
    setFlag(ItemHasContents, true);
    connect(m_sink, &VideoFrameSink::frameArrived, this, &VideoSurfaceItem::showFrame);
}

VideoSurfaceItem::~VideoSurfaceItem()
{
    // The sink is a child of this item and dies with it, so the player must stop presenting to it.
    if (m_media)
        m_media->setVideoOutput(static_cast<QAbstractVideoSurface *>(nullptr));
}

void VideoSurfaceItem::setSource(QObject *source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->disconnect(this);
    m_source = source;
    // The player makes its media when it first gets a file, and may show another player's.
    if (m_source && m_source->metaObject()->indexOfSignal("mediaObjectChanged()") >= 0)
        connect(m_source, SIGNAL(mediaObjectChanged()), this, SLOT(followMedia()));
    followMedia();
    emit sourceChanged();
}

void VideoSurfaceItem::followMedia()
{
    // Anything that is not a QMediaPlayer reads as null, which detaches the sink.
    QMediaPlayer *media =
        m_source
            ? qobject_cast<QMediaPlayer *>(m_source->property("mediaObject").value<QObject *>())
            : nullptr;
    if (media == m_media)
        return;
    if (m_media)
        m_media->setVideoOutput(static_cast<QAbstractVideoSurface *>(nullptr));
    m_media = media;
    // Clears the previous media's last frame.
    showFrame(QImage());
    if (m_media)
        m_media->setVideoOutput(m_sink);
}

void VideoSurfaceItem::showFrame(const QImage &frame)
{
    const bool had = hasFrame();
    m_frame = frame;
    m_frameChanged = true;
    update();
    // hasFrameChanged fires only when the image switches between null and non-null.
    if (had != hasFrame())
        emit hasFrameChanged();
}

// Example: a 1920x1080 frame in bounds (0,0,800,600) scales to 800x450 and is offset (600-450)/2 =
// 75, giving (0,75,800,450). An empty size on either side gives an empty rect.
QRectF VideoSurfaceItem::fitted(const QSizeF &frameSize, const QRectF &bounds)
{
    if (frameSize.isEmpty() || bounds.isEmpty())
        return QRectF();
    const QSizeF size = frameSize.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.x() + (bounds.width() - size.width()) / 2,
                  bounds.y() + (bounds.height() - size.height()) / 2,
                  size.width(),
                  size.height());
}

QSGNode *VideoSurfaceItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<FrameNode *>(old);
    // Returning null after deleting the old node removes the picture from the scene.
    if (m_frame.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new FrameNode(window()->createImageNode());
        node->image->setFiltering(QSGTexture::Linear);
        // A fresh node has no texture, so one is made even if the frame did not change.
        m_frameChanged = true;
    }
    if (m_frameChanged) {
        node->setTexture(window()->createTextureFromImage(m_frame));
        m_frameChanged = false;
    }
    // Recomputed on every pass because the item can be resized without a new frame.
    node->image->setRect(fitted(m_frame.size(), boundingRect()));
    return node;
}
