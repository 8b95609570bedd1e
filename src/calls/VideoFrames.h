// VideoFrames: one side's picture of a call as Qt Quick can draw it — the newest frame as a
// QImage, a frame counter and the size. Lives on the GUI thread; the pipeline hands frames
// over from GStreamer's threads.
#pragma once

#include <QImage>
#include <QObject>
#include <QQmlEngine>

namespace quorix {

class VideoFrames : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Frames come from a call")
    Q_PROPERTY(QSize size READ size NOTIFY frameChanged)
    Q_PROPERTY(qint64 frameCount READ frameCount NOTIFY frameChanged)

public:
    using QObject::QObject;

    QImage frame() const { return m_frame; }
    QSize size() const { return m_frame.size(); }
    qint64 frameCount() const { return m_count; }

    void setFrame(const QImage &frame);
    void clear();

signals:
    void frameChanged();

private:
    QImage m_frame;
    qint64 m_count = 0;
};

} // namespace quorix
