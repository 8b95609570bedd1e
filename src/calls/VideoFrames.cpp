/*
 * Stores the newest frame and announces it; clearing keeps the frame count.
 */
#include "calls/VideoFrames.h"

namespace quorix {

void VideoFrames::setFrame(const QImage &frame)
{
    m_frame = frame;
    ++m_count;
    emit frameChanged();
}

void VideoFrames::clear()
{
    m_frame = QImage();
    emit frameChanged();
}

} // namespace quorix
