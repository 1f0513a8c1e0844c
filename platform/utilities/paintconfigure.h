#pragma once

// Pen settings per user and module (the question view is module 6), kept across windows and
// runs in <data location>/paint/<user id>.json.

#include <QString>

struct PaintSetting
{
    int sizeIndex = 0;
    int colorIndex = 0;
    int tool = 0;
};

class PaintConfigure
{
public:
    explicit PaintConfigure(qint32 userId);

    // False when nothing is stored for the module (out stays as it was).
    bool get(int module, PaintSetting &out) const;
    // Written atomically; false with a logged reason when the file cannot be written.
    bool set(int module, const PaintSetting &setting);

    QString filePath() const;

private:
    qint32 m_userId;
};
