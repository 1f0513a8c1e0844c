#pragma once

#include "hostmodule.h"
#include "imageprocessinterface.h"

#include <QDialog>
#include <QImage>
#include <QObject>

class QCamera;
class QCameraImageCapture;

// A live camera view with a shutter button; the picture taken is the dialog's result.
class CameraDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CameraDialog(QWidget *parent = nullptr);
    ~CameraDialog() override;
    QImage picture() const { return m_picture; }
    QString errorText() const { return m_error; }

private:
    QCamera *m_camera;
    QCameraImageCapture *m_capture;
    QImage m_picture;
    QString m_error;
};

// "ImageProcessInterface": pictures for the board, from the camera when the machine has one.
class ImageProcessModule : public QObject,
                           public HostModule<ImageProcessModule, ImageProcessInterface>
{
    Q_OBJECT
public:
    enum Error { NoError = 0, CannotRead = 1, CannotWrite = 2, CameraFailed = 3 };

    int32_t Notify(const QString &name, QVariant *payload) override;
    int32_t TakePicture(QString *pngPath) override;

    // Writes `image` as a fresh PNG file under <data>/image/camera/; "" when it cannot.
    static QString savePicture(const QImage &image);
    static bool hasCamera();

signals:
    // A chooser (camera view or file dialog) is open and waits for the user.
    void pickerOpened(QDialog *picker);

private:
    friend class HostModule<ImageProcessModule, ImageProcessInterface>;
    ImageProcessModule();
    int32_t pictureFromFile(QString *pngPath);
};
