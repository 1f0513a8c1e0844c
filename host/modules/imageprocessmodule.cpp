/*
 * Produces a PNG file for the board from the camera, through a modal CameraDialog, or, when no
 * camera is listed, from an image file the user picks. Both paths end in savePicture, which writes
 * a new file with a unique name. Both announce their dialog through pickerOpened once its modal
 * loop is running. TakePicture's return code separates a cancel (NoError with an empty path) from
 * camera errors, unreadable files and failed writes.
 */
#include "imageprocessmodule.h"

#include <QCamera>
#include <QCameraImageCapture>
#include <QCameraInfo>
#include <QCameraViewfinder>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <QVBoxLayout>

// m_camera is initialised before m_capture, which is built on it, because m_camera is declared
// first.
CameraDialog::CameraDialog(QWidget *parent)
    : QDialog(parent)
    , m_camera(new QCamera(QCameraInfo::defaultCamera(), this))
    , m_capture(new QCameraImageCapture(m_camera, this))
{
    setWindowTitle(QStringLiteral("拍照"));
    resize(800, 620);
    auto *layout = new QVBoxLayout(this);
    auto *finder = new QCameraViewfinder(this);
    layout->addWidget(finder, 1);
    auto *buttons = new QHBoxLayout;
    auto *shoot = new QPushButton(QStringLiteral("拍照"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(shoot);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    m_camera->setViewfinder(finder);
    m_camera->setCaptureMode(QCamera::CaptureStillImage);
    m_capture->setCaptureDestination(QCameraImageCapture::CaptureToBuffer);
    connect(shoot, &QPushButton::clicked, this, [this] {
        // Focus is locked before the capture, and the lock is released once the image arrives.
        m_camera->searchAndLock();
        m_capture->capture();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Capturing to a buffer delivers the image here instead of to a file; accept() then ends the
    // dialog's exec.
    connect(m_capture, &QCameraImageCapture::imageCaptured, this, [this](int, const QImage &image) {
        m_picture = image;
        m_camera->unlock();
        accept();
    });
    // A capture or camera error rejects the dialog and keeps the error text; TakePicture uses that
    // text to tell a failure from a cancel.
    connect(m_capture,
            QOverload<int, QCameraImageCapture::Error, const QString &>::of(
                &QCameraImageCapture::error),
            this,
            [this](int, QCameraImageCapture::Error, const QString &text) {
                m_error = text;
                reject();
            });
    connect(m_camera, QOverload<QCamera::Error>::of(&QCamera::error), this, [this] {
        m_error = m_camera->errorString();
        reject();
    });
    m_camera->start();
}

CameraDialog::~CameraDialog()
{
    m_camera->stop();
}

ImageProcessModule::ImageProcessModule()
    : HostModule(QStringLiteral("ImageProcessInterface"))
{}

int32_t ImageProcessModule::Notify(const QString &, QVariant *)
{
    return 0;
}

bool ImageProcessModule::hasCamera()
{
    return !QCameraInfo::availableCameras().isEmpty();
}

QString ImageProcessModule::savePicture(const QImage &image)
{
    if (image.isNull())
        return QString();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DataLocation)
                           + QStringLiteral("/image/camera");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/')
                         + QUuid::createUuid().toString(QUuid::WithoutBraces)
                         + QStringLiteral(".png");
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial PNG at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return QString();
    return path;
}

int32_t ImageProcessModule::TakePicture(QString *pngPath)
{
    if (!pngPath)
        return CannotWrite;
    pngPath->clear();
    if (!hasCamera())
        return pictureFromFile(pngPath);

    CameraDialog camera;
    camera.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Because the call is queued, the signal fires only after exec has entered the dialog's event
    // loop, so listeners get a dialog that is already open. The pointer is valid only until exec
    // returns.
    QMetaObject::invokeMethod(
        this, [this, &camera] { emit pickerOpened(&camera); }, Qt::QueuedConnection);
    if (camera.exec() != QDialog::Accepted)
        return camera.errorText().isEmpty() ? NoError : CameraFailed;
    *pngPath = savePicture(camera.picture());
    return pngPath->isEmpty() ? CannotWrite : NoError;
}

int32_t ImageProcessModule::pictureFromFile(QString *pngPath)
{
    QFileDialog dialog(nullptr,
                       QStringLiteral("选择图片"),
                       QDir::homePath(),
                       QStringLiteral("image files (*.jpg *.jpeg *.png *.bmp)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    QMetaObject::invokeMethod(
        this, [this, &dialog] { emit pickerOpened(&dialog); }, Qt::QueuedConnection);
    // A cancelled file dialog is likewise NoError, with pngPath left empty.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return NoError;
    QImageReader reader(dialog.selectedFiles().first());
    // Applies the orientation stored in the file, such as EXIF rotation, so the saved PNG is the
    // right way up.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return CannotRead;
    *pngPath = savePicture(image);
    return pngPath->isEmpty() ? CannotWrite : NoError;
}
