// VideoFrameItem: a Qt Quick item that draws the newest picture of a VideoFrames, scaled to
// fit and centred (a black band where the shapes differ); nothing while there is no picture.
// Drawn in software, so it works with every scene graph backend, offscreen too.
#pragma once

#include "calls/VideoFrames.h"

#include <QPointer>
#include <QQuickPaintedItem>

namespace quorix {

class VideoFrameItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // A VideoFrames; anything else draws nothing.
    Q_PROPERTY(QObject *frames READ framesObject WRITE setFramesObject NOTIFY framesChanged)
    // Whether a picture is there to draw.
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)
    // Mirrored left to right, as a user expects to see their own camera.
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)

public:
    explicit VideoFrameItem(QQuickItem *parent = nullptr);

    VideoFrames *frames() const { return m_frames; }
    void setFrames(VideoFrames *frames);
    QObject *framesObject() const { return m_frames; }
    void setFramesObject(QObject *frames) { setFrames(qobject_cast<VideoFrames *>(frames)); }
    bool hasFrame() const { return m_frames && !m_frames->frame().isNull(); }
    bool mirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);

    void paint(QPainter *painter) override;

signals:
    void framesChanged();
    void hasFrameChanged();
    void mirroredChanged();

private:
    void frameArrived();

    QPointer<VideoFrames> m_frames;
    QMetaObject::Connection m_connection;
    bool m_mirrored = false;
    bool m_hadFrame = false;
};

} // namespace quorix
