/*
 * Follows one frame source at a time: a new frame or a change of source updates the known
 * has-picture state and asks for a repaint, and painting reads the source's newest frame afresh.
 */
#include "calls/VideoFrameItem.h"

#include <QPainter>

namespace quorix {

VideoFrameItem::VideoFrameItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setOpaquePainting(false);
}

void VideoFrameItem::setFrames(VideoFrames *frames)
{
    if (m_frames == frames)
        return;
    // Otherwise the old source would keep causing repaints after it was replaced.
    disconnect(m_connection);
    m_frames = frames;
    if (m_frames)
        m_connection = connect(m_frames, &VideoFrames::frameChanged, this, &VideoFrameItem::frameArrived);
    emit framesChanged();
    frameArrived();
}

void VideoFrameItem::setMirrored(bool mirrored)
{
    if (m_mirrored == mirrored)
        return;
    m_mirrored = mirrored;
    emit mirroredChanged();
    update();
}

void VideoFrameItem::frameArrived()
{
    const bool has = hasFrame();
    if (has != m_hadFrame) {
        m_hadFrame = has;
        emit hasFrameChanged();
    }
    update();
}

void VideoFrameItem::paint(QPainter *painter)
{
    if (!hasFrame())
        return;
    const QImage frame = m_frames->frame();
    const QSizeF box = size();
    // A 640 by 480 frame in a 400 by 400 box becomes 400 by 300 and starts at y 50.
    QSizeF fitted = QSizeF(frame.size()).scaled(box, Qt::KeepAspectRatio);
    const QRectF target(QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted);
    painter->fillRect(QRectF(QPointF(0, 0), box), Qt::black);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_mirrored) {
        painter->save();
        painter->translate(box.width(), 0);
        painter->scale(-1, 1);
        // Under the flip x counts from the right edge, so the target's right edge gives the left
        // one here.
        painter->drawImage(QRectF(box.width() - target.right(), target.top(), target.width(), target.height()), frame);
        painter->restore();
    } else {
        painter->drawImage(target, frame);
    }
}

} // namespace quorix
